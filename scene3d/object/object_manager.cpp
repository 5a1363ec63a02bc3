// The object manager's passes: buffers, render states, and the draws.
#include "scene3d/object/object_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/core_data.h"
#include "scene3d/maths/device_matrix.h"
#include "scene3d/object/object_ops.h"
#include "scene3d/object/object_store.h"

namespace vexlor::object {

namespace {

using RS = gpu::RenderState;

// Turns degrees into radians for the field of view.
constexpr float kDegrees = 0.017453292f;
// The field of view of objects locked to the screen, unless they have one of their own.
constexpr float kLockedFov = 61.962135f;
// A non-indexed draw the device refuses is tried again in calls of at most this many.
constexpr std::uint32_t kSplitPrimitives = 21845;

// Copies a device matrix element by element into the maths type.
Mat4 toMat4(const gpu::Matrix& m) {
  Mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[i][j];
  return r;
}

// Most primitives of the type that n vertices (or indices) make.
std::int64_t primitivesOf(std::int32_t type, std::int64_t n) {
  // Example: 10 indices make 3 primitives as a triangle list (type 4) and 8 as a strip or fan
  // (types 5, 6). Types 3, 5 and 6 can give a negative count when n is small, and callers clamp it
  // to 0.
  switch (type) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n - 1;
    case 4: return n / 3;
    case 5: case 6: return n - 2;
    default: return 0;
  }
}

// Only list types can be cut into parts, since each primitive owns its own run of vertices;
// drawCall gives up on the others.
std::uint32_t verticesPerPrimitive(std::int32_t type) {
  switch (type) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return 0;  // strips and fans share vertices: they cannot be split
  }
}

// The blend pair of each ghost mode.
struct BlendPair {
  gpu::Blend source, dest;
};
// Indexed by ghost mode 0..5; applyStates falls back to entry 2 for any other mode.
constexpr BlendPair kGhostBlends[] = {
    {gpu::Blend::One, gpu::Blend::InvSrcColor},   {gpu::Blend::Zero, gpu::Blend::SrcColor},
    {gpu::Blend::SrcColor, gpu::Blend::One},      {gpu::Blend::SrcAlpha, gpu::Blend::SrcAlpha},
    {gpu::Blend::SrcColor, gpu::Blend::DestColor}, {gpu::Blend::DestColor, gpu::Blend::SrcColor},
};

// Directions 2 and 3 choose a fixed winding even when culling is off; otherwise the culling flag
// decides.
std::uint32_t cullModeOf(const Mesh& m) {
  if (m.cullDirection == 2) return std::uint32_t(gpu::Cull::Ccw);
  if (m.cullDirection == 3) return std::uint32_t(gpu::Cull::Cw);
  return std::uint32_t(m.culling ? gpu::Cull::Ccw : gpu::Cull::None);
}

// True if any stage has a texture; applyStates uses it for the ambient colour of meshes with
// ambient off.
bool hasTexture(const Mesh& m) {
  for (const MeshTexture& t : m.textures)
    if (t.texture) return true;
  return false;
}

// The camera's position: the view matrix's inverse carries it in its fourth row.
Vec3 cameraPositionOf(const gpu::Matrix& view) {
  // A view matrix that cannot be inverted gives the origin.
  Mat4 inverse;
  if (!maths3d::inverse(toMat4(view), inverse)) return {};
  return {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
}

// Near and far distances of a perspective projection (1 and 3000 when it is not one).
void clipDistancesOf(const gpu::Matrix& p, float& zNear, float& zFar) {
  zNear = 1;
  zFar = 3000;
  // Example: near 1 and far 3000 give a ≈ 1.000333 and b ≈ -1.000333, so -b/a = 1 and b/(1-a) =
  // 3000. An m[2][3] of 0 (no perspective divide), or an a of 0 or 1 (which would divide by zero),
  // keeps the defaults.
  const float a = p.m[2][2], b = p.m[3][2];
  if (a != 0 && a != 1 && p.m[2][3] != 0) {
    zNear = -b / a;
    zFar = b / (1 - a);
  }
}

// Measures the straight-line distance from the eye to the object's world translation; the mesh
// bounds play no part.
float distanceTo(const Object& o, Vec3 eye) {
  const Vec3 d{o.world.m[3][0] - eye.x, o.world.m[3][1] - eye.y, o.world.m[3][2] - eye.z};
  return maths3d::length(d);
}

}  // namespace

// ---- Buffers ----------------------------------------------------------------------------

void Manager::forgetMesh(const Mesh* mesh) { slots_.erase(mesh); }

