// The desktop's key combinations held for our window, seen from another X client: while
// the keys are held, nobody else can take the keyboard.
#include <gtest/gtest.h>

#include <memory>

#include "core/xvfb/need_x_server.h"
#include "core/xvfb/x_client.h"
#include "platform/os/window.h"
#include "vexlor/system.h"

namespace vexlor::testing {

bool keyboardTakenByAnother();  // keyboard_grab.cpp

namespace {

namespace os = platform::os;

class SdlSystemKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    VEXLOR_NEED_PRIVATE_X_SERVER();
    client = std::make_unique<x::Client>();  // on the private server, never the desktop
    os::forceBackend(os::Backend::Sdl);
    ASSERT_EQ(os::backend(), os::Backend::Sdl);
    os::WindowClass cls;
    cls.name = "VexlorKeysTest";
    cls.proc = os::defWindowProc;
    os::registerClass(cls);
  }
  void TearDown() override {
    EnableSystemKeys();
    for (os::WindowHandle w : os::topLevelWindows()) os::destroyWindow(w);
    os::unregisterClass("VexlorKeysTest");
    os::forceBackend(os::Backend::Headless);
  }

  static void pump() {
    os::Message m;
    while (os::peekMessage(m)) {
      os::translateMessage(m);
      os::dispatchMessage(m);
    }
  }

  // A shown window that has the keyboard focus, as the window manager would give it.
  os::WindowHandle focusedWindow(const std::string& title) {
    const os::WindowHandle w =
        os::createWindow("VexlorKeysTest", title, os::style::kOverlappedWindow, 20, 20, 320, 240, 0);
    if (!w) return 0;
    os::showWindow(w, os::show::kNormal);
    x::WindowId id = 0;
    const bool focused = x::waitFor([&] {
      pump();
      if (!id) id = client->find(title);
      x::Geometry g;
      return id && client->geometry(id, g) && g.viewable && client->focus(id);
    });
    if (!focused || !x::waitFor([&] { return pump(), os::focusWindow() == w; })) return 0;
    return w;
  }

  // Whether another client trying to take the keyboard finds it taken.
  static bool keyboardTaken() { return keyboardTakenByAnother(); }

  std::unique_ptr<x::Client> client;
};

TEST_F(SdlSystemKeys, HeldKeysComeToOurWindowOnly) {
  ASSERT_TRUE(client->connected());
  const os::WindowHandle first = focusedWindow("Vexlor keys one");
  ASSERT_NE(first, 0u);
  EXPECT_FALSE(keyboardTaken());

  DisableSystemKeys();
  EXPECT_TRUE(x::waitFor([] { return pump(), keyboardTaken(); }));
  EnableSystemKeys();
  EXPECT_TRUE(x::waitFor([] { return pump(), !keyboardTaken(); }));

  // A window made while the keys are held takes them when it gets the focus.
  DisableSystemKeys();
  os::destroyWindow(first);
  EXPECT_TRUE(x::waitFor([] { return pump(), !keyboardTaken(); }));
  ASSERT_NE(focusedWindow("Vexlor keys two"), 0u);
  EXPECT_TRUE(x::waitFor([] { return pump(), keyboardTaken(); }));
}

}  // namespace
}  // namespace vexlor::testing
