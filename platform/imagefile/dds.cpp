// DDS: a 128-byte header (magic and a fixed-size description) followed by every level of
// every face, tightly packed.
#include <cstring>

#include "platform/imagefile/containers.h"

namespace vexlor::platform::imagefile::detail {

namespace {

// 4 bytes of magic plus the 124-byte description; parseHeader checks that size at byte 4 and the
// 32-byte pixel format block at byte 76.
constexpr size_t kHeaderBytes = 128;

// Header flags, pixel format flags and capability bits as the format defines them.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfPalette8 = 0x20;
constexpr uint32_t kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// levels and faces start at 1, so a flat texture without mipmaps needs no change to them.
struct Header {
  uint32_t width = 0, height = 0, levels = 1, faces = 1;
  PixelFormat stored = PixelFormat::Unknown;  // a DXT code, or Unknown for `layout`
  gpu::PixelLayout layout;                    // the file's own masks
  ImageInfo info;
};

// Reads the 4-byte field at p through readRaw; every header field is 32 bits.
uint32_t le32(const uint8_t* p) { return readRaw(p, 4); }

// Compressed levels are sized by levelSize; others are width times bytes per pixel times height in
// 64 bits, so 256 x 256 at 4 bytes gives 262144.
uint64_t layoutLevelSize(const Header& h, uint32_t w, uint32_t hgt) {
  if (h.stored != PixelFormat::Unknown) return levelSize(h.stored, w, hgt);
  return uint64_t(w) * h.layout.bytes * hgt;
}

// One of our formats with exactly this layout, or Unknown.
PixelFormat formatOfLayout(const gpu::PixelLayout& l) {
  for (const gpu::FormatInfo& f : gpu::formatTable()) {
    if (f.layout != gpu::ChannelLayout::Argb && f.layout != gpu::ChannelLayout::Luminance) continue;
    const gpu::PixelLayout& c = f.pixel;
    if (c.bytes == l.bytes && c.alpha.mask == l.alpha.mask && c.red.mask == l.red.mask &&
        c.green.mask == l.green.mask && c.blue.mask == l.blue.mask && c.luminance == l.luminance)
      return f.format;
  }
  return PixelFormat::Unknown;
}

bool parseHeader(const uint8_t* d, size_t size, Header& h, std::string& error) {
  if (size < kHeaderBytes || std::memcmp(d, "DDS ", 4) != 0) {
    error = "truncated DDS header";
    return false;
  }
  if (le32(d + 4) != 124 || le32(d + 76) != 32) {
    error = "corrupt DDS header";
    return false;
  }
  // The flags sit at byte 8, the height at 12 before the width at 16, and the mip count at 28.
  const uint32_t flags = le32(d + 8), mipCount = le32(d + 28);
  h.height = le32(d + 12);
  h.width = le32(d + 16);
  const uint32_t pfFlags = le32(d + 80), fourcc = le32(d + 84), bits = le32(d + 88);
  const uint32_t caps2 = le32(d + 112);
  if (h.width == 0 || h.height == 0) {
    error = "DDS image without pixels";
    return false;
  }
  if (h.width > kMaxDimension || h.height > kMaxDimension) {
    error = "DDS image of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
            " is too large";
    return false;
  }
  // A volume is refused either by its caps2 bit or by a depth above 1 when the depth flag is set.
  if ((caps2 & kCaps2Volume) || ((flags & kFlagDepth) && le32(d + 24) > 1)) {
    error = "DDS volume textures are not supported";
    return false;
  }
  // A cube needs every face bit in kCaps2AllFaces; anything less is refused rather than read with
  // missing faces.
  if (caps2 & kCaps2Cube) {
    if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
      error = "DDS cube map without all six faces";
      return false;
    }
    h.faces = 6;
  }
  // A mip count of 0 counts as 1, and a count longer than the chain the size allows is cut to that
  // chain.
  h.levels = std::min(std::max(mipCount, 1u), fullChainLength(h.width, h.height));

