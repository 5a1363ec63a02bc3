// The virtual clock and the headless script: timed input, pictures and a close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "os_fixture.h"
#include "platform/imagefile/image_file.h"

namespace vexlor::platform::os::testing {
namespace {

namespace fs = std::filesystem;

// Each test here starts on the virtual clock with one shown window whose startup messages are
// already drained, so script times are counted from a quiet queue.
class ScriptTest : public OsTest {
 protected:
  void SetUp() override {
    OsTest::SetUp();
    // Switched on after the base setup, because the layer reset turns the virtual clock off.
    setVirtualClock(true);
    window_ = makeWindow();
    showWindow(window_, show::kNormal);
    drain();
  }
  void TearDown() override {
    ::unsetenv("VEXLOR_SCRIPT");
    OsTest::TearDown();
  }
  // Takes the script, then runs passes of the pump until the clock shows `until`,
  // collecting what each pass took with the time it was taken at.
  void script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(headless::setScript(text, error)) << error;
  }
  // The clock only moves when a pass ends, and every drain ends a pass, so each loop step adds one
  // millisecond and the loop always reaches `until`.
  std::vector<Message> runUntil(std::uint32_t until) {
    std::vector<Message> out;
    while (tickCount() < until) {
      for (Message& m : drain()) out.push_back(m);
    }
    return out;
  }
  static std::vector<Message> only(const std::vector<Message>& all, std::uint32_t kind) {
    std::vector<Message> out;
    for (const Message& m : all)
      if (m.message == kind) out.push_back(m);
    return out;
  }

  WindowHandle window_ = 0;
};

// Uses the plain fixture so the clock is watched from zero, before any window exists.
TEST_F(OsTest, VirtualClockMovesOneMillisecondAtTheEndOfEachPassAndNowhereElse) {
  setVirtualClock(true);
  EXPECT_TRUE(virtualClock());
  EXPECT_EQ(tickCount(), 0u);
  EXPECT_EQ(performanceCounter(), 0u);
  const WindowHandle w = makeWindow();
  drain();  // creation messages, one pass
  const std::uint32_t start = tickCount();
  // One pass, so one millisecond: the drain's final empty peek ended it.
  EXPECT_EQ(start, 1u);

  // Messages taken inside a pass do not move it; the pass's end does.
  postMessage(w, msg::kUser, 0, 0);
  postMessage(w, msg::kUser + 1, 0, 0);
  Message m;
  ASSERT_TRUE(peekMessage(m));
  ASSERT_TRUE(peekMessage(m));
  EXPECT_EQ(tickCount(), start);
  EXPECT_FALSE(peekMessage(m));
  EXPECT_EQ(tickCount(), start + 1);
  // The counter is the tick count times 1000000, so tick 2 reads 2000000.
  EXPECT_EQ(performanceCounter(), std::uint64_t(start + 1) * 1000000u);

  // A sleep neither waits nor moves the clock.
  const auto before = std::chrono::steady_clock::now();
  sleepMs(2000);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(tickCount(), start + 1);

  // A test's own clock still wins; the real clock comes back when asked.
  setClockOverride([] { return std::uint32_t(777); });
  EXPECT_EQ(tickCount(), 777u);
  setClockOverride(nullptr);
  setVirtualClock(false);
  EXPECT_FALSE(virtualClock());
  const std::uint32_t real = tickCount();
  sleepMs(20);
  // 19 rather than 20 allows for the two readings rounding differently.
  EXPECT_GE(tickCount() - real, 19u);
}

TEST_F(ScriptTest, KeysTypingAndTheMouseArriveAtTheirTimesInOrder) {
  // A # makes the whole line a comment, so its "1 down Left" never runs. Key names ignore case
  // ("right", "LEFT"), and the escaped \n types Return.
  script(
      "# a comment line; 1 down Left\n"
      "5 down Right\n"
      "9 up right; 9 type Hi\\n\n"
      "10 mouse 30 40\n"
      "10 press left\n"
      "17 release LEFT\n");
  const std::uint32_t start = tickCount();
  const std::vector<Message> all = runUntil(start + 25);
  for (const Message& m : all) EXPECT_EQ(m.window, window_);

  const auto downs = only(all, msg::kKeyDown);
  const auto ups = only(all, msg::kKeyUp);
  const auto chars = only(all, msg::kChar);
  // Left is absent, which confirms that the commented line was skipped.
  ASSERT_EQ(downs.size(), 4u);  // Right, H, i, Return
  ASSERT_EQ(ups.size(), 4u);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(downs[0].wparam, vk::kRight);
  EXPECT_EQ(downs[0].time, start + 5);
  EXPECT_EQ(ups[0].wparam, vk::kRight);
  EXPECT_EQ(ups[0].time, start + 9);

  // Typing goes at a person's pace: a key down with its character in one pass, its key
  // up in the next, then the next key.
  const char expected[] = {'H', 'i', '\r'};
  // Each character takes two passes. H goes down at 9 and up at 10, i at 11 and 12, Return at 13
  // and 14. Return's character is '\r'.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chars[i].wparam, std::uintptr_t(expected[i]));
    EXPECT_EQ(chars[i].time, start + 9 + 2 * i);
    EXPECT_EQ(downs[i + 1].time, start + 9 + 2 * i);
    EXPECT_EQ(ups[i + 1].wparam, downs[i + 1].wparam);
    EXPECT_EQ(ups[i + 1].time, start + 10 + 2 * i);
  }

