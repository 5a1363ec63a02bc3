// Clipboard commands: headless, and on a real X display where another program (xclip)
// reads and writes the same clipboard.
#include <string>

#include "input/input_module.h"
#include "platform/sys/clipboard.h"
#include "tests/core/engine_fixture.h"
#include "tests/support/child_process.h"
#include "vexlor/clipboard.h"

namespace vexlor::testing {
namespace {

std::string clipboard() {
  char* text = GetClipboard(nullptr);
  std::string out = text ? text : "<null>";
  FreeString(text);
  return out;
}

class ClipboardTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    platform::sys::resetClipboard();
    ASSERT_EQ(start(), 0);
  }
};

TEST_F(ClipboardTest, TextComesBackAsWritten) {
  EXPECT_EQ(clipboard(), "<null>");
  for (const char* text : {"Dorvalo", "caf\xE9 \x80 5\r\nline two", "x"}) {
    WriteToClipboard(text);
    EXPECT_EQ(clipboard(), text);
  }
  // The previous string is freed by the next call (the sanitizers check it).
  char* first = GetClipboard(nullptr);
  char* second = GetClipboard(first);
  EXPECT_STREQ(second, "x");
  FreeString(second);
  WriteToClipboard("");
  EXPECT_EQ(clipboard(), "<null>");
  WriteToClipboard(nullptr);
  EXPECT_EQ(clipboard(), "<null>");
}

// Runs only on the sdl backend (the xvfb test entry); elsewhere it is skipped.
class ClipboardDisplayTest : public EngineTest {
 protected:
  void SetUp() override {
    if (os::backend() != os::Backend::Sdl) GTEST_SKIP() << "needs a display";
    EngineTest::SetUp();
    ASSERT_EQ(start(), 0);
  }

  // Runs xclip to the end while the engine keeps serving its messages (on X11 the text
  // we own is handed over by our own process).
  static std::string xclip(const std::vector<std::string>& args, const std::string& input = "") {
    ChildProcess p;
    std::vector<std::string> argv{"xclip", "-selection", "clipboard"};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_TRUE(p.start(argv, input));
    EXPECT_TRUE(p.wait(20000, [] { PumpMessages(); }));
    EXPECT_EQ(p.exitCode(), 0);
    return p.output();
  }
};

TEST_F(ClipboardDisplayTest, AnotherProgramReadsAndWritesTheSameText) {
  WriteToClipboard("Gr\xFC\xDF" "e \x80 5");
  EXPECT_EQ(xclip({"-o"}), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5");

  // xclip takes the clipboard from a background copy of itself, a moment after the one
  // we started has ended.
  xclip({"-i"}, "\xC3\x9C" "ber \xE2\x9C\x93 caf\xC3\xA9");
  const std::string expected = "\xDC" "ber ? caf\xE9";
  std::string seen;
  for (int tries = 0; tries < 200 && (seen = clipboard()) != expected; ++tries) {
    PumpMessages();
    platform::os::sleepMs(50);
  }
  EXPECT_EQ(seen, expected);

  // Taking the clipboard back also sends the background xclip on its way.
  WriteToClipboard("done");
  EXPECT_EQ(xclip({"-o"}), "done");
}

}  // namespace
}  // namespace vexlor::testing
