// Assimp's scene as a Model. Nothing Assimp hands back is taken on trust: every array it
// describes by a count must be there, every index must lie inside what it indexes, and
// the node tree must be a tree.
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/modelfile/import.h"

namespace vexlor::platform::modelfile::detail {

namespace {

// Turns an Assimp scene into a Model. Each part that Assimp hands over is checked against its own
// counts before it is read. run() converts materials, then frames, then animations. The frame walk
// merges the meshes each node names into one Mesh, whose material runs index the materials already
// converted. The first failure goes through fail(), which writes the format name and the reason
// into error_ and returns false. That false ends the chain with out_ partly filled.
constexpr size_t kMaxFrames = size_t(1) << 20;
// Checked in size_t before a part's vertices are appended, so base plus any vertex index of that
// part still fits the uint32_t indices.
constexpr size_t kMaxVertices = size_t(1) << 28;

// The copy is capped at MAXLEN-1 bytes, so a length field larger than the fixed buffer cannot read
// past it.
std::string text(const aiString& s) {
  return std::string(s.data, std::min<size_t>(s.length, MAXLEN - 1));
}

// Assimp's matrices are for column vectors; ours for row vectors: the transpose.
Matrix matrix(const aiMatrix4x4& m) {
  // a1,b1,c1,d1 is Assimp's first column and becomes our first row. The translation a4,b4,c4
  // therefore lands in the first three entries of the fourth row.
  return {m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2,
          m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4};
}

Vec3 vec(const aiVector3D& v) { return {v.x, v.y, v.z}; }

// A quaternion stands for the same rotation in either convention.
Quaternion quaternion(const aiQuaternion& q) { return {q.x, q.y, q.z, q.w}; }

class Converter {
 public:
  // Holds references to the scene, the output model and the error text, so it must not outlive any
  // of them. It is built for a single run().
  Converter(const aiScene& scene, Format format, Model& out, std::string& error)
      : scene_(scene), format_(format), out_(out), error_(error) {}

  // Materials must come first, because mesh() rejects any material index not below
  // out_.materials.size(). The && stops at the first step that fails.
  bool run() {
    return materials() && frames() && animations();
  }

 private:
  bool fail(const std::string& what) {
    // Every error message has the same shape: the format's display name, " file: ", then the
    // reason.
    error_ = std::string(formatInfo(format_).name) + " file: " + what;
    return false;
  }

  // Depth-first walk with an explicit stack of (node, parent frame index) pairs, so a very deep
  // tree cannot overflow the call stack.
  bool frames() {
    if (!scene_.mRootNode) return fail("has no frames");
    std::unordered_set<const aiNode*> seen;
    std::vector<std::pair<const aiNode*, int32_t>> stack{{scene_.mRootNode, -1}};
    while (!stack.empty()) {
      const auto [node, parent] = stack.back();
      stack.pop_back();
      // A node reached a second time, through a shared child or a cycle, is rejected, as is a null
      // child. The seen set also guarantees the loop ends.
      if (!node || !seen.insert(node).second) return fail("has a frame tree that is not a tree");
      if (out_.frames.size() >= kMaxFrames) return fail("has too many frames");
      // The index the frame is about to take in out_.frames, read before the push_back.
      const int32_t index = int32_t(out_.frames.size());
      Frame frame;
      frame.name = text(node->mName);
      // The root Assimp adds above several top-level frames has no name in the file.
      if (parent < 0 && format_ == Format::X && frame.name == "$dummy_root") frame.name.clear();
      frame.transform = matrix(node->mTransformation);
      frame.parent = parent;
      if (node->mNumMeshes && !node->mMeshes) return fail("has a frame without its meshes");
      // The mesh numbers are copied out before the frame is moved into out_.frames.
      std::vector<unsigned> meshes(node->mMeshes, node->mMeshes + node->mNumMeshes);
      out_.frames.push_back(std::move(frame));
      if (parent >= 0) out_.frames[size_t(parent)].children.push_back(uint32_t(index));
      // The reference into out_.frames stays valid during mesh(), which appends only to
      // out_.meshes. A frame with no triangles keeps its default mesh value.
      if (!meshes.empty() && !mesh(meshes, out_.frames[size_t(index)])) return false;
      if (node->mNumChildren && !node->mChildren) return fail("has a frame without its children");
      // Children are pushed last to first, so they pop in file order. Frames are numbered in
      // pre-order and every parent has a lower index. Example: root with children A then B gives
      // root 0, A 1, A's subtree, then B.
      for (unsigned c = node->mNumChildren; c-- > 0;) stack.emplace_back(node->mChildren[c], index);
    }
    return true;
  }

