// Internal: one Assimp import of a checked file, and the steps around it.
#pragma once

#include <string>
#include <vector>

#include "platform/modelfile/checks.h"
#include "platform/modelfile/model.h"

struct aiScene;

namespace vexlor::platform::modelfile::detail {

// Where the file Assimp reads lives, and which other files it may open.
struct Source {
  Format format = Format::X;
  std::string path;    // the name Assimp is given for the model file
  std::string folder;  // the folder other files come from ("" for the current folder)
  bool otherFiles = false;  // false: the model file is all there is (memory reads)
};

// What an import learned about the other model files it opened (the parts of a multi-part
// MD3): the keyframe names of each, in the order they were opened.
struct Parts {
  std::vector<std::vector<std::string>> keyframeNames;
};

// Imports `file` (already prepared) as the model file of `source`. MD3 parts Assimp opens
// are checked like the model file and read at keyframe k (or their last, when they have
// fewer). Keyframed formats are imported without joining vertices, so that every
// keyframe's import lays its vertices out alike.
bool importFile(const Source& source, const Bytes& file, uint32_t keyframe, Model& out,
                Parts& parts, std::string& error);

// The scene as a Model, every index and count checked (scene_convert.cpp).
bool convertScene(const aiScene& scene, Format format, Model& out, std::string& error);

// The embedded textures of the scene as encoded image files (embedded_textures.cpp).
bool convertTextures(const aiScene& scene, Model& out, std::string& error);

// Vertex animation (keyframes.cpp): `poses[k]` is the model imported at keyframe k. Fills
// the first pose's meshes with every pose, shares equal vertices again, and animates the
// frames that move between keyframes.
bool joinKeyframes(std::vector<Model>& poses, std::vector<std::string> names, Model& out,
                   std::string& error);

}  // namespace vexlor::platform::modelfile::detail
