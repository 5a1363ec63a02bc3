// String commands: conversions, slicing, case, searching and tokens.
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core_data.h"
#include "vexlor/arrays.h"
#include "vexlor/strings.h"

namespace vexlor {

namespace {

// Runtime error code raised when a returned string cannot be allocated.
constexpr int kErrNoMemory = 101;

// The tokens' own position (never the C library's shared one) and the C locale used to
// read numbers the same way whatever locale the process runs in.
struct StringCommandsState {
  std::string tokenText;
  // Where the next token search starts; it moves one past the delimiter that ended each token.
  std::size_t tokenPosition = 0;
  locale_t cLocale = nullptr;
};

StringCommandsState& state() {
  static StringCommandsState s;
  return s;
}

const char* orEmpty(const char* s) { return s ? s : ""; }

// A new returned string holding length bytes of data; the old one is freed afterwards,
// since it may be the very text being copied.
char* giveString(char* oldString, const char* data, std::size_t length) {
  char* result = nullptr;
  // AllocString takes an unsigned size of length + 1, so a length of UINT_MAX or more leaves
  // result null and raises 101.
  if (length < UINT_MAX) AllocString(&result, static_cast<unsigned>(length + 1));
  if (result) {
    if (length) std::memcpy(result, data, length);
  } else {
    RaiseRuntimeError(kErrNoMemory);
  }
  if (oldString) AllocString(&oldString, 0);
  return result;
}

char* giveString(char* oldString, const std::string& text) {
  return giveString(oldString, text.data(), text.size());
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char* formatFloating(char* oldString, double value, int precision) {
  char buffer[64];
  // General format with precision significant digits drops trailing zeros and uses an exponent for
  // large values: 1.5 gives "1.5", and 1e20 at precision 16 gives "1e+20".
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value,
                               std::chars_format::general, precision);
  return giveString(oldString, buffer, static_cast<std::size_t>(r.ptr - buffer));
}

}  // namespace

int Asc(const char* text) { return static_cast<unsigned char>(orEmpty(text)[0]); }

char* Chr(char* oldString, int code) {
  // Only the low byte counts, so 321 gives 'A'; code 0 gives an empty string, since a zero byte
  // would end it.
  const char c = static_cast<char>(code & 0xFF);
  return giveString(oldString, &c, c ? 1 : 0);
}

int Len(const char* text) {
  const std::size_t length = std::strlen(orEmpty(text));
  return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

char* Str(char* oldString, int value) {
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return giveString(oldString, buffer, static_cast<std::size_t>(r.ptr - buffer));
}

char* Str(char* oldString, float value) {
  return formatFloating(oldString, static_cast<double>(value), 12);
}

char* Str(char* oldString, double value) { return formatFloating(oldString, value, 16); }

char* Hex(char* oldString, int value) {
  char buffer[16];
  // The bits are read as unsigned, so negatives show in two's complement and -1 gives "FFFFFFFF";
  // to_chars writes lowercase digits, which are raised to uppercase below.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned>(value), 16);
  for (char* p = buffer; p != r.ptr; ++p) *p = asciiUpper(*p);
  return giveString(oldString, buffer, static_cast<std::size_t>(r.ptr - buffer));
}

char* Bin(char* oldString, int value) {
  char buffer[33];
  // A '%' prefix, then all 32 bits with the most significant first and leading zeros kept: 5 gives
  // '%', 29 zeros and "101".
  buffer[0] = '%';
  const unsigned bits = static_cast<unsigned>(value);
  unsigned mask = 0x80000000u;
  for (int i = 1; i <= 32; ++i, mask >>= 1) buffer[i] = (bits & mask) ? '1' : '0';
  return giveString(oldString, buffer, sizeof buffer);
}

float Val(const char* text) {
  StringCommandsState& s = state();
  // The C locale always reads '.' as the decimal point; if it cannot be created, parsing falls
  // back to the process locale.
  if (!s.cLocale) s.cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const char* t = orEmpty(text);
  // Reads the longest number at the start of the text; text with none gives 0.
  const double value = s.cLocale ? strtod_l(t, nullptr, s.cLocale) : std::strtod(t, nullptr);
  return DoubleToFloat(value);
}

std::int64_t ValInteger(const char* text) {
  const char* p = orEmpty(text);
  while (asciiSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Accumulate as a negative number, which reaches the minimum; saturate beyond.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = INT64_MIN;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    // Stops before value * 10 - digit would pass kMin. Example: after -922337203685477580, digit 8
    // reaches kMin exactly, while digit 9 fails this test and saturates.
    if (value < (kMin + digit) / 10) {
      value = kMin;
      while (p[1] >= '0' && p[1] <= '9') ++p;
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value;
  // kMin has no positive counterpart, so "9223372036854775808" and anything larger give INT64_MAX.
  return value == kMin ? INT64_MAX : -value;
}

char* Left(char* oldString, const char* text, int n) {
  const char* t = orEmpty(text);
  const std::size_t length = std::strlen(t);
  const std::size_t take = n < 1 ? 0 : std::min(length, static_cast<std::size_t>(n));
  return giveString(oldString, t, take);
}

char* Right(char* oldString, const char* text, int n) {
  const char* t = orEmpty(text);
  const std::size_t length = std::strlen(t);
  const std::size_t take = n < 1 ? 0 : std::min(length, static_cast<std::size_t>(n));
  // Takes the last take bytes: Right("hello", 2) starts at offset 3 and gives "lo".
  return giveString(oldString, t + (length - take), take);
}

char* Mid(char* oldString, const char* text, int n) {
  const char* t = orEmpty(text);
  const std::size_t length = std::strlen(t);
  // As unsigned, a negative n becomes huge and fails the range test below, just as 0 does.
  const std::size_t position = static_cast<unsigned>(n);
  if (position == 0 || position > length) return giveString(oldString, "", 0);
  // One character at the 1-based position: Mid("abc", 2) gives "b".
  return giveString(oldString, t + position - 1, 1);
}

char* Upper(char* oldString, const char* text) {
  std::string s = orEmpty(text);
  for (char& c : s) c = asciiUpper(c);
  return giveString(oldString, s);
}

char* Lower(char* oldString, const char* text) {
  std::string s = orEmpty(text);
  for (char& c : s) c = asciiLower(c);
  return giveString(oldString, s);
}

char* Space(char* oldString, int n) {
  return giveString(oldString, std::string(n < 0 ? 0 : static_cast<std::size_t>(n), ' '));
}

char* Reverse(char* text) {
  if (!text) return text;
  for (std::size_t i = 0, j = std::strlen(text); i + 1 < j; ++i, --j) {
    const char c = text[i];
    text[i] = text[j - 1];
    text[j - 1] = c;
  }
  return text;
}

int AppendString(char* target, const char* source) {
  if (!target) return 0;
  const std::size_t length = std::strlen(orEmpty(source));
  std::memmove(target + std::strlen(target), orEmpty(source), length + 1);
  // Returns the source's length plus one, clamped to INT_MAX; a null target gives 0.
  return length >= INT_MAX ? INT_MAX : static_cast<int>(length + 1);
}

int FindFirstChar(const char* text, const char* character) {
  // Only the first character of character is searched for; an empty or null one matches nothing
  // and gives 0.
  const char c = orEmpty(character)[0];
  if (!c) return 0;
  const char* t = orEmpty(text);
  const char* found = std::strchr(t, c);
  return found ? static_cast<int>(found - t) + 1 : 0;
}

int FindLastChar(const char* text, const char* character) {
  const char c = orEmpty(character)[0];
  if (!c) return 0;
  const char* t = orEmpty(text);
  const char* found = std::strrchr(t, c);
  return found ? static_cast<int>(found - t) + 1 : 0;
}

int FindSubString(const char* text, const char* substring) {
  const char* t = orEmpty(text);
  const char* found = std::strstr(t, orEmpty(substring));
  return found ? static_cast<int>(found - t) + 1 : 0;
}

int CompareCase(const char* a, const char* b) {
  return std::strcmp(orEmpty(a), orEmpty(b)) == 0 ? 1 : 0;
}

char* NextToken(char* oldString, const char* delimiters) {
  StringCommandsState& s = state();
  // The delimiters become a byte lookup table; a zero byte cannot be a delimiter, because the
  // string ends there.
  bool isDelimiter[256] = {};
  for (const char* d = orEmpty(delimiters); *d; ++d) isDelimiter[static_cast<unsigned char>(*d)] = true;
  const std::string& t = s.tokenText;
  std::size_t p = s.tokenPosition;
  while (p < t.size() && isDelimiter[static_cast<unsigned char>(t[p])]) ++p;
  const std::size_t start = p;
  while (p < t.size() && !isDelimiter[static_cast<unsigned char>(t[p])]) ++p;
  // Steps past the delimiter that ended the token; at the end it stays at the size, so further
  // calls keep returning empty.
  s.tokenPosition = p < t.size() ? p + 1 : p;
  return giveString(oldString, t.data() + start, p - start);
}

char* FirstToken(char* oldString, const char* text, const char* delimiters) {
  StringCommandsState& s = state();
  // The text is copied into the state, so the caller's text need not outlive later NextToken
  // calls; the position restarts at 0.
  s.tokenText = orEmpty(text);
  s.tokenPosition = 0;
  return NextToken(oldString, delimiters);
}

}  // namespace vexlor