// Drops the slots of every frame's mesh, both reduced meshes and the first bounds mesh. Buffers
// are made again on demand if those meshes draw again.
void Manager::forgetObject(Object& o) {
  forEachFrame(o.root.get(), [&](Frame& f) {
    for (const Mesh* m : {f.mesh.get(), f.lodMesh[0].get(), f.lodMesh[1].get(), f.boundsMesh[0].get()})
      if (m) slots_.erase(m);
  });
}

// Drops every buffer and the sort list; pending_ makes the next pass rebuild changed objects.
void Manager::forgetAll() {
  slots_.clear();
  sorted_.clear();
  pending_ = true;
}

// Mode 0 drops every slot, so drawMesh refills each mesh when it is next drawn; any other mode
// only asks for a rebuild of changed objects.
void Manager::refresh(int mode) {
  if (mode == 0) slots_.clear();
  pending_ = true;
}

// Copies the mesh's vertices and 16-bit indices into device buffers. It keeps the existing buffers
// when the byte size, and for vertices the FVF, still match. On a failure it returns false with
// the slot already linked to the mesh and no longer stale, so drawMesh skips the mesh.
bool Manager::fillSlot(gpu::Device& d, Mesh& m, Slot& slot) {
  slot.stale = false;
  m.drawBuffer = &slot;
  const std::uint32_t vertexBytes = std::uint32_t(m.vertices.size());
  // Empty vertex data releases the buffer, and drawMesh then skips the mesh.
  if (vertexBytes) {
    gpu::VertexBufferDesc desc;
    if (slot.vertices) slot.vertices->getDesc(desc);
    if (!slot.vertices || desc.size != vertexBytes || desc.fvf != m.fvf) {
      gpu::VertexBuffer* vb = nullptr;
      if (gpu::failed(d.createVertexBuffer(vertexBytes, gpu::kUsageWriteOnly, m.fvf,
                                           gpu::Pool::Managed, &vb)))
        return false;
      slot.vertices = gpu::Ref<gpu::VertexBuffer>::adopt(vb);
    }
    void* p = nullptr;
    // A lock with offset and size 0 covers the whole buffer, and the copy overwrites every byte.
    if (gpu::failed(slot.vertices->lock(0, 0, &p, 0))) return false;
    std::memcpy(p, m.vertices.data(), vertexBytes);
    slot.vertices->unlock();
  } else {
    slot.vertices.reset();
  }
  // Indices are copied at 2 bytes each into a 16-bit index buffer, so 300 indices take 600 bytes.
  const std::uint32_t indexBytes = std::uint32_t(m.indices.size() * 2);
  if (indexBytes) {
    gpu::IndexBufferDesc desc;
    if (slot.indices) slot.indices->getDesc(desc);
    if (!slot.indices || desc.size != indexBytes) {
      gpu::IndexBuffer* ib = nullptr;
      if (gpu::failed(d.createIndexBuffer(indexBytes, gpu::kUsageWriteOnly, gpu::Format::Index16,
                                          gpu::Pool::Managed, &ib)))
        return false;
      slot.indices = gpu::Ref<gpu::IndexBuffer>::adopt(ib);
    }
    void* p = nullptr;
    if (gpu::failed(slot.indices->lock(0, 0, &p, 0))) return false;
    std::memcpy(p, m.indices.data(), indexBytes);
    slot.indices->unlock();
  } else {
    slot.indices.reset();
  }
  // The declaration is rebuilt on every fill; only declaration meshes (FVF 0) that have vertices
  // get one.
  slot.declaration.reset();
  if (m.fvf == 0 && m.vertexCount > 0) {
    gpu::VertexDeclaration* decl = nullptr;
    if (gpu::failed(d.createVertexDeclaration(m.declaration.data(), &decl))) return false;
    slot.declaration = gpu::Ref<gpu::VertexDeclaration>::adopt(decl);
  }
  return true;
}

// Refills only the non-instance objects in the draw list that have the changed flag, and clears
// it. Bounds meshes are not filled here; drawMesh fills their slots on first use.
void Manager::rebuildBuffers(gpu::Device& d) {
  pending_ = false;
  for (int n : objectState().drawList) {
    Object* o = findObject(n);
    if (!o || o->isInstance() || !o->changed) continue;
    o->changed = false;
    forEachFrame(o->root.get(), [&](Frame& f) {
      for (Mesh* m : {f.mesh.get(), f.lodMesh[0].get(), f.lodMesh[1].get()})
        if (m) fillSlot(d, *m, slots_[m]);
    });
  }
}

// ---- Passes -------------------------------------------------------------------------------

