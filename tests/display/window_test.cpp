// Window commands on the headless window: caption, place, size, layout, show states,
// icon, z-order, and switching between windowed and full screen.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/display/display_fixture.h"

namespace vexlor::testing {
namespace {

class DisplayWindowTest : public DisplayTest {
 protected:
  // Starts the engine for every test; frameW and frameH are how much wider and taller an
  // overlapped window's outer rectangle is than its client area.
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(start(), 0);
    os::frameSize(os::style::kOverlappedWindow, frameW, frameH);  // 16 x 38 here
  }
  os::Rect outer() { return os::windowRect(window()); }
  // The style bits the commands set (visibility is the show state's business).
  std::uint32_t styleBits() { return os::windowStyle(window()) & 0xEFFF0000u; }
  int frameW = 0, frameH = 0;
};

TEST_F(DisplayWindowTest, TitlePositionAndSize) {
  SetWindowTitle("Dorvalo");
  EXPECT_EQ(os::windowText(window()), "Dorvalo");

  // Moving keeps the size the display mode gave the window.
  SetWindowPosition(10, 20);
  // The outer rectangle starts at the given point and spans the 640 x 480 client plus the frame.
  EXPECT_EQ(outer(), (os::Rect{10, 20, 10 + 640 + frameW, 20 + 480 + frameH}));

  SetWindowSize(800, 600);
  // SetWindowSize sets the client area and keeps the earlier position.
  EXPECT_EQ(os::clientRect(window()), (os::Rect{0, 0, 800, 600}));
  EXPECT_EQ(outer().left, 10);

  // A full apply sets the title again.
  os::setWindowText(window(), "changed elsewhere");
  SetWindowPosition(0, 0);
  EXPECT_EQ(os::windowText(window()), "Dorvalo");
}

TEST_F(DisplayWindowTest, LayoutStylesFramesAndIcon) {
  // The process id keeps the temporary file apart between concurrent runs.
  const std::string icon = ::testing::TempDir() + "display_icon_" + std::to_string(::getpid()) + ".bmp";
  {
    // A 2 x 2 24-bit bitmap.
    const unsigned char bmp[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
        1,   0,   24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0,   0,   255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    // The temporary stream is flushed and closed at the end of this statement, before
    // SetWindowIcon reads the file.
    std::ofstream(icon, std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  }
  SetWindowIcon(icon.c_str());
  const os::IconHandle loaded = os::windowIcon(window());
  ASSERT_NE(loaded, 0u);
  // A file that cannot be loaded leaves the current icon in place.
  SetWindowIcon("no such icon.ico");
  EXPECT_EQ(os::windowIcon(window()), loaded);

  SetWindowLayout(0, 1, 0);  // popup with a caption, frame 2 pixels smaller, no icon
  EXPECT_EQ(styleBits(), 0x80C00000u);
  EXPECT_EQ(outer().width(), 640 + frameW - 2);
  EXPECT_EQ(outer().height(), 480 + frameH - 2);
  EXPECT_EQ(os::windowIcon(window()), 0u);

  // With this layout the outer width equals the client width, so there is no frame at all.
  SetWindowLayout(3, 0, 0);
  EXPECT_EQ(styleBits(), 0x80CB0000u);
  EXPECT_EQ(outer().width(), 640);

  SetWindowLayout(1, 0, 1);  // the normal window again, with its icon
  EXPECT_EQ(styleBits(), 0x00CF0000u);
  EXPECT_EQ(os::clientRect(window()), (os::Rect{0, 0, 640, 480}));
  // The icon loaded earlier comes back, so it was kept while the layout left it off.
  EXPECT_EQ(os::windowIcon(window()), loaded);
  std::remove(icon.c_str());
}

// The commands run in order on one window, each step starting from the state the previous one
// left; RestoreWindow is checked from both minimised and maximised.
TEST_F(DisplayWindowTest, ShowStates) {
  struct Case {
    void (*command)();
    bool visible, minimized, maximized;
  } cases[] = {{HideMainWindow, false, false, false}, {ShowMainWindow, true, false, false},
               {MinimiseWindow, true, true, false},   {RestoreWindow, true, false, false},
               {MaximiseWindow, true, false, true},   {RestoreWindow, true, false, false}};
  int step = 0;
  for (const Case& c : cases) {
    // The step index tells which row failed.
    SCOPED_TRACE(step++);
    c.command();
    EXPECT_EQ(os::isVisible(window()), c.visible);
    EXPECT_EQ(os::isMinimized(window()), c.minimized);
    EXPECT_EQ(os::isMaximized(window()), c.maximized);
  }
}

TEST_F(DisplayWindowTest, OtherWindowsByTitleAndZOrder) {
  os::WindowClass cls;
  cls.name = "DisplayTestOther";
  cls.proc = os::defWindowProc;
  os::registerClass(cls);
  const os::WindowHandle other =
      os::createWindow("DisplayTestOther", "Other", os::style::kOverlappedWindow, 0, 0, 100,
                       100, 0);
  os::showWindow(other, os::show::kShow);
  // Titles match only in full: "Othe" finds nothing and a null title gives 0.
  EXPECT_EQ(WindowExists("Other"), 1);
  EXPECT_EQ(WindowExists("Othe"), 0);
  EXPECT_EQ(WindowExists(nullptr), 0);

  WindowToFront("Other");
  EXPECT_EQ(os::foregroundWindow(), other);
  // Without a title these commands act on the engine's own window.
  WindowToFront();
  EXPECT_EQ(os::foregroundWindow(), window());
  WindowToBack();
  // Sent to the back, a window comes last in topLevelWindows.
  EXPECT_EQ(os::topLevelWindows().back(), window());
  WindowToBack("Other");
  EXPECT_EQ(os::topLevelWindows().back(), other);
}

TEST_F(DisplayWindowTest, ActivationIsReportedOnce) {
  // The flag is read and cleared, so a second call reports 0.
  core().windowActivated = 1;
  EXPECT_EQ(WindowWasActivated(), 1);
  EXPECT_EQ(WindowWasActivated(), 0);
}

TEST_F(DisplayWindowTest, HostedWindowIsLeftToTheHost) {
  const os::Rect before = outer();
  // Any non-zero parent marks the window as hosted; position, size and hide commands then leave it
  // alone.
  core().parentWindow = window();  // any recorded parent
  SetWindowPosition(50, 60);
  SetWindowSize(300, 200);
  HideMainWindow();
  EXPECT_EQ(outer(), before);
  EXPECT_TRUE(os::isVisible(window()));
  core().parentWindow = 0;
}

TEST_F(DisplayWindowTest, FullScreenAndBackRecreateTheDisplay) {
  // Static because the lambda must capture nothing to convert to the function pointer RefreshD3D
  // holds.
  static std::vector<int> calls;
  calls.clear();
  GetLinkTable().text.life.RefreshD3D = [](int mode) { calls.push_back(mode); };

  // Going full screen re-creates the device: modules are told 0 then 1, windowMode becomes 3 and
  // the window turns into a frameless popup of the mode's size.
  SetFullScreen();
  EXPECT_EQ(IsWindowed(), 0);
  EXPECT_EQ(core().windowMode, 3);
  EXPECT_FALSE(device().presentParameters().windowed);
  EXPECT_EQ(styleBits(), 0x800A0000u);
  EXPECT_EQ(outer().width(), 640);  // the mode's size: a popup without a frame
  EXPECT_EQ(outer().height(), 480);
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));

  // Going back re-creates the device again, with the framed style and a 640 x 480 client area.
  SetWindowed();
  EXPECT_EQ(IsWindowed(), 1);
  EXPECT_EQ(core().windowMode, 1);
  EXPECT_TRUE(device().presentParameters().windowed);
  EXPECT_EQ(styleBits(), 0x00CF0000u);
  EXPECT_EQ(os::clientRect(window()), (os::Rect{0, 0, 640, 480}));
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_NE(core().backBuffer, nullptr);

  SetWindowed();  // already windowed: nothing to re-create
  EXPECT_EQ(calls.size(), 4u);
}

}  // namespace
}  // namespace vexlor::testing
