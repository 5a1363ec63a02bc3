// Objects from the model files of other programs (X, MD2, MD3, 3DS, MDL, glTF, OBJ): the
// model-file reader (platform/modelfile) gives one plain form for all of them, and this
// turns it into the same records a VXO file gives, so the object goes through the same
// set-up and can be saved as VXO.
//
// What arrives:
// - the frame tree with names and matrices, in the file's order;
// - per frame with geometry, one indexed triangle list whose vertex format has what the
//   file has: position, then normal, diffuse colour and texture sets (each with the number
//   of components the file gives) when present;
// - a mesh with one material takes its colours and its diffuse texture's name as the
//   mesh's material and stage 0; a mesh with several is drawn per material (sub-materials:
//   each run's colours, and its texture by name);
// - bones with their vertices, weights and offset matrices;
// - the first animation of the file as the animation set: per frame, its position,
//   rotation and scale keys at the file's own tick times, position and scale keys with the
//   slope to the next key so that sampling between keys blends as the file meant;
// - vertex-animated models: every keyframe's pose (vertex_keyframes.h);
// - textures the file carries inside itself are written into the engine's temporary media
//   folder, and named from there.
//
// A mesh needs 16-bit indices: one with more than 65536 vertices is refused, and so is
// the whole model, with a reason.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/modelfile/model.h"
#include "scene3d/object/object_records.h"

namespace vexlor::object {

// The records of a model. `embeddedNames` names, for each of the model's embedded
// textures, the file it was written to (empty: none, the texture is left out). Null, with
// a reason in `error`, when the model cannot be held.
std::unique_ptr<Object> convertModel(const platform::modelfile::Model& model,
                                     const std::vector<std::string>& embeddedNames, std::string& error);

// The converter behind LoadObject for every format the reader knows: reads the file,
// writes its embedded textures out, and converts. Null, with a reason in `error`, when any
// step fails.
std::unique_ptr<Object> convertModelFile(const std::string& path, std::string& error);

}  // namespace vexlor::object
