// Posing vertex-animated meshes at the object's animation frame.
#include "scene3d/object/vertex_keyframes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/object/object_store.h"

namespace vexlor::object {

namespace {

Vec3 blend(const Vec3& a, const Vec3& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

void put(std::uint8_t* at, const Vec3& v) { std::memcpy(at, &v, sizeof v); }

}  // namespace

bool poseMesh(Mesh& m, const VertexKeyframes& k, float t) {
  const int count = k.count();
  if (count == 0 || m.fvf == 0 || m.vertexCount != k.vertexCount || m.vertexSize < 12) return false;
  if (m.vertices.size() < std::size_t(m.vertexCount) * std::size_t(m.vertexSize)) return false;
  const int normalAt = k.normals.empty() ? -1 : fvfNormalOffset(m.fvf);
  if (!k.normals.empty() && (normalAt < 0 || normalAt + 12 > m.vertexSize)) return false;

  // NaN and frames before the first keyframe show the first.
  if (!(t > 0)) t = 0;
  const float last = float(count - 1);
  if (t > last) t = last;
  const int from = std::min(int(t), count - 1);
  const int to = std::min(from + 1, count - 1);
  const float f = t - float(from);

  const std::vector<Vec3>& p0 = k.positions[std::size_t(from)];
  const std::vector<Vec3>& p1 = k.positions[std::size_t(to)];
  std::uint8_t* vertex = m.vertices.data();
  for (std::int32_t i = 0; i < m.vertexCount; ++i, vertex += m.vertexSize) {
    put(vertex, blend(p0[std::size_t(i)], p1[std::size_t(i)], f));
    if (normalAt < 0) continue;
    Vec3 n = blend(k.normals[std::size_t(from)][std::size_t(i)], k.normals[std::size_t(to)][std::size_t(i)], f);
    // Opposite normals blend to nothing halfway; the earlier one stands in then.
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 1e-6f)
      n = {n.x / length, n.y / length, n.z / length};
    else
      n = k.normals[std::size_t(from)][std::size_t(i)];
    put(vertex + normalAt, n);
  }
  return true;
}

void updateVertexKeyframes(Object& o) {
  if (!o.playing && !o.frameChanged) return;
  bool posed = false;
  for (Mesh* m : o.meshes)
    if (m && m->keyframes) posed |= poseMesh(*m, *m->keyframes, o.currentFrame);
  // With an animation set, its own step below clears the flag once the frames follow it.
  if (!o.animationSet) o.frameChanged = false;
  if (posed) {
    o.changed = true;
    objectState().manager.queue();
  }
}

std::int32_t vertexKeyframeLength(const Object& o) {
  std::int32_t last = 0;
  for (const Mesh* m : o.meshes)
    if (m && m->keyframes) last = std::max(last, m->keyframes->count() - 1);
  return last;
}

}  // namespace vexlor::object
