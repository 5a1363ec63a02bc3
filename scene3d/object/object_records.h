// The records of a 3D object: the object, its tree of frames (limbs), the meshes they
// carry with bones, textures and sub-materials, and the animation set. Each record owns
// what it points at, except where a member says it is borrowed.
//
// Frame trees and animation lists can be long chains (a file may hold thousands of
// siblings); every walk over them here is a loop with its own stack, and a frame or
// animation frees its chain the same way, so no chain length can exhaust the call stack.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gpu/types.h"
#include "scene3d/maths/maths3d.h"
#include "scene3d/maths/quaternion.h"

namespace vexlor::platform::gpu {
class Texture;
}  // namespace vexlor::platform::gpu

namespace vexlor::object {

namespace gpu = platform::gpu;
using maths3d::Mat4;
using maths3d::Quat;
using maths3d::Vec3;

constexpr int kNameSize = 256;  // names are kept zero-terminated, at most 255 characters
using Name = std::array<char, kNameSize>;

// Stores text as a name: cut to 255 characters, the rest of the field zeros.
void setName(Name& name, const char* text, std::size_t length);
void setName(Name& name, const char* text);

struct Frame;
struct Mesh;
struct VertexKeyframes;

struct Bone {
  Name name{};
  // Parallel arrays, both of the influence count.
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
  Mat4 offset = maths3d::identity();
  int influenceCount() const { return int(vertices.size()); }
};

// One texture stage of a mesh. The twelve stage settings are stored in files in this
// order (kStageSettingOrder below).
struct MeshTexture {
  Name fileName{};
  int image = 0;                          // image number; 0 for none
  gpu::Texture* texture = nullptr;        // borrowed from the image module
  gpu::Texture* cubeTexture = nullptr;    // borrowed from the image module
  std::int32_t stage = 0;
  std::int32_t colorOp = 2;               // 4 (modulate) once a texture is applied
  std::int32_t colorArg = 0;
  std::int32_t alphaOp = 0;               // 0: the manager's choice
  std::int32_t addressU = 1, addressV = 1;
  std::int32_t magFilter = 2, minFilter = 2, mipFilter = 2;
  std::int32_t colorArg2 = 0;             // 0: the stage's current colour
  std::int32_t texCoordMode = 0;          // 0 the vertex's set, 1 sphere map,
                                          // 2 reflection vector, 3 the second set
  std::int32_t reserved = 0;              // kept as read
};

using StageSetting = std::int32_t MeshTexture::*;
inline constexpr StageSetting kStageSettingOrder[12] = {
    &MeshTexture::stage,     &MeshTexture::colorOp,   &MeshTexture::colorArg,
    &MeshTexture::alphaOp,   &MeshTexture::addressU,  &MeshTexture::addressV,
    &MeshTexture::magFilter, &MeshTexture::minFilter, &MeshTexture::mipFilter,
    &MeshTexture::colorArg2, &MeshTexture::texCoordMode, &MeshTexture::reserved};

// The default material: white diffuse and ambient, nothing else.
gpu::Material defaultMaterial();

struct MultiMaterial {
  Name name{};
  gpu::Texture* texture = nullptr;  // borrowed from the image module
  gpu::Material material = defaultMaterial();
  std::int32_t startIndex = 0, indexCount = 0, primitiveCount = 0;
};

struct Mesh {
  Mesh();
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::uint32_t fvf = 0;  // 0: the declaration below describes the vertices
  std::int32_t vertexSize = 0;
  std::int32_t drawOnlyInExtraCameras = 0;
  std::vector<std::uint8_t> restVertices;  // made at set-up: the vertices as loaded
  std::vector<std::uint8_t> vertices;      // vertexCount x vertexSize bytes
  std::vector<std::uint16_t> indices;      // indexCount entries; empty: not indexed
  std::int32_t vertexCount = 0, indexCount = 0;
  std::int32_t primitiveType = 4;  // triangle list
  std::int32_t drawVertexCount = 0, drawPrimitiveCount = 0;
  void* drawBuffer = nullptr;  // the object manager's slot for this mesh