  if (pfFlags & kPfFourCC) {
    switch (static_cast<PixelFormat>(fourcc)) {
      case PixelFormat::Dxt1:
      case PixelFormat::Dxt2:
      case PixelFormat::Dxt3:
      case PixelFormat::Dxt4:
      case PixelFormat::Dxt5:
        h.stored = static_cast<PixelFormat>(fourcc);
        break;
      default:
        error = "unsupported DDS format";
        return false;
    }
    h.info.format = h.stored;
    h.info.channels = 4;
  } else {
    // A mask is read only when the flags say its channel is present; luminance shares the red slot
    // at byte 92.
    const uint32_t r = (pfFlags & (kPfRgb | kPfLuminance)) ? le32(d + 92) : 0;
    const uint32_t g = (pfFlags & kPfRgb) ? le32(d + 96) : 0;
    const uint32_t b = (pfFlags & kPfRgb) ? le32(d + 100) : 0;
    const uint32_t a = (pfFlags & (kPfAlphaPixels | kPfAlpha)) ? le32(d + 104) : 0;
    const bool sizeOk = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const uint64_t all = uint64_t(r) | g | b | a;
    // Refuses palettes, bit counts other than 8, 16, 24 or 32, layouts with no mask at all, and
    // masks wider than the pixel: 16 bits with a mask of 0xFF0000 gives all >> 16 != 0.
    if ((pfFlags & kPfPalette8) || !sizeOk || all == 0 || (all >> bits) != 0) {
      error = "unsupported DDS format";
      return false;
    }
    gpu::PixelLayout& l = h.layout;
    l.bytes = uint8_t(bits / 8);
    l.luminance = (pfFlags & kPfLuminance) != 0;
    l.red = gpu::Channel(r);
    l.green = gpu::Channel(g);
    l.blue = gpu::Channel(b);
    l.alpha = gpu::Channel(a);
    PixelFormat f = formatOfLayout(l);
    if (f == PixelFormat::Unknown) {
      // Other layouts (blue first, ten-bit channels, ...) load through A8R8G8B8.
      f = l.luminance ? (a ? PixelFormat::A8L8 : PixelFormat::L8)
                      : (a ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8);
    }
    h.info.format = f;
    // Two channels for luminance with alpha, one without. Four or three for colour with or without
    // alpha. One for alpha alone.
    h.info.channels = l.luminance ? (a ? 2 : 1) : (r || g || b) ? (a ? 4 : 3) : 1;
  }

  // Adds the byte size of every level of one face, then multiplies by the face count. For 4 x 2 at
  // 4 bytes with three levels that is 32 + 8 + 4 = 44, and 264 for a cube. The first check
  // guarantees size is at least 128, so the subtraction cannot wrap.
  uint64_t needed = 0;
  for (uint32_t i = 0; i < h.levels; ++i)
    needed += layoutLevelSize(h, std::max(1u, h.width >> i), std::max(1u, h.height >> i));
  needed *= h.faces;
  if (needed > size - kHeaderBytes) {
    error = "truncated DDS file";
    return false;
  }
  h.info.width = h.width;
  h.info.height = h.height;
  h.info.mipLevels = h.levels;
  h.info.kind = FileKind::Dds;
  h.info.cube = h.faces == 6;
  return true;
}

}  // namespace

// Checks the magic only; parseHeader validates the rest.
bool isDds(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

// Parses the header only, so no pixel data is copied.
bool readDdsInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string& error) {
  Header h;
  if (!parseHeader(data, size, h, error)) return false;
  info = h.info;
  return true;
}

