// Reading and writing image files: BMP, PNG, JPEG and TGA through the stb codecs, DDS
// (uncompressed and DXT-compressed, with mip chains and cube maps) through our own code,
// and DIB (a plain bottom-up BMP) written by our own code.
//
// Every file is untrusted: a truncated, corrupt or unknown file, or one that claims a side
// above kMaxDimension, makes the call return false with a sentence in `error`. Sizes are
// checked against the bytes actually present before anything is decoded or allocated, and
// nothing throws across this interface.
//
// Paths go through platform/sys's translatePath, so Windows-style names work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/pixel_format.h"

namespace vexlor::platform::imagefile {

constexpr uint32_t fourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Pixel formats are the device's (one enum, one table: platform/gpu/pixel_format.h), with
// the numeric codes programs and files use. Uncompressed pixels are little-endian words:
// A8R8G8B8 is the 32-bit value 0xAARRGGBB. DXT levels hold 4 x 4 blocks (8 bytes each for
// DXT1, 16 for the others). Images load into and save from every format the table gives a
// channel layout or blocks.
using PixelFormat = gpu::Format;

enum class FileKind { Bmp, Jpeg, Png, Tga, Dds, Dib };

// Scaling filter from the source rectangle to the destination size. None copies 1:1 from
// the top-left corner: destination pixels beyond the source are transparent black, source
// pixels beyond the destination are dropped.
enum class Filter { None, Point, Linear, Box };

// Right and bottom are excluded.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

constexpr uint32_t kMaxDimension = 16384;

struct ImageInfo {
  uint32_t width = 0, height = 0;
  uint32_t channels = 0;   // stored channels: 1 grey or alpha, 2 grey + alpha, 3 RGB, 4 RGBA
  uint32_t mipLevels = 1;  // levels stored in the file (DDS); 1 for the other kinds
  PixelFormat format = PixelFormat::Unknown;  // the file's own format, as a texture would hold it
  FileKind kind = FileKind::Bmp;
  bool cube = false;  // a DDS cube map with all six faces
};

struct LoadOptions {
  PixelFormat format = PixelFormat::Unknown;  // Unknown: ImageInfo::format
  std::optional<Rect> rect;                   // part of the source; the whole image when absent
  uint32_t width = 0, height = 0;             // destination size; 0: the source rectangle's
  Filter filter = Filter::None;
  // Pixels whose value, after conversion to A8R8G8B8 and before scaling, equals this
  // 0xAARRGGBB value (alpha included) become 0x00000000. 0 means no key (it could change
  // nothing anyway). An opaque key therefore never matches translucent pixels.
  uint32_t colorKey = 0;
  // Levels to produce: 1 is level 0 only, 0 the full chain down to 1 x 1; more than the full
  // chain is cut to it. A DDS's own levels are used when the image is loaded unscaled and
  // without key; missing levels are made with a box filter.
  uint32_t mipLevels = 1;
  // Load a cube texture into Image::faces. A DDS cube gives its six faces; any other image
  // is used for all six. Without it a DDS cube yields its first face (+X).
  bool cube = false;
};

struct Level {
  uint32_t width = 0, height = 0;
  uint32_t pitch = 0;  // bytes per row of pixels, or per row of blocks for DXT formats
  std::vector<uint8_t> bytes;
};

struct Image {
  PixelFormat format = PixelFormat::Unknown;
  uint32_t width = 0, height = 0;
  std::vector<Level> levels;               // the mip chain; empty for a cube
  std::vector<std::vector<Level>> faces;  // a cube's six chains: +X, -X, +Y, -Y, +Z, -Z
};

struct SaveOptions {
  // Format of a DDS file: any uncompressed format above or DXT1 to DXT5; Unknown keeps the
  // image's own. DDS files get every level and face of the image, the other kinds level 0 of
  // the first face.
  PixelFormat ddsFormat = PixelFormat::A8R8G8B8;
  int jpegQuality = 90;  // 1 to 100
};

bool readInfoFile(const std::string& path, ImageInfo& info, std::string& error);
bool readInfoMemory(const void* data, size_t size, ImageInfo& info, std::string& error);

bool loadFile(const std::string& path, const LoadOptions& options, Image& out,
              std::string& error);
bool loadMemory(const void* data, size_t size, const LoadOptions& options, Image& out,
                std::string& error);

// Saving a DIB writes a bottom-up BMP of 32 bits per pixel when the image's format has alpha
// and of 24 bits otherwise.
bool saveFile(const std::string& path, FileKind kind, const Image& image, std::string& error,
              const SaveOptions& options = {});
bool saveMemory(FileKind kind, const Image& image, std::vector<uint8_t>& out,
                std::string& error, const SaveOptions& options = {});

// Replaces levels 1 and up of every chain by box-filtered reductions of level 0; `levels`
// as in LoadOptions::mipLevels.
bool generateMipChain(Image& image, uint32_t levels, std::string& error);

// The kind a file name's extension names (.bmp, .dib, .jpg, .jpeg, .png, .tga, .dds, any
// case), none for other names.
std::optional<FileKind> fileKindFromName(const std::string& name);

uint32_t bitsPerPixel(PixelFormat format);  // 0 for Unknown or a format images cannot have
using gpu::isCompressed;

}  // namespace vexlor::platform::imagefile