  bool effectInUse = false, effectShared = false;
  void* effect = nullptr;  // the effect module's record, when there is one
  Name effectName{};
  std::array<gpu::VertexElement, 65> declaration{};  // ends with gpu::kDeclEnd

  std::vector<Bone> bones;
  std::vector<Frame*> boneFrames;          // borrowed: the frame each bone is bound to
  std::vector<const Mat4*> boneMatrices;   // borrowed: that frame's combined matrix

  bool usesMaterial = false, subMaterialMode = false;
  std::vector<MeshTexture> textures;
  std::vector<MultiMaterial> multiMaterials;
  gpu::Material material = defaultMaterial();

  // Frames stored with the mesh in files (block 138); kept so they are written back.
  std::vector<std::unique_ptr<Frame>> frames;

  // Vertex-animated models: every keyframe's pose (vertex_keyframes.h), shared by copies.
  // Files of our own format do not keep them.
  std::shared_ptr<const VertexKeyframes> keyframes;

  // Render flags.
  bool wireframe = false, lighting = true, culling = true, fog = true, ambient = true;
  bool transparency = false;
  std::int32_t alphaTestMode = 0;
  bool ghost = false, visible = true, zRead = true, zWrite = true;
  std::int32_t ghostMode = 2;
  bool zBiasOn = false;
  float zBiasSlope = 0, zBiasDepth = 0;
  std::int32_t cullDirection = 0;  // 2 counter-clockwise, 3 clockwise, else the default
  float mipmapLodBias = 0;
  bool noLimbTransform = false;    // drawn with the object's matrix alone
  float pointSpriteSize = 0;       // percent; 0 reads as 50
  std::int32_t block155 = 0;       // stored and restored unchanged
  bool alphaOverride = false;      // alpha mapping: the diffuse alpha replaces the
  std::uint32_t alphaOverrideColor = 0;  // alpha-test reference (top byte)
  // The vertices were skinned by the bones: they are in the object's space already, so
  // the limb's own matrix is not applied again when drawing.
  bool skinned = false;

  // True when the vertices have a diffuse colour.
  bool hasDiffuse() const;
};

struct Frame {
  Frame();
  ~Frame();  // frees the child and sibling chains without recursion
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Name name{};
  std::int32_t limbIndex = 0;
  std::unique_ptr<Frame> child, sibling;
  Mat4 baseTransform = maths3d::identity();

  // Working matrices.
  Mat4 local = maths3d::identity();
  Mat4 combined = maths3d::identity();
  Mat4 world = maths3d::identity();
  Mat4 replacementWorld = maths3d::identity();
  bool useReplacementWorld = false;
  Mat4 userTransform = maths3d::identity();
  bool animated = false;  // local was set by the animation this frame
  Vec3 offset{}, scale{1, 1, 1}, rotation{};

  std::unique_ptr<Mesh> mesh, shadowMesh;
  std::unique_ptr<Mesh> boundsMesh[2];
  std::unique_ptr<Mesh> lodMesh[2];