bool Manager::beginPass(gpu::Device*& device) {
  // Without a device the pass is skipped and no state is touched.
  device = displayDevice();
  if (!device) return false;
  // The state cache is forgotten at the start of every pass, because anything may have set device
  // states between passes; 0 means unknown in setState.
  std::memset(cache_, 0, sizeof cache_);
  materialKnown_ = false;
  // These three states are read so that endPass can put them back after meshes change them.
  device->getRenderState(RS::Ambient, &globalAmbient_);
  device->getRenderState(RS::FogColor, &fogColor_);
  device->getRenderState(RS::TextureFactor, &textureFactor_);
  gpu::Matrix view;
  device->getTransform(gpu::TransformState::View, view);
  const Vec3 eye = cameraPositionOf(view);
  if (CoreData* core = objectState().core) {
    core->cameraPosition[0] = eye.x;
    core->cameraPosition[1] = eye.y;
    core->cameraPosition[2] = eye.z;
  }
  for (int n : objectState().drawList)
    if (Object* o = findObject(n)) {
      // Only moved or attached objects get their world matrix rebuilt, and only non-instances,
      // which own their frames, get their frame matrices updated.
      if (o->moved || o->attached) {
        refreshWorld(*o);
        if (!o->isInstance()) updateFrameMatrices(*o);
      }
      // Every object's distance is updated on each pass, for sorting and for level of detail.
      o->cameraDistance = distanceTo(*o, eye);
    }
  return true;
}

void Manager::endPass(gpu::Device& d) {
  // The ambient and fog colours belong to the light module and the texture factor to
  // whoever set it; what the meshes changed goes back, and no texture of ours stays bound
  // to be drawn by others.
  d.setRenderState(RS::Ambient, globalAmbient_);
  d.setRenderState(RS::FogColor, fogColor_);
  d.setRenderState(RS::TextureFactor, textureFactor_);
  // Clears every stage's texture.
  for (std::uint32_t stage = 0; stage < gpu::kMaxTextureStages; ++stage) d.setTexture(stage, nullptr);
  // The 2D drawing after the scene runs on the fixed-function stages.
  const ShaderLink& shaderLink = GetLinkTable().shaders;
  // The shaders module, when linked, closes its own pass here.
  if (shaderLink.EndPass) shaderLink.EndPass();
}

// Counter 0 gets the number of listed objects that exist. Counters 1 and 2 are reset here, then
// counted up by drawObject and drawMesh.
void Manager::update() {
  ObjectState& s = objectState();
  int objects = 0;
  for (int n : s.drawList) {
    Object* o = findObject(n);
    if (!o) continue;
    ++objects;
    animateObject(*o);
  }
  if (s.core) {
    s.core->objectCounters[0] = objects;
    s.core->objectCounters[1] = 0;
    s.core->objectCounters[2] = 0;
  }
}

bool Manager::visibleToCamera(const Object& o) const {
  if (!o.visible) return false;
  const CoreData* core = objectState().core;
  const int camera = core ? core->renderingCamera : 0;
  // Cameras above 31 wrap, so camera 33 tests bit 1. Example: mask 0x8 shows the object only to
  // camera 3 and camera 35.
  return (o.cameraMask >> (camera & 31)) & 1u;
}

void Manager::drawOpaque() {
  gpu::Device* d;
  if (!beginPass(d)) return;
  if (pending_) rebuildBuffers(*d);
  for (int n : objectState().drawList) {
    Object* o = findObject(n);
    // Locked, no-depth, ghost and transparent objects and reflection planes are left to the other
    // passes.
    if (!o || o->locked || o->noDepth || o->ghost || o->transparent || o->reflectionPlane) continue;
    if (visibleToCamera(*o)) drawObject(*d, n, *o);
  }
  endPass(*d);
}

void Manager::drawSorted() {
  gpu::Device* d;
  if (!beginPass(d)) return;
  if (pending_) rebuildBuffers(*d);
  float zNear, zFar;
  gpu::Matrix projection;
  d->getTransform(gpu::TransformState::Projection, projection);
  clipDistancesOf(projection, zNear, zFar);
  // Only ghost or transparent objects that are neither locked nor without depth enter the sort.
  sorted_.clear();
  for (int n : objectState().drawList) {
    Object* o = findObject(n);
    if (!o || o->locked || o->noDepth || !(o->ghost || o->transparent)) continue;
    if (!visibleToCamera(*o)) continue;
    // A water plane lies under everything: it goes first, as if at the far plane.
    sorted_.push_back({o->water ? zFar : o->cameraDistance, n});
  }
  // Draws furthest first, so nearer blended objects land over further ones. The stable sort keeps
  // draw-list order for equal distances, e.g. several water planes all at zFar.
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [](const Sorted& a, const Sorted& b) { return a.distance > b.distance; });
  for (const Sorted& s : sorted_)
    if (Object* o = findObject(s.number)) drawObject(*d, s.number, *o);
  endPass(*d);
}

