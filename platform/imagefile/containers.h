// Internal: the file containers we read or write ourselves, and the stb codecs behind the
// others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imagefile/image_file.h"
#include "platform/imagefile/pixel_codec.h"

namespace vexlor::platform::imagefile::detail {

// A file's pixels as stored: one face, or six for a cube, each with its levels.
struct Decoded {
  PixelFormat format = PixelFormat::Unknown;
  std::vector<std::vector<Level>> faces;
};

bool isDds(const uint8_t* data, size_t size);
bool readDdsInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string& error);
bool readDds(const uint8_t* data, size_t size, Decoded& out, std::string& error);
// Levels must be packed (pitch = levelPitch) and all chains of equal length.
void writeDds(const std::vector<std::vector<Level>>& chains, PixelFormat format,
              std::vector<uint8_t>& out);

void writeDib(const Argb& image, bool alpha, std::vector<uint8_t>& out);

// BMP, PNG, JPEG and TGA. Info fails for any other kind.
bool stbInfo(const uint8_t* data, size_t size, ImageInfo& info, std::string& error);
// Loads into one A8R8G8B8 level; refuses files that end before their pixels do.
bool stbLoad(const uint8_t* data, size_t size, FileKind kind, Level& out, std::string& error);
bool stbWrite(FileKind kind, const Argb& image, bool alpha, int jpegQuality,
              std::vector<uint8_t>& out, std::string& error);

}  // namespace vexlor::platform::imagefile::detail
