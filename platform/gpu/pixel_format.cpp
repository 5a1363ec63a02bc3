#include "platform/gpu/pixel_format.h"

#include <cstring>

namespace vexlor::platform::gpu {

int formatBits(Format format) {
  switch (format) {
    case Format::R8G8B8: return 24;
    case Format::A8R8G8B8: case Format::X8R8G8B8: case Format::A2B10G10R10:
    case Format::G16R16: return 32;
    case Format::R5G6B5: case Format::X1R5G5B5: case Format::A1R5G5B5: case Format::A4R4G4B4:
    case Format::A8R3G3B2: case Format::X4R4G4B4: case Format::A8L8: return 16;
    case Format::A8: case Format::R3G3B2: case Format::A8P8: case Format::P8: case Format::L8:
    case Format::A4L4: return 8;
    default: return 0;
  }
}

int bytesPerPixel(Format format) {
  switch (format) {
    case Format::A8R8G8B8: case Format::X8R8G8B8: case Format::A2R10G10B10:
    case Format::A2B10G10R10: case Format::A8B8G8R8: case Format::X8B8G8R8: case Format::G16R16:
    case Format::D32: case Format::D24S8: case Format::D24X8: case Format::D24X4S4:
    case Format::D32FLockable: case Format::D24FS8: case Format::Index32: return 4;
    case Format::R8G8B8: return 3;
    case Format::R5G6B5: case Format::X1R5G5B5: case Format::A1R5G5B5: case Format::A4R4G4B4:
    case Format::X4R4G4B4: case Format::A8R3G3B2: case Format::A8L8: case Format::D16:
    case Format::D16Lockable: case Format::D15S1: case Format::Index16: return 2;
    case Format::A8: case Format::L8: case Format::R3G3B2: case Format::A4L4: case Format::P8:
      return 1;
    case Format::A16B16G16R16: return 8;
    default: return 0;
  }
}

bool isCompressed(Format format) { return compressedBlockBytes(format) != 0; }

int compressedBlockBytes(Format format) {
  switch (format) {
    case Format::Dxt1: return 8;
    case Format::Dxt2: case Format::Dxt3: case Format::Dxt4: case Format::Dxt5: return 16;
    default: return 0;
  }
}

bool isDepthFormat(Format format) {
  switch (format) {
    case Format::D16Lockable: case Format::D32: case Format::D15S1: case Format::D24S8:
    case Format::D24X8: case Format::D24X4S4: case Format::D16: return true;
    default: return false;
  }
}

int stencilBits(Format format) {
  switch (format) {
    case Format::D24S8: return 8;
    case Format::D24X4S4: return 4;
    case Format::D15S1: return 1;
    default: return 0;
  }
}

bool hasAlpha(Format format) {
  switch (format) {
    case Format::A8R8G8B8: case Format::A1R5G5B5: case Format::A4R4G4B4: case Format::A8:
    case Format::A8L8: case Format::Dxt1: case Format::Dxt2: case Format::Dxt3:
    case Format::Dxt4: case Format::Dxt5: return true;
    default: return false;
  }
}

bool isRenderTargetFormat(Format format) {
  switch (format) {
    case Format::A8R8G8B8: case Format::X8R8G8B8: case Format::R5G6B5: case Format::X1R5G5B5:
    case Format::A1R5G5B5: case Format::A4R4G4B4: case Format::R8G8B8: return true;
    default: return false;
  }
}

bool isTextureFormat(Format format) {
  switch (format) {
    case Format::A8R8G8B8: case Format::X8R8G8B8: case Format::R8G8B8: case Format::R5G6B5:
    case Format::X1R5G5B5: case Format::A1R5G5B5: case Format::A4R4G4B4: case Format::A8:
    case Format::L8: case Format::A8L8: case Format::Dxt1: case Format::Dxt2:
    case Format::Dxt3: case Format::Dxt4: case Format::Dxt5: return true;
    default: return false;
  }
}

bool isDisplayFormat(Format format) {
  switch (format) {
    case Format::X8R8G8B8: case Format::A8R8G8B8: case Format::X1R5G5B5:
    case Format::A1R5G5B5: case Format::R5G6B5: return true;
    default: return false;
  }
}

std::size_t rowBytes(Format format, std::uint32_t width) {
  if (int block = compressedBlockBytes(format)) return std::size_t((width + 3) / 4) * block;
  return std::size_t(width) * bytesPerPixel(format);
}

std::uint32_t storedRows(Format format, std::uint32_t height) {
  return isCompressed(format) ? (height + 3) / 4 : height;
}

namespace {

inline std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
inline std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }
inline std::uint32_t expand4(std::uint32_t v) { return v * 17; }
inline std::uint16_t load16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

}  // namespace

