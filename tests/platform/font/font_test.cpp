/*
 * Checks the font layer end to end. Fonts are built from a FontRequest of face, height, weight,
 * italic, charset and antialias. Their lookup, metrics, measuring, byte decoding and drawing into
 * 32-bit pixel buffers are then compared with expectations that assume the DejaVu families are
 * installed. Canvas surrounds each drawing area with guard pixels so that writes outside the clip
 * are caught, and renderCoverage turns a short string into pixels that can be compared. A global
 * environment shuts the library down after all tests, which succeeds only once every Font has been
 * released.
 */
#include "platform/font/font.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexlor::platform::font {
namespace {

// fontconfig keeps its parsed configuration until it is finalised; release it at the end so
// the leak checker sees a clean exit.
class FontLibraryEnvironment : public ::testing::Environment {
 public:
  // Runs after every test; shutdownFonts returns false while any Font is still alive, so a Font
  // kept past its test fails here.
  void TearDown() override { EXPECT_TRUE(shutdownFonts()); }
};
// gtest owns the environment once it is added; the constant exists only so the registration
// happens during static initialisation.
const auto* const kFontLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new FontLibraryEnvironment);

// EXPECT_NE records a failure but still returns the null font, so callers ASSERT before using it.
std::unique_ptr<Font> makeFont(const std::string& face, int height, int weight = kNormalWeight,
                               bool italic = false, int charset = kAnsiCharset,
                               bool antialias = true) {
  FontRequest request;
  request.face = face;
  request.height = height;
  request.weight = weight;
  request.italic = italic;
  request.charset = charset;
  request.antialias = antialias;
  auto font = Font::create(request);
  EXPECT_NE(font, nullptr) << face;
  return font;
}

// A pixel buffer with a guard border, so writes outside the clip are caught.
struct Canvas {
  static constexpr int kGuard = 8;
  static constexpr std::uint32_t kGuardValue = 0x5A5A5A5A;
  int width, height, stride;
  std::vector<std::uint32_t> memory;

  // The whole allocation starts as the guard value and only the w by h interior gets the fill; a
  // 64x40 canvas has stride 80 and 80 x 56 words.
  Canvas(int w, int h, std::uint32_t fill = 0)
      : width(w),
        height(h),
        stride(w + 2 * kGuard),
        memory(static_cast<size_t>(stride) * (h + 2 * kGuard), kGuardValue) {
    for (int y = 0; y < h; ++y) std::fill_n(&at(0, y), w, fill);
  }
  // Offsetting by kGuard lets coordinates from -8 up to size+7 reach the border, which guardIntact
  // relies on.
  std::uint32_t& at(int x, int y) { return memory[(y + kGuard) * stride + x + kGuard]; }
  // The stride is given in bytes (stride x 4), so the renderer steps over both guard strips on
  // each row.
  PixelBuffer buffer() {
    return {&at(0, 0), stride * static_cast<int>(sizeof(std::uint32_t)), width, height};
  }
  bool guardIntact() {
    for (int y = -kGuard; y < height + kGuard; ++y) {
      for (int x = -kGuard; x < width + kGuard; ++x) {
        const bool inside = x >= 0 && x < width && y >= 0 && y < height;
        if (!inside && at(x, y) != kGuardValue) return false;
      }
    }
    return true;
  }
  std::vector<std::uint32_t> pixels() {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y) out.insert(out.end(), &at(0, y), &at(0, y) + width);
    return out;
  }
};

// Draws text at (4, 4) on a zeroed 64x40 canvas in coverage mode; tests compare the results to
// tell two glyph shapes apart.
std::vector<std::uint32_t> renderCoverage(const Font& font, const char* text) {
  Canvas canvas(64, 40);
  PaintStyle style;
  style.mode = PaintMode::Coverage;
  font.render(canvas.buffer(), 4, 4, text, -1, style);
  return canvas.pixels();
}

