// Playing an object's animation: the playback commands, the per-update step that moves
// the frame on and samples the keys into the limbs, and skinning. The device has no vertex
// blending, so skinned meshes are skinned here, on the CPU, from their rest vertices.
#include <algorithm>
#include <cstring>

#include "scene3d/object/object_ops.h"
#include "scene3d/object/vertex_keyframes.h"
#include "vexlor/object.h"

namespace vexlor {

using namespace object;

namespace object {

namespace {

// Moves the frame on by one update.
void advance(Object& o) {
  // A playing object takes priority over one that is gliding to a frame. The step is per update
  // and runs backward when speed is negative. For example, with speed 1, start 0, end 10 and frame
  // 10, the frame becomes 11, which is past the end; a loop wraps it to 0, and a single play holds
  // it at 10 and stops.
  if (o.playing) {
    o.currentFrame += o.speed;
    const bool past = o.speed >= 0 ? o.currentFrame > o.endFrame : o.currentFrame < o.startFrame;
    if (past) {
      if (o.looping) {
        o.currentFrame = o.speed >= 0 ? o.startFrame : o.endFrame;
      } else {
        o.currentFrame = o.speed >= 0 ? o.endFrame : o.startFrame;
        o.playing = false;
      }
    }
    o.frameChanged = true;
  } else if (o.interpolating) {
    // The interpolation value is the fraction of the glide covered each update. For a glide from 2
    // to 10 at 0.25, the frame goes 4, 6, 8, 10 and then stops. The min makes the last step land
    // exactly on interpolateTo.
    o.interpolateProgress = std::min(o.interpolateProgress + o.interpolation, 1.0f);
    o.currentFrame = o.interpolateFrom + (o.interpolateTo - o.interpolateFrom) * o.interpolateProgress;
    if (o.interpolateProgress >= 1.0f) o.interpolating = false;
    o.frameChanged = true;
  }
}

// Only animations bound to a limb are sampled, because binding by name can leave a frame null. A
// limb's local matrix is replaced only when sampleAnimation reports that it is animated at this
// frame.
void sampleKeys(Object& o) {
  for (Animation* a = o.animationSet ? o.animationSet->first.get() : nullptr; a; a = a->next.get()) {
    if (!a->frame) continue;
    Mat4 local;
    a->frame->animated = sampleAnimation(*a, o.currentFrame, a->frame->baseTransform, local);
    if (a->frame->animated) a->frame->local = local;
  }
}

// Vertices as the bones place them: each a weighted sum of its rest position (and normal)
// through bone offset x bone limb. Vertices no bone holds stay as they rest.
bool skinMesh(Mesh& m) {
  const int position = elementOffset(m, gpu::DeclUsage::Position, 0);
  const int normal = elementOffset(m, gpu::DeclUsage::Normal, 0);
  const std::size_t stride = std::size_t(m.vertexSize);
  const std::size_t count = std::size_t(std::max(m.vertexCount, 0));
  // When this returns false, the vertices are untouched: there are no bones, no position element,
  // short vertex buffers, or a bone-matrix list that does not match the bones one for one.
  if (m.bones.empty() || position < 0 || m.restVertices.size() < count * stride ||
      m.vertices.size() < count * stride || m.boneMatrices.size() != m.bones.size())
    return false;
  // These accumulators start at zero. A vertex's summed weight shows later whether any bone
  // reached it.
  std::vector<Vec3> positions(count), normals(count);
  std::vector<float> weights(count, 0.0f);
  auto read = [&](std::size_t i, int offset) {
    Vec3 v;
    std::memcpy(&v, m.restVertices.data() + i * stride + std::size_t(offset), sizeof v);
    return v;
  };
  bool any = false;
  for (std::size_t b = 0; b < m.bones.size(); ++b) {
    const Mat4* limb = m.boneMatrices[b];
    // A bone whose limb matrix is gone adds nothing. The sums are written as they are, not divided
    // by the summed weight.
    if (!limb) continue;
    const Bone& bone = m.bones[b];
    const Mat4 skin = maths3d::multiply(bone.offset, *limb);
    for (std::size_t k = 0; k < bone.vertices.size() && k < bone.weights.size(); ++k) {
      const std::uint32_t v = bone.vertices[k];
      // Only pairs up to the shorter of the index and weight lists are used. Indices past the
      // vertex count are skipped.
      if (v >= count) continue;
      const float w = bone.weights[k];
      const Vec3 p = maths3d::transformCoord(read(v, position), skin);
      positions[v] = {positions[v].x + p.x * w, positions[v].y + p.y * w, positions[v].z + p.z * w};
      if (normal >= 0) {
        const Vec3 n = maths3d::transformNormal(read(v, normal), skin);
        normals[v] = {normals[v].x + n.x * w, normals[v].y + n.y * w, normals[v].z + n.z * w};
      }
      weights[v] += w;
      any = true;
    }
  }
  // The rest copy is made only once, when the mesh was last skinned. After that, false keeps the
  // buffers from being refilled every update.
  if (!any) {
    // No bone holds a limb any more (its limbs were removed): the mesh rests as loaded.
    if (!m.skinned) return false;
    std::memcpy(m.vertices.data(), m.restVertices.data(), count * stride);
    m.skinned = false;
    return true;
  }
  // Starting from the rest copy keeps every other element, and every vertex no bone reached, at
  // its rest value. Only positions and normals are then overwritten.
  std::memcpy(m.vertices.data(), m.restVertices.data(), count * stride);
  for (std::size_t v = 0; v < count; ++v) {
    if (weights[v] <= 0) continue;
    std::memcpy(m.vertices.data() + v * stride + std::size_t(position), &positions[v], sizeof(Vec3));
    if (normal >= 0) {
      // A weighted sum of transformed normals is not unit length, so it is normalized before
      // storing.
      const Vec3 n = maths3d::normalize(normals[v]);
      std::memcpy(m.vertices.data() + v * stride + std::size_t(normal), &n, sizeof n);
    }
  }
  m.skinned = true;
  return true;
}

}  // namespace

bool skinMeshes(Object& o) {
  bool changed = false;
  // Using |= rather than || skins every mesh, even after an earlier one reported a change.
  for (Mesh* m : o.meshes) changed |= skinMesh(*m);
  return changed;
}

float animationLength(const Object& o) {
  // A negative set length counts as 0. Without a set, the length comes from the vertex keyframes.
  if (o.animationSet) return float(std::max(o.animationSet->length, 0));
  return float(vertexKeyframeLength(o));
}

void animateObject(Object& o) {
  // The world is refreshed even for instances, which then stop here without stepping frames of
  // their own.
  if (o.moved || o.attached) refreshWorld(o);
  if (o.isInstance()) return;
  advance(o);
  // Skinning runs after updateFrameMatrices because bone matrices point at the limbs' combined
  // matrices, which must already hold this frame.
  const bool framesChanged = o.frameChanged;
  updateVertexKeyframes(o);
  if (framesChanged && o.animationSet) sampleKeys(o);
  o.frameChanged = false;
  updateFrameMatrices(o);
  if (framesChanged && skinMeshes(o)) meshesChanged(o);
}

}  // namespace object

void PlayObject(int n) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->playing = true;
  o->looping = false;
  // Plays once from frame 0 and leaves the start and end frames as they were.
  o->currentFrame = 0;
  o->frameChanged = true;
}

