/*
 * Converts between the engine's 8-bit text and UTF-8 and keeps clipboard text. Without the SDL
 * backend, the text lives in one process-wide static string; with it, calls go to the desktop
 * clipboard through os. Only bytes 0x80 to 0x9F go through the lookup table, and every other byte
 * equals its code point.
 */
#include "platform/sys/clipboard.h"

#include <cstdint>

#include "platform/os/window.h"

namespace vexlor::platform::sys {

namespace {

// Bytes 0x80-0x9F of the 8-bit set; the unassigned ones stand for themselves.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t charOf(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b; }

// The reverse lookup is a linear scan of the 32 table entries, returning -1 when the character has
// no byte.
int byteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return int(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

// Writes one to three bytes; for example, 0xE9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool displayClipboard() { return os::backend() == os::Backend::Sdl; }

std::string& store() {
  static std::string text;
  return text;
}

}  // namespace

// Conversion stops at the first zero byte.
std::string utf8FromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char b : ansi) {
    if (b == '\0') break;
    appendUtf8(out, charOf(static_cast<unsigned char>(b)));
  }
  return out;
}

std::string ansiFromUtf8(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  while (i < n) {
    const unsigned char lead = p[i];
    char32_t c = lead;
    int extra = 0;
    char32_t least = 0;  // the smallest character that needs this many bytes
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F, extra = 1, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F, extra = 2, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07, extra = 3, least = 0x10000;
    } else {
      out += '?';  // a stray continuation byte or a byte UTF-8 never uses
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool whole = true;
    for (int k = 0; k < extra; ++k, ++j) {
      // A missing or non-continuation byte makes the sequence incomplete; only the lead byte is
      // skipped, so the following byte is decoded afresh.
      if (j >= n || (p[j] & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      c = (c << 6) | (p[j] & 0x3F);
    }
    // Overlong forms, surrogates and values past 0x10FFFF consume all their bytes and yield one
    // '?': C0 80 decodes to 0, which is below 0x80.
    if (!whole || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += '?';
      i = whole ? j : i + 1;
      continue;
    }
    i = j;
    if (c == 0) break;
    const int b = byteOf(c);
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

bool setClipboardText(const std::string& utf8) {
  if (!displayClipboard()) {
    // Headless storing always succeeds and keeps the text up to the first zero byte.
    store() = utf8.substr(0, utf8.find('\0'));
    return true;
  }
  return os::setDesktopClipboardText(utf8);
}

bool clipboardText(std::string& utf8) {
  if (!displayClipboard()) {
    // An empty store reports false and leaves utf8 unchanged.
    if (store().empty()) return false;
    utf8 = store();
    return true;
  }
  return os::desktopClipboardText(utf8);
}

void resetClipboard() { store().clear(); }

}  // namespace vexlor::platform::sys