// Height 0 with a name that is empty, unknown or the console face gives the monospaced fallback,
// where every byte from 32 to 255 has the advance of M.
TEST(FontLookup, UnknownOrMissingNamesFallBackToFixedPitch) {
  for (const char* name : {"Fixedsys", "fixedsys", "", "No Such Face 4711"}) {
    SCOPED_TRACE(name);
    auto font = makeFont(name, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isFallback());
    EXPECT_EQ(font->family(), "DejaVu Sans Mono");
    const int width = font->advance('M');
    EXPECT_GT(width, 0);
    for (int c = 32; c < 256; ++c)
      ASSERT_EQ(font->advance(static_cast<unsigned char>(c)), width) << c;
    EXPECT_EQ(font->metrics().averageCharWidth, width);
  }
}

TEST(FontLookup, InstalledNamesMatchIgnoringCase) {
  struct Case {
    const char* request;
    const char* family;
  };
  for (const Case& c : {Case{"DejaVu Sans", "DejaVu Sans"}, Case{"dejavu serif", "DejaVu Serif"},
                        Case{"DEJAVU SANS MONO", "DejaVu Sans Mono"}}) {
    SCOPED_TRACE(c.request);
    auto font = makeFont(c.request, 16);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->isFallback());
    EXPECT_EQ(font->family(), c.family);
  }
}

// The fallback's cell lies between 15 and kDefaultCellHeight, and with equal advances "Hello"
// measures exactly five average widths.
TEST(FontMetrics, ConsoleFallbackIsConsoleSized) {
  auto font = makeFont("Fixedsys", 0);
  ASSERT_NE(font, nullptr);
  const FontMetrics& m = font->metrics();
  EXPECT_GE(m.height, 15);
  EXPECT_LE(m.height, kDefaultCellHeight);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  EXPECT_GE(m.averageCharWidth, 7);
  EXPECT_LE(m.averageCharWidth, 9);
  EXPECT_EQ(m.maxCharWidth, m.averageCharWidth);
  EXPECT_EQ(font->measure("Hello").width, 5 * m.averageCharWidth);
}

// A positive height asks for the cell height and a negative one for the em height (cell minus
// internal leading). For example, -16 gives height - internalLeading = 16, so its cell is taller
// than that of +16.
TEST(FontMetrics, PositiveHeightIsCellNegativeIsEm) {
  // Every cell height, including those no whole em size gives (12 and 17 in DejaVu Sans).
  for (const char* face : {"DejaVu Sans", "DejaVu Serif"}) {
    for (int size = 6; size <= 48; ++size) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(size));
      auto cell = makeFont(face, size);
      auto em = makeFont(face, -size);
      ASSERT_TRUE(cell && em);
      const FontMetrics& c = cell->metrics();
      const FontMetrics& e = em->metrics();
      EXPECT_EQ(c.height, size);
      EXPECT_EQ(cell->measure("W").height, size);
      EXPECT_GE(c.internalLeading, 0);
      EXPECT_EQ(e.height - e.internalLeading, size);
      EXPECT_GT(e.height, c.height);
      for (const FontMetrics* m : {&c, &e}) {
        EXPECT_EQ(m->ascent + m->descent, m->height);
        EXPECT_GT(m->ascent, m->descent);
        EXPECT_GE(m->maxCharWidth, m->averageCharWidth);
        EXPECT_GE(m->externalLeading, 0);
      }
    }
  }
}

// Heights at INT_MIN and INT_MAX, weights outside 0 to 1000 and unknown charsets must still give a
// font with a positive height and a reported weight within 0..1000.
TEST(FontMetrics, OutOfRangeRequestsStillGiveSaneFonts) {
  struct Case {
    int height, weight, charset;
  };
  for (const Case& c :
       {Case{INT_MIN, -1, 99}, Case{1, 5000, kSymbolCharset}, Case{INT_MAX, 0, kOemCharset}}) {
    SCOPED_TRACE(c.height);
    auto font = makeFont("DejaVu Sans", c.height, c.weight, false, c.charset);
    ASSERT_NE(font, nullptr);
    const FontMetrics& m = font->metrics();
    EXPECT_GT(m.height, 0);
    EXPECT_EQ(m.ascent + m.descent, m.height);
    EXPECT_GE(m.weight, 0);
    EXPECT_LE(m.weight, 1000);
    EXPECT_GE(font->measure("abc").width, 0);
  }
}

