// Wavefront OBJ: text lines. Nothing in it sizes an array in advance; what a garbage file
// can do is look like no OBJ at all, which Assimp reports as a file without meshes.
#include <cstring>

#include "platform/modelfile/checks.h"

namespace vexlor::platform::modelfile::detail {

bool checkObj(const uint8_t* data, size_t size, std::string& error) {
  if (std::memchr(data, 0, size)) {
    error = "OBJ file is not text";
    return false;
  }
  return true;
}

}  // namespace vexlor::platform::modelfile::detail