  // Scale x RotationX x RotationY x RotationZ x Translation of scale, rotation (degrees)
  // and offset.
  void rebuildUserTransform();
};

struct PositionKey {  // also the scale key: 28 bytes in files
  std::uint32_t time = 0;
  Vec3 value{}, slope{};  // slope: change per time unit
};
using ScaleKey = PositionKey;

struct RotationKey {  // 20 bytes in files
  std::uint32_t time = 0;
  Quat rotation{};
};

struct MatrixKey {  // 132 bytes in files
  std::uint32_t time = 0;
  Mat4 matrix = maths3d::identity();
  Mat4 change{};  // change per time unit towards the next key
};

struct Animation {
  Animation() = default;
  ~Animation();  // frees the chain without recursion
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  Name name{};  // the frame it drives
  std::vector<PositionKey> positionKeys;
  std::vector<RotationKey> rotationKeys;
  std::vector<ScaleKey> scaleKeys;
  std::vector<MatrixKey> matrixKeys;
  std::int32_t keyframed = 1;
  // Baked animation (keyframed 0): frame -> row, rows of perRow matrices.
  std::vector<std::int32_t> frameIndex;
  std::int32_t rowCount = 0, perRowCount = 0;
  std::vector<Mat4> matrices;  // rowCount x perRowCount
  std::unique_ptr<Animation> next;
  Frame* frame = nullptr;  // borrowed: bound at set-up by name
  // A copy that shares its source's keys plays this one's matrix keys instead of its own
  // (borrowed from the object's sharedAnimation, which keeps it alive).
  const Animation* shared = nullptr;
};

struct AnimationSet {
  Name name{};
  std::unique_ptr<Animation> first;
  std::int32_t length = 0;  // in frames
};

// Sampling at time t. Keys are taken in time order as stored. Position and scale: the
// last key at or before t (the first key before it), plus its slope times the time since
// it; the last key alone gives its value. Rotation: between that key and the next,
// spherically. Matrix: the key's matrix plus its change per time unit. False when there
// are no keys of that kind.
bool samplePosition(const std::vector<PositionKey>& keys, float t, Vec3& out);
bool sampleRotation(const std::vector<RotationKey>& keys, float t, Quat& out);
bool sampleMatrix(const std::vector<MatrixKey>& keys, float t, Mat4& out);
// The frame's local matrix at time t: the matrix keys when there are any, else scale x
// rotation x translation of those keys present (the base transform's part for the rest).
// A baked animation reads the first matrix of the row its frame index gives. False when
// the animation says nothing for t.
bool sampleAnimation(const Animation& animation, float t, const Mat4& base, Mat4& out);

struct DestroyCallback {
  void (*callback)(int object, int userValue) = nullptr;
  int userValue = 0;
};
constexpr int kMaxDestroyCallbacks = 25;

struct Object {
  Object();
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::int32_t meshCount() const { return std::int32_t(meshes.size()); }
  std::int32_t limbCount() const { return std::int32_t(limbs.size()); }

  std::vector<Mesh*> meshes;   // borrowed from the frames, in limb order
  std::vector<Frame*> limbs;   // borrowed, every frame in limb order
  std::unique_ptr<Frame> root;
  std::unique_ptr<AnimationSet> animationSet;
  // The keys copies made with shared animation play: held by every such copy (and the
  // source it came from), so they outlive whichever of them is deleted first.
  std::shared_ptr<AnimationSet> sharedAnimation;

  // Bounds (object space, before the object's own scale).
  float radius = 0, scaledRadius = 0;
  float collisionRadius = 0, scaledCollisionRadius = 0;
  Vec3 boundsMin{}, boundsMax{}, boundsCenter{};
  std::int32_t collisionShape = 1;  // 1 spheres, 2 boxes
  float visibilityRadius = 0;
  float setUpSize = 0;              // the size the object was set up with
  bool moved = true;                // the world matrix must be rebuilt
  bool changed = true;              // the manager's buffers must be refreshed

