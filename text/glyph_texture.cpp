// Font creation and the glyph texture: characters 32 to 255 laid out in rows, rasterised
// once per font change, and turned into texels in the text colours.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "text/text_state.h"

namespace vexlor::text {

namespace gpu = platform::gpu;
namespace font = platform::font;

namespace {

constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;

bool isDoubleByteCharset(int charset) {
  return charset == font::kShiftJisCharset || charset == font::kHangulCharset ||
         charset == font::kGb2312Charset || charset == font::kChineseBig5Charset;
}

// a * b / c rounded to the nearest, halves away from zero.
int mulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return -1;
  std::int64_t p = a * b;
  bool negative = (p < 0) != (c < 0);
  std::int64_t q = ((p < 0 ? -p : p) + (c < 0 ? -c : c) / 2) / (c < 0 ? -c : c);
  return int(negative ? -q : q);
}

// The console face was a one-size bitmap font: whatever size was asked for, it gave the
// same 8 x 16-ish cell. Our fallback for it is an outline face, so it is asked for at the
// layer's default console size instead of at the size setting, which would shrink it.
bool isFixedSizeFace(const char* name) { return strcasecmp(name, "fixedsys") == 0; }

font::FontRequest makeRequest() {
  TextState& s = state();
  TextSettings& t = s.settings;
  font::FontRequest r;
  r.face = t.fontName;
  r.weight = t.bold ? kBoldWeight : kRegularWeight;
  r.italic = t.italic;
  r.antialias = false;
  if (t.charset != 0) {
    r.height = int(t.size);
    r.charset = t.charset;
    t.lastCharset = t.charset;
  } else if (t.lastCharset == 0) {
    r.height = int(float(t.size) * s.scale);
    r.charset = 0;
  } else {
    // Once a non-zero set was used, a set of 0 keeps it and sizes in points.
    r.height = -mulDiv(t.size, int(96.0f * s.scale), 72);
    r.charset = t.lastCharset;
  }
  if (isFixedSizeFace(t.fontName)) r.height = 0;
  return r;
}

bool sameRequest(const font::FontRequest& a, const font::FontRequest& b) {
  return a.face == b.face && a.height == b.height && a.weight == b.weight &&
         a.italic == b.italic && a.charset == b.charset && a.antialias == b.antialias;
}

struct Cell {
  int x, y, width, height, drawOffset;
};

int maxTextureSide(gpu::Device* d) {
  gpu::Caps caps;
  if (d && gpu::succeeded(d->getDeviceCaps(caps)) && caps.maxTextureWidth > 0)
    return int(caps.maxTextureWidth);
  return 1 << 14;
}

// Lays the characters out on a square of the given side; returns the bottom of the last
// row so the caller can tell whether they all fit.
int layOut(const font::Font& f, int side, Cell (&cells)[kGlyphCount]) {
  const TextSettings& t = state().settings;
  int x = 0, y = 0, bottom = 0;
  for (int i = 0; i < kGlyphCount; ++i) {
    const char ch = char(kFirstGlyph + i);
    font::TextExtent e = f.measure(&ch, 1);
    int cx = e.width, cy = e.height, drawOffset = 0;
    if (t.italic) {
      drawOffset = cy / 8;
      cx += int(t.size / 3) + 5;
    }
    if (x + cx + 1 > side) {
      x = 0;
      y += cy + 2;
    }
    cells[i] = Cell{x, y, cx, cy, drawOffset};
    if (y + cy + 1 > bottom) bottom = y + cy + 1;
    x += cx + (t.charset == 0 ? 16 : 2);
  }
  return bottom;
}

// One 4-4-4-4 value widened to 0xAARRGGBB, so any texture format can take it.
std::uint32_t widen4444(std::uint32_t v) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 16; shift += 4) out |= ((v >> shift) & 0xF) * 0x11u << (shift * 2);
  return out;
}

std::uint32_t rgb444(std::uint32_t c) {
  return ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 | ((c >> 4) & 0xF);
}

