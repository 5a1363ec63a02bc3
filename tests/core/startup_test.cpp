/*
 * Tests engine start-up through the EngineTest fixture. Each case calls start(), with an optional
 * mode, size and title. It then inspects the resulting CoreData, the window as the os layer
 * reports it, and the calls the engine makes into the link table. Cases that start more than once
 * call resetEngine() between starts. Module wiring is seen through FakeModule, whose hooks append
 * to the file-wide gCalls log. Each test that reads that log clears it first, since all tests in
 * the file share it.
 */
#include <string>
#include <vector>

#include "tests/core/engine_fixture.h"

namespace vexlor::testing {
namespace {

using StartupTest = EngineTest;

TEST_F(StartupTest, NormalWindowIsCentredWithAFrame) {
  ASSERT_EQ(start(1), 0);
  const CoreData& cd = *GetCoreData();
  // 640 and 300 are (1920 - 640) / 2 and (1080 - 480) / 2: the 640 x 480 window is centred on a
  // 1920 x 1080 screen.
  EXPECT_EQ(cd.windowX, 640);
  EXPECT_EQ(cd.windowY, 300);
  // The window is created 640 x 480 outside; the display then grows it by its frame so
  // the client area holds the whole 640 x 480 display, keeping the position.
  const os::Rect outer = os::windowRect(window());
  // The rect is left, top, right, bottom. The outer window is 1296 - 640 = 656 wide and 818 - 300
  // = 518 tall, so the frame takes 16 columns and 38 rows around the 640 x 480 client area.
  EXPECT_EQ(outer, (os::Rect{640, 300, 1296, 818}));
  const os::Rect client = os::clientRect(window());
  EXPECT_EQ(client.width(), 640);
  EXPECT_EQ(client.height(), 480);
  EXPECT_TRUE(os::isVisible(window()));
  EXPECT_EQ(os::windowStyle(window()) & os::style::kOverlappedWindow,
            os::style::kOverlappedWindow);
  EXPECT_EQ(cd.displayWidth, 640);
  EXPECT_EQ(cd.displayHeight, 480);
  EXPECT_EQ(cd.displayDepth, 32);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(StartupTest, WindowSizeAndStyleByMode) {
  struct Case {
    int mode;
    int width, height;
    bool popup, shown;
  };
  // A work area smaller than the screen lets the cases tell mode 2 from mode 4. Mode 2 fills the
  // 1920 x 1040 work area and mode 4 the full 1920 x 1080 screen.
  os::headless::setWorkArea(os::Rect{0, 0, 1920, 1040});
  // Each row holds the mode, the expected outer width and height, whether the popup style is set
  // and whether the window is shown. Mode 7 keeps 640 x 480 as its outer size, so its frame is
  // taken from inside.
  const Case cases[] = {
      {0, 640, 480, true, false},    {2, 1920, 1040, true, true},
      {3, 640, 480, true, true},     {4, 1920, 1080, true, true},
      {7, 640, 480, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each mode starts from a fresh engine, so nothing from the previous start, such as the window
    // or CoreData, carries over.
    resetEngine();
    ASSERT_EQ(start(c.mode), 0);
    const os::Rect outer = os::windowRect(window());
    EXPECT_EQ(outer.width(), c.width);
    EXPECT_EQ(outer.height(), c.height);
    // Unlike mode 1, every mode here is expected to put the window at left 0.
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ((os::windowStyle(window()) & os::style::kPopup) != 0, c.popup);
    EXPECT_EQ(os::isVisible(window()), c.shown);
    // The display keeps the requested size whatever the window becomes.
    EXPECT_EQ(GetCoreData()->displayWidth, 640);
  }
}

TEST_F(StartupTest, WindowAndClassNames) {
  struct Case {
    const char* title;
    std::string name;
  };
  // A null title falls back to the default application name, while an empty title stays empty
  // rather than taking the default.
  const Case cases[] = {{nullptr, "Vexlor Application"}, {"", ""}, {"Dorvalo", "Dorvalo"}};
  for (const Case& c : cases) {
    resetEngine();
    ASSERT_EQ(start(1, 640, 480, c.title), 0);
    EXPECT_EQ(os::windowText(window()), c.name);
    // One of the two texts findWindow matches carries the suffix 12345. Both are expected to come
    // from the same name, the empty name included.
    EXPECT_EQ(os::findWindow(c.name + "12345", c.name), window());
  }
}

// Checks the entry points start-up stores in CoreData and the defaults it leaves there: opaque
// white ink on a 0 background, the Escape key and the pointer enabled, and one render pass.
TEST_F(StartupTest, CoreEntriesAreStoredAndInitialValuesKept) {
  ASSERT_EQ(start(), 0);
  const CoreData& cd = *GetCoreData();
  EXPECT_NE(cd.AllocString, nullptr);
  EXPECT_NE(cd.PumpMessages, nullptr);
  EXPECT_NE(cd.PrintText, nullptr);
  EXPECT_NE(cd.ResolveMediaPath, nullptr);
  EXPECT_NE(cd.SetMouseCursor, nullptr);
  EXPECT_EQ(cd.errorState, &errorCell);
  EXPECT_EQ(cd.inkForeground, 0xFFFFFFFFu);
  EXPECT_EQ(cd.inkBackground, 0u);
  EXPECT_EQ(cd.escapeKeyEnabled, 1);
  EXPECT_EQ(cd.mousePointerShown, 1);
  EXPECT_EQ(cd.renderPassCount, 1);
  EXPECT_EQ(cd.windowMode, 1);
  EXPECT_TRUE(coreState().frameCycleEnabled);
}

// Records every lifecycle call of the fake modules below.
std::vector<std::string> gCalls;

// Tag indexes the names table, so only 0 to 5 are valid. Each static hook appends "<name>.<step>"
// to gCalls. link() bundles the four hooks with a null fifth entry.
template <int Tag>
struct FakeModule {
  static const char* name() {
    static const char* names[] = {"2d", "image", "sprite", "system", "vector", "display"};
    return names[Tag];
  }
  static void constructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
    gCalls.push_back(std::string(name()) + ".ctor");
  }
  static void destructor() { gCalls.push_back(std::string(name()) + ".dtor"); }
  static void errorHandler(int*) { gCalls.push_back(std::string(name()) + ".errors"); }
  static void passCoreData(CoreData*) { gCalls.push_back(std::string(name()) + ".data"); }
  static ModuleLink link() {
    return ModuleLink{constructor, destructor, errorHandler, passCoreData, nullptr};
  }
};

// The expected log fixes the set-up order of the modules: 2d, image, sprite, system. Sprite gets
// its core data before its error handler, unlike 2d and image. The vector module offers only a
// destructor, so it appears only at tear-down.
TEST_F(StartupTest, ModulesSetUpInOrderAndNullEntriesAreSkipped) {
  gCalls.clear();
  LinkTable& t = GetLinkTable();
  t.gfx2d.life = FakeModule<0>::link();
  t.image.life = FakeModule<1>::link();
  // The colour key is logged as r + g + b, so the expected "image.key 0" means the three values
  // start-up passes sum to 0.
  t.image.SetColorKey = [](int r, int g, int b) {
    gCalls.push_back("image.key " + std::to_string(r + g + b));
  };
  t.sprite.life = FakeModule<2>::link();
  // The system module offers only a constructor; the vector module only a destructor.
  t.system.Constructor = FakeModule<3>::constructor;
  t.vector.life.Destructor = FakeModule<4>::destructor;

  ASSERT_EQ(start(), 0);
  const std::vector<std::string> setUp = {
      "2d.ctor",     "2d.errors",     "2d.data",     "image.ctor",  "image.errors",
      "image.data",  "image.key 0",   "sprite.ctor", "sprite.data", "sprite.errors",
      "system.ctor"};
  EXPECT_EQ(gCalls, setUp);
  // Start-up is expected to mark the sprite module as created once its constructor has run.
  EXPECT_EQ(GetCoreData()->moduleCreated[kModuleSprite], 1);

  gCalls.clear();
  CloseEngine();
  // Tear-down order: the vector module among the first, then the display's companions.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"vector.dtor", "sprite.dtor", "image.dtor",
                                              "2d.dtor"}));
}

