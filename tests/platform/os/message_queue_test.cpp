/*
 * Tests the message queue. Posted and quit messages come out in posting order. Paints are made
 * only when a window is invalid and the queue has nothing else. Dispatch calls the window
 * procedure, and destroying a window drops messages queued for it. Injected closes and mouse
 * events are checked for how they pack their parameters.
 */
#include <gtest/gtest.h>

#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

using MessageQueueTest = OsTest;

TEST_F(MessageQueueTest, PostedMessagesComeOutInOrderWithQuit) {
  const WindowHandle w = makeWindow(style::kPopup);
  EXPECT_TRUE(postMessage(w, msg::kUser, 1, 10));
  postQuitMessage(3);
  EXPECT_TRUE(postMessage(w, msg::kUser + 1, 2, 20));
  // A handle that names no window is refused, and nothing is queued.
  EXPECT_FALSE(postMessage(0xBAD, msg::kUser, 0, 0));

  Message m;
  // With false, the message stays queued, so the drain below still sees all three.
  ASSERT_TRUE(peekMessage(m, false));  // a look leaves it queued
  EXPECT_EQ(m.message, msg::kUser);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].window, w);
  EXPECT_EQ(all[0].lparam, 10);
  // Quit belongs to no window and carries its exit code in wparam.
  EXPECT_EQ(all[1].window, 0u);
  EXPECT_EQ(all[1].message, msg::kQuit);
  EXPECT_EQ(all[1].wparam, 3u);
  EXPECT_EQ(all[2].message, msg::kUser + 1u);
  EXPECT_FALSE(peekMessage(m));
}

TEST_F(MessageQueueTest, InvalidWindowGetsOnePaintOnceTheQueueIsEmpty) {
  const WindowHandle w = makeWindow(style::kPopup);
  postMessage(w, msg::kUser, 0, 0);
  // Two invalidations still give only one paint, and it comes after the posted message.
  invalidate(w, true);
  invalidate(w, false);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].message, msg::kUser);
  EXPECT_EQ(all[1].message, msg::kPaint);
  EXPECT_EQ(all[1].window, w);

  // updateWindow paints at once, and only when something is invalid.
  received().clear();
  updateWindow(w);
  EXPECT_TRUE(received().empty());
  invalidate(w, true);
  updateWindow(w);
  // updateWindow calls the procedure directly, erase first and then paint, and queues nothing.
  EXPECT_EQ(receivedKinds(), (std::vector<std::uint32_t>{msg::kEraseBackground, msg::kPaint}));
  Message m;
  EXPECT_FALSE(peekMessage(m));
}

TEST_F(MessageQueueTest, ShowingAWindowAsksForAPaint) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, msg::kPaint);
}

TEST_F(MessageQueueTest, DispatchReachesTheProcedureAndDestroyDropsQueuedMessages) {
  const WindowHandle w = makeWindow(style::kPopup);
  postMessage(w, msg::kUser + 5, 7, 8);
  Message m;
  ASSERT_TRUE(peekMessage(m));
  received().clear();
  dispatchMessage(m);
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(received()[0].message, msg::kUser + 5u);
  EXPECT_EQ(received()[0].wparam, 7u);

  postMessage(w, msg::kUser, 0, 0);
  postQuitMessage(0);
  destroyWindow(w);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, msg::kQuit);
  // A window that is gone takes no message, and dispatch to it returns 0.
  EXPECT_EQ(dispatchMessage(Message{w, msg::kUser, 0, 0, 0}), 0);
}

TEST_F(MessageQueueTest, WindowManagerCloseArrivesAsCloseMessage) {
  const WindowHandle w = makeWindow();
  headless::close(w);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].message, msg::kClose);
  EXPECT_EQ(all[0].window, w);
}

TEST_F(MessageQueueTest, MouseInjectionPacksClientCoordinatesAndButtons) {
  const WindowHandle w = makeWindow();
  showWindow(w, show::kNormal);
  drain();
  headless::mouseMove(100, 50);
  headless::mouseButton(0, true);
  headless::mouseWheel(-2);
  headless::mouseButton(0, false);
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].message, msg::kMouseMove);
  EXPECT_EQ(all[0].lparam, (50 << 16) | 100);
  EXPECT_EQ(all[1].message, msg::kLeftButtonDown);
  // wparam 1 means the left button is held, and it is 0 again on release.
  EXPECT_EQ(all[1].wparam, 1u);
  EXPECT_EQ(all[1].lparam, (50 << 16) | 100);
  EXPECT_EQ(all[2].message, msg::kMouseWheel);
  // The high word of wparam holds the wheel delta, 120 per step, so -2 steps give -240.
  EXPECT_EQ(static_cast<std::int16_t>(all[2].wparam >> 16), -240);
  // Wheel positions are screen coordinates: window at (100, 50) plus the 8 x 30 frame.
  EXPECT_EQ(all[2].lparam, ((50 + 30 + 50) << 16) | (100 + 8 + 100));
  EXPECT_EQ(all[3].message, msg::kLeftButtonUp);
  EXPECT_EQ(all[3].wparam, 0u);
}

}  // namespace
}  // namespace vexlor::platform::os::testing
