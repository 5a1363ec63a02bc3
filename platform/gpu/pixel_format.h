// Pixel formats: one table with a row per format (sizes, channel masks, layout, block size,
// what the format may be used for), and the one codec every layer uses to read and write
// pixels and to decode compressed blocks. The device, the image-file layer and the modules
// all read this table; adding a format means adding its row.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

// How a format's pixels hold their colour.
enum class ChannelLayout : std::uint8_t {
  None,       // nothing the codec reads: depth, index, vertex and unsupported formats
  Argb,       // alpha, red, green and blue by bit masks (absent colour reads 0, absent alpha 255)
  Luminance,  // one grey value (in the red mask) and alpha
  Blocks,     // 4 x 4 compressed blocks
};

// What a format may be used for, and facts the codecs need.
namespace format_flags {
constexpr std::uint32_t kTexture = 0x1;        // textures (and off-screen surfaces) may use it
constexpr std::uint32_t kRenderTarget = 0x2;   // the rasterizer renders into it
constexpr std::uint32_t kDisplay = 0x4;        // a screen mode can have it
constexpr std::uint32_t kDepth = 0x8;          // a depth-stencil format
constexpr std::uint32_t kAlpha = 0x10;         // pixels carry alpha
constexpr std::uint32_t kPremultiplied = 0x20; // colour is stored multiplied by alpha
constexpr std::uint32_t kImageFile = 0x40;     // image files load into and save from it
}  // namespace format_flags

// One channel of a pixel word: where it sits and how wide it is. Masks read from files
// need not be one run of bits; `max` is the channel's largest value either way.
struct Channel {
  std::uint32_t mask = 0, max = 0;
  std::uint8_t shift = 0, bits = 0;
  bool contiguous = true;
  constexpr Channel() = default;
  constexpr explicit Channel(std::uint32_t m)
      : mask(m),
        max(m ? m >> std::countr_zero(m) : 0),
        shift(std::uint8_t(m ? std::countr_zero(m) : 0)),
        bits(std::uint8_t(std::popcount(m))),
        contiguous((max & (max + 1)) == 0) {}
};

// The channels of an uncompressed pixel word (little-endian, `bytes` long). Unused bits are
// written as ones. For the luminance layout the grey value sits in `red`.
struct PixelLayout {
  std::uint8_t bytes = 0;
  bool luminance = false;
  Channel alpha, red, green, blue;
  std::uint32_t unused = 0;
};

struct FormatInfo {
  Format format = Format::Unknown;
  const char* name = "";
  std::uint8_t depthBits = 0;   // bits of colour the way the engine counts them (0: not counted)
  std::uint8_t bytes = 0;       // bytes per pixel (0 for block formats)
  std::uint8_t blockBytes = 0;  // bytes per 4 x 4 block of a compressed format
  std::uint8_t stencilBits = 0;
  ChannelLayout layout = ChannelLayout::None;
  PixelLayout pixel;            // for the Argb and Luminance layouts
  std::uint32_t flags = 0;

  bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
};

// Every format the device knows, one row each.
std::span<const FormatInfo> formatTable();

namespace detail {
// The rows of the codes below 128 by code (kNoFormat where the table has none), so that
// the questions below, asked for every lock and pixel copy, cost a load or two.
extern const FormatInfo kNoFormat;
extern const std::array<const FormatInfo*, 128> kFormatByCode;
const FormatInfo& largeFormat(Format format);  // the four-letter codes
}  // namespace detail

// The row of a format, or an empty row (no size, no uses) for a code the table lacks.
inline const FormatInfo& formatInfo(Format format) {
  const std::uint32_t code = std::uint32_t(format);
  return code < 128 ? *detail::kFormatByCode[code] : detail::largeFormat(format);
}
// The row of a format; null for a code the table does not have.
inline const FormatInfo* findFormat(Format format) {
  const FormatInfo& f = formatInfo(format);
  return &f == &detail::kNoFormat ? nullptr : &f;
}

// Bits per pixel the way the engine counts them (0 for formats it has no depth for).
inline int formatBits(Format format) { return formatInfo(format).depthBits; }

// Storage size: bytes per pixel for plain formats; 0 for block-compressed formats.
inline int bytesPerPixel(Format format) { return formatInfo(format).bytes; }
inline bool isCompressed(Format format) { return formatInfo(format).blockBytes != 0; }
// 8 for DXT1, 16 for DXT2-5, 0 otherwise.
inline int compressedBlockBytes(Format format) { return formatInfo(format).blockBytes; }
inline bool isDepthFormat(Format format) { return formatInfo(format).has(format_flags::kDepth); }
inline int stencilBits(Format format) { return formatInfo(format).stencilBits; }
inline bool hasAlpha(Format format) { return formatInfo(format).has(format_flags::kAlpha); }

// Formats the rasterizer can render into and that textures may use.
inline bool isRenderTargetFormat(Format format) {
  return formatInfo(format).has(format_flags::kRenderTarget);
}
inline bool isTextureFormat(Format format) { return formatInfo(format).has(format_flags::kTexture); }
inline bool isDisplayFormat(Format format) { return formatInfo(format).has(format_flags::kDisplay); }

// Bytes of one row of pixels (or one row of blocks) and the number of rows stored.
std::size_t rowBytes(Format format, std::uint32_t width);
std::uint32_t storedRows(Format format, std::uint32_t height);

// One pixel word to and from 0xAARRGGBB. Narrow channels widen by repeating their bits, so
// 0 and full stay exact, and narrow by keeping their top bits; grey is written as the
// weighted sum of the colour channels.
std::uint32_t unpackPixel(const PixelLayout& layout, std::uint32_t raw);
std::uint32_t packPixel(const PixelLayout& layout, std::uint32_t argb);

// One pixel of a plain colour format to and from 0xAARRGGBB (0 / nothing written for other
// formats).
std::uint32_t readPixel(Format format, const std::uint8_t* p);
void writePixel(Format format, std::uint8_t* p, std::uint32_t argb);

// Decodes one 4 x 4 block to 16 ARGB pixels (row by row), colour as stored (the
// premultiplied formats keep their premultiplied colour).
void decodeDxtBlock(Format format, const std::uint8_t* block, std::uint32_t out[16]);

// Decodes a whole level (any texture format) into 0xAARRGGBB pixels, `width` per row, as a
// sampler reads them.
void decodeToArgb(Format format, const std::uint8_t* src, std::size_t srcPitch,
                  std::uint32_t width, std::uint32_t height, std::uint32_t* dst);

// Exact 8-bit product: round(a * b / 255) for a, b in 0..255, so 255 and 0 pass through.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace vexlor::platform::gpu
