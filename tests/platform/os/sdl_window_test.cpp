// The sdl backend on a private X server; skipped, with the reason, where none can be had.
#include <SDL.h>
#include <gtest/gtest.h>

#include "core/xvfb/need_x_server.h"
#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

// Switches each test onto the SDL backend and back to headless afterwards. Its helpers reach the
// native SDL window behind a handle and inject SDL events as if they came from the display.
class SdlWindowTest : public OsTest {
 protected:
  void SetUp() override {
    // The X server check comes before OsTest::SetUp and forceBackend, so the SDL backend is only
    // forced once a display exists.
    VEXLOR_NEED_PRIVATE_X_SERVER();
    OsTest::SetUp();
    forceBackend(Backend::Sdl);
    // Stopping here, with SDL's own error text, keeps later native() calls from looking up an SDL
    // window that is not there.
    ASSERT_EQ(backend(), Backend::Sdl)
        << "SDL cannot open the private X server: " << SDL_GetError();
  }
  // Later tests in the same program run headless, as everywhere else.
  void TearDown() override {
    OsTest::TearDown();
    forceBackend(Backend::Headless);
  }
  // The result of detail::find is dereferenced directly, so call this only for a window that still
  // exists.
  SDL_Window* native(WindowHandle w) { return detail::find(w)->sdlWindow; }
  // Pumps like the engine until a message matching the predicate arrives.
  template <typename Pred>
  bool pumpUntil(Pred pred, std::vector<Message>* seen = nullptr, std::uint32_t limitMs = 2000) {
    // Unsigned subtraction keeps the elapsed time correct even if the tick counter wraps.
    const std::uint32_t start = tickCount();
    while (tickCount() - start < limitMs) {
      Message m;
      // Each message is recorded, translated and dispatched before the predicate sees it, so the
      // matching message has already reached its procedure when this returns true. Later messages
      // stay queued.
      while (peekMessage(m)) {
        if (seen) seen->push_back(m);
        translateMessage(m);
        dispatchMessage(m);
        if (pred(m)) return true;
      }
      // The limit is only checked between drains of the queue, and the sleep keeps the loop from
      // spinning while SDL delivers events.
      sleepMs(5);
    }
    return false;
  }
  // Stamps the SDL id of w's window into the union member used by the event's type, so that the
  // backend routes the event to w. Other event types are pushed with whatever id they already
  // carry.
  void push(WindowHandle w, SDL_Event e) {
    const std::uint32_t id = SDL_GetWindowID(native(w));
    if (e.type == SDL_WINDOWEVENT) e.window.windowID = id;
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) e.key.windowID = id;
    if (e.type == SDL_TEXTINPUT) e.text.windowID = id;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
};

TEST_F(SdlWindowTest, RealWindowGeometryTitleFrameAndClose) {
  const WindowHandle w =
      createWindow("TestClass", "Dorvalo", style::kOverlappedWindow, 100, 80, 640, 480, 0);
  ASSERT_NE(w, 0u);
  showWindow(w, show::kNormal);
  // A predicate that never matches turns pumpUntil into a 200 ms drain, giving the window time to
  // appear before its flags are read.
  pumpUntil([](const Message&) { return false; }, nullptr, 200);  // let the window settle
  ASSERT_TRUE(SDL_GetWindowFlags(native(w)) & SDL_WINDOW_SHOWN);
  EXPECT_STREQ(SDL_GetWindowTitle(native(w)), "Dorvalo");

  // The outer size is what was asked for; the client is that less the real frame.
  const Rect outer = windowRect(w);
  EXPECT_EQ(outer.width(), 640);
  EXPECT_EQ(outer.height(), 480);
  int cw = 0, ch = 0, top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowSize(native(w), &cw, &ch);
  // When border sizes cannot be had they count as zero, so the client must then equal the full 640
  // by 480.
  if (SDL_GetWindowBordersSize(native(w), &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  EXPECT_EQ(clientRect(w), (Rect{0, 0, cw, ch}));
  EXPECT_EQ(cw, 640 - left - right);
  EXPECT_EQ(ch, 480 - top - bottom);

  EXPECT_TRUE(setWindowText(w, "Renamed"));
  EXPECT_STREQ(SDL_GetWindowTitle(native(w)), "Renamed");

  // One 32-bit pixel per client cell, so each row is cw * 4 bytes.
  const std::vector<std::uint32_t> red(static_cast<std::size_t>(cw) * ch, 0xFF0000);
  presentPixels(w, red.data(), cw, ch, cw * 4, Rect{}, Rect{});
  std::vector<std::uint32_t> frame;
  int fw = 0, fh = 0;
  // Reading back the last presented frame checks that every pixel arrived unchanged.
  ASSERT_TRUE(lastFrame(w, frame, fw, fh));
  EXPECT_EQ(fw, cw);
  EXPECT_EQ(frame, red);

  // Zero-initialised so that unused fields of the union are clear; push fills in the window id.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(w, close);
  EXPECT_TRUE(pumpUntil([w](const Message& m) { return m.message == msg::kClose && m.window == w; }));
  // The recording procedure hands close to the default procedure, which destroys.
  EXPECT_FALSE(isWindow(w));
}

// Both the A key and the text input carry an 'a', yet only one character message for it may
// appear.
TEST_F(SdlWindowTest, KeysAndTextBecomeKeyAndCharacterMessagesOnce) {
  const WindowHandle w =
      createWindow("TestClass", "Keys", style::kPopup | style::kVisible, 0, 0, 320, 200, 0);
  ASSERT_NE(w, 0u);
  SDL_Event up{};
  up.type = SDL_KEYDOWN;
  up.key.keysym.scancode = SDL_SCANCODE_UP;
  up.key.keysym.sym = SDLK_UP;
  push(w, up);
  SDL_Event a{};
  a.type = SDL_KEYDOWN;
  a.key.keysym.scancode = SDL_SCANCODE_A;
  a.key.keysym.sym = SDLK_a;
  push(w, a);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "a\xC3\xA9");  // 'a' and e-acute
  push(w, text);
  SDL_Event enter = a;
  enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
  enter.key.keysym.sym = SDLK_RETURN;
  push(w, enter);

  std::vector<Message> seen;
  // Return is pushed last, so when its character (13) arrives, seen holds every message dispatched
  // before it.
  ASSERT_TRUE(pumpUntil([](const Message& m) { return m.message == msg::kChar && m.wparam == 13; },
                        &seen));
  std::string chars;
  // upDown points into seen, which does not change after this loop.
  const Message* upDown = nullptr;
  for (const Message& m : seen) {
    // Each character message adds the low byte of its wparam, so the e-acute shows up as the
    // single byte 0xE9.
    if (m.message == msg::kChar) chars += static_cast<char>(m.wparam);
    if (m.message == msg::kKeyDown && m.wparam == vk::kUp) upDown = &m;
  }
  ASSERT_NE(upDown, nullptr);
  EXPECT_EQ(upDown->lparam, 0x01480001);
  // A single 'a' means the key-down for A made no character of its own; the text input supplied
  // it.
  EXPECT_EQ(chars, "a\xE9\r");
}

}  // namespace
}  // namespace vexlor::platform::os::testing