  // Placement.
  Vec3 position{}, rotation{}, scale{1, 1, 1};
  Vec3 look{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
  Vec3 previousPosition{};
  Mat4 world = maths3d::identity();
  float cameraDistance = 0;
  std::int32_t rotationOrder = 0;   // 0 X then Y then Z, 1 Z then Y then X
  bool freeRotation = false;
  Mat4 rotationMatrix = maths3d::identity();
  bool pivotFixed = false;
  Mat4 pivot = maths3d::identity();
  bool isStatic = false;            // the world matrix is left as it is

  // Attachment to another object's limb.
  bool attached = false;
  std::int32_t attachTarget = 0, attachLimb = 0;
  bool attachPositionOnly = false;  // follows the limb's position, not its rotation

  // Flags.
  bool visible = true, hasNoMeshes = false, locked = false, noDepth = false;
  bool ghost = false, transparent = false, water = false, sortedPass = false;
  bool reflectionPlane = false, shadowCaster = false;
  float fov = 0;  // 0: the manager's default
  std::int32_t lodLevel = 0;
  float lodDistance[2] = {0, 0};
  std::uint32_t cameraMask = 0xFFFFFFFFu;

  // Instances: the object drawn in the source's shape, per-limb visibility.
  Object* instanceSource = nullptr;  // borrowed
  std::vector<std::uint8_t> limbVisible;
  bool alphaFactorOn = false;
  std::uint32_t alphaFactor = 0;

  // Animation playback.
  bool playing = false, looping = false;
  float currentFrame = 0, startFrame = 0, endFrame = 0, totalFrames = 0;
  float speed = 1, interpolation = 1;
  bool interpolating = false;
  float interpolateFrom = 0, interpolateTo = 0, interpolateProgress = 0;
  bool frameChanged = true;

  std::vector<DestroyCallback> destroyCallbacks;  // at most kMaxDestroyCallbacks
  std::vector<std::uint8_t> customData;

  bool isInstance() const { return instanceSource != nullptr; }
  // Rebuilds the mesh and limb lists (pre-order) and numbers the limbs.
  void buildLists();
};

// Calls visit(frame) for the frame, its child subtree, then its sibling subtree.
template <typename Visit>
void forEachFrame(Frame* start, Visit&& visit) {
  std::vector<Frame*> stack;
  if (start) stack.push_back(start);
  while (!stack.empty()) {
    Frame* f = stack.back();
    stack.pop_back();
    visit(*f);
    if (f->sibling) stack.push_back(f->sibling.get());
    if (f->child) stack.push_back(f->child.get());
  }
}

// Scaling x R x Translation, R from the angles (degrees) in the rotation order, or the
// rotation matrix in free rotation, pre-multiplied by the pivot when one is fixed; also
// the look, up and right vectors. Leaves a static object alone.
void rebuildWorldMatrix(Object& object);
// The rotation the placement gives (without scale or translation).
Mat4 rotationOf(const Object& object);

// Local matrices (user transform x animated or base transform), then combined matrices
// down the tree, then world = combined x the object's world.
void updateFrameMatrices(Object& object);

// Bounds from every mesh's positions through its frame's combined matrix: the box, its
// centre, the radius of the sphere about the centre that holds every vertex.
void computeBounds(Object& object);

// The first frame, in limb order, of each name among an object's limbs: looked up once per
// name, so binding bones and animations costs no more than the names a file holds.
class FrameNames {
 public:
  explicit FrameNames(const Object& object);  // from the limb list as built
  Frame* find(const Name& name) const;        // null when no limb has that name

 private:
  std::unordered_map<std::string_view, Frame*> byName_;
};

// Binds each mesh's bones to the first frame, in limb order, of the same name.
void bindBones(Object& object, const FrameNames& names);

// Byte offset of the position in a vertex (always 0) and of the normal, texture
// coordinates and diffuse colour in a vertex of the format; -1 when absent.
int fvfNormalOffset(std::uint32_t fvf);
int fvfDiffuseOffset(std::uint32_t fvf);
int fvfTexCoordOffset(std::uint32_t fvf, int set);
// The position of vertex i (the first three floats of every format the meshes use).
Vec3 vertexPosition(const Mesh& mesh, int i);

// A deep copy of a mesh (bones, textures, sub-materials and stored frames included).
std::unique_ptr<Mesh> copyMesh(const Mesh& mesh);
// A deep copy of a frame with its child and sibling chains and their meshes.
std::unique_ptr<Frame> copyFrames(const Frame& frame);
// A deep copy of a frame and its child chain (not its siblings), with their meshes.
std::unique_ptr<Frame> copySubtree(const Frame& frame);

}  // namespace vexlor::object