  // The meshes one frame holds, joined into one mesh with a sub-material run each.
  bool mesh(const std::vector<unsigned>& indices, Frame& frame) {
    std::vector<const aiMesh*> parts;
    for (unsigned i : indices) {
      if (i >= scene_.mNumMeshes || !scene_.mMeshes || !scene_.mMeshes[i]) return fail("has a frame naming a mesh that does not exist");
      const aiMesh* m = scene_.mMeshes[i];
      // Every part must carry positions and at least one vertex. Faces may be absent only when the
      // count is zero.
      if (!m->mVertices || m->mNumVertices == 0 || (m->mNumFaces && !m->mFaces)) return fail("has a mesh without its data");
      parts.push_back(m);
    }
    Mesh mesh;
    // The merged mesh takes the first part's name. The others' names are dropped.
    mesh.name = text(parts[0]->mName);
    unsigned sets = 0;
    // The layout is the union over all parts: if any part has normals or colours, every merged
    // vertex gets one, and parts without them are filled with defaults.
    for (const aiMesh* m : parts) {
      mesh.layout.normals |= m->mNormals != nullptr;
      mesh.layout.colors |= m->mColors[0] != nullptr;
      // The set count is one past the highest set any part uses. Example: sets 0 and 2 used gives
      // 3 sets, and set 1 is all zeros.
      for (unsigned s = 0; s < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++s)
        if (m->mTextureCoords[s]) sets = std::max(sets, s + 1);
    }
    mesh.layout.texCoordSizes.assign(sets, 2);
    for (unsigned s = 0; s < sets; ++s) {
      unsigned size = 0;
      for (const aiMesh* m : parts)
        if (m->mTextureCoords[s]) size = std::max(size, std::min(m->mNumUVComponents[s], 3u));
      // Each set's width is the widest any part declares, capped at 3. A set with no declared
      // width is treated as 2 components.
      mesh.layout.texCoordSizes[s] = uint8_t(size ? size : 2);
    }
    mesh.texCoords.resize(sets);

    for (const aiMesh* m : parts) {
      if (m->mMaterialIndex >= out_.materials.size()) return fail("has a mesh with a material that does not exist");
      // Offset of this part's first vertex in the merged arrays. It is added to the part's face
      // and bone-weight vertex indices.
      const uint32_t base = uint32_t(mesh.positions.size());
      if (size_t(base) + m->mNumVertices > kMaxVertices) return fail("has too many vertices");
      for (unsigned v = 0; v < m->mNumVertices; ++v) {
        mesh.positions.push_back(vec(m->mVertices[v]));
        if (mesh.layout.normals) mesh.normals.push_back(m->mNormals ? vec(m->mNormals[v]) : Vec3{});
        for (unsigned s = 0; s < sets; ++s) {
          const aiVector3D* uv = m->mTextureCoords[s];
          const uint8_t size = mesh.layout.texCoordSizes[s];
          // Components beyond the set's width are written as 0, so a 2-wide set stores (u, v, 0).
          mesh.texCoords[s].push_back(uv ? std::array<float, 3>{uv[v].x, size > 1 ? uv[v].y : 0, size > 2 ? uv[v].z : 0}
                                         : std::array<float, 3>{0, 0, 0});
        }
        if (mesh.layout.colors) {
          // Parts without colours get opaque white, which leaves the material colour unchanged
          // when the two are multiplied.
          const aiColor4D c = m->mColors[0] ? m->mColors[0][v] : aiColor4D(1, 1, 1, 1);
          mesh.colors.push_back({c.r, c.g, c.b, c.a});
        }
      }
      // One sub-material run per part. It starts where this part's indices begin in the shared
      // index list.
      SubMaterial run{m->mMaterialIndex, uint32_t(mesh.indices.size()), 0};
      for (unsigned f = 0; f < m->mNumFaces; ++f) {
        const aiFace& face = m->mFaces[f];
        // Only triangles are kept. A part made only of points or lines contributes vertices but no
        // run.
        if (face.mNumIndices != 3) continue;  // points and lines are not drawn
        if (!face.mIndices) return fail("has a face without its corners");
        for (int c = 0; c < 3; ++c) {
          // Each corner is checked against this part's own vertex count before the base offset is
          // added.
          if (face.mIndices[c] >= m->mNumVertices) return fail("has a face with a vertex index out of range");
          mesh.indices.push_back(base + face.mIndices[c]);
        }
      }
      run.indexCount = uint32_t(mesh.indices.size()) - run.startIndex;
      // Runs with no triangles are left out, so every recorded run draws something.
      if (run.indexCount) mesh.subMaterials.push_back(run);
      if (!bones(*m, base, mesh)) return false;
    }
    // When no part had a triangle, the vertices gathered are thrown away with the local mesh and
    // the frame keeps no mesh.
    if (mesh.indices.empty()) return true;  // nothing left to draw: the frame has no mesh
    // 16-bit indices suffice up to 65536 vertices, whose highest index is 65535. One more vertex
    // switches to 32 bits.
    mesh.indexBits = mesh.positions.size() <= 65536 ? 16 : 32;
    frame.mesh = int32_t(out_.meshes.size());
    out_.meshes.push_back(std::move(mesh));
    return true;
  }