  // The mouse, due at 10, waited for the typing to end.
  const auto moves = only(all, msg::kMouseMove);
  ASSERT_EQ(moves.size(), 1u);
  // The y position sits in the high 16 bits and x in the low ones.
  EXPECT_EQ(moves[0].lparam, (40 << 16) | 30);
  // The last key up was at 14, so the move and the press due at 10 both run at 14, in the same
  // pass.
  EXPECT_EQ(moves[0].time, start + 14);
  const auto presses = only(all, msg::kLeftButtonDown);
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].time, start + 14);
  const auto releases = only(all, msg::kLeftButtonUp);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].time, start + 17);
  // In the order written.
  std::vector<std::uint32_t> order;
  for (const Message& m : all) order.push_back(m.message);
  const auto at = [&](std::uint32_t kind) {
    return std::find(order.begin(), order.end(), kind) - order.begin();
  };
  EXPECT_LT(at(msg::kChar), at(msg::kMouseMove));
  EXPECT_LT(at(msg::kMouseMove), at(msg::kLeftButtonDown));

  // Done: later passes bring nothing more.
  EXPECT_TRUE(runUntil(start + 40).empty());
}

// A script due at 2, 4 and 6 is held until well past all three, then released.
TEST_F(ScriptTest, NothingRunsWhileInputIsHeldAndLateActionsRunTogether) {
  script("2 down A\n4 up A\n6 quit");
  const std::uint32_t start = tickCount();
  headless::holdTerminalInput(true);
  EXPECT_TRUE(runUntil(start + 10).empty());
  headless::holdTerminalInput(false);
  // One pass delivers everything that is overdue, in script order, and quit arrives as a close
  // message to the window.
  const std::vector<Message> all = drain();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].message, msg::kKeyDown);
  EXPECT_EQ(all[1].message, msg::kKeyUp);
  EXPECT_EQ(all[2].message, msg::kClose);
}

