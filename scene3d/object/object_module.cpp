// The module's entries: lifecycle, frame passes, and the routines it lends.
#include "scene3d/object/object_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gpu/resources.h"
#include "scene3d/object/object_ops.h"
#include "scene3d/object/object_store.h"

namespace vexlor {

using namespace object;

namespace {

// The four module handles are ignored; the module starts from empty object and mesh tables.
void objectConstructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) { clearAll(); }

// Objects are the module's resources: a program that closes the engine and starts it again
// begins with none.
void objectDestructor() {
  // Tables are emptied while the core data pointer is still set, and it is cleared only
  // afterwards.
  clearAll();
  // Until PassCoreData runs again, entries that read core data, such as
  // SetObjectToCameraOrientation, find none and do nothing.
  objectState().core = nullptr;
}

void objectSetErrorHandler(int*) {}

void objectPassCoreData(CoreData* data) { objectState().core = data; }

void objectRefreshD3D(int mode) { objectState().manager.refresh(mode); }

void objectUpdate() { objectState().manager.update(); }

// For SetCameraToObjectOrientation: the object's vectors, angles and rotation as its
// placement gives them now (a move since the last frame counts).
bool getObjectOrientation(int number, ObjectOrientation* out) {
  // Fails on a missing object or a null out, leaving out untouched.
  const Object* o = findObject(number);
  if (!o || !out) return false;
  // The rotation here comes from the object's full placement rotation, so a fixed pivot is part of
  // it, unlike angleRotation in the placement file.
  const Mat4 r = rotationOf(*o);
  auto axis = [&](maths3d::Vec3 v) {
    // Each axis is a local unit vector turned by the rotation and renormalised; with no rotation,
    // look comes out as (0, 0, 1).
    const maths3d::Vec3 t = maths3d::normalize(maths3d::transformNormal(v, r));
    return CameraVector{t.x, t.y, t.z};
  };
  out->look = axis({0, 0, 1});
  out->up = axis({0, 1, 0});
  out->right = axis({1, 0, 0});
  out->angles = CameraVector{o->rotation.x, o->rotation.y, o->rotation.z};
  out->useRotationMatrix = o->freeRotation ? 1 : 0;
  // The whole rotation matrix is copied byte for byte, as many bytes as out->rotation holds.
  std::memcpy(out->rotation, r.m, sizeof out->rotation);
  out->rotationOrder = o->rotationOrder;
  return true;
}
// Before an object draws with a vertex shader: its meshes drop their effect and alpha
// mapping, and stage 0 becomes a plain modulate of the texture with no cube texture.
void prepareForVertexShader(int number) {
  Object* o = findObject(number);
  if (!o) return;
  // Effect and alpha fields are cleared on every mesh; only the texture stage-0 rewrite needs a
  // texture, so meshes without one skip just that part.
  for (Mesh* m : o->meshes) {
    m->effectInUse = m->effectShared = false;
    m->effect = nullptr;
    m->effectName = {};
    m->alphaOverride = false;
    if (m->textures.empty()) continue;
    MeshTexture& t = m->textures[0];
    t.stage = 0;
    t.colorOp = 4;  // modulate
    t.colorArg = 2;  // the texture
    t.alphaOp = 0;
    t.cubeTexture = nullptr;
  }
  // Flags the object as changed after its meshes are altered.
  o->changed = true;
}

void objectDrawOpaque() { objectState().manager.drawOpaque(); }
void objectDrawSorted() { objectState().manager.drawSorted(); }
void objectDrawOverlay() { objectState().manager.drawOverlay(); }

// Every mesh an object can draw, stored meshes included.
template <typename Visit>
void forEveryMesh(Visit&& visit) {
  // Each live object's frames are walked for the main mesh and both LOD meshes, skipping null
  // slots; the stored mesh table is visited last.
  ObjectState& s = objectState();
  for (auto& o : s.objects) {
    if (!o) continue;
    forEachFrame(o->root.get(), [&](Frame& f) {
      for (Mesh* m : {f.mesh.get(), f.lodMesh[0].get(), f.lodMesh[1].get()})
        if (m) visit(*m);
    });
  }
  for (auto& m : s.meshes)
    if (m) visit(*m);
}

}  // namespace

