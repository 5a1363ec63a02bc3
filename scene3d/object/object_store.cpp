// The object and mesh tables, the number checks, set-up and deletion.
#include "scene3d/object/object_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "image/image_module.h"
#include "platform/audio/recorder.h"
#include "scene3d/object/vertex_keyframes.h"
#include "scene3d/object/vxo.h"

namespace vexlor::object {

ObjectState& objectState() {
  static ObjectState s;
  return s;
}

Object* findObject(int n) {
  auto& objects = objectState().objects;
  if (!validNumber(n) || std::size_t(n) >= objects.size()) return nullptr;
  return objects[std::size_t(n)].get();
}

Mesh* findMesh(int n) {
  auto& meshes = objectState().meshes;
  if (!validNumber(n) || std::size_t(n) >= meshes.size()) return nullptr;
  return meshes[std::size_t(n)].get();
}

namespace {

Object* existing(int n, bool instances) {
  if (!validNumber(n)) {
    RaiseRuntimeError(kObjectNumberIllegal);
    return nullptr;
  }
  Object* o = findObject(n);
  if (!o || (!o->root && !o->isInstance())) {
    RaiseRuntimeError(kObjectMissing);
    return nullptr;
  }
  if (o->isInstance() && !instances && !objectState().admitInstances) return nullptr;
  return o;
}

}  // namespace

Object* objectMustExist(int n) { return existing(n, false); }
Object* objectOrInstanceMustExist(int n) { return existing(n, true); }

bool objectMustNotExist(int n) {
  if (!validNumber(n)) {
    RaiseRuntimeError(kObjectNumberIllegal);
    return false;
  }
  if (findObject(n)) {
    RaiseRuntimeError(kObjectExists);
    return false;
  }
  return true;
}

Frame* limbMustExist(int n, int limb, Object** object) {
  Object* o = objectMustExist(n);
  if (object) *object = o;
  if (!o) return nullptr;
  if (limb > kMaxNumber) {
    RaiseRuntimeError(kLimbNumberIllegal);
    if (object) *object = nullptr;
    return nullptr;
  }
  if (o->isInstance()) return nullptr;
  if (limb < 0 || limb >= o->limbCount() || !o->limbs[std::size_t(limb)]) {
    RaiseRuntimeError(kLimbMissing);
    if (object) *object = nullptr;
    return nullptr;
  }
  return o->limbs[std::size_t(limb)];
}

Mesh* meshMustExist(int n) {
  if (!validNumber(n)) {
    RaiseRuntimeError(kMeshNumberIllegal);
    return nullptr;
  }
  Mesh* m = findMesh(n);
  if (!m) RaiseRuntimeError(kMeshMissing);
  return m;
}

bool growObjectTable(int n) {
  auto& objects = objectState().objects;
  const std::size_t size = objects.size();
  if (std::size_t(n) < size) return true;
  const std::size_t grown = std::size_t(n) >= size + 50 ? std::size_t(n) + 5 : size + 50;
  try {
    objects.resize(grown);
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kTableAllocationFailed);
    return false;
  }
  return true;
}

std::size_t objectTableSize() { return objectState().objects.size(); }

Object* storeObject(int n, std::unique_ptr<Object> object) {
  ObjectState& s = objectState();
  if (!growObjectTable(n)) return nullptr;
  Object* o = object.get();
  s.objects[std::size_t(n)] = std::move(object);
  if (std::find(s.drawList.begin(), s.drawList.end(), n) == s.drawList.end()) s.drawList.push_back(n);
  return o;
}

bool storeMesh(int n, std::unique_ptr<Mesh> mesh) {
  auto& meshes = objectState().meshes;
  try {
    if (std::size_t(n) >= meshes.size()) meshes.resize(std::size_t(n) + 5);
  } catch (const std::bad_alloc&) {
    RaiseRuntimeError(kMeshMemoryFailed);
    return false;
  }
  if (meshes[std::size_t(n)]) objectState().manager.forgetMesh(meshes[std::size_t(n)].get());
  meshes[std::size_t(n)] = std::move(mesh);
  return true;
}

namespace {

// The camera frames each new object while auto-framing is on. The entry belongs to the
// camera module's slot; a build whose camera slot has no such entry frames nothing.
template <typename Camera>
void autoFrame(const Camera& camera, float size) {
  if constexpr (requires { camera.AutoFrameObject; })
    if (camera.AutoFrameObject) camera.AutoFrameObject(0, 0, 0, size);
}

}  // namespace

