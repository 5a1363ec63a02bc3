// Vertex animation: models whose files store every vertex again for each keyframe (the
// Quake-style formats) keep all those poses beside the mesh, and the mesh's vertices are
// set to the pose at the object's animation frame whenever that frame moves.
//
// Frame t lies between keyframes floor(t) and floor(t) + 1: positions are blended
// straight, normals blended and made unit length again. Frames before the first keyframe
// show the first, frames past the last show the last; a looping animation wraps its frame
// before it gets here.
#pragma once

#include <cstdint>
#include <vector>

#include "scene3d/object/object_records.h"

namespace vexlor::object {

// The poses of one mesh, shared (never changed) by every copy of that mesh.
struct VertexKeyframes {
  std::int32_t vertexCount = 0;
  // One array of vertexCount entries per keyframe.
  std::vector<std::vector<Vec3>> positions;
  // The same for normals, or empty when the mesh has none.
  std::vector<std::vector<Vec3>> normals;

  std::int32_t count() const { return std::int32_t(positions.size()); }
};

// Writes the pose at frame t into the mesh's vertices. False (and the mesh untouched) when
// the mesh no longer has the vertex count and layout the poses were made for.
bool poseMesh(Mesh& mesh, const VertexKeyframes& keyframes, float t);

// The object manager's update step for one object: while it plays or after its frame was
// set, every mesh with keyframes takes the pose at the current frame, and the object's
// buffers are refreshed.
void updateVertexKeyframes(Object& object);

// The last keyframe of a vertex-animated object (its meshes' longest pose list, less one):
// the frame its animation ends on. 0 for an object without poses.
std::int32_t vertexKeyframeLength(const Object& object);

}  // namespace vexlor::object