  // A bone named again by a later part with the same offset is the same bone.
  bool bones(const aiMesh& m, uint32_t base, Mesh& mesh) {
    // Each bone's weights are checked before any are copied, so a bad bone fails the whole
    // conversion.
    if (m.mNumBones && !m.mBones) return fail("has a mesh without its bones");
    for (unsigned b = 0; b < m.mNumBones; ++b) {
      const aiBone* bone = m.mBones[b];
      if (!bone || (bone->mNumWeights && !bone->mWeights)) return fail("has a bone without its weights");
      const std::string name = text(bone->mName);
      const Matrix offset = matrix(bone->mOffsetMatrix);
      Bone* target = nullptr;
      for (Bone& existing : mesh.bones)
        if (existing.name == name && existing.offset == offset) target = &existing;
      if (!target) {
        mesh.bones.push_back(Bone{name, offset, {}, {}});
        target = &mesh.bones.back();
      }
      for (unsigned w = 0; w < bone->mNumWeights; ++w) {
        const aiVertexWeight& weight = bone->mWeights[w];
        if (weight.mVertexId >= m.mNumVertices) return fail("has a bone weight for a vertex that does not exist");
        if (!std::isfinite(weight.mWeight)) return fail("has a bone weight that is not a number");
        // Weights are stored against merged vertex numbers. Bones shared across parts thus gather
        // weights from every part.
        target->vertices.push_back(base + weight.mVertexId);
        target->weights.push_back(weight.mWeight);
      }
    }
    return true;
  }