void setUpObject(Object& o, std::optional<float> size) {
  o.buildLists();
  AnimationSet* set = o.animationSet.get();
  if (set && !set->first) {
    o.animationSet.reset();
    set = nullptr;
  }
  const FrameNames names(o);
  if (!set || set->first->keyframed) bindBones(o, names);
  // Each animation drives the first frame of its name.
  for (Animation* a = set ? set->first.get() : nullptr; a; a = a->next.get())
    a->frame = names.find(a->name);
  for (Mesh* m : o.meshes) {
    if (m->restVertices.empty()) m->restVertices = m->vertices;
    // Ghosted meshes from a file make a ghosted object, drawn in the sorted pass.
    if (m->ghost) o.ghost = true;
  }
  for (Frame* f : o.limbs) f->rebuildUserTransform();
  o.sortedPass = o.noDepth || o.transparent || o.locked || o.ghost;
  o.position = {};
  o.previousPosition = {};
  o.rotation = {};
  o.scale = {1, 1, 1};
  o.freeRotation = false;
  o.totalFrames = o.endFrame =
      set ? float(std::max(set->length, 0)) : float(vertexKeyframeLength(o));
  rebuildWorldMatrix(o);
  computeBounds(o);
  o.setUpSize = size ? *size : o.radius;
  o.changed = true;
  objectState().manager.queue();
  autoFrame(GetLinkTable().camera, o.setUpSize);
}

Object* installLoadedObject(int n, std::unique_ptr<Object> object) {
  if (!object || !object->root) {
    RaiseRuntimeError(kLoadFailed);
    return nullptr;
  }
  Object* o = storeObject(n, std::move(object));
  if (o) setUpObject(*o, std::nullopt);
  return o;
}

std::string textureFolder(const std::string& file) {
  auto endsWith = [&](const char* tail) {
    const std::size_t n = std::strlen(tail);
    if (file.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(file[file.size() - n + i])) != tail[i]) return false;
    return true;
  };
  if (endsWith(".mdl")) return temporaryMediaFolder();
  const std::size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string temporaryMediaFolder() {
  // The folder the engine unpacks its media to, when it has one.
  if (const CoreData* core = objectState().core; core && core->mediaFolder[0]) {
    std::string folder(core->mediaFolder, strnlen(core->mediaFolder, sizeof core->mediaFolder));
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
  }
  // The engine's one private temporary folder (recordings go there too): made for this user
  // alone, and refused when it is someone else's, so no other user can plant or read the
  // files unpacked there.
  const std::string folder = platform::audio::privateTempFolder("vxldata");
  return folder.empty() ? std::string() : folder + "/";
}

namespace {

int loadTextureImage(const Name& name, const std::string& folder, int divide) {
  if (!name[0]) return 0;
  const std::string file = name.data();
  if (!folder.empty())
    if (int image = image::loadInternalImage((folder + file).c_str(), divide)) return image;
  return image::loadInternalImage(file.c_str(), divide);
}

}  // namespace

void loadTextures(Object& o, const std::string& folder, int divide) {
  for (Mesh* m : o.meshes) {
    for (MeshTexture& t : m->textures) {
      t.image = loadTextureImage(t.fileName, folder, divide);
      t.texture = t.image ? image::imageTexture(t.image) : nullptr;
      // A stage saved untextured (select the colour) shows its texture once it has one:
      // texture times colour. Other operations (adding a light map, ...) stay as saved.
      if (t.texture && t.colorOp == 2) {
        t.colorOp = 4;
        t.colorArg = 2;
      }
    }
    for (MultiMaterial& mm : m->multiMaterials) {
      const int image = loadTextureImage(mm.name, folder, divide);
      mm.texture = image ? image::imageTexture(image) : nullptr;
    }
  }
  o.changed = true;
}

void destroyObject(int n) {
  ObjectState& s = objectState();
  Object* o = findObject(n);
  if (!o) return;
  // Callbacks first, while the object is whole; one may not register or delete more.
  const std::vector<DestroyCallback> callbacks = o->destroyCallbacks;
  for (const DestroyCallback& c : callbacks)
    if (c.callback) c.callback(n, c.userValue);
  o = findObject(n);
  if (!o) return;
  if (!o->isInstance()) {
    s.manager.forgetObject(*o);
    // Instances made from it would draw a shape that is gone.
    for (std::size_t i = 0; i < s.objects.size(); ++i)
      if (s.objects[i] && s.objects[i]->instanceSource == o) destroyObject(int(i));
    if (o->shadowCaster) --s.shadowCasters;
    if (o->reflectionPlane) --s.reflectionPlanes;
  }
  // A new object under this number starts without the shaders this one was given.
  const ShaderLink& shaderLink = GetLinkTable().shaders;
  if (shaderLink.ForgetObject) shaderLink.ForgetObject(n);
  s.objects[std::size_t(n)].reset();
  s.drawList.erase(std::remove(s.drawList.begin(), s.drawList.end(), n), s.drawList.end());
}

void clearAll() {
  ObjectState& s = objectState();
  s.manager.forgetAll();
  s.objects.clear();
  s.drawList.clear();
  s.meshes.clear();
  s.cubeTextures.clear();
  s.shadowCasters = s.reflectionPlanes = 0;
  s.admitInstances = false;
}

std::unique_ptr<Object> copyObject(const Object& object) {
  try {
    const std::vector<std::uint8_t> image = vxo::write(object);
    return vxo::read(image.data(), image.size());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace vexlor::object
