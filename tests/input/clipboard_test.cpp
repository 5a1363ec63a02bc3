// Clipboard commands on the headless backend, where the text stays in the process
// (sdl_clipboard_test.cpp shares it with another program on a real X display).
#include <string>

#include "input/input_module.h"
#include "platform/sys/clipboard.h"
#include "tests/core/engine_fixture.h"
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

}  // namespace
}  // namespace vexlor::testing