TEST_F(ScriptTest, ShotSavesTheLastPresentedFrameAsPng) {
  // The process id keeps parallel runs from sharing the directory.
  const fs::path dir = fs::temp_directory_path() / ("vexlor_script_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "frame.png").string();
  // A 640 x 480 client: red everywhere, one blue pixel at (3, 2).
  const Rect client = clientRect(window_);
  // Values are ARGB words, so 0xFFFF0000 is opaque red and 0xFF0000FF opaque blue.
  std::vector<std::uint32_t> pixels(std::size_t(client.width()) * client.height(), 0xFFFF0000u);
  // Row 2, column 3: index 2 * 640 + 3 = 1283.
  pixels[2 * std::size_t(client.width()) + 3] = 0xFF0000FFu;
  // The pitch is in bytes, four per pixel. Empty rectangles cover the whole image and client.
  presentPixels(window_, pixels.data(), client.width(), client.height(), client.width() * 4, {},
                {});
  // Both actions are due at 1 and run in order, so the shot is written before the close.
  script("1 shot " + file + "\n1 quit");
  const auto all = runUntil(tickCount() + 3);
  ASSERT_EQ(only(all, msg::kClose).size(), 1u);

  imagefile::Image image;
  std::string error;
  imagefile::LoadOptions options;
  // Asking for the same ARGB layout lets the loaded texels be compared directly with the presented
  // words.
  options.format = imagefile::PixelFormat::A8R8G8B8;
  ASSERT_TRUE(imagefile::loadFile(file, options, image, error)) << error;
  ASSERT_EQ(int(image.width), client.width());
  ASSERT_EQ(int(image.height), client.height());
  auto texel = [&](int x, int y) {
    std::uint32_t v = 0;
    // The pitch counts bytes per row, and each texel is four bytes.
    std::memcpy(&v, image.levels[0].bytes.data() + y * image.levels[0].pitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(texel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(texel(3, 2), 0xFF0000FFu);
  EXPECT_EQ(texel(client.width() - 1, client.height() - 1), 0xFFFF0000u);
  fs::remove_all(dir);
}

TEST_F(ScriptTest, BadScriptsAreRefusedWithTheLineAndTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"down Right", "line 1: a time in milliseconds comes first"},
      {"-5 down Right", "line 1: a time in milliseconds comes first"},
      {"5", "line 1: an action follows the time"},
      {"\n\n5 hop", "line 3: \"hop\" is not an action"},
      {"5 down Kangaroo", "line 1: no key is called \"Kangaroo\""},
      {"5 down", "line 1: no key is called \"\""},
      {"5 mouse 10", "line 1: mouse takes a client position"},
      {"5 mouse 10 20 30", "line 1: mouse takes a client position"},
      {"5 press thumb", "line 1: a mouse button is left, right or middle"},
      {"5 shot", "line 1: shot names the file to write"},
      {"5 quit now", "line 1: quit takes nothing more"},
      {"5 type a\\qb", "line 1: a backslash in typed text"},
      {"9 down A\n5 up A", "line 2: times must not go back"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(headless::setScript(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave: " << error;
  }
  // A refused script leaves none behind.
  EXPECT_TRUE(runUntil(tickCount() + 20).empty());

  // Escapes and a semicolon written as text.
  script("1 type a\\;b\\\\c");
  std::string typed;
  // Five characters at two passes each, starting at 1, finish by 11, inside the 12 allowed.
  for (const Message& m : only(runUntil(tickCount() + 12), msg::kChar)) typed += char(m.wparam);
  EXPECT_EQ(typed, "a;b\\c");
}

// Letters ignore case and map onto consecutive codes from A. Digits map from 0, and F-keys run
// only from F1 to F24. Unknown or empty names give 0.
TEST_F(ScriptTest, KeyNames) {
  EXPECT_EQ(headless::scriptKey("a"), vk::kA);
  EXPECT_EQ(headless::scriptKey("Z"), vk::kA + 25);
  EXPECT_EQ(headless::scriptKey("7"), vk::k0 + 7);
  EXPECT_EQ(headless::scriptKey("F1"), vk::kF1);
  EXPECT_EQ(headless::scriptKey("f24"), vk::kF1 + 23);
  EXPECT_EQ(headless::scriptKey("F25"), 0);
  EXPECT_EQ(headless::scriptKey("F0"), 0);
  EXPECT_EQ(headless::scriptKey("SPACE"), vk::kSpace);
  EXPECT_EQ(headless::scriptKey("Enter"), vk::kReturn);
  EXPECT_EQ(headless::scriptKey("PageDown"), vk::kNext);
  EXPECT_EQ(headless::scriptKey("LeftShift"), vk::kLeftShift);
  EXPECT_EQ(headless::scriptKey("Alt"), vk::kMenu);
  EXPECT_EQ(headless::scriptKey(""), 0);
  EXPECT_EQ(headless::scriptKey("ab"), 0);
}

TEST_F(ScriptTest, TheEnvironmentGivesTheScriptAndAnUnreadableOneClosesTheWindow) {
  const fs::path file =
      fs::temp_directory_path() / ("vexlor_script_" + std::to_string(::getpid()) + ".txt");
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // CRLF line endings must parse the same as plain newlines.
    std::fputs("3 down Space\r\n4 up Space\r\n", f);  // written on another system
    std::fclose(f);
  }
  ::setenv("VEXLOR_SCRIPT", ("@" + file.string()).c_str(), 1);
  // The layer reads the variable only while this flag is false, and the fixture leaves it true so
  // that no script runs.
  detail::state().scriptTaken = false;
  const std::uint32_t start = tickCount();
  auto all = runUntil(start + 8);
  ASSERT_EQ(only(all, msg::kKeyDown).size(), 1u);
  EXPECT_EQ(only(all, msg::kKeyDown)[0].time, start + 3);
  EXPECT_EQ(only(all, msg::kKeyUp).size(), 1u);
  fs::remove(file);

  // Inline text, with semicolons.
  ::setenv("VEXLOR_SCRIPT", "1 down Up; 2 up Up", 1);
  detail::state().scriptTaken = false;
  all = runUntil(tickCount() + 4);
  EXPECT_EQ(only(all, msg::kKeyDown).size(), 1u);

  // A missing file and an unknown action fail alike: a line on stderr naming the variable, and a
  // single close message to the window in place of any input.
  for (const char* bad : {"@/nonexistent/script.txt", "1 fly"}) {
    ::setenv("VEXLOR_SCRIPT", bad, 1);
    detail::state().scriptTaken = false;
    ::testing::internal::CaptureStderr();
    all = drain();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("VEXLOR_SCRIPT"), std::string::npos) << said;
    ASSERT_EQ(all.size(), 1u) << bad;
    EXPECT_EQ(all[0].message, msg::kClose);
    EXPECT_EQ(all[0].window, window_);
  }
}

}  // namespace
}  // namespace vexlor::platform::os::testing
