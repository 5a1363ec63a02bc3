// BMP, PNG, JPEG and TGA through the stb codecs. The codecs are compiled here, private to
// this file, with only the decoders we offer: less code that untrusted bytes can reach.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/imagefile/containers.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace vexlor::platform::imagefile::detail {

static_assert(STBI_MAX_DIMENSIONS == kMaxDimension);

namespace {

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return readRaw(p, 4); }

// The codecs read zeros past the end of a BMP, TGA or JPEG instead of failing, so these
// checks make sure the pixel data the headers promise is all there.

bool bmpComplete(const uint8_t* d, size_t size) {
  if (size < 30) return false;
  const uint64_t offset = le32(d + 10), headerSize = le32(d + 14);
  int64_t w, h;
  uint32_t bits, compression = 0;
  if (headerSize == 12) {
    w = le16(d + 18);
    h = le16(d + 20);
    bits = le16(d + 24);
  } else {
    if (size < 34) return false;
    w = int32_t(le32(d + 18));
    h = int32_t(le32(d + 22));
    bits = le16(d + 28);
    compression = le32(d + 30);
  }
  // Run-length BMPs are refused by the decoder itself.
  if (compression != 0 && compression != 3 && compression != 6) return true;
  const uint64_t stride = (uint64_t(std::llabs(w)) * bits + 31) / 32 * 4;
  return std::max(offset, 14 + headerSize) + stride * uint64_t(std::llabs(h)) <= size;
}

bool tgaComplete(const uint8_t* d, size_t size) {
  if (size < 18) return false;
  const uint32_t type = d[2], pixelBytes = (d[16] + 7u) / 8;
  const uint64_t palette = d[1] ? uint64_t(le16(d + 5)) * ((d[7] + 7u) / 8) : 0;
  uint64_t pos = 18 + d[0] + palette;
  const uint64_t pixels = uint64_t(le16(d + 12)) * le16(d + 14);
  if (type < 8) return pos + pixels * pixelBytes <= size;
  // Run-length packets: walk them without decoding.
  for (uint64_t done = 0; done < pixels;) {
    if (pos >= size) return false;
    const uint8_t packet = d[pos++];
    const uint64_t count = (packet & 0x7F) + 1u;
    pos += (packet & 0x80) ? pixelBytes : count * pixelBytes;
    done += count;
  }
  return pos <= size;
}

// The decoder allocates what a chunk's length claims before reading it; every chunk up to
// the end marker must be present first.
bool pngComplete(const uint8_t* d, size_t size) {
  for (size_t pos = 8; pos + 12 <= size;) {
    const size_t length = size_t(d[pos]) << 24 | size_t(d[pos + 1]) << 16 | size_t(d[pos + 2]) << 8 | d[pos + 3];
    if (length > size - pos - 12) return false;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + length;
  }
  return false;
}

enum class JpegCheck { Complete, Truncated, Corrupt };