std::uint32_t readPixel(Format format, const std::uint8_t* p) {
  switch (format) {
    case Format::A8R8G8B8: return load32(p);
    case Format::X8R8G8B8: return load32(p) | 0xFF000000U;
    case Format::R8G8B8: return 0xFF000000U | p[2] << 16 | p[1] << 8 | p[0];
    case Format::R5G6B5: {
      std::uint32_t v = load16(p);
      return 0xFF000000U | expand5(v >> 11) << 16 | expand6((v >> 5) & 63) << 8 |
             expand5(v & 31);
    }
    case Format::X1R5G5B5: case Format::A1R5G5B5: {
      std::uint32_t v = load16(p);
      std::uint32_t a = format == Format::X1R5G5B5 || (v & 0x8000) ? 0xFF : 0;
      return a << 24 | expand5((v >> 10) & 31) << 16 | expand5((v >> 5) & 31) << 8 |
             expand5(v & 31);
    }
    case Format::A4R4G4B4: case Format::X4R4G4B4: {
      std::uint32_t v = load16(p);
      std::uint32_t a = format == Format::X4R4G4B4 ? 0xFF : expand4(v >> 12);
      return a << 24 | expand4((v >> 8) & 15) << 16 | expand4((v >> 4) & 15) << 8 |
             expand4(v & 15);
    }
    case Format::A8: return std::uint32_t(p[0]) << 24;  // colour reads as black
    case Format::L8: return 0xFF000000U | p[0] * 0x010101U;
    case Format::A8L8: return std::uint32_t(p[1]) << 24 | p[0] * 0x010101U;
    default: return 0;
  }
}

void writePixel(Format format, std::uint8_t* p, std::uint32_t argb) {
  std::uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  switch (format) {
    case Format::A8R8G8B8: std::memcpy(p, &argb, 4); break;
    case Format::X8R8G8B8: {
      // The unused byte is kept opaque so reading the surface back gives whole colours.
      std::uint32_t v = argb | 0xFF000000U;
      std::memcpy(p, &v, 4);
      break;
    }
    case Format::R8G8B8: p[0] = std::uint8_t(b); p[1] = std::uint8_t(g); p[2] = std::uint8_t(r); break;
    case Format::R5G6B5: store16(p, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3); break;
    case Format::X1R5G5B5: store16(p, 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3); break;
    case Format::A1R5G5B5:
      store16(p, (a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
      break;
    case Format::A4R4G4B4: store16(p, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    case Format::X4R4G4B4: store16(p, 0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4); break;
    case Format::A8: p[0] = std::uint8_t(a); break;
    case Format::L8: p[0] = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8); break;
    case Format::A8L8:
      p[0] = std::uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
      p[1] = std::uint8_t(a);
      break;
    default: break;
  }
}

namespace {

void decodeColorBlock(const std::uint8_t* b, bool allowTransparent, std::uint32_t out[16]) {
  std::uint32_t c0 = load16(b), c1 = load16(b + 2);
  std::uint32_t r[4], g[4], bl[4], a[4] = {255, 255, 255, 255};
  r[0] = expand5(c0 >> 11); g[0] = expand6((c0 >> 5) & 63); bl[0] = expand5(c0 & 31);
  r[1] = expand5(c1 >> 11); g[1] = expand6((c1 >> 5) & 63); bl[1] = expand5(c1 & 31);
  if (c0 > c1 || !allowTransparent) {
    r[2] = (2 * r[0] + r[1] + 1) / 3; g[2] = (2 * g[0] + g[1] + 1) / 3; bl[2] = (2 * bl[0] + bl[1] + 1) / 3;
    r[3] = (r[0] + 2 * r[1] + 1) / 3; g[3] = (g[0] + 2 * g[1] + 1) / 3; bl[3] = (bl[0] + 2 * bl[1] + 1) / 3;
  } else {
    r[2] = (r[0] + r[1]) / 2; g[2] = (g[0] + g[1]) / 2; bl[2] = (bl[0] + bl[1]) / 2;
    r[3] = g[3] = bl[3] = 0; a[3] = 0;
  }
  std::uint32_t bits = load32(b + 4);
  for (int i = 0; i < 16; ++i) {
    std::uint32_t k = (bits >> (2 * i)) & 3;
    out[i] = a[k] << 24 | r[k] << 16 | g[k] << 8 | bl[k];
  }
}

}  // namespace

void decodeDxtBlock(Format format, const std::uint8_t* block, std::uint32_t out[16]) {
  if (format == Format::Dxt1) {
    decodeColorBlock(block, true, out);
    return;
  }
  decodeColorBlock(block + 8, false, out);
  if (format == Format::Dxt2 || format == Format::Dxt3) {
    for (int i = 0; i < 16; ++i) {
      std::uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
      out[i] = (out[i] & 0xFFFFFF) | expand4(a) << 24;
    }
    return;
  }
  std::uint32_t a0 = block[0], a1 = block[1], a[8];
  a[0] = a0;
  a[1] = a1;
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) a[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i < 5; ++i) a[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    a[6] = 0;
    a[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) {
    out[i] = (out[i] & 0xFFFFFF) | a[(bits >> (3 * i)) & 7] << 24;
  }
}

void decodeToArgb(Format format, const std::uint8_t* src, std::size_t srcPitch,
                  std::uint32_t width, std::uint32_t height, std::uint32_t* dst) {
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
  int bpp = bytesPerPixel(format);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = src + y * srcPitch;
    std::uint32_t* out = dst + std::size_t(y) * width;
    if (format == Format::A8R8G8B8) {
      std::memcpy(out, row, std::size_t(width) * 4);
    } else {
      for (std::uint32_t x = 0; x < width; ++x) out[x] = readPixel(format, row + x * bpp);
    }
  }
}

}  // namespace vexlor::platform::gpu
