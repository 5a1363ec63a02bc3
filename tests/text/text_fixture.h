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
#include "tests/support/test_device.h"
#include "text/text_module.h"
#include "vexlor/text.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;

using PixelSet = std::set<std::pair<int, int>>;

// Untouched pixels keep this colour, so a transparent background shows as no change.
constexpr std::uint32_t kPaper = 0x00204060;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.create(640, 480);
    if (HasFatalFailure()) return;
    CoreData* core = device.install();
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
    device.release();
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

  TestDevice device;
  gpu::Ref<gpu::Device>& dev = device.dev;
  gpu::Ref<gpu::Surface>& back = device.back;
  TextLink link{};
  int errorCell = 0;
};

}  // namespace vexlor::testing