// Walks the JPEG's segments as the decoder will. Refused here, because the decoder would
// step outside its tables for them: Huffman tables claiming more than 256 codes, and scans
// that decode with a Huffman table no segment has defined. A JPEG is complete when its
// end-of-image marker is there; inside scan data 0xFF is always followed by 0x00 or a
// restart marker, so scan bytes cannot pass for a marker.
JpegCheck checkJpeg(const uint8_t* d, size_t size) {
  bool defined[2][4] = {};  // [DC, AC][table number]
  bool progressive = false;
  size_t pos = 2;
  for (;;) {
    while (pos < size && d[pos] != 0xFF) ++pos;
    while (pos < size && d[pos] == 0xFF) ++pos;
    if (pos >= size) return JpegCheck::Truncated;
    const uint8_t marker = d[pos++];
    if (marker == 0xD9) return JpegCheck::Complete;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (pos + 2 > size) return JpegCheck::Truncated;
    const size_t length = size_t(d[pos]) << 8 | d[pos + 1];
    if (length < 2) return JpegCheck::Corrupt;
    const size_t end = pos + length;
    if (marker == 0xC4) {
      // Bytes missing at the end read as zeros to the decoder, so a cut table is judged too.
      for (size_t q = pos + 2; q < end;) {
        const uint8_t kind = q < size ? d[q] : 0;
        if ((kind >> 4) <= 1 && (kind & 15) <= 3) defined[kind >> 4][kind & 15] = true;
        uint32_t codes = 0;
        for (size_t k = q + 1; k < q + 17; ++k) codes += k < size ? d[k] : 0;
        if (codes > 256) return JpegCheck::Corrupt;
        q += 17 + codes;
      }
    }
    if (end > size) return JpegCheck::Truncated;
    if (marker == 0xC2) progressive = true;
    if (marker == 0xDA && length >= 3 && length >= 6 + 2 * size_t(d[pos + 2])) {
      // Components, each with its DC and AC table numbers, then the spectral range and
      // the approximation. A sequential scan reads both kinds of code. A progressive one
      // reads DC codes when it starts at coefficient 0 and is not a DC refinement, and AC
      // codes when it reaches past coefficient 0. (A header too short for its components
      // is left to the decoder, which refuses it.)
      const size_t count = d[pos + 2];
      const uint8_t first = progressive ? d[pos + 3 + 2 * count] : 0;
      const uint8_t last = progressive ? d[pos + 4 + 2 * count] : 63;
      const bool refining = progressive && (d[pos + 5 + 2 * count] >> 4) != 0;
      for (size_t i = 0; i < count; ++i) {
        const uint8_t tables = d[pos + 4 + 2 * i];
        const bool dcUndefined = (tables >> 4) > 3 || !defined[0][tables >> 4];
        const bool acUndefined = (tables & 15) > 3 || !defined[1][tables & 15];
        if ((first == 0 && !refining && dcUndefined) || (last > 0 && acUndefined)) return JpegCheck::Corrupt;
      }
    }
    pos = end;
    if (marker == 0xDA) {
      while (pos + 1 < size && !(d[pos] == 0xFF && d[pos + 1] != 0x00 && d[pos + 1] != 0xFF &&
                                 !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)))
        ++pos;
      if (pos + 1 >= size) return JpegCheck::Truncated;
    }
  }
}

const char* kindName(FileKind kind) {
  switch (kind) {
    case FileKind::Bmp: return "BMP";
    case FileKind::Jpeg: return "JPEG";
    case FileKind::Png: return "PNG";
    case FileKind::Tga: return "TGA";
    default: return "image";
  }
}

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool stbInfo(const uint8_t* d, size_t size, ImageInfo& info, std::string& error) {
  if (size > INT_MAX) {
    error = "image file too large";
    return false;
  }
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(d, kPng, 8) == 0)
    info.kind = FileKind::Png;
  else if (size >= 2 && d[0] == 'B' && d[1] == 'M')
    info.kind = FileKind::Bmp;
  else if (size >= 2 && d[0] == 0xFF && d[1] == 0xD8)
    info.kind = FileKind::Jpeg;
  else
    info.kind = FileKind::Tga;  // the one kind without a signature
  if (info.kind == FileKind::Jpeg && checkJpeg(d, size) == JpegCheck::Corrupt) {
    error = "corrupt JPEG file (bad or missing Huffman table)";
    return false;
  }
  // Ask only the decoder of that kind, so its own reason for refusing is the one reported.
  stbi__context s;
  stbi__start_mem(&s, d, int(size));
  int w = 0, h = 0, comp = 0;
  const int ok = info.kind == FileKind::Png    ? stbi__png_info(&s, &w, &h, &comp)
                 : info.kind == FileKind::Bmp  ? stbi__bmp_info(&s, &w, &h, &comp)
                 : info.kind == FileKind::Jpeg ? stbi__jpeg_info(&s, &w, &h, &comp)
                                               : stbi__tga_info(&s, &w, &h, &comp);
  if (!ok) {
    const char* reason = stbi_failure_reason();
    if (info.kind == FileKind::Tga)
      error = "unknown or corrupt image file";
    else
      error = std::string("corrupt ") + kindName(info.kind) + " file" +
              (reason ? std::string(" (") + reason + ")" : "");
    return false;
  }
  if (info.kind == FileKind::Bmp && h < 0 && h != INT_MIN) h = -h;  // rows stored top-down
  if (w <= 0 || h <= 0) {
    error = "image without pixels";
    return false;
  }
  if (uint32_t(w) > kMaxDimension || uint32_t(h) > kMaxDimension) {
    error = "image of " + std::to_string(w) + " x " + std::to_string(h) + " is too large";
    return false;
  }
  info.width = uint32_t(w);
  info.height = uint32_t(h);
  info.channels = uint32_t(comp);
  info.mipLevels = 1;
  info.cube = false;
  info.format = comp == 4   ? PixelFormat::A8R8G8B8
                : comp == 3 ? PixelFormat::X8R8G8B8
                : comp == 2 ? PixelFormat::A8L8
                            : PixelFormat::L8;
  return true;
}

