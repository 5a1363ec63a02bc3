// Model-file records into object records.
#include "scene3d/object/model_convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gpu/types.h"
#include "platform/modelfile/model_file.h"
#include "platform/sys/paths.h"
#include "scene3d/object/object_store.h"
#include "scene3d/object/vertex_keyframes.h"

namespace vexlor::object {

namespace mf = platform::modelfile;

namespace {

constexpr int kMaxTexCoordSets = 8;  // what a vertex format can name

Mat4 toMat4(const mf::Matrix& m) {
  Mat4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = m[std::size_t(r * 4 + c)];
  return out;
}

Vec3 toVec3(const mf::Vec3& v) { return {v.x, v.y, v.z}; }

gpu::ColorValue toColor(const mf::Color& c) { return {c.r, c.g, c.b, c.a}; }

gpu::Material toMaterial(const mf::Material& m) {
  gpu::Material out;
  out.diffuse = toColor(m.diffuse);
  out.ambient = toColor(m.ambient);
  out.specular = toColor(m.specular);
  out.emissive = toColor(m.emissive);
  out.power = m.power;
  return out;
}

std::uint32_t toArgb(const mf::Color& c) {
  auto byte = [](float f) { return std::uint32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The name a material's diffuse texture is loaded by: the file it names, or the file its
// embedded image was written to. Empty for an untextured material.
std::string diffuseTexture(const mf::Material& m, const std::vector<std::string>& embeddedNames) {
  for (const mf::TextureRef& t : m.textures) {
    if (t.use != mf::TextureRef::Use::Diffuse) continue;
    if (t.embedded >= 0)
      return std::size_t(t.embedded) < embeddedNames.size() ? embeddedNames[std::size_t(t.embedded)] : std::string();
    return t.file;
  }
  return {};
}

// The vertex format of the layout, and its vertex size.
std::uint32_t vertexFormat(const mf::VertexLayout& layout, std::int32_t& size) {
  std::uint32_t fvf = gpu::kFvfXyz;
  size = 12;
  if (layout.normals) {
    fvf |= gpu::kFvfNormal;
    size += 12;
  }
  if (layout.colors) {
    fvf |= gpu::kFvfDiffuse;
    size += 4;
  }
  const int sets = std::min<int>(int(layout.texCoordSizes.size()), kMaxTexCoordSets);
  fvf |= std::uint32_t(sets) << gpu::kFvfTexCountShift;
  for (int i = 0; i < sets; ++i) {
    const int n = layout.texCoordSizes[std::size_t(i)];
    fvf |= n == 1 ? gpu::fvfTexCoordSize1(i) : n == 3 ? gpu::fvfTexCoordSize3(i) : gpu::fvfTexCoordSize2(i);
    size += 4 * (n == 1 ? 1 : n == 3 ? 3 : 2);
  }
  return fvf;
}

void putFloats(std::uint8_t*& at, const float* f, int n) {
  std::memcpy(at, f, std::size_t(n) * 4);
  at += std::size_t(n) * 4;
}

std::unique_ptr<Mesh> convertMesh(const mf::Model& model, const mf::Mesh& from,
                                  const std::vector<std::string>& embeddedNames, std::string& error) {
  if (from.vertexCount() > 65536) {
    error = "mesh \"" + from.name + "\" has " + std::to_string(from.vertexCount()) +
            " vertices, more than 16-bit indices reach";
    return nullptr;
  }
  auto m = std::make_unique<Mesh>();
  m->fvf = vertexFormat(from.layout, m->vertexSize);
  m->vertexCount = std::int32_t(from.vertexCount());
  m->vertices.resize(std::size_t(m->vertexCount) * std::size_t(m->vertexSize));
  const int sets = std::min<int>(int(from.layout.texCoordSizes.size()), kMaxTexCoordSets);
  std::uint8_t* at = m->vertices.data();
  for (std::size_t i = 0; i < from.positions.size(); ++i) {
    const mf::Vec3& p = from.positions[i];
    const float position[3] = {p.x, p.y, p.z};
    putFloats(at, position, 3);
    if (from.layout.normals) {
      const mf::Vec3& n = from.normals[i];
      const float normal[3] = {n.x, n.y, n.z};
      putFloats(at, normal, 3);
    }
    if (from.layout.colors) {
      const std::uint32_t argb = toArgb(from.colors[i]);
      std::memcpy(at, &argb, 4);
      at += 4;
    }
    for (int s = 0; s < sets; ++s) {
      const int n = from.layout.texCoordSizes[std::size_t(s)];
      putFloats(at, from.texCoords[std::size_t(s)][i].data(), n == 1 ? 1 : n == 3 ? 3 : 2);
    }
  }

  m->indices.assign(from.indices.begin(), from.indices.end());  // each below 65536: checked above
  m->indexCount = std::int32_t(m->indices.size());
  m->primitiveType = 4;  // triangle list
  m->drawVertexCount = m->vertexCount;
  m->drawPrimitiveCount = m->indexCount / 3;

  // One material: the mesh's own. Several: one draw per run of the index list.
  if (from.subMaterials.size() == 1) {
    const mf::Material& material = model.materials[from.subMaterials[0].material];
    m->usesMaterial = true;
    m->material = toMaterial(material);
    const std::string texture = diffuseTexture(material, embeddedNames);
    if (!texture.empty()) {
      m->textures.emplace_back();
      setName(m->textures.back().fileName, texture.c_str());
    }
  } else if (from.subMaterials.size() > 1) {
    m->usesMaterial = true;
    m->subMaterialMode = true;
    m->material = toMaterial(model.materials[from.subMaterials[0].material]);
    for (const mf::SubMaterial& run : from.subMaterials) {
      const mf::Material& material = model.materials[run.material];
      MultiMaterial mm;
      // The entry's name is the texture it is drawn with.
      setName(mm.name, diffuseTexture(material, embeddedNames).c_str());
      mm.material = toMaterial(material);
      mm.startIndex = std::int32_t(run.startIndex);
      mm.indexCount = std::int32_t(run.indexCount);
      mm.primitiveCount = std::int32_t(run.indexCount / 3);
      m->multiMaterials.push_back(mm);
    }
  }

  for (const mf::Bone& b : from.bones) {
    Bone bone;
    setName(bone.name, b.name.data(), b.name.size());
    bone.vertices = b.vertices;
    bone.weights = b.weights;
    bone.offset = toMat4(b.offset);
    m->bones.push_back(std::move(bone));
  }

  // A single keyframe is the pose already in the vertices.
  if (from.keyframes.size() > 1) {
    auto k = std::make_shared<VertexKeyframes>();
    k->vertexCount = m->vertexCount;
    for (const mf::MeshKeyframe& pose : from.keyframes) {
      std::vector<Vec3>& positions = k->positions.emplace_back();
      positions.reserve(pose.positions.size());
      for (const mf::Vec3& p : pose.positions) positions.push_back(toVec3(p));
      if (!from.layout.normals) continue;
      std::vector<Vec3>& normals = k->normals.emplace_back();
      normals.reserve(pose.normals.size());
      for (const mf::Vec3& n : pose.normals) normals.push_back(toVec3(n));
    }
    m->keyframes = std::move(k);
  }
  return m;
}

// Key times are whole ticks in our records; the file's are rounded.
std::uint32_t tick(double time) {
  if (!(time > 0)) return 0;
  return time >= 4294967295.0 ? 0xFFFFFFFFu : std::uint32_t(std::llround(time));
}

// Position or scale keys with the slope towards the next key, so that sampling between two
// keys blends straight from one to the other.
std::vector<PositionKey> vectorKeys(const std::vector<mf::VectorKey>& keys) {
  std::vector<PositionKey> out(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out[i].time = tick(keys[i].time);
    out[i].value = toVec3(keys[i].value);
  }
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    const float span = float(out[i + 1].time) - float(out[i].time);
    if (span <= 0) continue;  // keys that round to one tick: the later one takes over there
    const Vec3 a = out[i].value, b = out[i + 1].value;
    out[i].slope = {(b.x - a.x) / span, (b.y - a.y) / span, (b.z - a.z) / span};
  }
  return out;
}

std::unique_ptr<AnimationSet> convertAnimation(const mf::Animation& from) {
  auto set = std::make_unique<AnimationSet>();
  setName(set->name, from.name.data(), from.name.size());
  double end = from.length;
  std::unique_ptr<Animation>* tail = &set->first;
  for (const mf::Channel& channel : from.channels) {
    auto a = std::make_unique<Animation>();
    setName(a->name, channel.frame.data(), channel.frame.size());
    a->positionKeys = vectorKeys(channel.position);
    a->scaleKeys = vectorKeys(channel.scale);
    for (const mf::RotationKey& k : channel.rotation) {
      const mf::Quaternion& q = k.value;
      a->rotationKeys.push_back({tick(k.time), Quat{q.x, q.y, q.z, q.w}});
    }
    for (const auto* keys : {&channel.position, &channel.scale})
      if (!keys->empty()) end = std::max(end, keys->back().time);
    if (!channel.rotation.empty()) end = std::max(end, channel.rotation.back().time);
    *tail = std::move(a);
    tail = &(*tail)->next;
  }
  set->length = std::int32_t(std::min<double>(std::ceil(std::max(end, 0.0)), 2147483647.0));
  return set;
}

// A piece of a name safe to use in a file name: letters, digits, '-' and '_' only.
std::string fileNamePart(const std::string& text, std::size_t most) {
  std::string out;
  for (char c : text) {
    if (out.size() == most) break;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
  }
  return out;
}

// Writes each embedded texture into the temporary media folder as
// "<model name>-<index>.<encoding>", and gives the names the textures are to be loaded by:
// bare when the model's textures are looked for in that folder anyway, else the full path.
std::vector<std::string> writeEmbeddedTextures(const mf::Model& model, const std::string& path) {
  std::vector<std::string> names(model.embeddedTextures.size());
  if (names.empty()) return names;
  const std::string folder = temporaryMediaFolder();
  if (folder.empty()) return names;  // nowhere private to put them: left untextured
  const bool bare = textureFolder(path) == folder;
  const std::size_t slash = path.find_last_of("/\\");
  std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  stem = fileNamePart(stem, 64);
  if (stem.empty()) stem = "model";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const mf::EmbeddedTexture& t = model.embeddedTextures[i];
    std::string extension = fileNamePart(t.formatHint, 8);
    if (extension.empty()) extension = "bin";
    const std::string name = stem + "-" + std::to_string(i) + "." + extension;
    if (!platform::sys::writeFileReplacing(folder + name, std::string(t.bytes.begin(), t.bytes.end()))) continue;
    names[i] = bare ? name : folder + name;
  }
  return names;
}

}  // namespace

std::unique_ptr<Object> convertModel(const mf::Model& model, const std::vector<std::string>& embeddedNames,
                                     std::string& error) {
  if (model.frames.empty()) {
    error = "the model has no frames";
    return nullptr;
  }
  auto object = std::make_unique<Object>();
  // Every frame made first, then hung under its parent: the first child as the parent's
  // child, each further one as the sibling of the one before.
  std::vector<std::unique_ptr<Frame>> made(model.frames.size());
  for (std::size_t i = 0; i < model.frames.size(); ++i) {
    const mf::Frame& from = model.frames[i];
    auto f = std::make_unique<Frame>();
    setName(f->name, from.name.data(), from.name.size());
    f->baseTransform = toMat4(from.transform);
    f->local = f->baseTransform;
    if (from.mesh >= 0) {
      f->mesh = convertMesh(model, model.meshes[std::size_t(from.mesh)], embeddedNames, error);
      if (!f->mesh) return nullptr;
    }
    made[i] = std::move(f);
  }
  std::vector<Frame*> frames(made.size());
  for (std::size_t i = 0; i < made.size(); ++i) frames[i] = made[i].get();
  for (std::size_t i = 0; i < model.frames.size(); ++i) {
    std::unique_ptr<Frame> next;
    const std::vector<std::uint32_t>& children = model.frames[i].children;
    for (auto c = children.rbegin(); c != children.rend(); ++c) {
      made[*c]->sibling = std::move(next);
      next = std::move(made[*c]);
    }
    frames[i]->child = std::move(next);
  }
  object->root = std::move(made[0]);
  if (!model.animations.empty()) object->animationSet = convertAnimation(model.animations[0]);
  return object;
}

std::unique_ptr<Object> convertModelFile(const std::string& path, std::string& error) {
  try {
    mf::Model model;
    if (!mf::readModelFile(path, model, error)) return nullptr;
    const std::vector<std::string> embeddedNames = writeEmbeddedTextures(model, path);
    return convertModel(model, embeddedNames, error);
  } catch (const std::bad_alloc&) {
    error = "the model is too large for the memory available";
    return nullptr;
  }
}

}  // namespace vexlor::object
