#include "platform/font/font.h"

#include "platform/font/charset.h"
#include "platform/font/face_lookup.h"
#include "platform/font/font_library.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vexlor::platform::font {
namespace {

// Requests from this weight up want a bold face; a lighter face gets emboldened.
constexpr int kSyntheticBoldFrom = 600;
// Beyond any sensible glyph size; keeps the size arithmetic in range.
constexpr int kMaxHeight = 4096;
// Slant of synthesised italics (about 12 degrees), as 16.16.
constexpr FT_Fixed kItalicShear = 0x0366A;

int roundDiv(long long num, long long den) { return static_cast<int>((num * 2 + den) / (den * 2)); }

// Vertical design metrics in font units: the cell the face asks for on the original platform.
struct DesignMetrics {
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;  // extra gap beyond the cell
  int averageWidth = 0;
  int maxAdvance = 0;
};

DesignMetrics designMetrics(FT_Face face) {
  DesignMetrics m;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    m.ascent = os2->usWinAscent;
    m.descent = os2->usWinDescent;
    m.averageWidth = os2->xAvgCharWidth;
  } else {
    m.ascent = face->ascender;
    m.descent = -face->descender;
  }
  if (m.ascent + m.descent <= 0) {
    m.ascent = face->units_per_EM * 4 / 5;
    m.descent = face->units_per_EM - m.ascent;
  }
  if (hhea != nullptr) {
    const int hheaHeight = hhea->Ascender - hhea->Descender;
    m.lineGap = std::max(0, hhea->Line_Gap - ((m.ascent + m.descent) - hheaHeight));
    m.maxAdvance = hhea->advance_Width_Max;
  } else {
    m.maxAdvance = face->max_advance_width;
  }
  return m;
}

int cellHeightAt(const DesignMetrics& m, int unitsPerEm, int ppem) {
  return roundDiv(1LL * m.ascent * ppem, unitsPerEm) + roundDiv(1LL * m.descent * ppem, unitsPerEm);
}

// The em size in 64ths of a pixel for a requested height.
long long emSize64(const DesignMetrics& m, int unitsPerEm, int height) {
  height = std::clamp(height, -kMaxHeight, kMaxHeight);
  if (height < 0) return 64LL * std::max(1, -height);
  if (height > 0) {
    // A cell height: the face's ascent + descent scaled to exactly that many pixels. Whole
    // pixels per em would skip heights (DejaVu Sans has no em whose cell is 12 or 17).
    // FreeType takes no em below one pixel.
    return std::max(64LL, (2LL * 64 * height * unitsPerEm + (m.ascent + m.descent)) /
                              (2LL * (m.ascent + m.descent)));
  }
  // The console size: the largest whole em whose cell fits, as the console face has always
  // been drawn.
  height = kDefaultCellHeight;
  int ppem = std::max(1, static_cast<int>(1LL * height * unitsPerEm / (m.ascent + m.descent)));
  while (cellHeightAt(m, unitsPerEm, ppem + 1) <= height) ++ppem;
  while (ppem > 1 && cellHeightAt(m, unitsPerEm, ppem) > height) --ppem;
  return 64LL * ppem;
}

// Font units to whole pixels at an em of em64 / 64 pixels.
int toPixels(long long units, long long em64, int unitsPerEm) {
  return roundDiv(units * em64, 64LL * unitsPerEm);
}