void Manager::drawOverlay() {
  gpu::Device* d;
  if (!beginPass(d)) return;
  if (pending_) rebuildBuffers(*d);
  bool anyLocked = false, anyNoDepth = false;
  for (int n : objectState().drawList)
    if (Object* o = findObject(n); o && visibleToCamera(*o)) {
      anyLocked |= o->locked && !o->noDepth;
      anyNoDepth |= o->noDepth;
    }
  if (anyLocked) {
    // Locked objects sit in front of the camera, whatever it looks at.
    gpu::Matrix view, projection;
    d->getTransform(gpu::TransformState::View, view);
    d->getTransform(gpu::TransformState::Projection, projection);
    gpu::Viewport vp;
    d->getViewport(vp);
    // A zero viewport height uses an aspect of 1.
    const float aspect = vp.height ? float(vp.width) / float(vp.height) : 1.0f;
    float zNear, zFar;
    clipDistancesOf(projection, zNear, zFar);
    // The identity view places locked objects relative to the camera. Each then gets its own
    // perspective projection from its field of view and the scene's clip distances.
    d->setTransform(gpu::TransformState::View, gpu::Matrix{});
    for (int n : objectState().drawList) {
      Object* o = findObject(n);
      if (!o || !o->locked || o->noDepth || !visibleToCamera(*o)) continue;
      // Example: fov 0 uses the default angle; fov 90 gives about 1.571 radians.
      const float fov = (o->fov > 0 ? o->fov : kLockedFov) * kDegrees;
      d->setTransform(gpu::TransformState::Projection,
                      maths3d::toDeviceMatrix(maths3d::perspectiveFovLH(fov, aspect, zNear, zFar)));
      drawObject(*d, n, *o);
    }
    // The scene's view and projection are put back for the passes that follow.
    d->setTransform(gpu::TransformState::View, view);
    d->setTransform(gpu::TransformState::Projection, projection);
  }
  if (anyNoDepth) {
    // Drawn over everything: the depth drawn so far is forgotten first.
    d->clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
    for (int n : objectState().drawList) {
      Object* o = findObject(n);
      if (o && o->noDepth && visibleToCamera(*o)) drawObject(*d, n, *o);
    }
  }
  endPass(*d);
}

// ---- One object -----------------------------------------------------------------------------

void Manager::drawObject(gpu::Device& d, int number, Object& o) {
  // An instance draws its source's frames and meshes with its own world matrix, distance and
  // flags.
  Object& shape = o.isInstance() ? *o.instanceSource : o;
  if (!shape.root) return;
  // The object's vertex and pixel shaders, or none: every mesh of it draws with them.
  const ShaderLink& shaderLink = GetLinkTable().shaders;
  // drawMesh reads the returned bits to decide which fixed-function setup to skip.
  const int shaders = shaderLink.BeginMesh ? shaderLink.BeginMesh(number) : 0;
  // The level of detail by distance, where reduced meshes exist.
  int level = 0;
  // The further level wins when both are set. Example: levels at 100 and 200 with a distance of
  // 150 give level 1, and 250 gives level 2. A level distance of zero turns that level off.
  if (o.lodDistance[1] > 0 && o.cameraDistance > o.lodDistance[1]) level = 2;
  else if (o.lodDistance[0] > 0 && o.cameraDistance > o.lodDistance[0]) level = 1;
  o.lodLevel = level;
  // A scaled object has scaled normals, so the device is told to renormalise them for lighting.
  setState(d, RS::NormalizeNormals, (o.scale.x != 1 || o.scale.y != 1 || o.scale.z != 1) ? 1 : 0);
  for (Frame* f : shape.limbs) {
    // An instance can hide single limbs of its source; limbs beyond its list stay visible.
    if (o.isInstance() && std::size_t(f->limbIndex) < o.limbVisible.size() &&
        !o.limbVisible[std::size_t(f->limbIndex)])
      continue;
    Mesh* m = f->mesh.get();
    // Falls back to the full mesh when the reduced mesh for that level is absent.
    if (level > 0 && f->lodMesh[level - 1]) m = f->lodMesh[level - 1].get();
    if (m) drawMesh(d, o, *f, *m, shaders);
    // The first bounds mesh, when present, is drawn too.
    if (f->boundsMesh[0]) drawMesh(d, o, *f, *f->boundsMesh[0], shaders);
  }
  if (CoreData* core = objectState().core) ++core->objectCounters[1];
}

