#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "gpu_test_support.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu::testing {
namespace {

class PresentTest : public GpuTest {
 protected:
  void SetUp() override {
    os::forceBackend(os::Backend::Headless);
    os::WindowClass cls;
    cls.name = "gpu_present_test";
    cls.proc = os::defWindowProc;
    os::registerClass(cls);
    // A popup has no frame, so the client area is the full 8 x 4.
    window = os::createWindow(cls.name, "present", 0x80000000U, 0, 0, 8, 4, 0);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override { os::destroyWindow(window); }

  void makeWindowDevice(Format format = Format::X8R8G8B8) {
    gfx = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
    PresentParameters pp;
    pp.backBufferWidth = 4;
    pp.backBufferHeight = 2;
    pp.backBufferFormat = format;
    pp.swapEffect = SwapEffect::Copy;
    pp.windowed = true;
    pp.deviceWindow = window;
    pp.presentationInterval = kPresentIntervalImmediate;
    Device* d = nullptr;
    ASSERT_EQ(gfx->createDevice(0, DeviceType::Hal, window, kCreateSoftwareVertexProcessing, pp, &d), kOk);
    dev = Ref<Device>::adopt(d);
    Surface* b = nullptr;
    dev->getBackBuffer(0, 0, &b);
    back = Ref<Surface>::adopt(b);
    // Four columns: red, green, blue, grey.
    const std::uint32_t cols[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF404040};
    for (int x = 0; x < 4; ++x) {
      Rect r{x, 0, x + 1, 2};
      dev->clear(1, &r, kClearTarget, cols[x], 1.0f, 0);
    }
  }

  std::vector<std::uint32_t> frame() {
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(os::lastFrame(window, pixels, w, h));
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    return pixels;
  }

  os::WindowHandle window = 0;
};

TEST_F(PresentTest, ScalesTheBackBufferIntoTheWindow) {
  makeWindowDevice();
  ASSERT_EQ(dev->present(nullptr, nullptr, 0), kOk);
  auto f = frame();
  EXPECT_EQ(f[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(f[1] & 0xFFFFFF, 0xFF0000u);  // each back-buffer pixel is 2 x 2 in the window
  EXPECT_EQ(f[3 * 8 + 2] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(f[3 * 8 + 7] & 0xFFFFFF, 0x404040u);
  // A source rectangle of one column stretched over the left half.
  Rect src{2, 0, 3, 2};
  Rect dst{0, 0, 4, 4};
  ASSERT_EQ(dev->present(&src, &dst, 0), kOk);
  f = frame();
  EXPECT_EQ(f[3] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(f[4] & 0xFFFFFF, 0x0000FFu);  // right half kept from before
  Rect outside{0, 0, 5, 2};
  EXPECT_EQ(dev->present(&outside, nullptr, 0), kInvalidCall);
  EXPECT_EQ(dev->statistics().presents, 2u);
}

TEST_F(PresentTest, GammaRampAppliesToThePresentedFrameOnly) {
  makeWindowDevice();
  GammaRamp ramp;
  dev->getGammaRamp(0, ramp);
  EXPECT_EQ(ramp.red[0], 0);
  EXPECT_EQ(ramp.red[255], 65535);
  EXPECT_EQ(ramp.green[128], 128 * 257);
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = std::uint16_t((255 - i) * 257);  // invert red
    ramp.blue[i] = std::uint16_t(i * 128);          // halve blue
  }
  dev->setGammaRamp(0, 0, ramp);
  ASSERT_EQ(dev->present(nullptr, nullptr, 0), kOk);
  auto f = frame();
  EXPECT_EQ(f[0] & 0xFFFFFF, 0x000000u);   // red 255 -> 0
  EXPECT_EQ(f[2] & 0xFFFFFF, 0xFFFF00u);   // green column: red 0 -> 255
  EXPECT_EQ(f[4] & 0xFFFFFF, 0xFF007Fu);   // blue 255 -> 127
  EXPECT_EQ(f[6] & 0xFFFFFF, 0xBF4020u);
  EXPECT_EQ(px(0, 0), 0xFFFF0000u);        // the back buffer keeps its colours
}

TEST_F(PresentTest, SixteenBitBackBuffersPresentAsWholeColours) {
  makeWindowDevice(Format::R5G6B5);
  ASSERT_EQ(dev->present(nullptr, nullptr, 0), kOk);
  auto f = frame();
  EXPECT_EQ(f[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(f[7] & 0xFFFFFF, 0x424142u);  // 0x40 stored in 5/6/5 bits and widened back
}

TEST_F(PresentTest, IntervalOnePacesToSixtyHertz) {
  makeWindowDevice();
  PresentParameters pp = dev->presentParameters();
  pp.presentationInterval = kPresentIntervalOne;
  ASSERT_EQ(dev->reset(pp), kOk);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(dev->present(nullptr, nullptr, 0), kOk);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 45);  // three waits of a 60 Hz frame (the first present does not wait)
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
