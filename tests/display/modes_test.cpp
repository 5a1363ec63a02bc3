// Setting display modes: the checks and their errors, the mode search, device creation
// and the mode list.
#include <cstring>
#include <functional>

#include "platform/gpu/device_backends.h"
#include "tests/display/display_fixture.h"
#include "vexlor/gfx2d.h"

namespace vexlor::testing {
namespace {

gpu::DisplayMode mode(unsigned w, unsigned h, unsigned hz, gpu::Format f) {
  return gpu::DisplayMode{w, h, hz, f};
}

TEST_F(DisplayTest, StartGivesA640x480DisplayWithScreenSurfacesAndDeviceDefaults) {
  ASSERT_EQ(start(), 0);
  ASSERT_NE(GetDirect3DDevice(), nullptr);
  ASSERT_NE(core().backBuffer, nullptr);
  EXPECT_EQ(core().backBuffer->width(), 640u);
  EXPECT_EQ(core().backBuffer->height(), 480u);
  EXPECT_EQ(core().currentSurface, core().backBuffer);
  EXPECT_NE(core().depthBuffer, nullptr);
  EXPECT_EQ(core().softwareVertexFallback, 0);
  EXPECT_EQ(DisplayDepth(), 32);

  const gpu::PresentParameters& p = device().presentParameters();
  EXPECT_EQ(p.swapEffect, gpu::SwapEffect::Copy);
  EXPECT_EQ(p.autoDepthStencilFormat, gpu::Format::D24S8);
  EXPECT_EQ(p.flags & gpu::kPresentFlagLockableBackBuffer, gpu::kPresentFlagLockableBackBuffer);
  EXPECT_EQ(device().behaviorFlags(), 0x44u);

  std::uint32_t v = 0;
  // The display's own ambient colour is replaced, later in start-up, by the light
  // module's ambient light (25 % of white).
  device().getRenderState(gpu::RenderState::Ambient, &v);
  EXPECT_EQ(v, 0xFF3F3F3Fu);
  device().getRenderState(gpu::RenderState::CullMode, &v);
  EXPECT_EQ(v, 1u);
  device().getSamplerState(0, gpu::SamplerState::MinFilter, &v);
  EXPECT_EQ(v, 2u);

  // The window gives the display exactly its size, and the first frame is on it.
  EXPECT_EQ(os::clientRect(window()), (os::Rect{0, 0, 640, 480}));
  grab();
  EXPECT_EQ(frameWidth, 640);
  EXPECT_EQ(frameHeight, 480);
}

// Only 800 x 600 and larger are listed: the device is 800 x 600 and its top-left
// 640 x 480 fills the window.
TEST_F(DisplayTest, MissingSizeUsesTheNextLargerModeAndPresentsTheRequestedPart) {
  gpu::adapterSettings().modes = std::vector<gpu::DisplayMode>{
      mode(800, 600, 60, gpu::Format::X8R8G8B8), mode(1024, 768, 60, gpu::Format::X8R8G8B8)};
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(device().presentParameters().backBufferWidth, 800u);
  EXPECT_EQ(device().presentParameters().backBufferHeight, 600u);
  EXPECT_EQ(DisplayWidth(), 640);

  SetWindowSize(1280, 960);  // twice the display size
  ASSERT_EQ(os::clientRect(window()), (os::Rect{0, 0, 1280, 960}));
  fill(0, 0, 800, 600, 0x0000FF);     // outside the requested area: must not show
  fill(0, 0, 320, 480, 0xFF0000);     // left half of the display
  fill(320, 0, 640, 480, 0x00FF00);   // right half
  display::Present();
  grab();
  EXPECT_EQ(pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(pixel(639, 959), 0xFF0000u);
  EXPECT_EQ(pixel(640, 0), 0x00FF00u);
  EXPECT_EQ(pixel(1279, 959), 0x00FF00u);
}

TEST_F(DisplayTest, DepthZeroTakesTheDesktopDepth) {
  gpu::adapterSettings().desktop = mode(1920, 1080, 60, gpu::Format::R5G6B5);
  ASSERT_EQ(StartEngine(1, 640, 480, 0, 0, ""), 0);
  EXPECT_EQ(DisplayDepth(), 16);
  EXPECT_EQ(core().displayDepth, 16);
  EXPECT_EQ(device().presentParameters().backBufferFormat, gpu::Format::R5G6B5);
}

// Each case fails one check; where two arguments are wrong, the earlier check wins.
TEST_F(DisplayTest, ModeChecksRaiseTheirErrorsInOrder) {
  ASSERT_EQ(start(), 0);
  gpu::Device* before = GetDirect3DDevice();
  struct Case {
    int w, h, depth, windowed, vertex, lockable;
    int code;
    const char* message;
  } cases[] = {
      {0, 480, 24, 2, 99, 2, 1501, "Invalid display resolution"},
      {640, 0, 32, 1, 0, 1, 1501, "Invalid display resolution"},
      {640, 480, 24, 2, 99, 2, 1514, "Invalid bit depth specified"},
      {640, 480, 8, 1, 0, 1, 1502, "Invalid bit depth specified"},
      {5000, 5000, 32, 2, 0, 1, 1503, "Invalid display mode specified"},
      {5000, 5000, 32, 1, 99, 1, 1507, "Display mode not supported"},
      {5000, 5000, 16, 1, 0, 1, 1505, "Display mode not supported"},
      {640, 480, 32, 1, 99, 2, 1508, "Unknown vertex processing mode"},
      {640, 480, 32, 1, 0, 2, 1509, "Invalid lockable flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    errorCell = 0;
    EXPECT_FALSE(display::SetDisplayMode(c.w, c.h, c.depth, c.windowed, c.vertex, c.lockable));
    EXPECT_EQ(errorCell, c.code);
    EXPECT_EQ(lastBox(), std::string("Runtime Error|") + c.message);
  }
  // A request refused by the checks leaves the display as it was.
  EXPECT_EQ(GetDirect3DDevice(), before);
  EXPECT_EQ(device().presentParameters().backBufferWidth, 640u);
}

// Every 2D command that locks the back buffer must still draw after a program sets a
// mode, whichever form it uses.
TEST_F(DisplayTest, ProgramModeSetsKeepTheBackBufferLockable) {
  ASSERT_EQ(start(), 0);
  struct Case {
    const char* name;
    std::function<bool()> set;
  };
  const Case cases[] = {
      {"width, height: full screen at 16 bits", [] { return SetDisplayMode(800, 600); }},
      {"depth: full screen", [] { return SetDisplayMode(640, 480, 32); }},
      {"windowed", [] { return SetDisplayMode(800, 600, 32, 1); }},
      {"vertex mode", [] { return SetDisplayMode(640, 480, 16, 1, 1); }},
  };
  const std::uint32_t white = Rgb(255, 255, 255), black = Rgb(0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errorCell = 0;
    ASSERT_TRUE(c.set());
    Cls(black);
    Ink(white, black);
    Dot(10, 10);
    EXPECT_EQ(Point(10, 10), white);
    EXPECT_NE(Point(11, 10), white);
    Box(20, 20, 30, 30);
    EXPECT_EQ(Point(29, 29), white);
    EXPECT_NE(Point(30, 30), white);
    LockPixels();
    EXPECT_NE(GetPixelsPointer(), 0u);
    Dot(12, 10);  // into the lock LockPixels took
    UnlockPixels();
    EXPECT_EQ(Point(12, 10), white);
    Circle(100, 100, 5);
    EXPECT_EQ(Point(105, 100), white);
    // The request itself is kept as the program made it.
    EXPECT_FALSE(displayState().lockable);
    EXPECT_EQ(errorCell, 0);
  }
}

TEST_F(DisplayTest, DeviceCreationFailuresMapToTheirErrors) {
  ASSERT_EQ(start(), 0);
  struct Case {
    gpu::Result result;
    int code;
  } cases[] = {{gpu::kInvalidCall, 1511},
               {gpu::kNotAvailable, 1512},
               {gpu::kOutOfVideoMemory, 1513},
               {gpu::kFail, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    errorCell = 0;
    os::headless::clearMessageBoxLog();
    gpu::adapterSettings().createDeviceResult = c.result;
    EXPECT_FALSE(SetDisplayMode(640, 480, 32, 1));
    EXPECT_EQ(errorCell, c.code);
    EXPECT_EQ(GetDirect3DDevice(), nullptr);
    EXPECT_EQ(core().backBuffer, nullptr);
    EXPECT_EQ(os::headless::messageBoxLog(),
              (std::vector<std::string>{"Runtime Error|Unable to create device",
                                        "Runtime Error|Unable to setup 3D device"}));
  }
  // The display comes back with the next mode set that can create a device.
  gpu::adapterSettings().createDeviceResult = gpu::kOk;
  EXPECT_TRUE(SetDisplayMode(640, 480, 32, 1));
  EXPECT_NE(core().backBuffer, nullptr);
}

TEST_F(DisplayTest, NoHardwareVerticesFallsBackToSoftwareAndSaysSo) {
  gpu::adapterSettings().hardwareVertexProcessing = false;
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(core().softwareVertexFallback, 1);
  EXPECT_EQ(device().behaviorFlags(), gpu::kCreateSoftwareVertexProcessing);
}

TEST_F(DisplayTest, ModeListKeepsOneEntryPerSizeAndDepth) {
  gpu::adapterSettings().modes = std::vector<gpu::DisplayMode>{
      mode(640, 480, 60, gpu::Format::X8R8G8B8), mode(640, 480, 75, gpu::Format::X8R8G8B8),
      mode(800, 600, 60, gpu::Format::X8R8G8B8), mode(640, 480, 60, gpu::Format::A8R8G8B8),
      mode(640, 480, 60, gpu::Format::R5G6B5)};
  ASSERT_EQ(start(), 0);

  // Refresh rates of one size collapse into the last one listed.
  const auto& modes = displayState().adapters[0].modes;
  ASSERT_EQ(DisplayModeCount(), 4);
  EXPECT_EQ(modes[0].refreshRate, 75u);

  char text[32] = "untouched";
  DisplayModeText(9, text, sizeof text);
  EXPECT_STREQ(text, "untouched");
  DisplayModeText(0, text, sizeof text);
  EXPECT_STREQ(text, "640 x 480 x 32");
  DisplayModeText(3, text, 6);  // the buffer's size bounds the text
  EXPECT_STREQ(text, "640 x");

  EXPECT_EQ(CheckDisplayMode(640, 480, 16), 1);
  EXPECT_EQ(CheckDisplayMode(800, 600, 32), 1);
  EXPECT_EQ(CheckDisplayMode(800, 600, 16), 0);
  EXPECT_EQ(CheckDisplayMode(640, 480, 24), 0);

  // The list shows each size and depth once, whatever the format.
  ListDisplayModes();
  const ResultListData& list = core().ResultList;
  ASSERT_EQ(list.count, 3);
  EXPECT_TRUE(list.filled);
  EXPECT_STREQ(list.items[0].text, "800x600x32");
  EXPECT_STREQ(list.items[1].text, "640x480x32");
  EXPECT_STREQ(list.items[2].text, "640x480x16");
  EXPECT_EQ(list.items[1].values[0], 640);
  EXPECT_EQ(list.items[1].values[2], 32);
}

TEST_F(DisplayTest, AdapterQueries) {
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(AdapterCount(), 1);
  EXPECT_EQ(IsHardwareDevice(), 1);
  char* name = CurrentGraphicsCard(nullptr);
  EXPECT_STREQ(name, gpu::deviceBackend().description);
  name = CurrentGraphicsCard(name);  // the old string is freed
  FreeString(name);
  ListGraphicsCards();
  ASSERT_EQ(core().ResultList.count, 1);
  EXPECT_STREQ(core().ResultList.items[0].text, gpu::deviceBackend().description);
  EXPECT_FALSE(core().ResultList.hasValues);
}

TEST_F(DisplayTest, RenderStatesAndUnofferedCommands) {
  ASSERT_EQ(start(), 0);
  SetRenderStateValue(0x12345678, 60);  // texture factor, by number
  SetCullMode(3);
  SetLighting(0);
  std::uint32_t v = 0;
  device().getRenderState(gpu::RenderState::TextureFactor, &v);
  EXPECT_EQ(v, 0x12345678u);
  device().getRenderState(gpu::RenderState::CullMode, &v);
  EXPECT_EQ(v, 3u);
  device().getRenderState(gpu::RenderState::Lighting, &v);
  EXPECT_EQ(v, 0u);

  for (void (*command)() : {SetEmulationOn, SetEmulationOff, SetHardwareTransformOn,
                            SetHardwareTransformOff}) {
    errorCell = 0;
    command();
    EXPECT_EQ(errorCell, 116);
  }
}

}  // namespace
}  // namespace vexlor::testing
