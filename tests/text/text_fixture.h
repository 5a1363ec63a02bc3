// The text module on a device of our own: a windowed device with a lockable back buffer,
// handed over the way the display module hands it over, with a scene open as between
// frame cycles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "core/core_data.h"
#include "platform/gpu/device.h"
#include "text/text_module.h"
#include "vexlor/text.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;

inline gpu::Device* gTextDevice = nullptr;
inline gpu::Device* textTestDevice() { return gTextDevice; }

using PixelSet = std::set<std::pair<int, int>>;

// Untouched pixels keep this colour, so a transparent background shows as no change.
constexpr std::uint32_t kPaper = 0x00204060;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
    ASSERT_TRUE(gfx);
    gpu::PresentParameters pp;
    pp.backBufferWidth = 640;
    pp.backBufferHeight = 480;
    pp.backBufferFormat = gpu::Format::X8R8G8B8;
    pp.backBufferCount = 1;
    pp.windowed = true;
    pp.flags = gpu::kPresentFlagLockableBackBuffer;
    pp.presentationInterval = gpu::kPresentIntervalImmediate;
    gpu::Device* d = nullptr;
    ASSERT_EQ(gfx->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateHardwareVertexProcessing,
                                pp, &d),
              gpu::kOk);
    dev = gpu::Ref<gpu::Device>::adopt(d);
    gpu::Surface* b = nullptr;
    ASSERT_EQ(dev->getBackBuffer(0, 0, &b), gpu::kOk);
    back = gpu::Ref<gpu::Surface>::adopt(b);

    FillCoreData();
    gTextDevice = dev.get();
    GetLinkTable().display.GetDevice = textTestDevice;
    CoreData* core = GetCoreData();
    core->currentSurface = back.get();
    core->backBuffer = back.get();
    core->displayWidth = 640;
    core->displayHeight = 480;
    core->displayDepth = 32;
    fillTextLink(link);
    link.life.Constructor(0, 0, 0, 0);
    link.life.SetErrorHandler(&errorCell);
    link.life.PassCoreData(core);
    dev->beginScene();
    paper();
  }

  void TearDown() override {
    link.life.Destructor();
    dev->endScene();
    ResultListData& list = GetCoreData()->ResultList;
    for (int i = 0; i < list.capacity; ++i) AllocString(&list.items[i].text, 0);
    char* items = reinterpret_cast<char*>(list.items);
    AllocString(&items, 0);
    back.reset();
    dev.reset();
    gfx.reset();
    gTextDevice = nullptr;
    FillCoreData();
  }

  void paper() {
    dev->clear(0, nullptr, gpu::kClearTarget, kPaper, 0.0f, 0);
    dev->resetStatistics();
  }

  std::uint32_t pixel(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, back->row(std::uint32_t(y)) + x * 4, 4);
    return v & 0xFFFFFF;
  }

  // Every pixel that is no longer paper.
  PixelSet marked() const {
    PixelSet out;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (pixel(x, y) != kPaper) out.insert({x, y});
    return out;
  }

  static PixelSet shifted(const PixelSet& s, int dx, int dy) {
    PixelSet out;
    for (auto [x, y] : s) out.insert({x + dx, y + dy});
    return out;
  }

  gpu::Ref<gpu::Graphics> gfx;
  gpu::Ref<gpu::Device> dev;
  gpu::Ref<gpu::Surface> back;
  TextLink link{};
  int errorCell = 0;
};

}  // namespace vexlor::testing
