// glTF 2.0: the JSON of a .gltf file, or the container of a .glb and the JSON inside it.
// Assimp's JSON reader recurses once per level of nesting, so a file of a few hundred
// thousand brackets overflows the stack; real files nest a handful of levels deep.
#include <cstring>

#include "platform/modelfile/checks.h"

namespace vexlor::platform::modelfile::detail {

namespace {

constexpr int kMaxJsonDepth = 64;

bool checkJson(const uint8_t* d, size_t size, const char* format, std::string& error) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = d[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) {
        error = std::string(format) + " file nests its JSON too deeply";
        return false;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

}  // namespace

bool checkGltf(const uint8_t* data, size_t size, std::string& error) {
  return checkJson(data, size, "glTF", error);
}

bool checkGlb(const uint8_t* d, size_t size, std::string& error) {
  if (size < 20 || std::memcmp(d, "glTF", 4) != 0) {
    error = "GLB file does not start with a GLB header";
    return false;
  }
  if (le32(d + 4) != 2) {
    error = "GLB file has version " + std::to_string(le32(d + 4)) + ", not 2";
    return false;
  }
  const uint32_t length = le32(d + 8);
  if (length > size || length < 20) {
    error = "GLB file is truncated: its header gives a length past its end";
    return false;
  }
  const uint32_t jsonLength = le32(d + 12);
  if (std::memcmp(d + 16, "JSON", 4) != 0 || jsonLength > length - 20) {
    error = "GLB file does not hold its JSON chunk whole";
    return false;
  }
  size_t at = 20 + size_t(jsonLength);
  while (at < length) {  // further chunks (the binary buffer) must fit too
    if (length - at < 8 || le32(d + at) > length - at - 8) {
      error = "GLB file is truncated inside a chunk";
      return false;
    }
    at += 8 + size_t(le32(d + at));
  }
  return checkJson(d + 20, jsonLength, "GLB", error);
}

}  // namespace vexlor::platform::modelfile::detail