std::uint32_t blend(std::uint32_t dst, std::uint32_t src, unsigned coverage) {
  if (coverage >= 255) return src;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int d = static_cast<int>((dst >> shift) & 0xFF);
    const int s = static_cast<int>((src >> shift) & 0xFF);
    const int v = d + ((s - d) * static_cast<int>(coverage) + (s >= d ? 127 : -127)) / 255;
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace

struct Font::Impl {
  FT_Face face = nullptr;
  std::unique_ptr<detail::CharsetDecoder> decoder;
  detail::FaceMatch match;
  FontMetrics metrics;
  bool synthesiseBold = false;
  bool synthesiseItalic = false;
  int charset = kAnsiCharset;
  int boldExtra = 0;  // whole pixels a synthesised bold adds to each advance
  FT_Int32 loadFlags = 0;
  FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
  bool symbolMap = false;
  std::array<int, 256> byteAdvance{};

  ~Impl() {
    if (face != nullptr) {
      detail::FontLibrary& library = detail::fontLibrary();
      std::lock_guard<std::mutex> guard(library.lock);
      FT_Done_Face(face);
      --library.liveFaces;
    }
  }

  FT_UInt glyphIndex(char32_t c) const {
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 && symbolMap && c < 0x100) index = FT_Get_Char_Index(face, 0xF000 + c);
    return index;
  }

  // Loads a glyph into the face's slot with the synthesised style applied to its outline.
  bool load(char32_t c) const {
    if (FT_Load_Glyph(face, glyphIndex(c), loadFlags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synthesiseBold) {
        FT_Outline_EmboldenXY(&slot->outline, boldExtra * 64, 0);
        // Embolden grows both sides; keep the left edge where it was.
        FT_Outline_Translate(&slot->outline, boldExtra * 32, 0);
      }
      if (synthesiseItalic) {
        FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
    }
    return true;
  }

  int advanceOfLoaded() const {
    return static_cast<int>((face->glyph->advance.x + 32) >> 6) + boldExtra;
  }

  int advanceOf(char32_t c) const { return load(c) ? advanceOfLoaded() : 0; }

  template <typename Visit>
  void forEachChar(const char* text, int len, Visit visit) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < len;) {
      char32_t c = 0;
      const int used = decoder->next(bytes + i, len - i, c);
      visit(c, used == 1 ? bytes[i] : -1);
      i += used;
    }
  }

  int widthOf(const char* text, int len) const {
    int width = 0;
    forEachChar(text, len, [&](char32_t c, int singleByte) {
      width += singleByte >= 0 ? byteAdvance[singleByte] : advanceOf(c);
    });
    return width;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::create(const FontRequest& request) {
  auto impl = std::make_unique<Impl>();
  {
    std::lock_guard<std::mutex> guard(detail::fontLibrary().lock);
    FT_Library library = detail::freetypeLocked();
    if (library == nullptr) return nullptr;
    std::optional<detail::FaceMatch> match = detail::matchFaceLocked(request);
    if (!match) return nullptr;
    impl->match = std::move(*match);
    if (FT_New_Face(library, impl->match.file.c_str(), impl->match.index, &impl->face) != 0) {
      impl->face = nullptr;
      return nullptr;
    }
    ++detail::fontLibrary().liveFaces;
  }
  FT_Face face = impl->face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
    impl->symbolMap = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
  }
  // Judge the style from the face itself: the matcher reports the asked style back.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const int faceWeight =
      os2 != nullptr && os2->version != 0xFFFF && os2->usWeightClass > 0
          ? os2->usWeightClass
          : ((face->style_flags & FT_STYLE_FLAG_BOLD) ? kBoldWeight : kNormalWeight);
  impl->synthesiseBold = request.weight >= kSyntheticBoldFrom && faceWeight < kSyntheticBoldFrom;
  impl->synthesiseItalic = request.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  impl->charset = request.charset;
  impl->decoder = std::make_unique<detail::CharsetDecoder>(request.charset);

  const DesignMetrics design = designMetrics(face);
  const int unitsPerEm = face->units_per_EM;
  const long long em64 = emSize64(design, unitsPerEm, request.height);
  if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(em64), 72, 72) != 0) return nullptr;
  impl->loadFlags =
      FT_LOAD_NO_BITMAP | (request.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
  impl->renderMode = request.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
  const int ppem = roundDiv(em64, 64);
  if (impl->synthesiseBold) impl->boldExtra = std::max(1, roundDiv(em64, 24 * 64));

  FontMetrics& m = impl->metrics;
  m.ascent = toPixels(design.ascent, em64, unitsPerEm);
  // A cell height asked for is kept exactly: the descent is what the cell leaves below the
  // baseline. That is the rounded descent, except at the rare size where ascent and descent
  // both round up and would make the cell a pixel taller.
  m.descent = request.height > 0 ? std::clamp(request.height, 1, kMaxHeight) - m.ascent
                                 : toPixels(design.descent, em64, unitsPerEm);
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - ppem);
  m.externalLeading = toPixels(design.lineGap, em64, unitsPerEm);
  m.weight = request.weight > 0 ? std::min(request.weight, 1000) : kNormalWeight;
  m.italic = request.italic;

  for (int b = 0; b < 256; ++b) {
    impl->byteAdvance[b] = impl->advanceOf(impl->decoder->byte(static_cast<unsigned char>(b)));
  }
  if (FT_IS_FIXED_WIDTH(face) || design.averageWidth <= 0) {
    // Fixed pitch: every advance is the same, so report that exact one.
    m.averageCharWidth = impl->advanceOf(FT_IS_FIXED_WIDTH(face) ? U' ' : U'x');
  } else {
    m.averageCharWidth = toPixels(design.averageWidth, em64, unitsPerEm) + impl->boldExtra;
  }
  m.maxCharWidth = std::max(toPixels(design.maxAdvance, em64, unitsPerEm) + impl->boldExtra,
                            *std::max_element(impl->byteAdvance.begin(), impl->byteAdvance.end()));
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