void PlayObject(int n, float start) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->playing = true;
  o->looping = false;
  o->startFrame = o->currentFrame = start;
  // The end moves out only when the start lies past it. For example, with end 10 and start 15, the
  // end becomes the full animation length.
  if (o->endFrame < o->currentFrame) o->endFrame = animationLength(*o);
  o->frameChanged = true;
}

void PlayObject(int n, float start, float end) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->playing = true;
  o->looping = false;
  o->startFrame = o->currentFrame = start;
  o->endFrame = end;
  o->frameChanged = true;
}

void LoopObject(int n) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->playing = o->looping = true;
  o->currentFrame = 0;
  o->frameChanged = true;
}

void LoopObject(int n, float start) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->playing = o->looping = true;
  o->startFrame = start;
  // A frame already past the new start is kept, not reset.
  o->currentFrame = std::max(o->currentFrame, start);
  o->frameChanged = true;
}

void LoopObject(int n, float start, float end) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->playing = o->looping = true;
  o->startFrame = start;
  o->endFrame = end;
  // A frame outside the new range jumps to its start.
  if (o->currentFrame < start || o->currentFrame > end) o->currentFrame = start;
  o->frameChanged = true;
}

void StopObject(int n) {
  if (Object* o = objectMustExist(n)) o->playing = o->looping = false;
}

void SetObjectSpeed(int n, float percent) {
  // At 100, the animation moves one frame per update; at -50, it moves half a frame per update,
  // backward.
  if (Object* o = objectMustExist(n)) o->speed = percent / 100.0f;
}

void SetObjectFrame(int n, float frame) {
  Object* o = objectMustExist(n);
  if (!o) return;
  // While playing, or at 100% interpolation or more, the frame is set at once. Otherwise it glides
  // from the current frame over later updates.
  if (o->interpolation >= 1.0f || o->playing) {
    o->currentFrame = frame;
    o->interpolating = false;
  } else {
    o->interpolating = true;
    o->interpolateFrom = o->currentFrame;
    o->interpolateTo = frame;
    o->interpolateProgress = 0;
  }
  o->frameChanged = true;
}

void SetObjectInterpolation(int n, float percent) {
  Object* o = objectMustExist(n);
  if (!o) return;
  o->interpolation = percent / 100.0f;
  // Raising the interpolation to 100% finishes any glide at once, at its target frame.
  if (o->interpolation >= 1.0f && o->interpolating) {
    o->interpolating = false;
    o->currentFrame = o->interpolateTo;
    o->frameChanged = true;
  }
}

float ObjectFrame(int n) {
  const Object* o = objectMustExist(n);
  return o ? o->currentFrame : 0.0f;
}

int TotalObjectFrames(int n) {
  const Object* o = objectMustExist(n);
  return o ? int(animationLength(*o)) : 0;
}

int ObjectPlaying(int n) {
  const Object* o = objectMustExist(n);
  return o && o->playing ? 1 : 0;
}

int ObjectLooping(int n) {
  const Object* o = objectMustExist(n);
  return o && o->looping ? 1 : 0;
}

float ObjectSpeed(int n) {
  const Object* o = objectMustExist(n);
  // The value is reported in percent, the inverse of SetObjectSpeed.
  return o ? o->speed * 100.0f : 0.0f;
}

float ObjectInterpolation(int n) {
  const Object* o = objectMustExist(n);
  return o ? o->interpolation * 100.0f : 0.0f;
}

}  // namespace vexlor
