// A 2D module on a device of our own: a windowed device with a lockable back buffer,
// handed to the module the way the display module hands it over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "core/core_data.h"
#include "gfx2d/gfx2d_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "tests/support/test_device.h"
#include "vexlor/gfx2d.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;

using PixelSet = std::set<std::pair<int, int>>;

class Gfx2DTest : public ::testing::Test {
 protected:
  void TearDown() override {
    link.life.Destructor();
    device.release();
  }

  // Device with a back buffer of w x h; the display is displayW x displayH (0: the same).
  void start(std::uint32_t w = 640, std::uint32_t h = 480, gpu::Format format = gpu::Format::X8R8G8B8,
             int displayW = 0, int displayH = 0) {
    device.create(w, h, format);
    if (HasFatalFailure()) return;
    CoreData* core = device.install(displayW, displayH);
    fillGfx2DLink(link);
    link.life.Constructor(0, 0, 0, 0);
    link.life.SetErrorHandler(&errorCell);
    link.life.PassCoreData(core);
    Cls(0);
  }

  std::uint32_t raw(int x, int y, gpu::Surface* s = nullptr) const {
    gpu::Surface* t = s ? s : back.get();
    const std::uint8_t* p = t->row(std::uint32_t(y));
    if (gpu::bytesPerPixel(t->format()) == 2) {
      std::uint16_t v;
      std::memcpy(&v, p + x * 2, 2);
      return v;
    }
    std::uint32_t v;
    std::memcpy(&v, p + x * 4, 4);
    return v;
  }

  // Every pixel of the back buffer that is not black.
  PixelSet lit(gpu::Surface* s = nullptr) const {
    gpu::Surface* t = s ? s : back.get();
    PixelSet out;
    for (int y = 0; y < int(t->height()); ++y)
      for (int x = 0; x < int(t->width()); ++x)
        if ((raw(x, y, t) & 0xFFFFFF) != 0) out.insert({x, y});
    return out;
  }

  TestDevice device;
  gpu::Ref<gpu::Device>& dev = device.dev;
  gpu::Ref<gpu::Surface>& back = device.back;
  Gfx2DLink link{};
  int errorCell = 0;
};

}  // namespace vexlor::testing
