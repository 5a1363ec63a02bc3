/*
 * Checks the headless window layer through OsTest: class registration, creating and destroying
 * windows, the messages each call sends, show states, geometry, z-order, focus and message boxes.
 * Most tests create windows with makeWindow and then read received(), which collects what the
 * window procedure was sent, clearing it first so that only the messages from the step under test
 * are compared. Window procedures can be swapped per window, and the default procedure is called
 * directly to check what it does with close, paint and unknown messages. The headless:: calls
 * change the screen, work area and message box answer.
 */
#include <gtest/gtest.h>

#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

using WindowTest = OsTest;

// Each case checks two things: what frameSize says the style adds around the client, and that a
// 640 by 480 window keeps its outer size while the client shrinks by that amount. For example, an
// overlapped window gets a 624 by 442 client.
TEST_F(WindowTest, FrameAndClientSizesFollowTheStyle) {
  struct Case {
    std::uint32_t style;
    int extraW, extraH;
  };
  // The visible flag does not change the frame: a popup has none either way.
  const Case cases[] = {
      {style::kOverlappedWindow, 16, 38},
      {style::kOverlapped, 16, 38},  // a plain overlapped window still has a caption
      {style::kPopup, 0, 0},
      {style::kPopup | style::kVisible, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    int ew = -1, eh = -1;
    frameSize(c.style, ew, eh);
    EXPECT_EQ(ew, c.extraW);
    EXPECT_EQ(eh, c.extraH);
    const WindowHandle w = makeWindow(c.style);
    ASSERT_NE(w, 0u);
    // Rect holds left, top, right and bottom, so 100 + 640 gives 740 and 50 + 480 gives 530.
    EXPECT_EQ(windowRect(w), (Rect{100, 50, 740, 530}));
    EXPECT_EQ(clientRect(w), (Rect{0, 0, 640 - c.extraW, 480 - c.extraH}));
    // Each case destroys its window so that the next one starts with none.
    destroyWindow(w);
  }
}

TEST_F(WindowTest, ScreenAndWorkAreaDefaults) {
  EXPECT_EQ(screenWidth(), 1920);
  EXPECT_EQ(screenHeight(), 1080);
  // The default work area is the screen less 40 rows at the bottom, and it follows a new screen
  // size: 600 - 40 gives 560.
  EXPECT_EQ(workArea(), (Rect{0, 0, 1920, 1040}));
  headless::setScreenSize(800, 600);
  EXPECT_EQ(workArea(), (Rect{0, 0, 800, 560}));
  // A work area that is set explicitly replaces the derived one.
  headless::setWorkArea(Rect{0, 30, 800, 600});
  EXPECT_EQ(workArea(), (Rect{0, 30, 800, 600}));
}

TEST_F(WindowTest, LifecycleMessagesFocusAndDestroy) {
  const WindowHandle w = makeWindow();
  ASSERT_TRUE(isWindow(w));
  // Creating a window sends only kCreate, and a window made without the visible flag starts
  // hidden.
  EXPECT_EQ(receivedKinds(), std::vector<std::uint32_t>{msg::kCreate});
  EXPECT_FALSE(isVisible(w));

  received().clear();
  // showWindow returns whether the window was visible before the call: false here, true on the
  // second call.
  EXPECT_FALSE(showWindow(w, show::kNormal));  // was hidden
  ASSERT_GE(received().size(), 3u);
  EXPECT_EQ(received()[0].message, msg::kShowWindow);
  EXPECT_EQ(received()[0].wparam, 1u);
  EXPECT_EQ(received()[1].message, msg::kActivate);
  // Only the low 16 bits of kActivate's wparam are compared with kActive.
  EXPECT_EQ(received()[1].wparam & 0xFFFF, static_cast<std::uintptr_t>(kActive));
  EXPECT_EQ(received()[2].message, msg::kSetFocus);
  EXPECT_TRUE(isVisible(w));
  EXPECT_EQ(foregroundWindow(), w);
  EXPECT_EQ(focusWindow(), w);
  EXPECT_TRUE(showWindow(w, show::kShow));  // already visible

  received().clear();
  EXPECT_TRUE(destroyWindow(w));
  // Destroying sends only kDestroy and clears the focus. A second destroyWindow on the dead handle
  // returns false.
  EXPECT_EQ(receivedKinds(), std::vector<std::uint32_t>{msg::kDestroy});
  EXPECT_FALSE(isWindow(w));
  EXPECT_EQ(focusWindow(), 0u);
  EXPECT_FALSE(destroyWindow(w));
  // Handles are never reused.
  EXPECT_NE(makeWindow(), w);
}

TEST_F(WindowTest, CreateNeedsARegisteredClassAndLiveParent) {
  // 0 is the failed handle: an unknown class fails, and so does a parent handle that names no
  // window.
  EXPECT_EQ(createWindow("NoSuchClass", "x", style::kPopup, 0, 0, 10, 10, 0), 0u);
  EXPECT_EQ(createWindow("TestClass", "x", style::kPopup, 0, 0, 10, 10, 0xDEAD), 0u);
  // Registering a class name that is already registered returns false.
  EXPECT_FALSE(registerClass(WindowClass{"TestClass", recordingProc, 0, 0}));
  const WindowHandle w = makeWindow();
  // unregisterClass refuses while a window of the class exists. It succeeds at the end, once
  // destroying the parent has also taken the child.
  EXPECT_FALSE(unregisterClass("TestClass"));  // still in use
  const WindowHandle child =
      createWindow("TestClass", "child", style::kChild, 0, 0, 10, 10, w);
  // The child is listed under its parent but not among the top-level windows.
  EXPECT_EQ(childWindows(w), std::vector<WindowHandle>{child});
  EXPECT_EQ(topLevelWindows(), std::vector<WindowHandle>{w});
  destroyWindow(w);
  EXPECT_FALSE(isWindow(child));
  EXPECT_TRUE(unregisterClass("TestClass"));
}

// A procedure that refuses titles starting with '!' but lets everything else through.
std::intptr_t vetoingProc(WindowHandle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) {
  // Returning 0 for kSetText is how a procedure refuses a title, and lp carries the new title as a
  // C string. Any other title falls through to the default procedure, which stores it.
  if (m == msg::kSetText && reinterpret_cast<const char*>(lp)[0] == '!') return 0;
  return defWindowProc(w, m, wp, lp);
}

TEST_F(WindowTest, SetTextGoesThroughTheProcedure) {
  const WindowHandle w = makeWindow();
  received().clear();
  EXPECT_TRUE(setWindowText(w, "Dorvalo"));
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, msg::kSetText);
  EXPECT_EQ(windowText(w), "Dorvalo");
  // An empty class name matches any class, while the title must match exactly.
  EXPECT_EQ(findWindow("", "Dorvalo"), w);
  EXPECT_EQ(findWindow("TestClass", "Dorvalo"), w);
  EXPECT_EQ(findWindow("Other", "Dorvalo"), 0u);

  // setWindowProc returns the procedure it replaced.
  EXPECT_EQ(setWindowProc(w, vetoingProc), &recordingProc);
  EXPECT_EQ(windowProc(w), &vetoingProc);
  EXPECT_FALSE(setWindowText(w, "!PARENT|12"));
  EXPECT_EQ(windowText(w), "Dorvalo");
  EXPECT_TRUE(setWindowText(w, "Other"));
  EXPECT_EQ(windowText(w), "Other");

  char buffer[4];
  // kGetText copies at most the buffer size less one characters, adds a terminator and returns the
  // count copied: 4 bytes give "Oth" and 3.
  EXPECT_EQ(sendMessage(w, msg::kGetText, sizeof buffer, reinterpret_cast<std::intptr_t>(buffer)), 3);
  EXPECT_STREQ(buffer, "Oth");
}