void Manager::drawMesh(gpu::Device& d, Object& o, const Frame& f, Mesh& m, int shaders) {
  // Hidden or empty meshes and unknown primitive types draw nothing.
  if (!m.visible || m.vertexCount <= 0 || m.primitiveType < 1 || m.primitiveType > 6) return;
  auto it = slots_.find(&m);
  // A mesh without a slot, or with a stale one, is filled now; the lookup is repeated because the
  // slot was just made.
  if (it == slots_.end() || it->second.stale) {
    Slot& slot = slots_[&m];
    if (!fillSlot(d, m, slot)) return;
    it = slots_.find(&m);
  }
  Slot& slot = it->second;
  // A mesh whose vertex buffer could not be made is skipped.
  if (!slot.vertices) return;

  Mat4 world;
  // A frame's replacement matrix is used as it is, but never for instances, which always combine
  // with their own world matrix below.
  if (f.useReplacementWorld && !o.isInstance())
    world = f.replacementWorld;
  else if (m.noLimbTransform || m.skinned)  // skinned vertices are placed by their bones
    world = o.world;
  else
    world = maths3d::multiply(f.combined, o.world);
  d.setTransform(gpu::TransformState::World, maths3d::toDeviceMatrix(world));

  // The fixed render states come first; the alpha-factor states below may overwrite the blend set
  // there.
  applyStates(d, m);
  // A mesh's alpha mapping, and an instance's own colour and see-through amount over the
  // shape it borrows, multiply what the stages make.
  std::uint32_t tint = 0xFFFFFFFFu;
  bool tinted = false;
  // Example: an alphaOverrideColor of 0x7F000000 keeps the tint white with alpha 0x7F.
  if (m.alphaOverride) {  // alpha mapping: the mesh is drawn that opaque
    tint = (tint & 0x00FFFFFFu) | (m.alphaOverrideColor & 0xFF000000u);
    tinted = true;
  }
  if (o.isInstance()) {
    if (o.customData.size() == 4) {
      std::uint32_t color;
      std::memcpy(&color, o.customData.data(), 4);
      // The instance colour replaces red, green and blue and keeps the alpha chosen so far.
      // Example: colour 0x00FF0000 with an alpha factor of 0x7F000000 gives 0x7FFF0000.
      tint = (tint & 0xFF000000u) | (color & 0x00FFFFFFu);
      tinted = true;
    }
    if (o.alphaFactorOn) {
      tint = (tint & 0x00FFFFFFu) | (o.alphaFactor & 0xFF000000u);
      tinted = true;
      setState(d, RS::AlphaBlendEnable, 1);
      setState(d, RS::SrcBlend, std::uint32_t(gpu::Blend::SrcAlpha));
      setState(d, RS::DestBlend, std::uint32_t(gpu::Blend::InvSrcAlpha));
    }
  }
  // material_ holds the last material sent, so consecutive meshes with equal materials skip the
  // call. It is valid only after the first send in a pass.
  const gpu::Material& material = m.usesMaterial ? m.material : defaultMaterial();
  if (!materialKnown_ || !(material == material_)) {
    d.setMaterial(material);
    material_ = material;
    materialKnown_ = true;
  }
  if (shaders & kMeshPixelShader) {
    // The pixel shader samples the mesh's textures itself: they are bound, and no
    // fixed-function stage is set up.
    const std::size_t stages = std::min<std::size_t>(m.textures.size(), gpu::kMaxTextureStages);
    for (std::size_t stage = 0; stage < stages; ++stage) {
      const MeshTexture& t = m.textures[stage];
      // Coordinate mode 2 binds the cube texture when one is set, as applyTextures does.
      d.setTexture(std::uint32_t(stage), t.texCoordMode == 2 && t.cubeTexture ? t.cubeTexture : t.texture);
    }
  } else {
    applyTextures(d, m, tinted ? &tint : nullptr);
  }
  // A vertex shader came with its own declaration.
  if (!(shaders & kMeshVertexShader)) {
    // With no vertex shader, an FVF mesh uses its code and any other mesh the declaration made in
    // fillSlot.
    if (m.fvf)
      d.setFVF(m.fvf);
    else
      d.setVertexDeclaration(slot.declaration.get());
  }
  d.setStreamSource(0, slot.vertices.get(), 0, std::uint32_t(m.vertexSize));
  // A null index buffer is bound for non-indexed meshes.
  d.setIndices(slot.indices.get());

  // Sub-materials are drawn only for indexed meshes; without indices the mesh draws once with its
  // own settings.
  if (m.subMaterialMode && !m.multiMaterials.empty() && slot.indices) {
    // One draw per sub-material: its texture on stage 0, its material, its index range.
    for (const MultiMaterial& mm : m.multiMaterials) {
      d.setTexture(0, mm.texture);
      d.setMaterial(mm.material);
      // material_ follows the last material sent, so the next mesh's comparison stays right.
      material_ = mm.material;
      // A negative start index skips that sub-material after its texture and material have been
      // bound.
      if (mm.startIndex < 0) continue;
      // Negative counts become 0, which drawCall refuses.
      drawCall(d, m, slot, std::uint32_t(mm.startIndex), std::uint32_t(std::max(mm.primitiveCount, 0)));
    }
  } else {
    drawCall(d, m, slot, 0, std::uint32_t(std::max(m.drawPrimitiveCount, 0)));
  }
  if (CoreData* core = objectState().core) ++core->objectCounters[2];
}