void fillTexture(const std::vector<std::uint32_t>& coverage) {
  TextState& s = state();
  const TextSettings& t = s.settings;
  std::uint32_t fg = 0xFFF, bg = 0;
  if (t.backgroundColour != 0) {
    fg = rgb444(t.textColour);
    bg = t.opaque ? rgb444(t.backgroundColour) : 0;
  }
  const std::uint32_t background = widen4444(bg);
  gpu::LockedRect lr;
  if (gpu::failed(s.texture->lockRect(0, lr, nullptr, 0))) return;
  const int bytes = gpu::bytesPerPixel(s.textureFormat);
  for (int y = 0; y < s.side; ++y) {
    auto* row = static_cast<std::uint8_t*>(lr.bits) + std::intptr_t(y) * lr.pitch;
    const std::uint32_t* src = coverage.data() + std::size_t(y) * std::size_t(s.side);
    for (int x = 0; x < s.side; ++x) {
      const std::uint32_t a = (src[x] >> 4) & 0xF;
      const std::uint32_t texel = a > 0 ? widen4444(a << 12 | fg) : background;
      gpu::writePixel(s.textureFormat, row + std::size_t(x) * std::size_t(bytes), texel);
    }
  }
  s.texture->unlockRect(0);
}

}  // namespace

void buildGlyphs() {
  TextState& s = state();
  font::FontRequest request = makeRequest();
  s.doubleByte = isDoubleByteCharset(request.charset);
  if (!s.font || !sameRequest(request, s.fontRequest)) {
    s.font = font::Font::create(request);
    s.fontRequest = request;
  }
  std::memset(s.glyphs, 0, sizeof s.glyphs);
  s.side = 0;
  if (!s.font) return;

  const font::Font& f = *s.font;
  const int cy = f.measure("g", 1).height;
  int side = cy > 40 ? 1024 : cy >= 16 ? 512 : 256;
  const int maxSide = maxTextureSide(displayDevice());
  s.scale = 1.0f;
  if (side > maxSide) {
    s.scale = float(maxSide) / float(side);
    side = maxSide;
  }
  // Wide faces do not always fit the side their height suggests; a larger texture keeps
  // the last characters from being cut off.
  Cell cells[kGlyphCount];
  int bottom = layOut(f, side, cells);
  while (bottom > side && side * 2 <= maxSide) {
    side *= 2;
    bottom = layOut(f, side, cells);
  }
  s.side = side;

  const TextSettings& t = s.settings;
  const float fside = float(side);
  for (int i = 0; i < kGlyphCount; ++i) {
    const Cell& c = cells[i];
    Glyph& g = s.glyphs[i];
    const int extra = t.italic ? c.height / 4 : 0;
    g.advance = int(float(c.width - extra) / s.scale);
    g.height = c.height;
    if (c.y + c.height + 1 > side) continue;  // no room even at the largest side: not drawn
    g.tu1 = float(c.x) / fside;
    g.tv1 = float(c.y) / fside;
    g.tu2 = float(c.x + c.width + 1) / fside;
    g.tv2 = float(c.y + c.height + 1) / fside;
  }

  gpu::Device* device = displayDevice();
  if (!device) return;
  if (gpu::failed(device->createTexture(std::uint32_t(side), std::uint32_t(side), 1, 0,
                                          s.textureFormat, gpu::Pool::Managed, &s.texture))) {
    s.texture = nullptr;
    ShowErrorMessage("Unable to create font texture in text library");
    return;
  }
  std::vector<std::uint32_t> coverage(std::size_t(side) * std::size_t(side), 0);
  font::PixelBuffer target{coverage.data(), side * 4, side, side};
  font::PaintStyle white{font::PaintMode::Colour, 0xFFFFFFFF, false, 0xFF000000};
  for (int i = 0; i < kGlyphCount; ++i) {
    const Cell& c = cells[i];
    if (c.y + c.height + 1 > side) continue;
    const char ch = char(kFirstGlyph + i);
    f.render(target, c.x + c.drawOffset, c.y, &ch, 1, white);
  }
  fillTexture(coverage);
}

}  // namespace vexlor::text
