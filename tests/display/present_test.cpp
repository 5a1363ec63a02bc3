// Presenting frames: areas left out of the present, device loss and re-creation,
// hosting and embedding, gamma, and the locked back buffer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/imagefile/image_file.h"
#include "tests/display/display_fixture.h"

namespace vexlor::testing {
namespace {

// What a module told to RefreshD3D saw: the mode, and whether CoreData still held a
// back buffer at that moment.
struct RefreshCall {
  // The argument RefreshD3D was called with; after a lost device is reset,
  // LostDeviceIsRecreatedOnceItCanBeReset expects 0 and then 1.
  int mode;
  bool hadBackBuffer;
  // Defaulted equality lets EXPECT_EQ compare whole vectors of recorded calls at once.
  bool operator==(const RefreshCall&) const = default;
};
// A function-local static, because recordRefresh has to be a plain function pointer with nothing
// captured; SetUp empties it so each test starts with no calls.
std::vector<RefreshCall>& refreshCalls() {
  static std::vector<RefreshCall> calls;
  return calls;
}
// Reads CoreData at the moment of the call, so the record shows whether the old back buffer was
// already gone when a module was told.
void recordRefresh(int mode) {
  refreshCalls().push_back({mode, GetCoreData()->backBuffer != nullptr});
}

std::vector<std::string>& hostTexts() {
  static std::vector<std::string> texts;
  return texts;
}
// Window procedure for the DisplayTestHost class: it records texts and hands every message on to
// os::defWindowProc.
std::intptr_t hostProc(os::WindowHandle w, std::uint32_t message, std::uintptr_t wparam,
                       std::intptr_t lparam) {
  // A set-text message with no string is passed on unrecorded, since a std::string cannot be built
  // from a null pointer.
  if (message == os::msg::kSetText && lparam)
    hostTexts().push_back(reinterpret_cast<const char*>(lparam));
  return os::defWindowProc(w, message, wparam, lparam);
}

class DisplayPresentTest : public DisplayTest {
 protected:
  // Both recorders are static and outlive a test, so they are emptied before each test; the window
  // class is registered for makeWindow.
  void SetUp() override {
    DisplayTest::SetUp();
    refreshCalls().clear();
    hostTexts().clear();
    os::WindowClass cls;
    cls.name = "DisplayTestHost";
    cls.proc = hostProc;
    os::registerClass(cls);
  }