const FontMetrics& Font::metrics() const { return impl_->metrics; }
const std::string& Font::family() const { return impl_->match.family; }
bool Font::isFallback() const { return impl_->match.fallback; }
int Font::charset() const { return impl_->charset; }

int Font::advance(unsigned char c) const { return impl_->byteAdvance[c]; }

CharWidths Font::charWidths(unsigned char c) const {
  CharWidths widths;
  const int advance = impl_->byteAdvance[c];
  widths.c = advance;
  if (!impl_->load(impl_->decoder->byte(c))) return widths;
  FT_GlyphSlot slot = impl_->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return widths;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  widths.a = static_cast<int>(box.xMin >> 6);  // floor, as the rasteriser covers it
  widths.b = static_cast<int>((box.xMax + 63) >> 6) - widths.a;
  widths.c = advance - widths.a - widths.b;
  return widths;
}

TextExtent Font::measure(const char* text, int len) const {
  if (text == nullptr) return {};
  if (len < 0) len = static_cast<int>(std::strlen(text));
  return {impl_->widthOf(text, len), impl_->metrics.height};
}

int Font::render(const PixelBuffer& target, int x, int y, const char* text, int len,
                 const PaintStyle& style) const {
  if (text == nullptr) return 0;
  if (len < 0) len = static_cast<int>(std::strlen(text));
  const Impl& impl = *impl_;
  const int width = impl.widthOf(text, len);
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return width;
  auto row = [&](int py) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(target.pixels) +
                                            static_cast<std::ptrdiff_t>(py) * target.pitch);
  };

  if (style.opaque) {
    // One box for the whole string, so a glyph reaching into its neighbour's cell survives.
    const int x0 = std::max(x, 0), x1 = std::min(x + width, target.width);
    const int y0 = std::max(y, 0), y1 = std::min(y + impl.metrics.height, target.height);
    for (int py = y0; py < y1 && x0 < x1; ++py)
      std::fill(row(py) + x0, row(py) + x1, style.background);
  }

  const int baseline = y + impl.metrics.ascent;
  int penX = x;
  impl.forEachChar(text, len, [&](char32_t c, int singleByte) {
    if (!impl.load(c)) return;
    const int advance = singleByte >= 0 ? impl.byteAdvance[singleByte] : impl.advanceOfLoaded();
    FT_GlyphSlot slot = impl.face->glyph;
    if (FT_Render_Glyph(slot, impl.renderMode) == 0) {
      const FT_Bitmap& bitmap = slot->bitmap;
      const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
      const int left = penX + slot->bitmap_left;
      const int top = baseline - slot->bitmap_top;
      const int rows = static_cast<int>(bitmap.rows);
      const int cols = static_cast<int>(bitmap.width);
      for (int gy = std::max(0, -top); gy < rows && top + gy < target.height; ++gy) {
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(gy) * bitmap.pitch;
        std::uint32_t* dst = row(top + gy);
        for (int gx = std::max(0, -left); gx < cols && left + gx < target.width; ++gx) {
          const unsigned coverage = mono ? ((src[gx >> 3] >> (7 - (gx & 7))) & 1) * 255u : src[gx];
          if (coverage == 0) continue;
          std::uint32_t& pixel = dst[left + gx];
          if (style.mode == PaintMode::Coverage) {
            const unsigned alpha = std::max(coverage, static_cast<unsigned>(pixel >> 24));
            pixel = (alpha << 24) | (style.colour & 0x00FFFFFF);
          } else {
            pixel = blend(pixel, style.colour, coverage);
          }
        }
      }
    }
    penX += advance;
  });
  return width;
}

std::vector<std::string> listFaces() {
  std::lock_guard<std::mutex> guard(detail::fontLibrary().lock);
  return detail::listFamiliesLocked();
}

bool shutdownFonts() {
  detail::FontLibrary& library = detail::fontLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (library.liveFaces > 0) return false;
  if (library.freetype != nullptr) {
    FT_Done_FreeType(library.freetype);
    library.freetype = nullptr;
  }
  FcFini();
  return true;
}

}  // namespace vexlor::platform::font