// Draws at most `primitives` from the start index, never past the mesh's own data: a
// file's draw counts are not trusted further than its vertex and index counts.
bool Manager::drawCall(gpu::Device& d, Mesh& m, Slot& slot, std::uint32_t startIndex,
                       std::uint32_t primitives) {
  const auto type = gpu::PrimitiveType(m.primitiveType);
  if (slot.indices) {
    // A start at or past the end draws nothing.
    if (startIndex >= m.indices.size()) return false;
    // Example: a triangle list of 300 indices read from start 30 holds at most 90 triangles, so a
    // request for 100 draws 90.
    const std::int64_t most = primitivesOf(m.primitiveType, std::int64_t(m.indices.size() - startIndex));
    const std::uint32_t n = std::uint32_t(std::min<std::int64_t>(primitives, std::max<std::int64_t>(most, 0)));
    if (!n) return false;
    // The first two arguments are 0, and all vertexCount vertices are passed as the vertex range.
    if (gpu::failed(d.drawIndexedPrimitive(type, 0, 0, std::uint32_t(m.vertexCount), startIndex, n)))
      return false;
    count(n);
    return true;
  }
  const std::int64_t most = primitivesOf(m.primitiveType, m.vertexCount);
  const std::uint32_t n = std::uint32_t(std::min<std::int64_t>(primitives, std::max<std::int64_t>(most, 0)));
  if (!n) return false;
  // The whole range is tried in one call first.
  if (gpu::succeeded(d.drawPrimitive(type, 0, n))) {
    count(n);
    return true;
  }
  const std::uint32_t per = verticesPerPrimitive(m.primitiveType);
  if (!per) return false;
  bool drew = false;
  // If that fails, list types are drawn again in parts of kSplitPrimitives. Example: 50000
  // triangles go as 21845, 21845 and 6310, starting at vertices 0, 65535 and 131070. A failing
  // part stops the rest, but parts already drawn stay counted.
  for (std::uint32_t done = 0; done < n; done += kSplitPrimitives) {
    const std::uint32_t part = std::min(kSplitPrimitives, n - done);
    if (gpu::failed(d.drawPrimitive(type, done * per, part))) break;
    count(part);
    drew = true;
  }
  return drew;
}

// Each successful call adds its primitives and one draw call to the shared counters.
void Manager::count(std::uint32_t primitives) {
  if (CoreData* core = objectState().core) {
    core->polygonsDrawn += int(primitives);
    core->drawCalls += 1;
  }
}

// ---- States ----------------------------------------------------------------------------------

void Manager::setState(gpu::Device& d, gpu::RenderState state, std::uint32_t value) {
  // The cache holds value + 1, so 0 means not yet known and a value of 0 is stored as 1. A second
  // call with the same value in the same pass sends nothing.
  std::uint64_t& known = cache_[std::uint32_t(state)];
  if (known == std::uint64_t(value) + 1) return;
  known = std::uint64_t(value) + 1;
  d.setRenderState(state, value);
  // Counts only the calls that reach the device.
  ++stateChanges_;
}

