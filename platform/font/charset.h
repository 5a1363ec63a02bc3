// 8-bit text to Unicode code points, by character-set number.
#pragma once

#include <iconv.h>

#include <array>

namespace vexlor::platform::font::detail {

class CharsetDecoder {
 public:
  explicit CharsetDecoder(int charset);
  ~CharsetDecoder();
  CharsetDecoder(const CharsetDecoder&) = delete;
  CharsetDecoder& operator=(const CharsetDecoder&) = delete;

  // True for the sets where a lead byte and a trail byte make one character.
  bool doubleByte() const { return converter_ != reinterpret_cast<iconv_t>(-1); }
  bool symbol() const { return symbol_; }

  // The character of a lone byte.
  char32_t byte(unsigned char b) const { return table_[b]; }

  // Decodes the character at text[0..len) (len >= 1); returns the bytes it used (1 or 2).
  int next(const unsigned char* text, int len, char32_t& out) const;

 private:
  std::array<char32_t, 256> table_{};
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  bool symbol_ = false;
};

// A language that steers face matching for the set ("ja" for Shift-JIS, ...), or null where
// any Latin face will do.
const char* charsetLanguage(int charset);

}  // namespace vexlor::platform::font::detail