bool readDds(const uint8_t* data, size_t size, Decoded& out, std::string& error) {
  Header h;
  if (!parseHeader(data, size, h, error)) return false;
  // Layouts we hold as such stay as stored; the others become A8R8G8B8.
  const PixelFormat exact = h.stored != PixelFormat::Unknown ? h.stored : formatOfLayout(h.layout);
  // A layout with no exact format is converted to A8R8G8B8 below instead of being refused.
  out.format = exact != PixelFormat::Unknown ? exact : PixelFormat::A8R8G8B8;
  out.faces.assign(h.faces, {});
  // The pixels are read face by face, each face's levels from largest to smallest, the same order
  // writeDds writes them.
  const uint8_t* p = data + kHeaderBytes;
  for (auto& face : out.faces) {
    for (uint32_t i = 0; i < h.levels; ++i) {
      const uint32_t w = std::max(1u, h.width >> i), hgt = std::max(1u, h.height >> i);
      const size_t bytes = size_t(layoutLevelSize(h, w, hgt));
      // For compressed data the pitch is the level's bytes over its block rows, at least one: a
      // level two pixels high has one block row, so its pitch is the whole level. Otherwise it is
      // bytes over rows: 8 x 8 at 4 bytes gives 256 / 8 = 32.
      Level raw{w, hgt, uint32_t(bytes / (h.stored != PixelFormat::Unknown ? std::max(1u, (hgt + 3) / 4) : hgt)),
                std::vector<uint8_t>(p, p + bytes)};
      p += bytes;
      if (exact != PixelFormat::Unknown) {
        face.push_back(std::move(raw));
        continue;
      }
      // Each pixel is unpacked through the file's own masks into ARGB, then encoded as an A8R8G8B8
      // level.
      Argb argb{w, hgt, std::vector<uint32_t>(size_t(w) * hgt)};
      const uint32_t pixelBytes = h.layout.bytes;
      for (size_t k = 0; k < argb.px.size(); ++k)
        argb.px[k] = gpu::unpackPixel(h.layout, readRaw(raw.bytes.data() + k * pixelBytes, pixelBytes));
      face.push_back(encodeLevel(argb, PixelFormat::A8R8G8B8));
    }
  }
  return true;
}

void writeDds(const std::vector<std::vector<Level>>& chains, PixelFormat format,
              std::vector<uint8_t>& out) {
  // Needs at least one chain with at least one level; front() on an empty vector is undefined.
  const Level& top = chains.front().front();
  const uint32_t levels = uint32_t(chains.front().size());
  const bool cube = chains.size() == 6;
  const bool compressed = isCompressed(format);
  // 31 words of 4 bytes make the 124-byte description. Words not set here, depth and the reserved
  // ones among them, stay zero.
  uint32_t h[31] = {};  // the header after the magic
  h[0] = 124;
  h[1] = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat |
         (compressed ? kFlagLinearSize : kFlagPitch) | (levels > 1 ? kFlagMipCount : 0);
  h[2] = top.height;
  h[3] = top.width;
  // Compressed files store the size of the top level; others store the row pitch.
  h[4] = compressed ? uint32_t(top.bytes.size()) : top.pitch;
  h[6] = levels;
  uint32_t* pf = h + 18;  // the pixel format block starts at byte 76 of the file
  pf[0] = 32;
  if (compressed) {
    pf[1] = kPfFourCC;
    pf[2] = static_cast<uint32_t>(format);
  } else {
    const gpu::PixelLayout& l = imageFormat(format)->pixel;
    const uint32_t a = l.alpha.mask, r = l.red.mask;
    // Luminance formats get the luminance flag, formats with a red mask the RGB flag, and the rest
    // the alpha-only flag. The alpha-pixels flag is added only when both alpha and red masks are
    // set.
    pf[1] = (l.luminance ? kPfLuminance : (r ? kPfRgb : kPfAlpha)) | (a && r ? kPfAlphaPixels : 0);
    pf[3] = l.bytes * 8u;
    pf[4] = r;
    pf[5] = l.green.mask;
    pf[6] = l.blue.mask;
    pf[7] = a;
  }
  h[26] = kCapsTexture | (levels > 1 ? kCapsComplex | kCapsMipmap : 0) | (cube ? kCapsComplex : 0);
  h[27] = cube ? kCaps2Cube | kCaps2AllFaces : 0;

  // Replaces any earlier contents of out, then writes each header word low byte first after the
  // magic.
  out.assign({'D', 'D', 'S', ' '});
  for (uint32_t v : h)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  // The chains are written in order, each one's levels in order, matching the order readDds walks.
  for (const auto& chain : chains)
    for (const Level& level : chain) out.insert(out.end(), level.bytes.begin(), level.bytes.end());
}

}  // namespace vexlor::platform::imagefile::detail
