// A model file as plain data: what the object store needs to build an object from any of
// the model formats we read (model_file.h), and nothing that belongs to one format.
//
// Conventions, the engine's throughout:
// - Coordinates are left-handed (x right, y up, z into the screen) and a triangle's front
//   is the side from which its corners run clockwise: for corners a, b, c the plain cross
//   product (b - a) x (c - a) points out of the front. Normals agree with that.
// - Matrices are 16 floats, row-major, for row vectors: a point p becomes p * M, and the
//   translation sits in elements 12, 13 and 14. A frame's world matrix is its own matrix
//   times its parent's world matrix.
// - Texture coordinate v runs downward in the image (v = 0 is the top row).
// - A rotation is a unit quaternion (x, y, z, w); the matrix it stands for is the
//   row-vector rotation matrix of that quaternion, so a frame built from keys is
//   Scale x Rotation x Translation.
//
// How each format's own coordinates arrive in these is told in model_file.h.
//
// Everything here has been checked against itself by the reader: every index lies inside
// the array it indexes, every per-vertex array has the vertex count, every key array is
// as long as it says. A consumer may index without checking again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexlor::platform::modelfile {

using Matrix = std::array<float, 16>;

inline constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const Quaternion&) const = default;
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

// One node of the frame tree.
struct Frame {
  std::string name;
  Matrix transform = kIdentity;    // relative to the parent frame
  int32_t parent = -1;             // index into Model::frames; -1 only for frames[0]
  std::vector<uint32_t> children;  // indices into Model::frames, in the file's order
  int32_t mesh = -1;               // index into Model::meshes, or -1 for no mesh

  bool operator==(const Frame&) const = default;
};

// Which components each vertex carries, so the converter can choose a vertex format.
// Positions are always there.
struct VertexLayout {
  bool normals = false;
  bool colors = false;  // one diffuse colour per vertex
  // One entry per texture-coordinate set, in order: the number of components the file
  // gives for that set (1, 2 or 3).
  std::vector<uint8_t> texCoordSizes;
  bool operator==(const VertexLayout&) const = default;
};

// A run of the index list drawn with one material.
struct SubMaterial {
  uint32_t material = 0;    // index into Model::materials
  uint32_t startIndex = 0;  // first index of the run
  uint32_t indexCount = 0;  // a multiple of 3

  bool operator==(const SubMaterial&) const = default;
};

struct Bone {
  std::string name;  // the frame it follows, by name
  Matrix offset = kIdentity;  // from mesh space into the bone's space at rest
  std::vector<uint32_t> vertices;  // indices into the mesh's vertices
  std::vector<float> weights;      // one per vertex index

  bool operator==(const Bone&) const = default;
};

// The pose of every vertex at one keyframe of a vertex-animated model.
struct MeshKeyframe {
  std::vector<Vec3> positions;  // one per vertex
  std::vector<Vec3> normals;    // one per vertex when the layout has normals, else empty

  bool operator==(const MeshKeyframe&) const = default;
};

// The geometry hung on one frame: a triangle list. A frame the file gives several meshes
// (one per material, or several meshes in one frame) carries them joined, one sub-material
// run per original mesh.
struct Mesh {
  std::string name;
  VertexLayout layout;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // empty unless layout.normals
  // One array per texture-coordinate set (layout.texCoordSizes.size() of them), each with
  // one entry per vertex; components beyond the set's size are 0.
  std::vector<std::vector<std::array<float, 3>>> texCoords;
  std::vector<Color> colors;  // empty unless layout.colors
  std::vector<uint32_t> indices;  // three per triangle
  // 16 when every index fits in 16 bits (at most 65536 vertices), else 32.
  uint32_t indexBits = 16;
  std::vector<SubMaterial> subMaterials;  // cover the index list in order, without gaps
  std::vector<Bone> bones;
  // Vertex-animated formats: one entry per Model::keyframeNames entry, the first being the
  // pose above. Empty for every other model.
  std::vector<MeshKeyframe> keyframes;

  uint32_t vertexCount() const { return uint32_t(positions.size()); }

  bool operator==(const Mesh&) const = default;
};

struct TextureRef {
  enum class Use : uint8_t { Diffuse, Specular, Normal, Emissive, Light, Other };
  Use use = Use::Diffuse;
  // The name as the file writes it (relative names are relative to the model's folder).
  // May be empty for an embedded texture.
  std::string file;
  int32_t embedded = -1;  // index into Model::embeddedTextures, or -1
  uint32_t texCoordSet = 0;  // the set it is read with: below 8, but a mesh may have fewer

  bool operator==(const TextureRef&) const = default;
};

// Colour defaults are those of a material the file says nothing about.
struct Material {
  std::string name;
  Color diffuse{1, 1, 1, 1};
  Color ambient{1, 1, 1, 1};
  Color specular{0, 0, 0, 1};
  Color emissive{0, 0, 0, 1};
  float power = 0;  // specular exponent
  std::vector<TextureRef> textures;  // diffuse first when there is one

  bool operator==(const Material&) const = default;
};

// An image the model file carries inside itself, as an encoded image file.
struct EmbeddedTexture {
  std::string name;        // the name the file gives it, may be empty
  std::string formatHint;  // lower-case file extension of the encoding: "png", "jpg", ...
  std::vector<uint8_t> bytes;

  bool operator==(const EmbeddedTexture&) const = default;
};

struct VectorKey {
  double time = 0;  // in ticks
  Vec3 value;

  bool operator==(const VectorKey&) const = default;
};

struct RotationKey {
  double time = 0;  // in ticks
  Quaternion value;

  bool operator==(const RotationKey&) const = default;
};

// The keys that drive one frame. Each array is in time order; an empty array leaves that
// part of the frame's transform to the frame's own matrix.
struct Channel {
  std::string frame;  // the frame's name
  std::vector<VectorKey> position;
  std::vector<RotationKey> rotation;
  std::vector<VectorKey> scale;

  bool operator==(const Channel&) const = default;
};

struct Animation {
  std::string name;
  double ticksPerSecond = 0;  // 0 when the file does not say
  double length = 0;          // in ticks
  std::vector<Channel> channels;

  bool operator==(const Animation&) const = default;
};

struct Model {
  // The frame tree in pre-order (a frame, its children's subtrees in order, then the next
  // frame): frames[0] is the one root.
  std::vector<Frame> frames;
  std::vector<Mesh> meshes;
  std::vector<Material> materials;
  std::vector<EmbeddedTexture> embeddedTextures;
  std::vector<Animation> animations;
  // Vertex-animated models: the name of every keyframe, in the file's order (names may be
  // empty). Each mesh holds as many poses. Empty for other models.
  std::vector<std::string> keyframeNames;

  bool operator==(const Model&) const = default;
};

}  // namespace vexlor::platform::modelfile