// A display constructor that returns false makes start() return 1 before any module is set up. The
// system constructor installed here shows this, since it must never be called. The window stays
// hidden.
TEST_F(StartupTest, DisplayConstructorFailureStopsStartUp) {
  gCalls.clear();
  LinkTable& t = GetLinkTable();
  t.display.Constructor = [] { return false; };
  t.system.Constructor = FakeModule<3>::constructor;
  EXPECT_EQ(start(), 1);
  EXPECT_TRUE(gCalls.empty());
  EXPECT_FALSE(os::isVisible(window()));
}

// An error raised inside SetDisplayMode fails start-up even though the call itself returns true.
// The error code reaches errorCell through the handler the fixture installed.
TEST_F(StartupTest, ErrorDuringModeSetStopsStartUp) {
  LinkTable& t = GetLinkTable();
  t.display.Constructor = [] { return true; };
  t.display.SetDisplayMode = [](int, int, int, int, int, int) {
    RaiseRuntimeError(1505);
    return true;
  };
  EXPECT_EQ(start(), 1);
  EXPECT_EQ(errorCell, 1505);
  EXPECT_FALSE(os::isVisible(window()));
}

// Cursor number 0 selects the arrow and 1 the wait cursor. A number with no cursor, such as 99,
// changes nothing.
TEST_F(StartupTest, MouseCursorSelection) {
  ASSERT_EQ(start(), 0);
  const CoreState& st = coreState();
  // No cursor files in the test folder: the system cursors stand in.
  EXPECT_EQ(st.arrowCursor, os::systemCursor(os::SystemCursor::Arrow));
  SetMouseCursor(1);
  EXPECT_EQ(os::currentCursor(), os::systemCursor(os::SystemCursor::Wait));
  SetMouseCursor(99);  // leaves the current cursor
  EXPECT_EQ(st.currentCursor, os::systemCursor(os::SystemCursor::Wait));
  SetMouseCursor(0);
  EXPECT_EQ(os::currentCursor(), os::systemCursor(os::SystemCursor::Arrow));
}

// SetWindowBackend returns 0 for an unknown name and for null, and 1 once a known name selects a
// backend.
TEST_F(StartupTest, WindowBackendIsChosenByName) {
  EXPECT_EQ(SetWindowBackend("teletype"), 0);
  EXPECT_EQ(SetWindowBackend(nullptr), 0);
  EXPECT_EQ(SetWindowBackend("headless"), 1);
  EXPECT_EQ(os::backend(), os::Backend::Headless);
}

}  // namespace
}  // namespace vexlor::testing
