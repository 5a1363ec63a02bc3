// Internal: the checks a model file passes before Assimp reads it, and the keyframe copies
// of vertex-animated files.
//
// Assimp trusts the counts and offsets a file states: it crashes on an MDL whose vertex
// count runs past the file, spins on an MD3 that claims billions of tags, sizes arrays by
// whatever count an X file writes, and recurses once per level of JSON nesting. So each
// format is walked here first, far enough that everything Assimp will trust has been
// held against the bytes that are really there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/modelfile/model_file.h"

namespace vexlor::platform::modelfile::detail {

using Bytes = std::vector<uint8_t>;

// What a check learned about a file.
struct FileFacts {
  // Vertex-animated formats: one name per keyframe (at least one).
  std::vector<std::string> keyframeNames;
  // The byte ranges that hold one keyframe's data: each region has the same length in
  // every keyframe and starts[k] is where keyframe k's copy of it begins.
  struct Region {
    size_t length = 0;
    std::vector<size_t> starts;
  };
  std::vector<Region> keyframeRegions;
};

// True when Assimp may read `file` as the given format. X files are replaced by the text
// Assimp is to read instead (check_x.cpp says why).
bool prepareFile(Format format, Bytes& file, FileFacts& facts, std::string& error);

// Vertex-animated formats: a copy of a checked file in which keyframe k (its vertices, and
// for MD3 its tags) stands where the first keyframe was. Assimp reads only the first
// keyframe of MD3 and MDL files whatever its keyframe setting says, so every keyframe is
// read by handing it such a copy (the same way for all three formats). k must be below the
// file's keyframe count.
Bytes keyframeCopy(const uint8_t* data, size_t size, const FileFacts& facts, uint32_t k);

// The checks of each format (check_quake.cpp, check_x.cpp, check_3ds.cpp, check_gltf.cpp,
// check_obj.cpp).
bool checkMd2(const uint8_t* data, size_t size, FileFacts& facts, std::string& error);
bool checkMd3(const uint8_t* data, size_t size, FileFacts& facts, std::string& error);
bool checkMdl(const uint8_t* data, size_t size, FileFacts& facts, std::string& error);
bool rewriteX(const uint8_t* data, size_t size, std::string& text, std::string& error);
bool check3ds(const uint8_t* data, size_t size, std::string& error);
bool checkGltf(const uint8_t* data, size_t size, std::string& error);
bool checkGlb(const uint8_t* data, size_t size, std::string& error);
bool checkObj(const uint8_t* data, size_t size, std::string& error);

// Little-endian reads; the caller has checked that the bytes are there.
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t les32(const uint8_t* p) { return int32_t(le32(p)); }

// A fixed-size name field, up to its first zero.
std::string fixedName(const uint8_t* p, size_t length);

}  // namespace vexlor::platform::modelfile::detail
