// A fresh engine per test with the display module linked in, on default adapter
// settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_module.h"
#include "platform/gpu/graphics.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/display.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;

class DisplayTest : public EngineTest {
 protected:
  void SetUp() override {
    gpu::resetAdapterSettings();
    EngineTest::SetUp();
    fillDisplayLink(GetLinkTable().display);
  }
  void TearDown() override {
    gpu::resetAdapterSettings();
    EngineTest::TearDown();
    display::Destructor();
  }

  CoreData& core() { return *GetCoreData(); }
  gpu::Device& device() { return *GetDirect3DDevice(); }

  // Fills a rectangle of the back buffer.
  void fill(int left, int top, int right, int bottom, std::uint32_t color) {
    const gpu::Rect r{left, top, right, bottom};
    device().clear(1, &r, gpu::kClearTarget, color, 1.0f, 0);
  }

  // The window's presented frame; pixel(x, y) reads it without alpha.
  void grab(os::WindowHandle w = 0) {
    ASSERT_TRUE(os::lastFrame(w ? w : window(), frame, frameWidth, frameHeight));
  }
  std::uint32_t pixel(int x, int y) const {
    return frame[std::size_t(y) * std::size_t(frameWidth) + std::size_t(x)] & 0xFFFFFFu;
  }

  std::string lastBox() const {
    const auto& log = os::headless::messageBoxLog();
    return log.empty() ? std::string() : log.back();
  }

  std::vector<std::uint32_t> frame;
  int frameWidth = 0, frameHeight = 0;
};

}  // namespace vexlor::testing
