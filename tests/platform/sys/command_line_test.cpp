// Command lines split into arguments as Windows programs split theirs: the cases where
// quotes and backslashes meet are the ones programs get wrong.
#include <gtest/gtest.h>

#include "platform/sys/process.h"

namespace vexlor::platform::sys {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsAsWindowsProgramsDo) {
  const struct {
    const char* line;
    Args args;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  lead  and  trail  ", {"lead", "and", "trail"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\"b c\"d", {"ab cd"}},               // quotes group inside an argument
      {"\"\"", {""}},                          // an empty argument
      {"\"\" x", {"", "x"}},
      {"\"a \"\"quoted\"\" word\"", {"a \"quoted\" word"}},  // a pair inside quotes: one quote
      {"a\\\"b", {"a\"b"}},                    // \" is a plain quote
      {"a\\\\\"b c\"", {"a\\b c"}},            // \\" : one backslash, then a group
      {"a\\\\\\\"b", {"a\\\"b"}},              // \\\" : one backslash and a plain quote
      {"C:\\Games\\Dorvalo\\ x", {"C:\\Games\\Dorvalo\\", "x"}},  // plain backslashes
      {"\"C:\\Program Files\\\\\" y", {"C:\\Program Files\\", "y"}},
      {"\"unended quote", {"unended quote"}},
      {"; rm -rf $(x) `y` | z", {";", "rm", "-rf", "$(x)", "`y`", "|", "z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
}  // namespace vexlor::platform::sys