void Manager::applyStates(gpu::Device& d, const Mesh& m) {
  setState(d, RS::FillMode, std::uint32_t(m.wireframe ? gpu::FillMode::Wireframe : gpu::FillMode::Solid));
  setState(d, RS::Lighting, m.lighting ? 1 : 0);
  setState(d, RS::CullMode, cullModeOf(m));
  const CoreData* core = objectState().core;
  // Fog is set per mesh only when the scene has fog on; otherwise it is forced off.
  if (core && core->fogEnabled) {
    setState(d, RS::FogEnable, m.fog ? 1 : 0);
    // A ghost lightens what is behind it; fog colour added on top would glow.
    setState(d, RS::FogColor, m.ghost && m.fog ? 0xFF000000u : fogColor_);
  } else {
    setState(d, RS::FogEnable, 0);
  }
  // With ambient off, a textured mesh gets white ambient and an untextured one black.
  setState(d, RS::Ambient, m.ambient ? globalAmbient_ : hasTexture(m) ? 0xFFFFFFFFu : 0xFF000000u);
  // Vertex colours light the mesh unless the program gave it a material of its own.
  setState(d, RS::ColorVertex, m.usesMaterial ? 0 : 1);
  if (m.transparency) {
    setState(d, RS::AlphaBlendEnable, 1);
    setState(d, RS::SrcBlend, std::uint32_t(gpu::Blend::SrcAlpha));
    setState(d, RS::DestBlend, std::uint32_t(gpu::Blend::InvSrcAlpha));
    // Transparent meshes always use the alpha test. Mode 0 drops only fully clear pixels, those
    // with alpha 0.
    setState(d, RS::AlphaTestEnable, 1);
    if (m.alphaTestMode == 0) {
      setState(d, RS::AlphaRef, 0);
      setState(d, RS::AlphaFunc, std::uint32_t(gpu::Cmp::Greater));
    } else {
      // With alpha mapping, the reference is half the mapped alpha: 255 gives 128 and 127 gives
      // 63. Without it, a fixed reference is used.
      const std::uint32_t ref = m.alphaOverride ? (m.alphaOverrideColor >> 24) * 128 / 255 : 207;
      setState(d, RS::AlphaRef, ref);
      setState(d, RS::AlphaFunc, std::uint32_t(gpu::Cmp::GreaterEqual));
    }
  } else {
    setState(d, RS::AlphaTestEnable, 0);
  }
  // Ghost blending overrides the transparency blend set above; with neither, blending is turned
  // off.
  if (m.ghost) {
    const BlendPair& pair = kGhostBlends[(m.ghostMode >= 0 && m.ghostMode <= 5) ? m.ghostMode : 2];
    setState(d, RS::AlphaBlendEnable, 1);
    setState(d, RS::SrcBlend, std::uint32_t(pair.source));
    setState(d, RS::DestBlend, std::uint32_t(pair.dest));
  } else if (!m.transparency) {
    setState(d, RS::AlphaBlendEnable, 0);
  }
  setState(d, RS::ZWriteEnable, m.zWrite ? 1 : 0);
  // Bias values are passed as the float's bit pattern, since the device takes them in a 32-bit
  // state.
  setState(d, RS::DepthBias, gpu::floatBits(m.zBiasOn ? m.zBiasDepth : 0.0f));
  setState(d, RS::SlopeScaleDepthBias, gpu::floatBits(m.zBiasOn ? m.zBiasSlope : 0.0f));
  setState(d, RS::ZEnable, m.zRead ? 1 : 0);
  setState(d, RS::ZFunc, std::uint32_t(gpu::Cmp::LessEqual));
  // Sent straight to the device on every mesh, without the state cache.
  d.setSamplerState(0, gpu::SamplerState::MipMapLodBias, gpu::floatBits(m.mipmapLodBias));
}

