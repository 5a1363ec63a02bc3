/*
 * Tests the string commands, which return heap strings the caller frees and take the previous
 * result as their first argument to replace, null for a fresh one. The cases fix number formatting
 * and parsing, clamping of out-of-range slices, 1-based search results with 0 for not found,
 * in-place reverse and append, and a tokenizer that keeps its position between calls. take frees
 * each result once its text is copied.
 */
#include "vexlor/strings.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/core_data.h"

namespace vexlor {
namespace {

// Runs a string command on a fresh result and hands back its text.
std::string take(char* s) {
  // A null result becomes "<null>" so it cannot pass as an expected empty string.
  std::string out = s ? s : "<null>";
  std::free(s);
  return out;
}

// The float and double overloads print differently: 0.1f shows its single-precision value to 11
// places while 0.1 prints as 0.1, and Chr uses only the low byte, so 256 + 66 gives "B".
TEST(StringCommands, NumbersToText) {
  struct Case {
    std::function<char*()> make;
    const char* expected;
  } cases[] = {
      {[] { return Str(nullptr, 0); }, "0"},
      {[] { return Str(nullptr, -42); }, "-42"},
      {[] { return Str(nullptr, INT_MIN); }, "-2147483648"},
      {[] { return Str(nullptr, 0.1f); }, "0.10000000149"},
      {[] { return Str(nullptr, 0.1); }, "0.1"},
      {[] { return Str(nullptr, 1.5f); }, "1.5"},
      {[] { return Str(nullptr, 1e20f); }, "1.00000002004e+20"},
      {[] { return Str(nullptr, 1e-5); }, "1e-05"},
      {[] { return Str(nullptr, 123456789012345678.0); }, "1.234567890123457e+17"},
      {[] { return Str(nullptr, -0.0); }, "-0"},
      {[] { return Hex(nullptr, 255); }, "FF"},
      {[] { return Hex(nullptr, 0); }, "0"},
      {[] { return Hex(nullptr, -1); }, "FFFFFFFF"},
      {[] { return Bin(nullptr, 5); }, "%00000000000000000000000000000101"},
      {[] { return Bin(nullptr, INT_MIN); }, "%10000000000000000000000000000000"},
      {[] { return Chr(nullptr, 65); }, "A"},
      {[] { return Chr(nullptr, 256 + 66); }, "B"},
      {[] { return Chr(nullptr, 0); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(take(c.make()), c.expected);
}

TEST(StringCommands, TextToNumbers) {
  struct Case {
    const char* text;
    float value;
    std::int64_t integer;
  } cases[] = {
      {"12.5", 12.5f, 12},       {"  -3.25xyz", -3.25f, -3},
      {"+7", 7.0f, 7},           {"abc", 0.0f, 0},
      {"", 0.0f, 0},             {nullptr, 0.0f, 0},
      {"1e3", 1000.0f, 1},       {"9223372036854775807", 9223372036854775807.0f, INT64_MAX},
      {"99999999999999999999", 1e20f, INT64_MAX},
      {"-9223372036854775808", -9223372036854775808.0f, INT64_MIN},
      {"-99999999999999999999", -1e20f, INT64_MIN},
  };
  // Val reads a float and ValInteger an integer that stops at the first non-digit, so "1e3" gives
  // 1000 and 1; integers beyond 64 bits clamp to INT64_MAX or INT64_MIN.
  for (const Case& c : cases) {
    EXPECT_EQ(Val(c.text), c.value) << (c.text ? c.text : "null");
    EXPECT_EQ(ValInteger(c.text), c.integer) << (c.text ? c.text : "null");
  }
  // A value beyond float range comes back as HUGE_VALF.
  EXPECT_EQ(Val("1e300"), HUGE_VALF);
}

TEST(StringCommands, NumbersIgnoreTheProcessLocale) {
  locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  if (!german) GTEST_SKIP() << "no de_DE locale installed";
  // uselocale changes only this thread, and the old locale is restored so later tests still see
  // the default.
  locale_t previous = uselocale(german);
  EXPECT_EQ(take(Str(nullptr, 2.5)), "2.5");
  EXPECT_EQ(take(Str(nullptr, 0.1f)), "0.10000000149");
  EXPECT_EQ(Val("2.5"), 2.5f);
  uselocale(previous);
  freelocale(german);
}

// Mid takes one character at a 1-based position, so 2 gives "b" and 0 or 4 give empty text; Upper
// and Lower leave bytes above 127 as they are.
TEST(StringCommands, Slicing) {
  struct Case {
    std::function<char*()> make;
    const char* expected;
  } cases[] = {
      {[] { return Left(nullptr, "abc", 5); }, "abc"},
      {[] { return Left(nullptr, "abc", 2); }, "ab"},
      {[] { return Left(nullptr, "abc", 0); }, ""},
      {[] { return Left(nullptr, "abc", -1); }, ""},
      {[] { return Right(nullptr, "abc", 5); }, "abc"},
      {[] { return Right(nullptr, "abc", 2); }, "bc"},
      {[] { return Right(nullptr, "abc", 0); }, ""},
      {[] { return Mid(nullptr, "abc", 2); }, "b"},
      {[] { return Mid(nullptr, "abc", 3); }, "c"},
      {[] { return Mid(nullptr, "abc", 0); }, ""},
      {[] { return Mid(nullptr, "abc", 4); }, ""},
      {[] { return Mid(nullptr, "abc", -1); }, ""},
      {[] { return Left(nullptr, nullptr, 3); }, ""},
      {[] { return Upper(nullptr, "abc-XYZ \xE9"); }, "ABC-XYZ \xE9"},
      {[] { return Lower(nullptr, "ABC-xyz \xC9"); }, "abc-xyz \xC9"},
      {[] { return Space(nullptr, 3); }, "   "},
      {[] { return Space(nullptr, -3); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(take(c.make()), c.expected);
}

// Trace: "HELLO", Left 4 gives "HELL", Right 3 "ELL", Lower "ell", Mid 2 "l".
TEST(StringCommands, ResultsMayReplaceTheirOwnInput) {
  char* s = Upper(nullptr, "hello");
  s = Left(s, s, 4);
  s = Right(s, s, 3);
  s = Lower(s, s);
  s = Mid(s, s, 2);
  EXPECT_STREQ(s, "l");
  std::free(s);
}

TEST(StringCommands, ScalarsAndSearches) {
  EXPECT_EQ(Asc("A"), 65);
  EXPECT_EQ(Asc("\xFF"), 255);
  EXPECT_EQ(Asc(""), 0);
  EXPECT_EQ(Asc(nullptr), 0);
  EXPECT_EQ(Len("hello"), 5);
  EXPECT_EQ(Len(nullptr), 0);
  // CompareCase gives 1 only for an exact match, and a null string matches the empty one.
  EXPECT_EQ(CompareCase("Abc", "abc"), 0);
  EXPECT_EQ(CompareCase("abc", "abc"), 1);
  EXPECT_EQ(CompareCase(nullptr, ""), 1);

  // FindFirstChar and FindLastChar look for the first character of the search text; FindSubString
  // of empty text gives 1.
  struct Case {
    int (*find)(const char*, const char*);
    const char* text;
    const char* what;
    int position;
  } cases[] = {
      {FindFirstChar, "hello", "l", 3},  {FindFirstChar, "hello", "lx", 3},
      {FindFirstChar, "hello", "z", 0},  {FindFirstChar, "hello", "", 0},
      {FindLastChar, "hello", "l", 4},   {FindLastChar, "hello", "h", 1},
      {FindLastChar, "hello", "z", 0},   {FindSubString, "hello", "llo", 3},
      {FindSubString, "hello", "lol", 0}, {FindSubString, "hello", "", 1},
      {FindSubString, nullptr, "a", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.find(c.text, c.what), c.position) << (c.text ? c.text : "null") << " / " << c.what;
}

TEST(StringCommands, InPlaceReverseAndAppend) {
  char text[16] = "abcd";
  EXPECT_EQ(Reverse(text), text);
  EXPECT_STREQ(text, "dcba");
  char odd[] = "abc";
  EXPECT_STREQ(Reverse(odd), "cba");
  char empty[] = "";
  EXPECT_STREQ(Reverse(empty), "");
  EXPECT_EQ(Reverse(nullptr), nullptr);

  // text has room for 16 bytes, so "dcbaxyz" and its terminator fit; the expected results are 4
  // for "xyz", 1 for a null source and 0 for a null target.
  EXPECT_EQ(AppendString(text, "xyz"), 4);
  EXPECT_STREQ(text, "dcbaxyz");
  EXPECT_EQ(AppendString(text, nullptr), 1);
  EXPECT_STREQ(text, "dcbaxyz");
  EXPECT_EQ(AppendString(nullptr, "x"), 0);
}

TEST(StringCommands, TokensSkipEmptyFieldsAndLeaveTheCallersStringAlone) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a,b,,c", ",", {"a", "b", "c"}},
      {",,lead and trail,,", ",", {"lead and trail"}},
      {"one two\tthree", " \t", {"one", "two", "three"}},
      {"whole", "", {"whole"}},
      {"", ",", {}},
      {",,,", ",", {}},
  };
  for (const Case& c : cases) {
    std::string original = c.text;
    char* buffer = strdup(c.text);
    std::vector<std::string> got;
    // FirstToken keeps its own copy of the text, so the buffer can be freed straight away.
    char* token = FirstToken(nullptr, buffer, c.delimiters);
    std::free(buffer);  // the tokens no longer need it
    // The guard stops the loop after 10 tokens should the end never come back as empty text.
    for (int guard = 0; token && *token && guard < 10; ++guard) {
      got.push_back(token);
      token = NextToken(token, c.delimiters);
    }
    // At the end NextToken gives empty text, not null, and keeps doing so on further calls.
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, "");
    token = NextToken(token, c.delimiters);  // stays at the end
    EXPECT_STREQ(token, "");
    std::free(token);
    EXPECT_EQ(got, c.tokens) << original;
  }
  // A literal (read-only) string is fine too.
  EXPECT_EQ(take(FirstToken(nullptr, "x;y", ";")), "x");
  EXPECT_EQ(take(NextToken(nullptr, ";")), "y");
}

}  // namespace
}  // namespace vexlor