TEST_F(WindowTest, DefaultProcedureClosesAndOtherwiseReturnsZero) {
  const WindowHandle w = makeWindow();
  // A message the default procedure does not handle, such as kUser + 7, returns 0.
  EXPECT_EQ(defWindowProc(w, msg::kUser + 7, 1, 2), 0);
  invalidate(w, true);
  // Invalidating queues a paint, and the default handling of kPaint validates the window again, so
  // the queue is empty afterwards.
  EXPECT_EQ(defWindowProc(w, msg::kPaint, 0, 0), 0);
  Message m;
  EXPECT_FALSE(peekMessage(m));  // painting validated the window
  // The default procedure handles kClose by destroying the window.
  EXPECT_EQ(defWindowProc(w, msg::kClose, 0, 0), 0);
  EXPECT_FALSE(isWindow(w));
}

TEST_F(WindowTest, ShowStatesAndGeometryChanges) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kMaximize);
  EXPECT_TRUE(isMaximized(w));
  // Maximising sets the outer rectangle to the work area, and restoring brings back the 640 by 480
  // rectangle at 100,50.
  EXPECT_EQ(windowRect(w), workArea());
  showWindow(w, show::kRestore);
  EXPECT_FALSE(isMaximized(w));
  EXPECT_EQ(windowRect(w), (Rect{100, 50, 740, 530}));
  showWindow(w, show::kMinimize);
  EXPECT_TRUE(isMinimized(w));
  // Minimising and hiding also show up in the style bits.
  EXPECT_TRUE(windowStyle(w) & style::kMinimize);
  showWindow(w, show::kHide);
  EXPECT_FALSE(isVisible(w));
  EXPECT_FALSE(windowStyle(w) & style::kVisible);

  received().clear();
  EXPECT_TRUE(moveWindow(w, 0, 0, 640, 480, true));
  EXPECT_EQ(windowRect(w), (Rect{0, 0, 640, 480}));
  const std::vector<std::uint32_t> moved{msg::kMove, msg::kSize};
  // moveWindow sends kMove and then kSize. kSize's lparam packs the client height in the high 16
  // bits and the width in the low 16: 640 - 16 = 624 and 480 - 38 = 442, the overlapped frame from
  // the first test.
  EXPECT_EQ(receivedKinds(), moved);
  EXPECT_EQ(received()[1].lparam, (442 << 16) | 624);
  EXPECT_TRUE(setWindowSize(w, 200, 100));
  EXPECT_TRUE(setWindowPosition(w, 5, 6));
  // setWindowSize keeps the position and setWindowPosition keeps the size, which gives 5 + 200 and
  // 6 + 100.
  EXPECT_EQ(windowRect(w), (Rect{5, 6, 205, 106}));

  // Changing the style keeps the outer rectangle; the client follows the frame.
  EXPECT_TRUE(setWindowStyle(w, style::kPopup));
  // A popup has no frame, so its client is the whole 200 by 100 outer rectangle.
  EXPECT_EQ(clientRect(w), (Rect{0, 0, 200, 100}));
}

