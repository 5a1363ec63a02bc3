// A windowed device of our own with a lockable back buffer, handed to engine modules the
// way the display module hands it over: the link table's GetDevice answers with it and
// CoreData shows its back buffer as the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "core/core_data.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"

namespace vexlor::testing {

struct TestDevice {
  platform::gpu::Ref<platform::gpu::Graphics> gfx;
  platform::gpu::Ref<platform::gpu::Device> dev;
  platform::gpu::Ref<platform::gpu::Surface> back;

  // Makes the device (a gtest failure when it cannot; check HasFatalFailure()).
  void create(std::uint32_t width, std::uint32_t height,
              platform::gpu::Format format = platform::gpu::Format::X8R8G8B8) {
    namespace gpu = platform::gpu;
    gfx = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
    ASSERT_TRUE(gfx);
    gpu::PresentParameters pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = format;
    pp.backBufferCount = 1;
    pp.windowed = true;
    pp.flags = gpu::kPresentFlagLockableBackBuffer;
    pp.presentationInterval = gpu::kPresentIntervalImmediate;
    gpu::Device* d = nullptr;
    // Any non-zero window handle will do while nothing is presented.
    ASSERT_EQ(gfx->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateHardwareVertexProcessing, pp, &d),
              gpu::kOk);
    dev = gpu::Ref<gpu::Device>::adopt(d);
    gpu::Surface* b = nullptr;
    ASSERT_EQ(dev->getBackBuffer(0, 0, &b), gpu::kOk);
    back = gpu::Ref<gpu::Surface>::adopt(b);
  }

  // Fresh CoreData with the back buffer as screen and current surface, a display of
  // displayWidth x displayHeight (0: the back buffer's), and GetDevice answering.
  CoreData* install(int displayWidth = 0, int displayHeight = 0) {
    current() = dev.get();
    FillCoreData();
    GetLinkTable().display.GetDevice = [] { return current(); };
    CoreData* core = GetCoreData();
    core->currentBitmap = 0;
    core->currentSurface = back.get();
    core->backBuffer = back.get();
    core->displayWidth = displayWidth ? displayWidth : int(back->width());
    core->displayHeight = displayHeight ? displayHeight : int(back->height());
    core->displayDepth = platform::gpu::formatBits(back->format());
    return core;
  }

  // Drops the device and the link to it, and resets CoreData.
  void release() {
    back.reset();
    dev.reset();
    gfx.reset();
    current() = nullptr;
    GetLinkTable().display.GetDevice = nullptr;
    FillCoreData();
  }

 private:
  static platform::gpu::Device*& current() {
    static platform::gpu::Device* device = nullptr;
    return device;
  }
};

}  // namespace vexlor::testing