// Sets up the fixed-function stages from the mesh's textures, then a tint stage if one is asked
// for, then disables the next stage to end the chain. Example: two textured stages and a tint use
// stages 0 to 2 and disable stage 3.
void Manager::applyTextures(gpu::Device& d, const Mesh& m, const std::uint32_t* tint) {
  using TS = gpu::TextureStageState;
  const std::uint32_t stages = std::uint32_t(std::min<std::size_t>(m.textures.size(), gpu::kMaxTextureStages));
  // Reads the number of coordinate sets from the FVF code; declaration meshes read as 0 here.
  const int sets = int((m.fvf & gpu::kFvfTexCountMask) >> gpu::kFvfTexCountShift);
  std::uint32_t stage = 0;
  for (; stage < stages; ++stage) {
    const MeshTexture& t = m.textures[stage];
    gpu::Texture* texture = t.texCoordMode == 2 && t.cubeTexture ? t.cubeTexture : t.texture;
    // Stage 0 combines with the vertex diffuse colour, and later stages with the result so far.
    const std::uint32_t current = stage == 0 ? gpu::kTaDiffuse : gpu::kTaCurrent;
    // A stage 0 without a texture is kept and drawn as diffuse only.
    if (!texture && stage > 0) break;  // a later stage without its texture ends the chain
    d.setTexture(stage, texture);
    if (texture) {
      // An operation outside 1..26 falls back to 2 for colour and to modulate for alpha.
      const std::uint32_t op = (t.colorOp >= 1 && t.colorOp <= 26) ? std::uint32_t(t.colorOp) : 2u;
      d.setTextureStageState(stage, TS::ColorOp, op);
      d.setTextureStageState(stage, TS::ColorArg1, std::uint32_t(t.colorArg));
      // A colorArg2 of 0 means the per-stage default chosen above.
      d.setTextureStageState(stage, TS::ColorArg2, t.colorArg2 ? std::uint32_t(t.colorArg2) : current);
      const std::uint32_t alphaOp = (t.alphaOp >= 1 && t.alphaOp <= 26) ? std::uint32_t(t.alphaOp)
                                                                         : std::uint32_t(gpu::TextureOp::Modulate);
      d.setTextureStageState(stage, TS::AlphaOp, alphaOp);
      d.setTextureStageState(stage, TS::AlphaArg1, gpu::kTaTexture);
      d.setTextureStageState(stage, TS::AlphaArg2, current);
    } else {
      // The image went away: the mesh looks as if it never had one.
      d.setTextureStageState(stage, TS::ColorOp, std::uint32_t(gpu::TextureOp::SelectArg1));
      d.setTextureStageState(stage, TS::ColorArg1, gpu::kTaDiffuse);
      d.setTextureStageState(stage, TS::AlphaOp, std::uint32_t(gpu::TextureOp::SelectArg1));
      d.setTextureStageState(stage, TS::AlphaArg1, gpu::kTaDiffuse);
    }
    d.setSamplerState(stage, gpu::SamplerState::AddressU, std::uint32_t(t.addressU));
    d.setSamplerState(stage, gpu::SamplerState::AddressV, std::uint32_t(t.addressV));
    d.setSamplerState(stage, gpu::SamplerState::MagFilter, std::uint32_t(t.magFilter));
    d.setSamplerState(stage, gpu::SamplerState::MinFilter, std::uint32_t(t.minFilter));
    d.setSamplerState(stage, gpu::SamplerState::MipFilter, std::uint32_t(t.mipFilter));
    std::uint32_t index = 0;
    switch (t.texCoordMode) {
      case 1: index = gpu::kTssTciSphereMap; break;
      case 2: index = gpu::kTssTciCameraSpaceReflectionVector; break;
      // Mode 3 reads the second coordinate set only when the FVF has more than one; otherwise it
      // reads the first.
      case 3: index = sets > 1 ? 1 : 0; break;
      default: index = 0;
    }
    d.setTextureStageState(stage, TS::TexCoordIndex, index);
  }
  // With no texture stages at all, stage 0 passes the diffuse colour through, and the tint or the
  // disable goes on stage 1.
  if (stage == 0) {
    d.setTexture(0, nullptr);
    d.setTextureStageState(0, TS::ColorOp, std::uint32_t(gpu::TextureOp::SelectArg1));
    d.setTextureStageState(0, TS::ColorArg1, gpu::kTaDiffuse);
    d.setTextureStageState(0, TS::AlphaOp, std::uint32_t(gpu::TextureOp::SelectArg1));
    d.setTextureStageState(0, TS::AlphaArg1, gpu::kTaDiffuse);
    d.setTextureStageState(0, TS::TexCoordIndex, 0);
    stage = 1;
  }
  // The tint goes on the next free stage as the texture factor times the result so far, in both
  // colour and alpha. The texture factor state is set directly, and endPass puts back the saved
  // one.
  if (tint && stage < gpu::kMaxTextureStages) {
    d.setRenderState(RS::TextureFactor, *tint);
    d.setTexture(stage, nullptr);
    d.setTextureStageState(stage, TS::ColorOp, std::uint32_t(gpu::TextureOp::Modulate));
    d.setTextureStageState(stage, TS::ColorArg1, gpu::kTaCurrent);
    d.setTextureStageState(stage, TS::ColorArg2, gpu::kTaTFactor);
    d.setTextureStageState(stage, TS::AlphaOp, std::uint32_t(gpu::TextureOp::Modulate));
    d.setTextureStageState(stage, TS::AlphaArg1, gpu::kTaCurrent);
    d.setTextureStageState(stage, TS::AlphaArg2, gpu::kTaTFactor);
    d.setTextureStageState(stage, TS::TexCoordIndex, 0);
    ++stage;
  }
  // Disabling the stage after the last one used stops the device from reading stages left over
  // from earlier meshes.
  if (stage < gpu::kMaxTextureStages) {
    d.setTexture(stage, nullptr);
    d.setTextureStageState(stage, TS::ColorOp, std::uint32_t(gpu::TextureOp::Disable));
    d.setTextureStageState(stage, TS::AlphaOp, std::uint32_t(gpu::TextureOp::Disable));
  }
}

}  // namespace vexlor::object