  bool materials() {
    // A non-zero count with a null array is rejected up front rather than read.
    if (scene_.mNumMaterials && !scene_.mMaterials) return fail("has no materials where it says it has");
    for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
      const aiMaterial* m = scene_.mMaterials[i];
      if (!m) return fail("has a material without its data");
      Material material;
      aiString name;
      if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) material.name = text(name);
      // A colour missing from the material leaves the Material's default value in place.
      auto color = [&](const char* key, unsigned type, unsigned index, Color& out) {
        aiColor4D c;
        if (aiGetMaterialColor(m, key, type, index, &c) == AI_SUCCESS) out = {c.r, c.g, c.b, c.a};
      };
      color(AI_MATKEY_COLOR_DIFFUSE, material.diffuse);
      color(AI_MATKEY_COLOR_AMBIENT, material.ambient);
      color(AI_MATKEY_COLOR_SPECULAR, material.specular);
      color(AI_MATKEY_COLOR_EMISSIVE, material.emissive);
      float value;
      // Non-finite shininess or opacity values are ignored like absent keys.
      if (m->Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS && std::isfinite(value)) material.power = value;
      // An opacity given apart from the diffuse colour becomes its alpha.
      if (m->Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS && std::isfinite(value) && material.diffuse.a == 1)
        material.diffuse.a = value;
      if (!textures(*m, material)) return false;
      out_.materials.push_back(std::move(material));
    }
    return true;
  }

  bool textures(const aiMaterial& m, Material& material) {
    using Use = TextureRef::Use;
    // Several Assimp texture types map to one use. The pairs are scanned in this order, which
    // fixes the order of material.textures.
    static constexpr std::pair<aiTextureType, Use> kKinds[] = {
        {aiTextureType_DIFFUSE, Use::Diffuse},     {aiTextureType_BASE_COLOR, Use::Diffuse},
        {aiTextureType_SPECULAR, Use::Specular},   {aiTextureType_NORMALS, Use::Normal},
        {aiTextureType_HEIGHT, Use::Normal},       {aiTextureType_EMISSIVE, Use::Emissive},
        {aiTextureType_EMISSION_COLOR, Use::Emissive}, {aiTextureType_LIGHTMAP, Use::Light},
        {aiTextureType_AMBIENT_OCCLUSION, Use::Light}, {aiTextureType_AMBIENT, Use::Other},
        {aiTextureType_SHININESS, Use::Other},     {aiTextureType_OPACITY, Use::Other},
        {aiTextureType_DISPLACEMENT, Use::Other},  {aiTextureType_REFLECTION, Use::Other},
        {aiTextureType_METALNESS, Use::Other},     {aiTextureType_DIFFUSE_ROUGHNESS, Use::Other},
        {aiTextureType_UNKNOWN, Use::Other},
    };
    for (const auto& [type, use] : kKinds) {
      const unsigned count = m.GetTextureCount(type);
      for (unsigned i = 0; i < count; ++i) {
        aiString path;
        unsigned uvIndex = 0;
        // A slot Assimp cannot read is skipped rather than failing the conversion.
        if (m.GetTexture(type, i, &path, nullptr, &uvIndex) != AI_SUCCESS) continue;
        TextureRef ref;
        ref.use = use;
        // A UV index beyond Assimp's set limit falls back to set 0.
        ref.texCoordSet = uvIndex < AI_MAX_NUMBER_OF_TEXTURECOORDS ? uvIndex : 0;
        const std::string name = text(path);
        // A "*n" name that does not resolve fails the whole conversion. A plain name always
        // succeeds.
        if (!embedded(name, ref)) return false;
        // glTF gives its base colour texture under both names.
        bool repeated = false;
        // The same use, file and embedded index counts as one texture, whatever Assimp type it
        // came under.
        for (const TextureRef& other : material.textures)
          repeated |= other.use == ref.use && other.file == ref.file && other.embedded == ref.embedded;
        if (!repeated) material.textures.push_back(std::move(ref));
      }
    }
    return true;
  }

