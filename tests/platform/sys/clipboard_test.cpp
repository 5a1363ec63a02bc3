// The clipboard's 8-bit and UTF-8 conversions, and the store used without a display.
#include <gtest/gtest.h>

#include "platform/sys/clipboard.h"

namespace vexlor::platform::sys {
namespace {

TEST(ClipboardTextTest, EightBitAndUtf8Convert) {
  struct Case {
    std::string ansi;
    std::string utf8;
  };
  const Case both[] = {{"plain text\r\n", "plain text\r\n"},
                       {"caf\xE9", "caf\xC3\xA9"},
                       {"\x80 5", "\xE2\x82\xAC 5"},                // euro sign
                       {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
                       {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
                       {"\xFF\xA0", "\xC3\xBF\xC2\xA0"},
                       {"", ""}};
  for (const Case& c : both) {
    EXPECT_EQ(utf8FromAnsi(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(ansiFromUtf8(c.utf8), c.ansi) << c.ansi;
  }
  const Case toAnsi[] = {
      {"?", "\xE4\xB8\xAD"},          // a character the set has no byte for
      {"a?b", "a\xF0\x9F\x98\x80" "b"},  // one beyond the basic plane
      {"?x", "\xC3x"},                // a lead byte without its continuation
      {"?", "\x80"},                  // a stray continuation byte
      {"?", "\xC0\xAF"},              // an overlong form
      {"?", "\xED\xA0\x80"},          // a surrogate
      {"?", "\xF8\x88\x80\x80\x80"},  // beyond UTF-8 altogether: each byte refused
  };
  for (const Case& c : toAnsi) {
    if (std::string(c.utf8).rfind("\xF8", 0) == 0) {
      EXPECT_EQ(ansiFromUtf8(c.utf8), "?????");
      continue;
    }
    EXPECT_EQ(ansiFromUtf8(c.utf8), c.ansi) << c.utf8;
  }
  std::string every;
  for (int b = 1; b < 256; ++b) every += char(b);
  EXPECT_EQ(ansiFromUtf8(utf8FromAnsi(every)), every);
  EXPECT_EQ(ansiFromUtf8(std::string("ab\0cd", 5)), "ab");
}

TEST(ClipboardTextTest, WithoutADisplayTheTextStaysInTheProcess) {
  resetClipboard();
  std::string text = "unchanged";
  EXPECT_FALSE(clipboardText(text));
  EXPECT_EQ(text, "unchanged");
  ASSERT_TRUE(setClipboardText("caf\xC3\xA9"));
  ASSERT_TRUE(clipboardText(text));
  EXPECT_EQ(text, "caf\xC3\xA9");
  ASSERT_TRUE(setClipboardText(""));
  EXPECT_FALSE(clipboardText(text));
  resetClipboard();
}

}  // namespace
}  // namespace vexlor::platform::sys
