// Vertex animation: one import per keyframe gives one pose each, laid out alike. The poses
// become the meshes' keyframes; vertices equal in every pose (the formats write them once
// per triangle corner) are shared again; frames that move between keyframes (MD3 tags) get
// an animation with a key per keyframe.
#include <assimp/scene.h>

#include <cstring>
#include <unordered_map>

#include "platform/modelfile/import.h"

namespace vexlor::platform::modelfile::detail {

namespace {

// Poses can only be joined vertex for vertex when everything but positions, normals and frame
// matrices matches. That means the same frame tree, the same mesh per frame, identical index lists
// and layouts, and equal vertex counts.
bool sameShape(const Model& a, const Model& b) {
  if (a.frames.size() != b.frames.size() || a.meshes.size() != b.meshes.size()) return false;
  for (size_t f = 0; f < a.frames.size(); ++f)
    if (a.frames[f].mesh != b.frames[f].mesh || a.frames[f].children != b.frames[f].children) return false;
  for (size_t m = 0; m < a.meshes.size(); ++m)
    if (a.meshes[m].indices != b.meshes[m].indices || a.meshes[m].layout != b.meshes[m].layout ||
        a.meshes[m].positions.size() != b.meshes[m].positions.size())
      return false;
  return true;
}

// Everything that makes a vertex what it is, in every keyframe.
std::string vertexKey(const Mesh& mesh, uint32_t v) {
  // The key is the raw bytes of the vertex's position and normal in each keyframe, then its
  // texture coordinates and colour. Keyframe 0 repeats mesh.positions, so that array needs no
  // separate entry. Vertices merge only when every byte matches, so 0.0 and -0.0 stay apart.
  std::string key;
  auto add = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  for (const MeshKeyframe& pose : mesh.keyframes) {
    add(&pose.positions[v], sizeof(Vec3));
    if (!pose.normals.empty()) add(&pose.normals[v], sizeof(Vec3));
  }
  for (const auto& set : mesh.texCoords) add(&set[v], sizeof set[v]);
  if (!mesh.colors.empty()) add(&mesh.colors[v], sizeof(Color));
  return key;
}

// The first vertex with a given key is kept, and remap sends each old index to its kept slot. For
// keys A, B, A this gives kept = {0, 1} and remap = {0, 1, 0}.
void shareVertices(Mesh& mesh) {
  if (!mesh.bones.empty()) return;  // the vertex-animated formats have none
  const uint32_t count = mesh.vertexCount();
  std::vector<uint32_t> remap(count);
  std::vector<uint32_t> kept;
  std::unordered_map<std::string, uint32_t> firstOf;
  for (uint32_t v = 0; v < count; ++v) {
    const auto [at, added] = firstOf.emplace(vertexKey(mesh, v), uint32_t(kept.size()));
    if (added) kept.push_back(v);
    remap[v] = at->second;
  }
  // With no duplicates the arrays and indexBits are left exactly as they were.
  if (kept.size() == count) return;
  // Empty arrays, such as normals or colours the layout lacks, stay empty rather than being
  // indexed.
  auto pick = [&kept](auto& array) {
    if (array.empty()) return;
    std::remove_reference_t<decltype(array)> out;
    out.reserve(kept.size());
    for (uint32_t v : kept) out.push_back(array[v]);
    array = std::move(out);
  };
  pick(mesh.positions);
  pick(mesh.normals);
  for (auto& set : mesh.texCoords) pick(set);
  pick(mesh.colors);
  for (MeshKeyframe& pose : mesh.keyframes) {
    pick(pose.positions);
    pick(pose.normals);
  }
  for (uint32_t& index : mesh.indices) index = remap[index];
  // At most 65536 vertices means the highest index is 65535, which still fits 16 bits.
  mesh.indexBits = mesh.positions.size() <= 65536 ? 16 : 32;
}

// Matrix holds row-vector matrices while aiMatrix4x4 uses column vectors, so Decompose needs the
// transpose.
aiMatrix4x4 assimpMatrix(const Matrix& m) {
  // back to column vectors: the transpose
  return aiMatrix4x4(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11],
                     m[15]);
}

}  // namespace

// poses must hold at least one model. poses[0] is extended in place and moved into out.
bool joinKeyframes(std::vector<Model>& poses, std::vector<std::string> names, Model& out,
                   std::string& error) {
  Model& model = poses[0];
  for (size_t k = 1; k < poses.size(); ++k)
    if (!sameShape(model, poses[k])) {
      error = "model file has keyframes that differ in shape";
      return false;
    }
  for (size_t m = 0; m < model.meshes.size(); ++m) {
    Mesh& mesh = model.meshes[m];
    // Every pose, including pose 0, becomes a keyframe. This must happen before shareVertices, so
    // that the vertex keys cover all keyframes.
    for (const Model& pose : poses) mesh.keyframes.push_back({pose.meshes[m].positions, pose.meshes[m].normals});
  }
  for (Mesh& mesh : model.meshes) shareVertices(mesh);

  Animation moves;
  moves.name = "keyframes";
  // Key k sits at tick k, so 5 poses give ticks 0 to 4 and a length of 4. ticksPerSecond stays 0.
  moves.length = double(poses.size() - 1);
  for (size_t f = 0; f < model.frames.size(); ++f) {
    bool moving = false;
    for (const Model& pose : poses) moving |= pose.frames[f].transform != model.frames[f].transform;
    if (!moving) continue;
    Channel channel;
    channel.frame = model.frames[f].name;
    for (size_t k = 0; k < poses.size(); ++k) {
      aiVector3D scale, position;
      aiQuaternion rotation;
      assimpMatrix(poses[k].frames[f].transform).Decompose(scale, rotation, position);
      const double t = double(k);
      channel.position.push_back({t, {position.x, position.y, position.z}});
      channel.rotation.push_back({t, {rotation.x, rotation.y, rotation.z, rotation.w}});
      channel.scale.push_back({t, {scale.x, scale.y, scale.z}});
    }
    moves.channels.push_back(std::move(channel));
  }
  // The animation is added only when some frame's matrix differs in at least one pose.
  if (!moves.channels.empty()) model.animations.push_back(std::move(moves));

  model.keyframeNames = std::move(names);
  out = std::move(model);
  return true;
}

}  // namespace vexlor::platform::modelfile::detail
