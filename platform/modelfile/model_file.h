// Reading model files into a Model (model.h), on Assimp.
//
// Formats, chosen by the name's extension (the text after the last '.'), without regard to
// case. The older formats go by the extension's first letters, so "x", "xof" and "x2" are
// all X files: X, MD2, MD3, 3DS, MDL. The newer ones need their whole extension: glTF 2.0
// ("gltf", and "glb" for the binary container) and Wavefront OBJ ("obj"). The bytes must
// then be of that format; nothing is guessed from the content.
//
// What each gives, and how its coordinates become the engine's (model.h):
// - X (text or binary; compressed X files are refused): frames with names and matrices, meshes with normals,
//   texture coordinates, vertex colours and materials with texture names, skin weights, and
//   animation sets. The engine's coordinates are the file's own: positions, normals,
//   matrices, texture coordinates and triangle order come out as written. Rotation keys
//   are stored in X files as the conjugate of the rotation they stand for; the model holds
//   the rotation itself.
// - MD2, MD3 and Quake-style MDL (right-handed, z up): the mesh, its skins, and every
//   keyframe (Model::keyframeNames, Mesh::keyframes). A vertex (x, y, z) of the file is
//   stored as (x, y, -z) with each triangle's corners reversed, and the root frame stands
//   the model up: its matrix takes (x, y, -z) to (x, z, y). So the model is seen in the
//   engine as it was drawn, upright, not mirrored. Texture coordinates are the file's
//   (MDL's are taken at texel centres). MD2 and MDL name their skins; an MDL carries its
//   skin inside (an EmbeddedTexture, encoded as an uncompressed TGA). MD3 tags are frames; where a tag
//   moves from keyframe to keyframe, an animation named "keyframes" (one tick per
//   keyframe) moves its frame.
// - 3DS (right-handed, z up): the meshes, their materials and texture names, the object
//   hierarchy and its keyframer animation when the file has one. Coordinates as for the
//   Quake formats; v is turned over (3DS counts it upward).
// - glTF 2.0 and OBJ (right-handed, y up): z is negated in every position, normal, matrix
//   (third row and column), translation and rotation, and triangles are reversed; OBJ's
//   v is turned over (it counts upward), glTF's is kept. glTF gives its node tree, skins
//   and node animations, materials by their base colour and textures; images packed in a
//   .glb or a data URI arrive as embedded textures. OBJ gives its objects, groups and
//   materials (from the .mtl library beside it).
//
// Names the file gives (frames, bones, materials, textures) are kept as written. The frame
// tree always has one root: when a file has several top-level frames or meshes outside
// any frame, the root is an added identity frame with an empty name. Points and lines are
// dropped; polygons are cut into triangles. Vertices a format writes once per triangle
// corner are shared again where they are equal in every respect (for vertex-animated
// formats: in every keyframe).
//
// Untrusted input: every file is checked before Assimp sees it. The binary formats are
// walked in full (counts and offsets against the file's size, indices against their
// counts, nesting depth), X files are tokenised and each array count is held against the
// numbers that follow it, and glTF's JSON nesting is bounded. Assimp is known to crash, hang or allocate
// without bound on such files when they lie. After Assimp, every index, count and
// reference it hands back is checked again before it is used. Failures return false with
// a sentence in `error`; nothing throws across this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/modelfile/model.h"

namespace vexlor::platform::modelfile {

enum class Format : uint8_t { X, Md2, Md3, ThreeDs, Mdl, Gltf, Glb, Obj };

struct FormatInfo {
  Format format;
  const char* name;       // as messages say it: "X", "MD2", ...
  const char* extension;  // lower case, without the dot
  bool byPrefix;          // the name's extension need only start with `extension`
  // False for MD3: a name given for an MD3 file need not exist as such. The reader then
  // looks for a player model in the folder of that name: "models/sarge.md3" reads
  // "models/sarge/lower.md3", which brings its "upper.md3" and "head.md3" along, joined at
  // their tags. Callers that insist on an existing file make the exception too.
  bool nameMustExist;
  bool keyframed;      // vertex-animated
  bool embedsSkins;    // its textures come inside the file (MDL)
};

const FormatInfo& formatInfo(Format format);
// The format a file name asks for, if any.
std::optional<Format> formatOfName(const std::string& name);

// Files above this size are refused (a model file, or any file it names, such as an OBJ
// material library or a glTF buffer).
inline constexpr size_t kMaxFileBytes = size_t(256) << 20;

// Reads the named file (a Windows-style name is found as platform/sys's translatePath
// finds it). Files the model names (OBJ material libraries, glTF buffers, MD3 parts and
// skins) are read only from the model's own folder and the folders below it.
bool readModelFile(const std::string& name, Model& out, std::string& error);

// Reads a model from memory, as a file of the given format that names no other files.
bool readModelMemory(const void* data, size_t size, Format format, Model& out,
                     std::string& error);

}  // namespace vexlor::platform::modelfile