  // A texture name is an embedded texture when it is "*n" or the name of one.
  bool embedded(const std::string& name, TextureRef& ref) {
    // Digits are parsed by hand. Parsing stops with a failure once n exceeds the texture count, so
    // a long digit string cannot overflow. Example: "*12" with 3 textures parses to 12, then the
    // range check below rejects it.
    if (!name.empty() && name[0] == '*') {
      size_t n = 0;
      for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || n > scene_.mNumTextures) return fail("names an embedded texture that does not exist");
        n = n * 10 + size_t(name[i] - '0');
      }
      // A bare "*" with no digits is rejected here, as is any n not below mNumTextures.
      if (name.size() < 2 || n >= scene_.mNumTextures || !scene_.mTextures) return fail("names an embedded texture that does not exist");
      ref.embedded = int32_t(n);
      return true;
    }
    // A plain name is kept as a file and also linked to an embedded texture whose stored file name
    // matches exactly. When several match, the last wins.
    ref.file = name;
    for (unsigned t = 0; t < scene_.mNumTextures && scene_.mTextures; ++t)
      if (scene_.mTextures[t] && !name.empty() && text(scene_.mTextures[t]->mFilename) == name) ref.embedded = int32_t(t);
    return true;
  }

  bool animations() {
    if (scene_.mNumAnimations && !scene_.mAnimations) return fail("has no animations where it says it has");
    for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
      const aiAnimation* anim = scene_.mAnimations[a];
      if (!anim || (anim->mNumChannels && !anim->mChannels)) return fail("has an animation without its data");
      Animation animation;
      animation.name = text(anim->mName);
      // Non-finite or non-positive tick rates and durations become 0.
      animation.ticksPerSecond = std::isfinite(anim->mTicksPerSecond) && anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 0;
      animation.length = std::isfinite(anim->mDuration) && anim->mDuration > 0 ? anim->mDuration : 0;
      for (unsigned c = 0; c < anim->mNumChannels; ++c) {
        const aiNodeAnim* ch = anim->mChannels[c];
        if (!ch || (ch->mNumPositionKeys && !ch->mPositionKeys) || (ch->mNumRotationKeys && !ch->mRotationKeys) ||
            (ch->mNumScalingKeys && !ch->mScalingKeys))
          return fail("has an animation channel without its keys");
        Channel channel;
        channel.frame = text(ch->mNodeName);
        for (unsigned k = 0; k < ch->mNumPositionKeys; ++k)
          channel.position.push_back({time(ch->mPositionKeys[k].mTime), vec(ch->mPositionKeys[k].mValue)});
        for (unsigned k = 0; k < ch->mNumRotationKeys; ++k)
          channel.rotation.push_back({time(ch->mRotationKeys[k].mTime), quaternion(ch->mRotationKeys[k].mValue)});
        for (unsigned k = 0; k < ch->mNumScalingKeys; ++k)
          channel.scale.push_back({time(ch->mScalingKeys[k].mTime), vec(ch->mScalingKeys[k].mValue)});
        // Keys are sorted by time. The stable sort keeps keys with equal times in file order.
        auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        std::stable_sort(channel.position.begin(), channel.position.end(), byTime);
        std::stable_sort(channel.rotation.begin(), channel.rotation.end(), byTime);
        std::stable_sort(channel.scale.begin(), channel.scale.end(), byTime);
        animation.channels.push_back(std::move(channel));
      }
      out_.animations.push_back(std::move(animation));
    }
    return true;
  }

  // A NaN time would break the < ordering the sort relies on. Non-finite times therefore become 0.
  static double time(double t) { return std::isfinite(t) ? t : 0; }

  const aiScene& scene_;
  Format format_;
  Model& out_;
  std::string& error_;
};

}  // namespace

// Writes into out and error. On false, out may hold whatever was converted before the failure.
bool convertScene(const aiScene& scene, Format format, Model& out, std::string& error) {
  return Converter(scene, format, out, error).run();
}

}  // namespace vexlor::platform::modelfile::detail