bool stbLoad(const uint8_t* d, size_t size, FileKind kind, Level& out, std::string& error) {
  const bool complete = kind == FileKind::Bmp    ? bmpComplete(d, size)
                        : kind == FileKind::Tga  ? tgaComplete(d, size)
                        : kind == FileKind::Jpeg ? checkJpeg(d, size) == JpegCheck::Complete
                                                 : pngComplete(d, size);
  if (!complete) {
    error = std::string("truncated ") + kindName(kind) + " file";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  stbi_uc* rgba = stbi_load_from_memory(d, int(size), &w, &h, &comp, 4);
  if (!rgba) {
    const char* reason = stbi_failure_reason();
    error = std::string("corrupt ") + kindName(kind) + " file" + (reason ? std::string(" (") + reason + ")" : "");
    return false;
  }
  out.width = uint32_t(w);
  out.height = uint32_t(h);
  out.pitch = out.width * 4;
  out.bytes.assign(rgba, rgba + size_t(out.pitch) * out.height);
  stbi_image_free(rgba);
  for (size_t i = 0; i < out.bytes.size(); i += 4) std::swap(out.bytes[i], out.bytes[i + 2]);
  return true;
}

bool stbWrite(FileKind kind, const Argb& image, bool alpha, int jpegQuality,
              std::vector<uint8_t>& out, std::string& error) {
  const int comp = alpha && kind != FileKind::Jpeg ? 4 : 3;
  std::vector<uint8_t> bytes(image.px.size() * comp);
  for (size_t i = 0; i < image.px.size(); ++i) {
    const uint32_t px = image.px[i];
    bytes[i * comp] = uint8_t(px >> 16);
    bytes[i * comp + 1] = uint8_t(px >> 8);
    bytes[i * comp + 2] = uint8_t(px);
    if (comp == 4) bytes[i * comp + 3] = uint8_t(px >> 24);
  }
  out.clear();
  const int w = int(image.width), h = int(image.height);
  int ok = 0;
  switch (kind) {
    case FileKind::Png: ok = stbi_write_png_to_func(append, &out, w, h, comp, bytes.data(), w * comp); break;
    case FileKind::Bmp: ok = stbi_write_bmp_to_func(append, &out, w, h, comp, bytes.data()); break;
    case FileKind::Tga: ok = stbi_write_tga_to_func(append, &out, w, h, comp, bytes.data()); break;
    case FileKind::Jpeg:
      ok = stbi_write_jpg_to_func(append, &out, w, h, comp, bytes.data(), std::clamp(jpegQuality, 1, 100));
      break;
    default: break;
  }
  if (!ok) error = std::string("cannot encode ") + kindName(kind) + " file";
  return ok != 0;
}

}  // namespace vexlor::platform::imagefile::detail