// Bold may not narrow any letter or change the cell height, and it must draw differently; for the
// maths face, whose bold is synthesised, 'l' must become strictly wider.
TEST(FontMetrics, BoldIsAtLeastAsWide) {
  // DejaVu Sans has a bold face; the maths face has none, so its bold is synthesised.
  for (const char* face : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Math TeX Gyre"}) {
    SCOPED_TRACE(face);
    // Em heights: the maths face's cell is mostly room for tall operators.
    auto regular = makeFont(face, -16);
    auto bold = makeFont(face, -16, kBoldWeight);
    ASSERT_TRUE(regular && bold);
    EXPECT_FALSE(bold->isFallback());
    const char* text = "The quick brown fox";
    EXPECT_GE(bold->measure(text).width, regular->measure(text).width);
    for (int c = 'a'; c <= 'z'; ++c) {
      EXPECT_GE(bold->advance(static_cast<unsigned char>(c)),
                regular->advance(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(bold->metrics().height, regular->metrics().height);
    EXPECT_NE(renderCoverage(*bold, "Hi"), renderCoverage(*regular, "Hi"));
  }
  auto synthetic = makeFont("DejaVu Math TeX Gyre", -16, kBoldWeight);
  auto plain = makeFont("DejaVu Math TeX Gyre", -16);
  EXPECT_GT(synthetic->advance('l'), plain->advance('l'));
}

// Leftmost inked column of a row, or -1.
int leftInk(const std::vector<std::uint32_t>& pixels, int width, int row) {
  for (int x = 0; x < width; ++x) {
    if ((pixels[row * width + x] >> 24) != 0) return x;
  }
  return -1;
}

// A synthesised italic keeps every advance but shears the glyph; antialiasing is off so the ink
// columns are sharp.
TEST(FontMetrics, SynthesisedItalicLeansAndKeepsAdvances) {
  auto roman = makeFont("DejaVu Math TeX Gyre", -24, kNormalWeight, false, kAnsiCharset, false);
  auto italic = makeFont("DejaVu Math TeX Gyre", -24, kNormalWeight, true, kAnsiCharset, false);
  ASSERT_TRUE(roman && italic);
  EXPECT_EQ(italic->measure("Hello").width, roman->measure("Hello").width);
  const int height = roman->metrics().height;
  Canvas a(40, height), b(40, height);
  PaintStyle style;
  style.mode = PaintMode::Coverage;
  roman->render(a.buffer(), 8, 0, "l", 1, style);
  italic->render(b.buffer(), 8, 0, "l", 1, style);
  const int baseline = roman->metrics().ascent;
  const int top = baseline - 14;  // well up the stem of a 24-pixel l
  const std::vector<std::uint32_t> up = a.pixels(), slanted = b.pixels();
  // The stroke of an upright l is vertical; slanted, its upper part sits further right.
  EXPECT_EQ(leftInk(up, 40, top), leftInk(up, 40, baseline - 2));
  // Upright, the stem's left edge is in the same column near the top and near the baseline;
  // slanted, the top row must start at least two pixels further right.
  EXPECT_GT(leftInk(slanted, 40, top), leftInk(slanted, 40, baseline - 2) + 1);
}

// measure("") still reports the line height, while nullptr reports 0 by 0, and a count of 2
// measures only "AV". A character's a + b + c widths sum to its advance, with b zero only for the
// space.
TEST(FontMeasure, ExtentsAreSumsOfAdvances) {
  auto font = makeFont("DejaVu Sans", 16);
  ASSERT_NE(font, nullptr);
  const int height = font->metrics().height;
  EXPECT_EQ(font->measure("").width, 0);
  EXPECT_EQ(font->measure("").height, height);
  EXPECT_EQ(font->measure(nullptr).width, 0);
  EXPECT_EQ(font->measure(nullptr).height, 0);
  // No kerning: "AV" is exactly A + V.
  EXPECT_EQ(font->measure("AV").width, font->advance('A') + font->advance('V'));
  EXPECT_EQ(font->measure("AVX", 2).width, font->measure("AV").width);
  EXPECT_EQ(font->measure("AV").height, height);
  EXPECT_GT(font->advance('W'), font->advance('i'));
  for (int code : {int{'A'}, int{'g'}, int{'j'}, int{' '}, 0xE9}) {
    const auto c = static_cast<unsigned char>(code);
    SCOPED_TRACE(static_cast<int>(c));
    const CharWidths w = font->charWidths(c);
    EXPECT_EQ(w.a + w.b + w.c, font->advance(c));
    EXPECT_EQ(w.b == 0, c == ' ');
  }
}

// Bytes are decoded through the request's code page, so the same byte can draw different glyphs
// under different charsets.
TEST(FontMeasure, BytesDecodeThroughTheCharacterSet) {
  auto ansi = makeFont("DejaVu Sans", 20);
  auto russian = makeFont("DejaVu Sans", 20, kNormalWeight, false, kRussianCharset);
  ASSERT_TRUE(ansi && russian);
  // 0x96/0x97 are the en and em dash in Windows-1252, not two identical control characters.
  EXPECT_GT(ansi->advance(0x97), ansi->advance(0x96));
  EXPECT_GT(ansi->charWidths(0x80).b, 0);  // euro sign
  // 0xC0 is A-grave in Windows-1252 and the Cyrillic A (drawn like a Latin A) in Windows-1251.
  EXPECT_EQ(renderCoverage(*russian, "\xC0"), renderCoverage(*ansi, "A"));
  EXPECT_NE(renderCoverage(*ansi, "\xC0"), renderCoverage(*ansi, "A"));
}

// The fallback font must pair a Shift-JIS lead byte with its trail byte into one cell, and a lone
// lead byte still takes one cell. The test skips when lookup picks some other family.
TEST(FontMeasure, DoubleByteSetsPairLeadAndTrailBytes) {
  auto font = makeFont("No Such Face", 16, kNormalWeight, false, kShiftJisCharset);
  ASSERT_NE(font, nullptr);
  if (font->family() != "DejaVu Sans Mono") GTEST_SKIP() << "a CJK face is installed";
  const int cell = font->advance('A');
  EXPECT_EQ(font->measure("\x82\xA0").width, cell);  // one character
  EXPECT_EQ(font->measure("A\x82\xA0"
                          "B")
                .width,
            3 * cell);
  EXPECT_EQ(font->measure("\x82").width, cell);  // a lone lead byte still measures
}

// Mono rendering gives alpha values of only 0 or 255, while antialiased rendering also gives
// partial ones; in coverage mode every inked pixel is white, with the coverage in alpha.
TEST(FontRender, MonoGivesFullOrNoCoverageAntialiasGivesShades) {
  for (bool antialias : {false, true}) {
    SCOPED_TRACE(antialias);
    auto font = makeFont("DejaVu Sans", 20, kNormalWeight, false, kAnsiCharset, antialias);
    ASSERT_NE(font, nullptr);
    const std::vector<std::uint32_t> pixels = renderCoverage(*font, "Ag@");
    bool partial = false, full = false;
    for (std::uint32_t p : pixels) {
      const unsigned alpha = p >> 24;
      partial |= alpha > 0 && alpha < 255;
      full |= alpha == 255;
      if (alpha != 0) {
        ASSERT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
      }
    }
    EXPECT_TRUE(full);
    EXPECT_EQ(partial, antialias);
  }
}

// Mono glyphs write the colour unblended, and render returns the advance. All ink must fall inside
// the black box from x + a to x + a + b, and between the top y and the baseline.
TEST(FontRender, GlyphStaysInsideItsCellAndTheClip) {
  auto font = makeFont("DejaVu Sans", 24, kNormalWeight, false, kAnsiCharset, false);
  ASSERT_NE(font, nullptr);
  const FontMetrics& m = font->metrics();
  Canvas canvas(64, 64, 0xFF000000);
  PaintStyle style;
  style.colour = 0xFF10E020;
  const int x = 10, y = 12;
  EXPECT_EQ(font->render(canvas.buffer(), x, y, "A", -1, style), font->advance('A'));
  const CharWidths w = font->charWidths('A');
  int inked = 0;
  for (int py = 0; py < canvas.height; ++py) {
    for (int px = 0; px < canvas.width; ++px) {
      const std::uint32_t p = canvas.at(px, py);
      if (p == 0xFF000000) continue;
      ASSERT_EQ(p, style.colour) << px << "," << py;  // 1-bit glyphs write the colour exactly
      ++inked;
      EXPECT_GE(px, x + w.a);
      EXPECT_LT(px, x + w.a + w.b);
      EXPECT_GE(py, y);
      EXPECT_LT(py, y + m.ascent);  // a capital sits on the baseline
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_TRUE(canvas.guardIntact());

  // Cells hanging over every edge of a small buffer.
  Canvas small(12, 10);
  PaintStyle opaque;
  opaque.opaque = true;
  opaque.background = 0xFF0000FF;
  // Each position leaves part of the three-character cell off one or more edges of the 12x10
  // buffer, with the opaque background drawn too; the guard shows nothing was written outside.
  for (auto [px, py] : {std::pair{-6, -8}, std::pair{6, 4}, std::pair{-3, 5}, std::pair{8, -12}}) {
    font->render(small.buffer(), px, py, "W@g", -1, opaque);
  }
  EXPECT_TRUE(small.guardIntact());
}

// With opaque set, every pixel of the rectangle given by the returned width and the line height is
// painted with full alpha, and nothing outside it changes from zero.
TEST(FontRender, OpaqueFillsTheWholeStringCell) {
  auto font = makeFont("DejaVu Sans", 16);
  ASSERT_NE(font, nullptr);
  Canvas canvas(80, 30, 0x00000000);
  PaintStyle style;
  style.colour = 0xFFFFFFFF;
  style.opaque = true;
  style.background = 0xFF400000;
  const int width = font->render(canvas.buffer(), 3, 2, "Hi there", -1, style);
  const int height = font->metrics().height;
  for (int py = 0; py < canvas.height; ++py) {
    for (int px = 0; px < canvas.width; ++px) {
      const bool inCell = px >= 3 && px < 3 + width && py >= 2 && py < 2 + height;
      const std::uint32_t p = canvas.at(px, py);
      ASSERT_EQ(p != 0, inCell) << px << "," << py;
      // Antialiased edges blend between the background and the text colour.
      if (inCell) {
        ASSERT_EQ(p >> 24, 0xFFu);
      }
    }
  }
}

// Strictly ascending order, ignoring case, means no name repeats and no two names differ only in
// case.
TEST(FontList, InstalledFamiliesSortedAndUnique) {
  const std::vector<std::string> names = listFaces();
  for (const char* expected : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_LT(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
  }
}

// While a Font lives, shutdownFonts refuses and the font keeps working. After the font is released
// shutdown succeeds, and a later create starts the library again with identical advances.
TEST(FontLibrary, ShutdownWaitsForLiveFontsAndRestarts) {
  auto font = makeFont("DejaVu Sans", 16);
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(shutdownFonts());
  EXPECT_GT(font->measure("still usable").width, 0);
  const int width = font->advance('W');
  font.reset();
  EXPECT_TRUE(shutdownFonts());
  auto again = makeFont("DejaVu Sans", 16);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->advance('W'), width);
  EXPECT_FALSE(listFaces().empty());
}

}  // namespace
}  // namespace vexlor::platform::font