TEST_F(WindowTest, ZOrderKeepsTopmostWindowsAbove) {
  const WindowHandle a = makeWindow(style::kPopup, 10, 10, "a");
  const WindowHandle b = makeWindow(style::kPopup, 10, 10, "b");
  const WindowHandle c = makeWindow(style::kPopup, 10, 10, "c");
  // Each new window goes on top, so the last one created comes first.
  EXPECT_EQ(topLevelWindows(), (std::vector<WindowHandle>{c, b, a}));
  EXPECT_TRUE(setZOrder(a, ZOrder::Topmost));
  EXPECT_TRUE(isTopmost(a));
  EXPECT_TRUE(setZOrder(b, ZOrder::Top));
  // A window raised with Top still stays below a topmost window.
  EXPECT_EQ(topLevelWindows(), (std::vector<WindowHandle>{a, b, c}));
  EXPECT_TRUE(setZOrder(b, ZOrder::Bottom));
  // Bottom sends b below c, and both stay under the topmost a.
  EXPECT_EQ(topLevelWindows(), (std::vector<WindowHandle>{a, c, b}));
  EXPECT_TRUE(setZOrder(a, ZOrder::NoTopmost));
  EXPECT_FALSE(isTopmost(a));
  EXPECT_EQ(topLevelWindows().front(), a);
  // The same title twice: the higher window is found.
  setWindowText(b, "a");
  setZOrder(b, ZOrder::Top);
  // findWindow searches from the top down, so once b is raised, b is the window found for the
  // title "a".
  EXPECT_EQ(findWindow("", "a"), b);
}

TEST_F(WindowTest, FocusMovesBetweenWindows) {
  const WindowHandle a = makeWindow();
  const WindowHandle b = makeWindow();
  showWindow(a, show::kNormal);
  showWindow(b, show::kNormal);
  // The window shown last becomes the foreground window.
  EXPECT_EQ(foregroundWindow(), b);
  received().clear();
  // setFocus returns the window that had the focus before. It sends kKillFocus to that window
  // before it sends kSetFocus to the new one.
  EXPECT_EQ(setFocus(a), b);
  ASSERT_EQ(received().size(), 2u);
  EXPECT_EQ(received()[0].window, b);
  EXPECT_EQ(received()[0].message, msg::kKillFocus);
  EXPECT_EQ(received()[1].window, a);
  EXPECT_EQ(received()[1].message, msg::kSetFocus);
  // A handle that names no window returns 0 and leaves the focus unchanged.
  EXPECT_EQ(setFocus(0xBAD), 0u);  // not a window: nothing changes
  EXPECT_EQ(focusWindow(), a);
}

TEST_F(WindowTest, MessageBoxesAreLoggedAndAnswered) {
  // With no answer set, messageBox returns kIdOk.
  EXPECT_EQ(messageBox(0, "Could not load", "Runtime Error", mb::kOk | mb::kIconError), mb::kIdOk);
  // The answer that is set is returned by the message boxes that follow.
  headless::setMessageBoxAnswer(mb::kIdNo);
  EXPECT_EQ(messageBox(0, "Quit?", "Dorvalo", mb::kYesNo), mb::kIdNo);
  // Each box is logged as caption, bar, then text, in the order the boxes were called.
  EXPECT_EQ(headless::messageBoxLog(),
            (std::vector<std::string>{"Runtime Error|Could not load", "Dorvalo|Quit?"}));
  headless::clearMessageBoxLog();
  EXPECT_TRUE(headless::messageBoxLog().empty());
}

}  // namespace
}  // namespace vexlor::platform::os::testing