void GetMeshData(int mesh, std::uint32_t* format, int* vertexSize, int* vertexCount,
                 unsigned char** data, int* size, int release) {
  // Any mode other than 1 only frees; *data must be a buffer this entry handed out, since it is
  // released with delete[].
  if (release != 1) {
    if (data) {
      delete[] *data;
      *data = nullptr;
    }
    return;
  }
  const Mesh* m = meshMustExist(mesh);
  if (!m) return;
  // Indexed vertices are expanded into a plain triangle list: every index becomes its own copy of
  // the vertex.
  std::vector<std::uint32_t> order = meshTriangles(*m);
  // A positive draw count caps the list, e.g. 10 triangles drawn of 12 stored keeps 30 vertices.
  if (m->drawPrimitiveCount > 0)
    order.resize(std::min(order.size(), std::size_t(m->drawPrimitiveCount) * 3));
  const std::size_t stride = std::size_t(m->vertexSize);
  // At least one byte is allocated, so a mesh with no triangles still gets a buffer, reported with
  // size 0.
  unsigned char* buffer = new (std::nothrow) unsigned char[std::max<std::size_t>(order.size() * stride, 1)];
  // On allocation failure nothing is written to any output.
  if (!buffer) return;
  for (std::size_t i = 0; i < order.size(); ++i)
    std::memcpy(buffer + i * stride, m->vertices.data() + std::size_t(order[i]) * stride, stride);
  if (format) *format = m->fvf;
  if (vertexSize) *vertexSize = m->vertexSize;
  if (vertexCount) *vertexCount = int(order.size());
  if (size) *size = int(order.size() * stride);
  // With no data pointer, the counts are still filled and the buffer is freed at once.
  if (data)
    *data = buffer;
  else
    delete[] buffer;
}

void MakeMeshFromData(int mesh, std::uint32_t format, int vertexSize,
                      const unsigned char* vertices, int vertexCount) {
  if (!validNumber(mesh)) return RaiseRuntimeError(kMeshNumberIllegal);
  // A result of 0 means the format gives no known vertex size; vertexSize may exceed it but not
  // fall short.
  const std::uint32_t need = platform::gpu::fvfVertexSize(format);
  // Null vertices are accepted only when the count is zero.
  if (need == 0 || vertexSize < int(need) || vertexCount < 0 || (vertexCount > 0 && !vertices))
    return RaiseRuntimeError(kMeshMemoryFailed);
  auto m = std::unique_ptr<Mesh>(new (std::nothrow) Mesh);
  if (!m) return RaiseRuntimeError(kMeshMemoryFailed);
  try {
    // Bytes copied are count times stride, e.g. 6 vertices of 32 bytes copies 192.
    m->vertices.assign(vertices, vertices + std::size_t(vertexCount) * std::size_t(vertexSize));
  } catch (const std::bad_alloc&) {
    return RaiseRuntimeError(kMeshMemoryFailed);
  }
  m->fvf = format;
  m->vertexSize = vertexSize;
  m->vertexCount = vertexCount;
  m->primitiveType = 4;
  m->drawVertexCount = vertexCount;
  // Leftover vertices past a multiple of three are kept but not drawn, e.g. 10 vertices give 3
  // triangles.
  m->drawPrimitiveCount = vertexCount / 3;
  // The rest copy is what skinning and texture scrolling rebuild the vertices from, so it must
  // start equal to them.
  m->restVertices = m->vertices;
  storeMesh(mesh, std::move(m));
}

void ClearObjectsOfTextureRef(platform::gpu::Texture* texture) {
  // A null texture matches nothing and returns at once.
  if (!texture) return;
  forEveryMesh([&](Mesh& m) {
    for (MeshTexture& t : m.textures) {
      if (t.texture == texture) {
        t.texture = nullptr;
        // The image number goes with the texture pointer.
        t.image = 0;
      }
      if (t.cubeTexture == texture) t.cubeTexture = nullptr;
    }
    for (MultiMaterial& mm : m.multiMaterials)
      if (mm.texture == texture) mm.texture = nullptr;
  });
}

void fillObjectLink(ObjectLink& link) {
  // Only these entries are filled; other members of the link are left as they were.
  link.life.Constructor = objectConstructor;
  link.life.Destructor = objectDestructor;
  link.life.SetErrorHandler = objectSetErrorHandler;
  link.life.PassCoreData = objectPassCoreData;
  link.life.RefreshD3D = objectRefreshD3D;
  link.Update = objectUpdate;
  link.DrawOpaque = objectDrawOpaque;
  link.DrawSorted = objectDrawSorted;
  link.DrawOverlay = objectDrawOverlay;
  link.ClearObjectsOfTextureRef = ClearObjectsOfTextureRef;
  link.meshData.GetMeshData = GetMeshData;
  link.meshData.MakeMeshFromData = MakeMeshFromData;
  link.GetObjectOrientation = getObjectOrientation;
  link.PrepareForVertexShader = prepareForVertexShader;
}

}  // namespace vexlor