  // Every test window is 320 x 240 at the origin and of the class registered in SetUp, so any text
  // it is sent lands in hostTexts.
  os::WindowHandle makeWindow(const std::string& title, std::uint32_t style = 0,
                              os::WindowHandle parent = 0) {
    return os::createWindow("DisplayTestHost", title, style, 0, 0, 320, 240, parent);
  }
};

// Each case first presents a red frame whole, then a green one with parts left out; pixels at 100
// and 199 keep the red while those one step outside show green, so a rectangle covers its left and
// top edges but not its right and bottom.
TEST_F(DisplayPresentTest, CutOutsAndThePresentHoleKeepWhatWasShownThere) {
  ASSERT_EQ(start(), 0);
  RectInts cutOuts[] = {{100, 100, 200, 200}, {120, 120, 150, 150}, {600, 400, 700, 500}};
  struct Case {
    const char* name;
    int count;
    RectInts hole;
  } cases[] = {{"cut-outs", 3, {}}, {"hole", 0, {100, 100, 200, 200}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before the red frame so that frame reaches every pixel.
    core().cutOutCount = 0;
    core().presentHole = {};
    fill(0, 0, 640, 480, 0xFF0000);
    display::Present();
    // The second cut-out lies inside the first and the third runs past the 640 x 480 frame; with a
    // count of 0 the array is ignored, as the hole case shows.
    core().cutOuts = cutOuts;
    core().cutOutCount = c.count;
    core().presentHole = c.hole;
    fill(0, 0, 640, 480, 0x00FF00);
    display::Present();
    grab();
    EXPECT_EQ(pixel(100, 100), 0xFF0000u);
    EXPECT_EQ(pixel(199, 199), 0xFF0000u);
    EXPECT_EQ(pixel(99, 150), 0x00FF00u);
    EXPECT_EQ(pixel(200, 150), 0x00FF00u);
    EXPECT_EQ(pixel(150, 99), 0x00FF00u);
    EXPECT_EQ(pixel(150, 200), 0x00FF00u);
    EXPECT_EQ(pixel(639, 479), c.count ? 0xFF0000u : 0x00FF00u);  // cut-out past the edge
  }
  // core() holds a pointer to the local array, so it and the hole are reset before the test ends.
  core().cutOuts = nullptr;
  core().cutOutCount = 0;
  core().presentHole = {};
}

TEST_F(DisplayPresentTest, LostDeviceIsRecreatedOnceItCanBeReset) {
  ASSERT_EQ(start(), 0);
  GetLinkTable().sound.life.RefreshD3D = recordRefresh;

  // While the device is Lost, presents neither reset it nor tell any module; they only mark the
  // display as lost.
  device().setLostState(gpu::LostState::Lost);
  display::Present();
  display::Present();
  EXPECT_TRUE(displayState().deviceLost);
  EXPECT_TRUE(refreshCalls().empty());

  // NotReset means the device can be reset now: the next Present re-creates it, telling modules 0
  // while no back buffer exists and then 1 once the new one is in place.
  device().setLostState(gpu::LostState::NotReset);
  display::Present();
  EXPECT_EQ(refreshCalls(), (std::vector<RefreshCall>{{0, false}, {1, true}}));
  EXPECT_FALSE(displayState().deviceLost);
  EXPECT_EQ(device().lostState(), gpu::LostState::None);
  // The re-created device keeps the 640 x 480 mode it had before the loss.
  EXPECT_EQ(device().presentParameters().backBufferWidth, 640u);

  // The new device's back buffer is the one everybody draws into, and frames flow.
  gpu::Surface* back = nullptr;
  device().getBackBuffer(0, 0, &back);
  EXPECT_EQ(core().backBuffer, back);
  // Balances the reference getBackBuffer handed out.
  back->release();
  fill(0, 0, 640, 480, 0x123456);
  display::Present();
  grab();
  EXPECT_EQ(pixel(320, 240), 0x123456u);
}

TEST_F(DisplayPresentTest, HostHearsEmbedmeFromTheSecondModeSetOn) {
  const os::WindowHandle host = makeWindow("Host");
  // Drops anything the window's own creation sent, so only what the display sends is counted.
  hostTexts().clear();
  core().parentWindow = host;
  // The mode set inside start() is the first one and sends nothing; each later SetDisplayMode
  // sends "EMBEDME" to the host.
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(hostTexts().empty());
  EXPECT_TRUE(SetDisplayMode(800, 600, 32, 1));
  EXPECT_EQ(hostTexts(), std::vector<std::string>{"EMBEDME"});
  EXPECT_TRUE(SetDisplayMode(640, 480, 32, 1));
  EXPECT_EQ(hostTexts().size(), 2u);

  // A parent that has gone away is not written to.
  os::destroyWindow(host);
  EXPECT_TRUE(SetDisplayMode(640, 480, 32, 1));
  EXPECT_EQ(hostTexts().size(), 2u);
  // Unset so later tests run unhosted; with a parent recorded, window commands are left to the
  // host.
  core().parentWindow = 0;
}

TEST_F(DisplayPresentTest, IniFileBesideTheProgramEmbedsTheDisplayInAChildWindow) {
  // The random seed keeps file names apart between runs.
  const std::string base = ::testing::TempDir() + "display_embed_" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  {
    std::ofstream ini(base + ".ini");
    // Written with mixed case, padding and quotes that the lookup must see past; the same key
    // under [Other] must not be taken.
    ini << "[Other]\nMain Window=Nope\n\n[external]\n  main window = Host Editor \n"
           "Child Window=\"Viewport\"\n";
  }
  // Only this path is used, never a file: the .ini with the same base name beside it is what gets
  // read.
  std::string program = base + ".exe";
  const os::WindowHandle decoy = makeWindow("Zebra");
  // A second "Viewport" under a window that does not match; picking it would fail the mainWindow
  // check.
  makeWindow("Viewport", os::style::kChild, decoy);  // under a window that does not qualify
  const os::WindowHandle host = makeWindow("Editor");  // 'E' occurs in "Host Editor"
  const os::WindowHandle panel = makeWindow("Panel", os::style::kChild, host);
  // The wanted child sits two levels down, under Panel, so the search has to look past direct
  // children.
  const os::WindowHandle view = makeWindow("Viewport", os::style::kChild, panel);
  // core() holds a pointer into the local string, reset before the string goes away.
  core().programPath = program.data();

  ASSERT_EQ(start(), 0);
  EXPECT_EQ(core().mainWindow, view);
  EXPECT_TRUE(displayState().embedded);
  fill(0, 0, 640, 480, 0x00FF00);
  display::Present();
  // Frames are read from the embedded child rather than from the engine's own window.
  grab(view);
  EXPECT_EQ(pixel(0, 0), 0x00FF00u);
  // Once frames run, the engine's own window keeps out of sight.
  EXPECT_FALSE(os::isVisible(displayState().coreWindow));
  core().programPath = nullptr;
  std::remove((base + ".ini").c_str());
}

TEST_F(DisplayPresentTest, IniValues) {
  // Mixes a comment line, CRLF line ends, spaces around '=', a quoted value and an empty value.
  const std::string text =
      "; comment\n[Main]\nKey=main\n[External]\r\nKey = \"quoted value\" \r\nEmpty=\n";
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {{"external", "KEY", "quoted value"}, {"Main", "key", "main"},
               {"External", "Empty", ""},           {"External", "Missing", ""},
               {"Nowhere", "Key", ""}};
  // Section and key match regardless of case; a missing key or section gives the same empty string
  // as an empty value.
  for (const Case& c : cases)
    EXPECT_EQ(display::iniValue(text, c.section, c.key), c.value) << c.section << "/" << c.key;
  // A 400-character value comes back cut to 259 characters.
  EXPECT_EQ(display::iniValue("[s]\nk=" + std::string(400, 'x'), "s", "k").size(), 259u);
}

TEST_F(DisplayPresentTest, GammaChangesThePresentedFrameButNotTheBackBuffer) {
  ASSERT_EQ(start(), 0);
  fill(0, 0, 640, 480, 0xC86432);  // 200, 100, 50
  SetGamma(128, 128, 128);         // halves every channel
  display::Present();
  grab();
  // Each channel halved: 200 to 100 (0x64), 100 to 50 (0x32), 50 to 25 (0x19).
  EXPECT_EQ(pixel(10, 10), 0x643219u);
  LockBackbuffer();
  const auto* pixels = reinterpret_cast<const std::uint32_t*>(BackbufferPointer());
  ASSERT_NE(pixels, nullptr);
  // pixels[10] is (10, 0); the back buffer still holds the unscaled colour, so gamma acts only on
  // what is presented.
  EXPECT_EQ(pixels[10] & 0xFFFFFFu, 0xC86432u);
  UnlockBackbuffer();

  // The ramp outlives a re-created device.
  ASSERT_TRUE(SetDisplayMode(640, 480, 32, 1));
  fill(0, 0, 640, 480, 0xC86432);
  display::Present();
  grab();
  EXPECT_EQ(pixel(10, 10), 0x643219u);

  int r = 0, g = 0, b = 0;
  GetGamma(&r, &g, &b);
  EXPECT_EQ(r + g + b, 3 * 128);
  // A null pointer among the three raises a runtime error box instead of being written through.
  GetGamma(&r, nullptr, &b);
  EXPECT_EQ(lastBox(), "Runtime Error|Invalid pointers passed to GetGamma");

  gpu::GammaRamp ramp;
  // Entry i of each ramp is i times the value: red[1] = 255, red[255] = 255 x 255 = 65025, and
  // blue[255] = 255 x 300 = 76500, which is not clamped but kept modulo 65536 as 10964.
  SetGamma(255, 255, 300);
  device().getGammaRamp(0, ramp);
  EXPECT_EQ(ramp.red[1], 255);
  EXPECT_EQ(ramp.red[255], 65025);
  EXPECT_EQ(ramp.blue[255], 10964);  // 76500 wraps at 16 bits
}

TEST_F(DisplayPresentTest, LockedBackbufferGivesPointerAndPitch) {
  ASSERT_EQ(start(), 0);
  // Before LockBackbuffer every query returns -1.
  EXPECT_EQ(BackbufferWidth(), -1);
  EXPECT_EQ(BackbufferPointer(), -1);
  LockBackbuffer();
  ASSERT_NE(BackbufferPointer(), -1);
  // The pointer is the current back buffer's own memory, and the pitch its row stride in bytes.
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(BackbufferPointer()), core().backBuffer->data());
  EXPECT_EQ(BackbufferPitch(), int(core().backBuffer->pitch()));
  EXPECT_EQ(BackbufferWidth(), 640);
  EXPECT_EQ(BackbufferHeight(), 480);
  EXPECT_EQ(BackbufferDepth(), 32);

  // A pixel written through the pointer is presented.
  auto* row = reinterpret_cast<std::uint8_t*>(BackbufferPointer()) + 7 * BackbufferPitch();
  reinterpret_cast<std::uint32_t*>(row)[5] = 0xFFABCDEF;
  UnlockBackbuffer();
  EXPECT_EQ(BackbufferPitch(), -1);
  display::Present();
  grab();
  EXPECT_EQ(pixel(5, 7), 0xABCDEFu);

  // A mode change lets go of a lock; the new back buffer can be locked again.
  LockBackbuffer();
  // The mode change ends the lock taken just before, so queries read -1 until locked again.
  ASSERT_TRUE(SetDisplayMode(800, 600, 32, 1));
  EXPECT_EQ(BackbufferWidth(), -1);
  LockBackbuffer();
  EXPECT_EQ(BackbufferWidth(), 800);
  // The new lock points into the 800 x 600 device's back buffer.
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(BackbufferPointer()), core().backBuffer->data());
  UnlockBackbuffer();
}

TEST_F(DisplayPresentTest, ScreenshotIsTheLastPresentedFrame) {
  const std::string path = std::string(VEXLOR_BINARY_DIR) + "/screenshot_test.png";
  // Removed first so a file left by an earlier run cannot pass the test.
  std::remove(path.c_str());
  EXPECT_FALSE(SaveScreenshot(path.c_str()));  // no engine, no frame
  ASSERT_EQ(start(), 0);
  fill(0, 0, 640, 480, 0xFF102030u);
  // Covers only the pixel (10, 20), since right and bottom edges are excluded.
  fill(10, 20, 11, 21, 0xFFFF8000u);
  RefreshScreen();
  RefreshScreen();  // the first present shows the frame drawn before it
  ASSERT_TRUE(SaveScreenshot(path.c_str()));
  namespace imagefile = platform::imagefile;
  imagefile::Image image;
  std::string error;
  imagefile::LoadOptions options;
  options.format = imagefile::PixelFormat::X8R8G8B8;
  ASSERT_TRUE(imagefile::loadFile(path, options, image, error)) << error;
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  const auto texel = [&](int x, int y) {
    std::uint32_t v;
    // Rows lie pitch bytes apart and pixels 4 bytes; texel masks off the alpha.
    std::memcpy(&v, image.levels[0].bytes.data() + y * image.levels[0].pitch + x * 4, 4);
    return v & 0xFFFFFFu;
  };
  EXPECT_EQ(texel(10, 20), 0xFF8000u);
  // The neighbour at (11, 20) shows the one-pixel fill stopped there.
  EXPECT_EQ(texel(11, 20), 0x102030u);
  // An empty path fails.
  EXPECT_FALSE(SaveScreenshot(""));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vexlor::testing
