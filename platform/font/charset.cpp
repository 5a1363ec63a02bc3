#include "platform/font/charset.h"

#include <cerrno>

#include "platform/font/font.h"

namespace vexlor::platform::font::detail {
namespace {

// The bytes 0x80-0x9F of Windows-1252; the five unassigned ones keep their own value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct SetInfo {
  int charset;
  const char* codePage;  // iconv name
  const char* language;
  bool doubleByte;
};

constexpr SetInfo kSets[] = {
    {kMacCharset, "MACINTOSH", nullptr, false},  {kShiftJisCharset, "CP932", "ja", true},
    {kHangulCharset, "CP949", "ko", true},       {kJohabCharset, "JOHAB", "ko", true},
    {kGb2312Charset, "CP936", "zh-cn", true},    {kChineseBig5Charset, "CP950", "zh-tw", true},
    {kGreekCharset, "CP1253", "el", false},      {kTurkishCharset, "CP1254", "tr", false},
    {kVietnameseCharset, "CP1258", "vi", false}, {kHebrewCharset, "CP1255", "he", false},
    {kArabicCharset, "CP1256", "ar", false},     {kBalticCharset, "CP1257", "lt", false},
    {kRussianCharset, "CP1251", "ru", false},    {kThaiCharset, "CP874", "th", false},
    {kEastEuropeCharset, "CP1250", "cs", false}, {kOemCharset, "CP437", nullptr, false},
};

const SetInfo* findSet(int charset) {
  for (const SetInfo& set : kSets) {
    if (set.charset == charset) return &set;
  }
  return nullptr;
}

// One character through an open converter; false when the bytes are not a (complete) one.
bool convertOne(iconv_t cd, const unsigned char* text, std::size_t len, char32_t& out,
                std::size_t& used) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text));
  std::size_t inLeft = len;
  char32_t result = 0;
  char* outPtr = reinterpret_cast<char*>(&result);
  std::size_t outLeft = sizeof result;
  std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  // E2BIG after one character is the expected stop when more input follows.
  if (outLeft != 0 || (r == static_cast<std::size_t>(-1) && errno != E2BIG)) return false;
  out = result;
  used = len - inLeft;
  return true;
}

}  // namespace

CharsetDecoder::CharsetDecoder(int charset) {
  for (int b = 0; b < 256; ++b) table_[b] = static_cast<char32_t>(b);
  for (int b = 0; b < 32; ++b) table_[0x80 + b] = kCp1252High[b];
  if (charset == kSymbolCharset) {
    // Symbol faces are looked up by raw byte value.
    for (int b = 0; b < 256; ++b) table_[b] = static_cast<char32_t>(b);
    symbol_ = true;
    return;
  }
  const SetInfo* set = findSet(charset);
  if (set == nullptr) return;  // ANSI, default and unknown sets read as Windows-1252
  iconv_t cd = iconv_open("WCHAR_T", set->codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  for (int b = 0x80; b < 256; ++b) {
    const unsigned char byte = static_cast<unsigned char>(b);
    char32_t c = 0;
    std::size_t used = 0;
    // Lead bytes and unassigned bytes alone map to themselves.
    table_[b] = convertOne(cd, &byte, 1, c, used) ? c : static_cast<char32_t>(b);
  }
  if (set->doubleByte) {
    converter_ = cd;
  } else {
    iconv_close(cd);
  }
}

CharsetDecoder::~CharsetDecoder() {
  if (doubleByte()) iconv_close(converter_);
}

int CharsetDecoder::next(const unsigned char* text, int len, char32_t& out) const {
  if (doubleByte() && text[0] >= 0x80 && len >= 2) {
    std::size_t used = 0;
    if (convertOne(converter_, text, 2, out, used)) return static_cast<int>(used);
  }
  out = table_[text[0]];
  return 1;
}

const char* charsetLanguage(int charset) {
  const SetInfo* set = findSet(charset);
  return set != nullptr ? set->language : nullptr;
}

}  // namespace vexlor::platform::font::detail
