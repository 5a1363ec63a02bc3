// Clipboard commands on the sdl backend, on a private X server, where another program
// (xclip) reads and writes the same clipboard.
#include <string>
#include <vector>

#include "core/xvfb/need_x_server.h"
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

class SdlClipboard : public EngineTest {
 protected:
  void SetUp() override {
    VEXLOR_NEED_PRIVATE_X_SERVER();
    {
      ChildProcess probe;
      if (!probe.start({"xclip", "-version"}) || !probe.wait(20000) || probe.exitCode() != 0)
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it), so no other "
                        "program can use the clipboard";
    }
    os::forceBackend(os::Backend::Sdl);
    ASSERT_EQ(os::backend(), os::Backend::Sdl);
    EngineTest::SetUp();
    ASSERT_EQ(start(), 0);
  }
  // Later tests in the same program run headless, as everywhere else.
  void TearDown() override {
    EngineTest::TearDown();
    os::forceBackend(os::Backend::Headless);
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

TEST_F(SdlClipboard, AnotherProgramReadsAndWritesTheSameText) {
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
