/*
 * Converts whole levels between stored pixel formats and 32-bit ARGB words, resizes ARGB images,
 * and gives the byte sizes of levels and the lengths of mip chains. decodeLevel and encodeLevel
 * each take one of three paths: a plain row copy for A8R8G8B8, 4 x 4 blocks for DXT formats, or
 * one pixel at a time through the format table's pack and unpack for the rest. DXT encoding goes
 * through stb_dxt, while this file handles premultiplied alpha, explicit 4-bit alpha and DXT1
 * cut-out blocks itself. levelPitch and levelSize describe the tight layout that encodeLevel
 * writes.
 */
#include "platform/imagefile/pixel_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Kept private to this file so no other part of the program can clash with its symbols.
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace vexlor::platform::imagefile {

namespace detail {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// DXT2 and DXT4 store colour multiplied by alpha.
void unpremultiply(uint32_t& px) {
  // Alpha 0 leaves no colour to recover and 255 needs no change, so both return unchanged. Each
  // channel becomes c * 255 / a, rounded and capped at 255: with a = 128, c = 64 gives (16320 +
  // 64) / 128 = 128.
  const uint32_t a = px >> 24;
  if (a == 0 || a == 255) return;
  uint32_t out = a << 24;
  for (int s = 0; s < 24; s += 8) out |= std::min(255u, (((px >> s) & 0xFF) * 255 + a / 2) / a) << s;
  px = out;
}

// Scales the R, G and B bytes of each of the 16 RGBA pixels by their alpha with rounding, keeping
// alpha: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
void premultiply(uint8_t rgba[64]) {
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = uint8_t((rgba[i * 4 + c] * rgba[i * 4 + 3] + 127) / 255);
}

// Squared RGB distance; the alpha byte is ignored, so palette entries are compared by colour
// alone.
uint32_t distance2(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int s = 0; s < 24; s += 8) {
    const int c = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    d += uint32_t(c * c);
  }
  return d;
}

// A DXT1 block with cut-out pixels: the three-colour mode (colour 0 <= colour 1) keeps
// index 3 for transparent black. Endpoints come from the encoder run on the opaque pixels.
void encodeDxt1WithAlpha(const uint8_t rgba[64], uint8_t out[8]) {
  uint8_t opaque[64];
  // Translucent pixels (alpha below 128) are replaced by the first opaque one so they do not pull
  // the endpoints. A block with no opaque pixel is encoded as it is, and all its indices end up 3
  // anyway.
  int first = -1;
  for (int i = 0; i < 16; ++i)
    if (rgba[i * 4 + 3] >= 128) {
      first = i;
      break;
    }
  for (int i = 0; i < 16; ++i) {
    const int from = rgba[i * 4 + 3] >= 128 || first < 0 ? i : first;
    std::memcpy(opaque + i * 4, rgba + from * 4, 4);
  }
  uint8_t block[8];
  stb_compress_dxt_block(block, opaque, 0, STB_DXT_HIGHQUAL);
  uint16_t c0 = le16(block), c1 = le16(block + 2);
  // Ordering the endpoints so that c0 <= c1 selects the three-colour mode; equal endpoints stay in
  // that mode.
  if (c0 > c1) std::swap(c0, c1);
  // The palette as a reader decodes it: these end points with indices 0 to 3 on one row.
  const uint8_t probe[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0xE4, 0, 0, 0};
  uint32_t palette[16];
  // Decoding the probe yields, in pixels 0 to 3, the palette a reader will use, including its
  // rounding of the endpoints.
  gpu::decodeDxtBlock(PixelFormat::Dxt1, probe, palette);
  uint32_t bits = 0;
  // Translucent pixels take index 3; opaque ones take the nearest of entries 0 to 2 by distance2,
  // with ties going to the lower index.
  for (int i = 0; i < 16; ++i) {
    uint32_t index = 3;
    if (rgba[i * 4 + 3] >= 128) {
      const uint32_t px = uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
      index = 0;
      for (uint32_t k = 1; k < 3; ++k)
        if (distance2(px, palette[k]) < distance2(px, palette[index])) index = k;
    }
    bits |= index << (2 * i);
  }
  const uint8_t header[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
                             uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
  std::memcpy(out, header, 8);
}

// Fills one compressed block from 16 RGBA pixels. Premultiplication changes rgba in place, so the
// caller refills it for every block. Formats other than DXT1 to DXT5 write nothing.
void encodeBlock(PixelFormat format, uint8_t rgba[64], uint8_t* out) {
  switch (format) {
    case PixelFormat::Dxt1: {
      bool cutOut = false;
      // A single pixel with alpha below 128 switches the whole block to the cut-out encoding.
      for (int i = 0; i < 16; ++i) cutOut |= rgba[i * 4 + 3] < 128;
      if (cutOut) {
        encodeDxt1WithAlpha(rgba, out);
      } else {
        stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
        // A solid block may come out with equal endpoints, which a reader takes as the
        // three-colour mode; the indices stay 0, so it still decodes opaque.
      }
      break;
    }
    case PixelFormat::Dxt2:
    case PixelFormat::Dxt3: {
      if (format == PixelFormat::Dxt2) premultiply(rgba);
      // Explicit alpha keeps the top 4 bits of each alpha, two pixels per byte, with the even
      // pixel in the low nibble.
      for (int i = 0; i < 8; ++i)
        out[i] = uint8_t((rgba[(2 * i) * 4 + 3] >> 4) | (rgba[(2 * i + 1) * 4 + 3] >> 4) << 4);
      // The colour half follows the 8 alpha bytes and is encoded without alpha.
      stb_compress_dxt_block(out + 8, rgba, 0, STB_DXT_HIGHQUAL);
      break;
    }
    case PixelFormat::Dxt4:
    case PixelFormat::Dxt5:
      if (format == PixelFormat::Dxt4) premultiply(rgba);
      // With the alpha flag set, stb_dxt writes its 16-byte form: an alpha block followed by a
      // colour block.
      stb_compress_dxt_block(out, rgba, 1, STB_DXT_HIGHQUAL);
      break;
    default:
      break;
  }
}

}  // namespace

// Rows whose layout is None are refused, as are formats with no table row at all.
const gpu::FormatInfo* imageFormat(PixelFormat format) {
  const gpu::FormatInfo* f = gpu::findFormat(format);
  return f && f->layout != gpu::ChannelLayout::None ? f : nullptr;
}

// Reads up to 4 bytes as a little-endian value, the first byte lowest.
uint32_t readRaw(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// Tight bytes per row, 0 for formats imageFormat refuses. Block formats count 4-pixel columns
// rounded up, at least one: width 10 in 8-byte DXT1 blocks gives 3 * 8 = 24.
uint32_t levelPitch(PixelFormat format, uint32_t width) {
  const gpu::FormatInfo* f = imageFormat(format);
  if (!f) return 0;
  if (f->blockBytes) return std::max(1u, (width + 3) / 4) * f->blockBytes;
  return width * f->bytes;
}

// Block formats count rows of blocks, at least one. Example: DXT5 at 10 x 5 gives 2 block rows of
// 48 bytes, 96 in all.
uint64_t levelSize(PixelFormat format, uint32_t width, uint32_t height) {
  const uint64_t rows = isCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
  return rows * levelPitch(format, width);
}

// Levels from the larger side down to 1: 256 x 64 gives 9, 300 x 1 also gives 9 (300, 150, 75, 37,
// 18, 9, 4, 2, 1), and 0 x 0 gives 1.
uint32_t fullChainLength(uint32_t width, uint32_t height) {
  return uint32_t(std::bit_width(std::max({width, height, 1u})));
}

static_assert(std::endian::native == std::endian::little, "A8R8G8B8 rows are copied as words");

// The result always has tight rows, whatever the level's pitch.
Argb decodeLevel(PixelFormat format, const Level& level) {
  Argb out{level.width, level.height, std::vector<uint32_t>(size_t(level.width) * level.height)};
  // A8R8G8B8 rows already are the ARGB words, so each row is copied whole and the padding past it
  // is skipped.
  if (format == PixelFormat::A8R8G8B8) {
    for (uint32_t y = 0; y < level.height; ++y)
      std::memcpy(out.px.data() + size_t(y) * level.width, level.bytes.data() + size_t(y) * level.pitch,
                  size_t(level.width) * 4);
    return out;
  }
  const gpu::FormatInfo& f = *imageFormat(format);
  if (const uint32_t bb = f.blockBytes) {
    // For formats flagged premultiplied, alpha is divided back out of each pixel, so the ARGB
    // image holds straight colour.
    const bool premultiplied = f.has(gpu::format_flags::kPremultiplied);
    uint32_t px[16];
    for (uint32_t by = 0; by * 4 < level.height; ++by)
      for (uint32_t bx = 0; bx * 4 < level.width; ++bx) {
        gpu::decodeDxtBlock(format, level.bytes.data() + size_t(by) * level.pitch + size_t(bx) * bb, px);
        if (premultiplied)
          for (uint32_t& p : px) unpremultiply(p);
        // Blocks on the right and bottom edges cover pixels past the level; those pixels are
        // dropped.
        for (uint32_t y = 0; y < 4 && by * 4 + y < level.height; ++y)
          for (uint32_t x = 0; x < 4 && bx * 4 + x < level.width; ++x)
            out.px[size_t(by * 4 + y) * level.width + bx * 4 + x] = px[y * 4 + x];
      }
    return out;
  }
  const uint32_t bytes = f.bytes;
  // Other formats read each pixel's bytes little-endian and unpack them through the table's
  // channel description.
  for (uint32_t y = 0; y < level.height; ++y) {
    const uint8_t* row = level.bytes.data() + size_t(y) * level.pitch;
    for (uint32_t x = 0; x < level.width; ++x)
      out.px[size_t(y) * level.width + x] = gpu::unpackPixel(f.pixel, readRaw(row + size_t(x) * bytes, bytes));
  }
  return out;
}

// Always writes tight rows: the pitch is levelPitch and the byte count is levelSize.
Level encodeLevel(const Argb& image, PixelFormat format) {
  Level out{image.width, image.height, levelPitch(format, image.width), {}};
  out.bytes.resize(size_t(levelSize(format, image.width, image.height)));
  // With tight rows the A8R8G8B8 bytes match the ARGB words in memory, which the byte-order
  // static_assert guarantees.
  if (format == PixelFormat::A8R8G8B8) {
    std::memcpy(out.bytes.data(), image.px.data(), out.bytes.size());
    return out;
  }
  const gpu::FormatInfo& f = *imageFormat(format);
  if (const uint32_t bb = f.blockBytes) {
    uint8_t rgba[64];
    for (uint32_t by = 0; by * 4 < image.height; ++by)
      for (uint32_t bx = 0; bx * 4 < image.width; ++bx) {
        // Edge blocks repeat the last row and column so the padding does not pull the colours.
        for (uint32_t i = 0; i < 16; ++i) {
          // Example: on an image 6 pixels wide, the block at bx = 1 reads columns 4, 5, 5 and 5.
          const uint32_t x = std::min(bx * 4 + i % 4, image.width - 1);
          const uint32_t y = std::min(by * 4 + i / 4, image.height - 1);
          const uint32_t px = image.px[size_t(y) * image.width + x];
          // stb_dxt takes R, G, B, A bytes, so the ARGB word is split in that order.
          rgba[i * 4] = uint8_t(px >> 16);
          rgba[i * 4 + 1] = uint8_t(px >> 8);
          rgba[i * 4 + 2] = uint8_t(px);
          rgba[i * 4 + 3] = uint8_t(px >> 24);
        }
        encodeBlock(format, rgba, out.bytes.data() + size_t(by) * out.pitch + size_t(bx) * bb);
      }
    return out;
  }
  const uint32_t bytes = f.bytes;
  for (uint32_t y = 0; y < image.height; ++y) {
    uint8_t* row = out.bytes.data() + size_t(y) * out.pitch;
    for (uint32_t x = 0; x < image.width; ++x) {
      // Each pixel is packed through the table, and its low f.bytes bytes are written
      // little-endian.
      const uint32_t raw = gpu::packPixel(f.pixel, image.px[size_t(y) * image.width + x]);
      for (uint32_t i = 0; i < bytes; ++i) row[size_t(x) * bytes + i] = uint8_t(raw >> (8 * i));
    }
  }
  return out;
}

Argb scale(const Argb& src, uint32_t width, uint32_t height, Filter filter) {
  // Starting from zeros is what leaves the pixels Filter::None does not reach transparent black.
  // Coordinates are 64-bit so that products such as (2x + 1) * sw cannot overflow.
  Argb out{width, height, std::vector<uint32_t>(size_t(width) * height)};
  const uint64_t sw = src.width, sh = src.height;
  auto at = [&](uint64_t x, uint64_t y) { return src.px[size_t(y * sw + x)]; };
  switch (filter) {
    case Filter::None:
      for (uint32_t y = 0; y < std::min<uint64_t>(height, sh); ++y)
        for (uint32_t x = 0; x < std::min<uint64_t>(width, sw); ++x) out.px[size_t(y) * width + x] = at(x, y);
      break;
    // Point samples the source pixel under each destination pixel's centre: with sw = 4 and width
    // = 2, x = 0 reads column 1 and x = 1 reads column 3.
    case Filter::Point:
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
          out.px[size_t(y) * width + x] = at((2 * x + 1) * sw / (2 * width), (2 * y + 1) * sh / (2 * height));
      break;
    case Filter::Linear:
      for (uint32_t y = 0; y < height; ++y) {
        // Pixel centres map to fy = (y + 0.5) * sh / height - 0.5, clamped so that edge pixels
        // never reach outside the source: going from 2 rows to 4, y = 0 gives -0.25, which is
        // clamped to 0.
        const double fy = std::clamp((y + 0.5) * double(sh) / height - 0.5, 0.0, double(sh - 1));
        const uint64_t y0 = uint64_t(fy), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - double(y0);
        for (uint32_t x = 0; x < width; ++x) {
          const double fx = std::clamp((x + 0.5) * double(sw) / width - 0.5, 0.0, double(sw - 1));
          const uint64_t x0 = uint64_t(fx), x1 = std::min(x0 + 1, sw - 1);
          const double wx = fx - double(x0);
          uint32_t px = 0;
          // All four channels, alpha included, are interpolated separately and rounded.
          for (int s = 0; s < 32; s += 8) {
            auto c = [&](uint64_t cx, uint64_t cy) { return double((at(cx, cy) >> s) & 0xFF); };
            const double top = c(x0, y0) + (c(x1, y0) - c(x0, y0)) * wx;
            const double bottom = c(x0, y1) + (c(x1, y1) - c(x0, y1)) * wx;
            px |= uint32_t(std::lround(top + (bottom - top) * wy)) << s;
          }
          out.px[size_t(y) * width + x] = px;
        }
      }
      break;
    case Filter::Box:
      // Each destination pixel averages the source pixels its area covers (at least one).
      for (uint32_t y = 0; y < height; ++y) {
        // Rows y0 up to y1 are the floor and ceiling of the pixel's span in source rows, so
        // neighbours may share a row: halving 5 rows gives rows 0 to 2 and 2 to 4. The max keeps
        // at least one row when enlarging.
        const uint64_t y0 = y * sh / height;
        const uint64_t y1 = std::max(y0 + 1, ((y + 1) * sh + height - 1) / height);
        for (uint32_t x = 0; x < width; ++x) {
          const uint64_t x0 = x * sw / width;
          const uint64_t x1 = std::max(x0 + 1, ((x + 1) * sw + width - 1) / width);
          uint64_t sum[4] = {0, 0, 0, 0};
          for (uint64_t sy = y0; sy < y1; ++sy)
            for (uint64_t sx = x0; sx < x1; ++sx)
              for (int c = 0; c < 4; ++c) sum[c] += (at(sx, sy) >> (8 * c)) & 0xFF;
          const uint64_t n = (y1 - y0) * (x1 - x0);
          uint32_t px = 0;
          // Adding n / 2 rounds each channel's average to the nearest value.
          for (int c = 0; c < 4; ++c) px |= uint32_t((sum[c] + n / 2) / n) << (8 * c);
          out.px[size_t(y) * width + x] = px;
        }
      }
      break;
  }
  return out;
}

}  // namespace detail

// A block format's bits per pixel are blockBytes * 8 / 16: 4 for 8-byte DXT1 blocks and 8 for
// 16-byte blocks.
uint32_t bitsPerPixel(PixelFormat format) {
  const gpu::FormatInfo* f = detail::imageFormat(format);
  if (!f) return 0;
  return f->blockBytes ? f->blockBytes / 2 : f->bytes * 8u;  // a block holds 16 pixels
}

}  // namespace vexlor::platform::imagefile
