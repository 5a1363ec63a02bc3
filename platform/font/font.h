// Fonts: face lookup, metrics, measuring and glyph rendering.
//
// A font is asked for the way the engine has always asked for one: a face name, a height in
// pixels at 96 dots per inch (positive: cell height, ascent + descent; negative: character
// height, the em size; 0: a default size), a weight from 0 to 1000, an italic flag and a
// character-set number that says how 8-bit text maps to characters. The nearest installed face
// is used; a bold or italic style the face lacks is synthesised. A name that is not installed
// (the engine's console asks for "Fixedsys") gets a monospace face instead of whatever the
// system would pick for an unknown name, so console text keeps a fixed pitch.
//
// Strings are 8-bit: each byte (or, in the double-byte character sets, each lead/trail pair)
// is one character, decoded through the font's character set. Advances are whole pixels and
// never kerned, so a string is exactly as wide as the sum of its characters.
//
// A Font is not safe to use from two threads at once; separate Fonts are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexlor::platform::font {

// Character-set numbers as programs pass them.
enum Charset : int {
  kAnsiCharset = 0,     // Windows-1252
  kDefaultCharset = 1,  // treated as kAnsiCharset
  kSymbolCharset = 2,
  kMacCharset = 77,
  kShiftJisCharset = 128,
  kHangulCharset = 129,
  kJohabCharset = 130,
  kGb2312Charset = 134,
  kChineseBig5Charset = 136,
  kGreekCharset = 161,
  kTurkishCharset = 162,
  kVietnameseCharset = 163,
  kHebrewCharset = 177,
  kArabicCharset = 178,
  kBalticCharset = 186,
  kRussianCharset = 204,
  kThaiCharset = 222,
  kEastEuropeCharset = 238,
  kOemCharset = 255,
};

constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;
// The cell height a request of height 0 gets: a console-sized font.
constexpr int kDefaultCellHeight = 16;

struct FontRequest {
  std::string face;
  int height = 0;
  int weight = kNormalWeight;  // 0 means normal
  bool italic = false;
  int charset = kAnsiCharset;
  // Off: glyphs are hinted for and rendered as 1-bit masks (coverage 0 or 255 only).
  bool antialias = true;
};

// All in whole pixels.
struct FontMetrics {
  int height = 0;  // ascent + descent: the cell height
  int ascent = 0;  // baseline = cell top + ascent
  int descent = 0;
  int internalLeading = 0;  // height - em size
  int externalLeading = 0;  // extra line gap the face recommends
  int averageCharWidth = 0;
  int maxCharWidth = 0;
  int overhang = 0;  // outline faces report 0 (synthesised slant may still draw past the advance)
  int weight = kNormalWeight;  // as requested (normalised)
  bool italic = false;
};

// Per-character spacing: a (left bearing) + b (ink width) + c (right bearing) = advance.
struct CharWidths {
  int a = 0;
  int b = 0;
  int c = 0;
};

struct TextExtent {
  int width = 0;
  int height = 0;
};

// A caller's 32-bit pixel buffer (0xAARRGGBB per pixel). Nothing outside
// [0, width) x [0, height) is touched.
struct PixelBuffer {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // bytes from one row to the next
  int width = 0;
  int height = 0;
};

enum class PaintMode {
  // Blend the colour over the pixel by coverage (a 1-bit glyph writes the colour exactly).
  Colour,
  // Write the colour's RGB with alpha = coverage, keeping the larger alpha where glyphs
  // overlap: white-with-alpha glyph masks for textures.
  Coverage,
};

struct PaintStyle {
  PaintMode mode = PaintMode::Colour;
  std::uint32_t colour = 0xFFFFFFFF;
  // When set, the whole text cell (total advance x font height) is first filled with
  // background, so the glyphs land on an opaque box.
  bool opaque = false;
  std::uint32_t background = 0xFF000000;
};

class Font {
 public:
  // The nearest installed face for the request, or the monospace fallback; null only when no
  // usable face is installed at all.
  static std::unique_ptr<Font> create(const FontRequest& request);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontMetrics& metrics() const;
  // The family actually used, e.g. "DejaVu Sans Mono" for a fallback.
  const std::string& family() const;
  // True when the requested face was not installed and the monospace fallback is used.
  bool isFallback() const;
  int charset() const;

  // Advance of one single-byte character.
  int advance(unsigned char c) const;
  CharWidths charWidths(unsigned char c) const;

  // Width = sum of the advances of every character (controls included, as the face's
  // missing glyph); height = the font's cell height. len < 0: text is zero-terminated.
  // A null text measures 0 x 0.
  TextExtent measure(const char* text, int len = -1) const;

  // Draws text with its cell's top-left at (x, y) (baseline at y + ascent). Returns the width
  // advanced (as measure). len < 0: text is zero-terminated.
  int render(const PixelBuffer& target, int x, int y, const char* text, int len,
             const PaintStyle& style) const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Family names of the installed outline faces, unique (ignoring case) and sorted.
std::vector<std::string> listFaces();

// Releases the process-wide font library state (FreeType and fontconfig's caches) so a leak
// check at exit stays clean. Refused (false) while any Font is alive. Later calls to create()
// and listFaces() start afresh.
bool shutdownFonts();

}  // namespace vexlor::platform::font
