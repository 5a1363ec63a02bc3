/*
 * Describes every known pixel format in one table and converts pixels between those formats and
 * 32-bit ARGB. A 128-slot array built at compile time maps small format codes to table rows, and
 * largeFormat searches the table for the rest. Formats with an Argb or Luminance layout go through
 * widen/narrow, which convert a channel mask to and from 8 bits. The DXT formats decode 4x4 blocks
 * through a shared colour-block decoder. decodeToArgb chooses between the block path and the
 * per-pixel path to expand whole images into tightly packed ARGB rows.
 */
#include "platform/gpu/pixel_format.h"

#include <array>
#include <cstring>

namespace vexlor::platform::gpu {

namespace {

using namespace format_flags;

constexpr std::uint32_t kColorTarget = kTexture | kRenderTarget;

// Channel is built from each mask. The unused mask is ORed into every packed pixel, so X formats
// write their padding bits as ones.
constexpr PixelLayout argb(std::uint8_t bytes, std::uint32_t a, std::uint32_t r, std::uint32_t g,
                           std::uint32_t b, std::uint32_t unused = 0) {
  return PixelLayout{bytes, false, Channel(a), Channel(r), Channel(g), Channel(b), unused};
}
constexpr PixelLayout grey(std::uint8_t bytes, std::uint32_t a, std::uint32_t l) {
  return PixelLayout{bytes, true, Channel(a), Channel(l), Channel(), Channel(), 0};
}

// Rows without a channel layout: readPixel returns 0 for them and writePixel writes nothing.
constexpr FormatInfo plain(Format f, const char* name, std::uint8_t depthBits, std::uint8_t bytes,
                           std::uint32_t flags = 0, std::uint8_t stencil = 0) {
  return FormatInfo{f, name, depthBits, bytes, 0, stencil, ChannelLayout::None, {}, flags};
}
// kAlpha is added exactly when the layout has an alpha mask, and the layout kind follows the
// luminance flag.
constexpr FormatInfo colour(Format f, const char* name, std::uint8_t depthBits, PixelLayout p,
                            std::uint32_t flags) {
  return FormatInfo{f,
                    name,
                    depthBits,
                    p.bytes,
                    0,
                    0,
                    p.luminance ? ChannelLayout::Luminance : ChannelLayout::Argb,
                    p,
                    flags | (p.alpha.mask ? kAlpha : 0)};
}
// Block formats have zero bytes per pixel and blockBytes per 4x4 block. They are always textures
// and always flagged as having alpha.
constexpr FormatInfo blocks(Format f, const char* name, std::uint8_t blockBytes, std::uint32_t flags) {
  return FormatInfo{f, name, 0, 0, blockBytes, 0, ChannelLayout::Blocks, {}, flags | kTexture | kAlpha};
}

// The formats the codec reads and writes have a layout; the others are known by their sizes
// only (no surface of them can be made, or they hold depth, indices or vertices).
constexpr FormatInfo kFormats[] = {
    colour(Format::R8G8B8, "R8G8B8", 24, argb(3, 0, 0xFF0000, 0xFF00, 0xFF), kColorTarget),
    colour(Format::A8R8G8B8, "A8R8G8B8", 32, argb(4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF),
           kColorTarget | kDisplay),
    colour(Format::X8R8G8B8, "X8R8G8B8", 32, argb(4, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000),
           kColorTarget | kDisplay),
    colour(Format::R5G6B5, "R5G6B5", 16, argb(2, 0, 0xF800, 0x07E0, 0x001F), kColorTarget | kDisplay),
    colour(Format::X1R5G5B5, "X1R5G5B5", 16, argb(2, 0, 0x7C00, 0x03E0, 0x001F, 0x8000),
           kColorTarget | kDisplay),
    colour(Format::A1R5G5B5, "A1R5G5B5", 16, argb(2, 0x8000, 0x7C00, 0x03E0, 0x001F),
           kColorTarget | kDisplay),
    colour(Format::A4R4G4B4, "A4R4G4B4", 16, argb(2, 0xF000, 0x0F00, 0x00F0, 0x000F), kColorTarget),
    plain(Format::R3G3B2, "R3G3B2", 8, 1),
    colour(Format::A8, "A8", 8, argb(1, 0xFF, 0, 0, 0), kTexture),
    plain(Format::A8R3G3B2, "A8R3G3B2", 16, 2),
    colour(Format::X4R4G4B4, "X4R4G4B4", 16, argb(2, 0, 0x0F00, 0x00F0, 0x000F, 0xF000), 0),
    plain(Format::A2B10G10R10, "A2B10G10R10", 32, 4),
    plain(Format::A8B8G8R8, "A8B8G8R8", 0, 4),
    plain(Format::X8B8G8R8, "X8B8G8R8", 0, 4),
    plain(Format::G16R16, "G16R16", 32, 4),
    plain(Format::A2R10G10B10, "A2R10G10B10", 0, 4),
    plain(Format::A16B16G16R16, "A16B16G16R16", 0, 8),
    plain(Format::A8P8, "A8P8", 8, 0),
    plain(Format::P8, "P8", 8, 1),
    colour(Format::L8, "L8", 8, grey(1, 0, 0xFF), kTexture),
    colour(Format::A8L8, "A8L8", 16, grey(2, 0xFF00, 0xFF), kTexture),
    plain(Format::A4L4, "A4L4", 8, 1),
    plain(Format::D16Lockable, "D16Lockable", 0, 2, kDepth),
    plain(Format::D32, "D32", 0, 4, kDepth),
    plain(Format::D15S1, "D15S1", 0, 2, kDepth, 1),
    plain(Format::D24S8, "D24S8", 0, 4, kDepth, 8),
    plain(Format::D24X8, "D24X8", 0, 4, kDepth),
    plain(Format::D24X4S4, "D24X4S4", 0, 4, kDepth, 4),
    plain(Format::D16, "D16", 0, 2, kDepth),
    plain(Format::D32FLockable, "D32FLockable", 0, 4),
    plain(Format::D24FS8, "D24FS8", 0, 4),
    plain(Format::Index16, "Index16", 0, 2),
    plain(Format::Index32, "Index32", 0, 4),
    blocks(Format::Dxt1, "DXT1", 8, 0),
    blocks(Format::Dxt2, "DXT2", 16, kPremultiplied),
    blocks(Format::Dxt3, "DXT3", 16, 0),
    blocks(Format::Dxt4, "DXT4", 16, kPremultiplied),
    blocks(Format::Dxt5, "DXT5", 16, 0),
};

}  // namespace

constexpr FormatInfo detail::kNoFormat{};

// Every slot starts at kNoFormat, so a lookup by a code below 128 never yields null. Codes of 128
// and above are left to largeFormat.
constexpr std::array<const FormatInfo*, 128> detail::kFormatByCode = [] {
  std::array<const FormatInfo*, 128> byCode{};
  byCode.fill(&kNoFormat);
  for (const FormatInfo& f : kFormats)
    if (std::uint32_t(f.format) < 128) byCode[std::uint32_t(f.format)] = &f;
  return byCode;
}();

// A linear search that returns kNoFormat for a code in no row.
const FormatInfo& detail::largeFormat(Format format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return f;
  return kNoFormat;
}

std::span<const FormatInfo> formatTable() { return kFormats; }

// Compressed rows are counted in whole blocks. DXT1 at width 10 takes (10+3)/4 = 3 blocks of 8
// bytes, so 24 bytes.
std::size_t rowBytes(Format format, std::uint32_t width) {
  if (int block = compressedBlockBytes(format)) return std::size_t((width + 3) / 4) * block;
  return std::size_t(width) * bytesPerPixel(format);
}

std::uint32_t storedRows(Format format, std::uint32_t height) {
  // For block formats this is block rows: height 10 gives 3.
  return isCompressed(format) ? (height + 3) / 4 : height;
}

// ---- The codec ----------------------------------------------------------------------

namespace {

// A channel as 8 bits. Runs of up to 8 bits repeat their bits (v << 3 | v >> 2 for five),
// which keeps 0 and full exact; anything else is scaled to 255 and rounded.
inline std::uint32_t widen(std::uint32_t raw, const Channel& c, std::uint32_t absent) {
  // A channel missing from the layout yields the caller's default: 255 for alpha, 0 for colour.
  if (!c.bits) return absent;
  const std::uint32_t v = (raw & c.mask) >> c.shift;
  // Channels wider than 8 bits, or with gaps, are scaled against c.max with rounding. For 10 bits,
  // 1023 gives 255.
  if (c.bits > 8 || !c.contiguous) return std::uint32_t((std::uint64_t(v) * 255 + c.max / 2) / c.max);
  std::uint32_t out = 0;
  // Copies v into successive bit positions from the top down, finishing with a right shift. For
  // five bits and v = 31: 248 | 7 = 255; v = 16 gives 128 | 4 = 132. A one-bit channel repeats
  // eight times, so 1 gives 255.
  for (int at = 8 - c.bits; at > -c.bits; at -= c.bits) out |= at >= 0 ? v << at : v >> -at;
  return out;
}

// An 8-bit channel into a mask: the top bits (as the device stores it), or scaled and
// rounded into a wider channel.
inline std::uint32_t narrow(std::uint32_t c8, const Channel& c) {
  if (!c.bits) return 0;
  // Narrow channels keep the top bits of the 8-bit value: 200 into five bits gives 200 >> 3 = 25.
  // Wider channels are scaled up with rounding.
  const std::uint64_t v = c.bits <= 8 ? c8 >> (8 - c.bits) : (c8 * std::uint64_t(c.max) + 127) / 255;
  return std::uint32_t(v << c.shift) & c.mask;
}

inline std::uint32_t luminance(std::uint32_t argb) {
  const std::uint32_t r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  // The weights sum to 256, so white gives (255*256 + 128) >> 8 = 255 and black gives 0.
  return (r * 54 + g * 183 + b * 19 + 128) >> 8;
}

// Little-endian regardless of the host, reading 1 to 4 bytes.
inline std::uint32_t loadLe(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

inline void storeLe(std::uint8_t* p, int bytes, std::uint32_t v) {
  for (int i = 0; i < bytes; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Host byte order; memcpy avoids alignment requirements on p.
inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::uint32_t unpackPixel(const PixelLayout& l, std::uint32_t raw) {
  const std::uint32_t a = widen(raw, l.alpha, 255);
  // Luminance layouts keep grey in the red channel; multiplying by 0x010101 copies it into red,
  // green and blue.
  if (l.luminance) return a << 24 | widen(raw, l.red, 0) * 0x010101U;
  return a << 24 | widen(raw, l.red, 0) << 16 | widen(raw, l.green, 0) << 8 | widen(raw, l.blue, 0);
}

std::uint32_t packPixel(const PixelLayout& l, std::uint32_t argb) {
  // Unused bits are set on every write.
  const std::uint32_t raw = narrow(argb >> 24, l.alpha) | l.unused;
  if (l.luminance) return raw | narrow(luminance(argb), l.red);
  return raw | narrow((argb >> 16) & 255, l.red) | narrow((argb >> 8) & 255, l.green) |
         narrow(argb & 255, l.blue);
}

std::uint32_t readPixel(Format format, const std::uint8_t* p) {
  // The formats of nearly every surface, straight.
  if (format == Format::A8R8G8B8) return load32(p);
  // X8R8G8B8 reads back opaque whatever its padding byte holds.
  if (format == Format::X8R8G8B8) return load32(p) | 0xFF000000U;
  const FormatInfo& f = formatInfo(format);
  if (f.layout != ChannelLayout::Argb && f.layout != ChannelLayout::Luminance) return 0;
  return unpackPixel(f.pixel, loadLe(p, f.bytes));
}

void writePixel(Format format, std::uint8_t* p, std::uint32_t argb) {
  if (format == Format::A8R8G8B8 || format == Format::X8R8G8B8) {
    // The unused byte is kept opaque so reading the surface back gives whole colours.
    const std::uint32_t v = format == Format::X8R8G8B8 ? argb | 0xFF000000U : argb;
    std::memcpy(p, &v, 4);
    return;
  }
  const FormatInfo& f = formatInfo(format);
  // Formats without a channel layout are left untouched.
  if (f.layout != ChannelLayout::Argb && f.layout != ChannelLayout::Luminance) return;
  storeLe(p, f.bytes, packPixel(f.pixel, argb));
}

// ---- Compressed blocks ----------------------------------------------------------------

namespace {

// DXT end points are packed as R5G6B5 and widened through the same codec.
constexpr PixelLayout kEndpoint = argb(2, 0, 0xF800, 0x07E0, 0x001F);

// The two end points in 8-bit channels and two colours between them, each channel taken
// as (w0 c0 + w1 c1) / (w0 + w1) rounded down.
inline std::uint32_t mix(std::uint32_t c0, std::uint32_t c1, std::uint32_t w0, std::uint32_t w1) {
  // The palette colours start opaque; only the blue, green and red bytes are blended.
  std::uint32_t out = 0xFF000000U;
  // The weights 2,1 give pure red 255 and black a red of 510/3 = 170; 1,2 give 85.
  for (int s = 0; s < 24; s += 8) out |= ((((c0 >> s) & 255) * w0 + ((c1 >> s) & 255) * w1) / (w0 + w1)) << s;
  return out;
}

// The colour half of every block; DXT1 alone knows the three-colour mode with transparent
// black at index 3.
void decodeColorBlock(const std::uint8_t* b, bool dxt1, std::uint32_t out[16]) {
  const std::uint32_t e0 = loadLe(b, 2), e1 = loadLe(b + 2, 2);
  std::uint32_t palette[4] = {unpackPixel(kEndpoint, e0), unpackPixel(kEndpoint, e1), 0, 0};
  // The raw 16-bit end points are compared, not the widened colours. Non-DXT1 blocks always use
  // four colours, and three-colour DXT1 leaves palette[3] at 0, which is transparent black.
  if (e0 > e1 || !dxt1) {
    palette[2] = mix(palette[0], palette[1], 2, 1);
    palette[3] = mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = mix(palette[0], palette[1], 1, 1);
  }
  const std::uint32_t bits = loadLe(b + 4, 4);
  // Two bits per texel, texel 0 in the lowest bits, in row-major order across the 4x4 block.
  for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

}  // namespace

void decodeDxtBlock(Format format, const std::uint8_t* block, std::uint32_t out[16]) {
  switch (format) {
    case Format::Dxt1:
      decodeColorBlock(block, true, out);
      return;
    case Format::Dxt2:
    case Format::Dxt3:
      // These blocks hold 8 alpha bytes before the colour half. Each texel has a 4-bit alpha, low
      // nibble first, and multiplying by 17 maps 15 to 255.
      decodeColorBlock(block + 8, false, out);
      for (int i = 0; i < 16; ++i) {
        const std::uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
        out[i] = (out[i] & 0xFFFFFF) | (a * 17) << 24;
      }
      return;
    case Format::Dxt4:
    case Format::Dxt5: {
      decodeColorBlock(block + 8, false, out);
      const std::uint32_t a0 = block[0], a1 = block[1];
      std::uint32_t alpha[8] = {a0, a1};
      if (a0 > a1) {
        // Eight interpolated values. For a0 = 255 and a1 = 0, alpha[2] = 6*255/7 = 218 and
        // alpha[7] = 255/7 = 36.
        for (std::uint32_t i = 2; i < 8; ++i) alpha[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
      } else {
        // Six interpolated values, then fixed 0 and 255 at indices 6 and 7.
        for (std::uint32_t i = 2; i < 6; ++i) alpha[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
      }
      std::uint64_t bits = 0;
      // Gathers the 48 index bits from bytes 2 to 7, three bits per texel.
      for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
      for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | alpha[(bits >> (3 * i)) & 7] << 24;
      return;
    }
    default:
      // Other formats decode to transparent black.
      for (int i = 0; i < 16; ++i) out[i] = 0;
      return;
  }
}

void decodeToArgb(Format format, const std::uint8_t* src, std::size_t srcPitch,
                  std::uint32_t width, std::uint32_t height, std::uint32_t* dst) {
  // srcPitch steps one block row, that is four pixel rows. Edge blocks are clipped: at width 6,
  // the second block column writes only x = 4 and 5.
  if (isCompressed(format)) {
    int blockBytes = compressedBlockBytes(format);
    std::uint32_t block[16];
    for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
      const std::uint8_t* row = src + by * srcPitch;
      for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        decodeDxtBlock(format, row + bx * blockBytes, block);
        for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
          for (std::uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
            dst[(by * 4 + y) * width + bx * 4 + x] = block[y * 4 + x];
      }
    }
    return;
  }
  const FormatInfo& f = formatInfo(format);
  // Formats without a layout produce zeros, so dst is always fully written. Output rows are
  // exactly width pixels apart.
  const bool decodable = f.layout == ChannelLayout::Argb || f.layout == ChannelLayout::Luminance;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = src + y * srcPitch;
    std::uint32_t* out = dst + std::size_t(y) * width;
    if (format == Format::A8R8G8B8) {
      // A straight copy, relying on the same host byte order that load32 assumes.
      std::memcpy(out, line, std::size_t(width) * 4);
    } else if (format == Format::X8R8G8B8) {
      for (std::uint32_t x = 0; x < width; ++x) out[x] = load32(line + x * 4) | 0xFF000000U;
    } else {
      for (std::uint32_t x = 0; x < width; ++x)
        out[x] = decodable ? unpackPixel(f.pixel, loadLe(line + x * f.bytes, f.bytes)) : 0;
    }
  }
}

}  // namespace vexlor::platform::gpu
