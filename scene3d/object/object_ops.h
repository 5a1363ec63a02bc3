// Inside the object module: what the command files share with each other and with the
// manager's update (placement with attachment, playback, skinning, mesh-level setters).
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/object/object_records.h"
#include "scene3d/object/object_store.h"

namespace vexlor::object {

inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.2957763671875f;

// Runtime codes the commands add to those of the store.
enum : int {
  kLimbNotNext = 7026,
  kLimbNotLinked = 7028,
  kEffectNumberIllegal = 7721,
  kEffectMissing = 7722,
};

// ---- Placement (object_placement.cpp) ----

// The world matrix and vectors from the placement, then, for an attached object, the
// target limb's world matrix after it (the target brought up to date first). An
// attachment whose target or limb has gone is dropped.
void refreshWorld(Object& object);
// True when following `target` from `object` would come back to `object`: attachments
// may not form a ring.
bool attachmentWouldLoop(const Object& object, int target);
// Sorted-pass flag from the flags that send an object there.
void refreshSortedPass(Object& object);

// ---- Playback and skinning (object_animation.cpp) ----

// One update of an object: the playback advanced (frame, loop, end, interpolation), the
// keys sampled into the limbs when the frame changed, the limb matrices rebuilt and the
// skinned meshes re-skinned. The manager's update calls it for every object.
void animateObject(Object& object);
// Skins each mesh with bones from its rest vertices by its bones' limbs. True when a
// mesh's vertices changed (its buffers need a refill).
bool skinMeshes(Object& object);
// The frame count of the object's animation (0 without one).
float animationLength(const Object& object);

// ---- Mesh-level setters (object_looks.cpp), shared with the limb commands ----

// Stage 0 (or `stage`) of the mesh's textures set to an image; stages below are kept.
void textureMesh(Mesh& mesh, int stage, int image);
// A plain coloured material and no texture.
void colorMesh(Mesh& mesh, std::uint32_t color);
// Adds to or multiplies the texture coordinates of a set, in the vertices and in the
// rest copy they are re-made from.
void scrollMeshTexture(Mesh& mesh, int set, float du, float dv);
void scaleMeshTexture(Mesh& mesh, int set, float su, float sv);
// Normals: recomputed from the faces, and smoothed across faces that meet at less than
// the angle (percent of 180 degrees).
void recomputeNormals(Mesh& mesh);
void smoothNormals(Mesh& mesh, float percent);
// The manager refills the object's buffers before the next draw.
void meshesChanged(Object& object);

// The byte offset of an element of stream 0's vertices (flexible format or declaration):
// position, normal, a texture coordinate set (at least two floats) or the diffuse colour;
// -1 when the vertices have none.
int elementOffset(const Mesh& mesh, gpu::DeclUsage usage, int index);

// The mesh's triangles as vertex numbers, three at a time (none for points and lines).
std::vector<std::uint32_t> meshTriangles(const Mesh& mesh);

}  // namespace vexlor::object
