// Arbitrary bytes as a model file. The first byte picks the format; the rest is the file,
// read from memory as the checks and Assimp would read it from disk. A lying file must
// come back as a failure with a reason; one that reads must hold together: every index
// and bone vertex inside its mesh and every keyframe of the mesh's size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/modelfile/model_file.h"

namespace {

using namespace vexlor::platform::modelfile;

constexpr Format kFormats[] = {Format::X,   Format::Md2,  Format::Md3, Format::ThreeDs,
                               Format::Mdl, Format::Gltf, Format::Glb, Format::Obj};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const Format format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  Model model;
  std::string error;
  if (!readModelMemory(data + 1, size - 1, format, model, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  for (const Mesh& mesh : model.meshes) {
    const size_t vertices = mesh.positions.size();
    if (mesh.indices.size() % 3 != 0) __builtin_trap();
    for (uint32_t index : mesh.indices)
      if (index >= vertices) __builtin_trap();
    for (const Bone& bone : mesh.bones) {
      if (bone.weights.size() != bone.vertices.size()) __builtin_trap();
      for (uint32_t index : bone.vertices)
        if (index >= vertices) __builtin_trap();
    }
    for (const MeshKeyframe& keyframe : mesh.keyframes)
      if (keyframe.positions.size() != vertices) __builtin_trap();
  }
  return 0;
}
