// How objects look: visibility, render flags, materials, textures and normals. Most
// commands check the object and set one field of every mesh; the manager turns the fields
// into device state when it draws.
#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "scene3d/object/object_ops.h"
#include "vexlor/object.h"

namespace vexlor {

using namespace object;

namespace object {

namespace {

}  // namespace

// Gives the byte offset of one vertex element inside a vertex, or -1 when the mesh lacks it. A
// mesh with an FVF code takes the offset from that code. Otherwise the declaration is walked, and
// only stream 0 elements with the asked usage and usage index count. Callers pass -1 straight to
// forEachElement, which then does nothing.
int elementOffset(const Mesh& m, gpu::DeclUsage usage, int index) {
  if (m.fvf) {
    switch (usage) {
      case gpu::DeclUsage::Position: return 0;
      case gpu::DeclUsage::Normal: return fvfNormalOffset(m.fvf);
      case gpu::DeclUsage::TexCoord: return fvfTexCoordOffset(m.fvf, index);
      case gpu::DeclUsage::Color: return fvfDiffuseOffset(m.fvf);
      // Any other usage has no FVF offset here.
      default: return -1;
    }
  }
  for (const gpu::VertexElement& e : m.declaration) {
    // A stream of 0xFF marks the end of the declaration list, so entries after it are never read.
    if (e.stream == 0xFF) break;
    if (e.stream != 0 || e.usage != usage || e.usageIndex != index) continue;
    // A colour element is used only when it is stored as the packed colour type, so FadeObject can
    // write four bytes into it.
    if (usage == gpu::DeclUsage::Color) return e.type == gpu::DeclType::Color ? e.offset : -1;
    // Other usages are accepted only as two to four floats; any other type reads as missing.
    const bool wide = e.type == gpu::DeclType::Float2 || e.type == gpu::DeclType::Float3 ||
                      e.type == gpu::DeclType::Float4;
    return wide ? e.offset : -1;
  }
  return -1;
}

namespace {

// Calls f(pointer to the element) for every vertex of the mesh and of its rest copy, where
// the element fits inside the vertex.
template <typename F>
void forEachElement(Mesh& m, int offset, int bytes, F f) {
  // A bad offset, an empty vertex size or an element running past the end of the vertex makes the
  // call do nothing. Example: with vertexSize 32, offset 24 and 8 bytes pass, while offset 28
  // would not.
  if (offset < 0 || m.vertexSize <= 0 || offset + bytes > m.vertexSize) return;
  for (std::vector<std::uint8_t>* data : {&m.vertices, &m.restVertices}) {
    // The rest copy is edited only when it is the same size as the live vertices, so the two stay
    // in step; otherwise it is left alone.
    if (data == &m.restVertices && m.restVertices.size() != m.vertices.size()) continue;
    const std::size_t stride = std::size_t(m.vertexSize);
    // Steps one stride at a time from the element's offset, so a trailing partial vertex is not
    // touched.
    for (std::size_t at = std::size_t(offset); at + std::size_t(bytes) <= data->size(); at += stride)
      f(data->data() + at);
  }
}

// Copies the three floats byte by byte, so the vertex data need not be aligned for floats.
void writeVec3(std::uint8_t* p, Vec3 v) { std::memcpy(p, &v, sizeof v); }

// Splits a packed colour (alpha in the top byte, then red, green, blue) into floats from 0 to 1.
// Example: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.502.
gpu::ColorValue colorValue(std::uint32_t c) {
  return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f,
          float(c >> 24) / 255.0f};
}

// Every mesh of an existing object (not an instance, unless admitted); the manager is
// told when `changesVertices`.
template <typename F>
void eachMesh(int n, F f, bool changesVertices = false) {
  // A missing object ends the command with nothing done and the manager not told.
  Object* o = objectMustExist(n);
  if (!o) return;
  for (Mesh* m : o->meshes) f(*m);
  // Only commands that change vertex data pass true. That marks the object changed and queues the
  // manager, so its buffers are refilled before the next draw.
  if (changesVertices) meshesChanged(*o);
}

// Sets one colour member of the material, picked by a member pointer, on every mesh. A mesh in
// sub-material mode that has sub-materials gets the colour on each sub-material instead, and its
// usesMaterial flag is left as it is. Any other mesh gets its own material set and marked as used,
// so the manager draws it instead of the default material and turns vertex colours off.
template <typename F>
void materialColor(int n, unsigned color, F member) {
  eachMesh(n, [&](Mesh& m) {
    const gpu::ColorValue c = colorValue(color);
    if (m.subMaterialMode && !m.multiMaterials.empty()) {
      for (MultiMaterial& mm : m.multiMaterials) mm.material.*member = c;
    } else {
      m.material.*member = c;
      m.usesMaterial = true;
    }
  });
}

// Writes one bool member of every mesh, chosen by member pointer; the plain on/off commands below
// go through it.
void setFlag(int n, bool Mesh::*flag, bool value) {
  eachMesh(n, [&](Mesh& m) { m.*flag = value; });
}

// A texture stage of every mesh: the image, its colour operation, and where its
// coordinates come from.
void mapStage(int n, int stage, int image, int operation, int coordinateMode, int colorArg2) {
  // A stage outside the device's range is ignored before any mesh is touched.
  if (stage < 0 || stage >= int(gpu::kMaxTextureStages)) return;
  eachMesh(n, [&](Mesh& m) {
    // textureMesh resets the stage to its defaults first, so the settings below always overwrite
    // what the stage had.
    textureMesh(m, stage, image);
    MeshTexture& t = m.textures[std::size_t(stage)];
    t.colorOp = operation;
    // The first argument is always the texture. The second comes from the caller: 0 makes the
    // manager use the diffuse colour on stage 0 and the previous stage's result on later ones.
    t.colorArg = int(gpu::kTaTexture);
    t.colorArg2 = colorArg2;
    t.texCoordMode = coordinateMode;
  });
}

// Takes the cross product of two edges from a. Its length is twice the triangle's area, so summing
// these unnormalised vectors in rebuildNormals weights larger faces more.
Vec3 faceNormal(Vec3 a, Vec3 b, Vec3 c) {
  // Clockwise faces are the front ones: the normal points towards the viewer.
  return maths3d::cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
}

// Each vertex's normal from the faces that use it (limit negative), or from those that use
// any vertex at the same place whose normal lies within `limit` radians of its own, each
// such direction counted once (so split corners smooth evenly).
void rebuildNormals(Mesh& m, float limit) {
  // Without a normal element there is nowhere to write, so nothing happens.
  const int normal = elementOffset(m, gpu::DeclUsage::Normal, 0);
  if (normal < 0 || m.vertexCount <= 0) return;
  // Triangles come from meshTriangles, which unrolls strips and fans; other primitive types give
  // none, and every sum then stays zero.
  const std::vector<std::uint32_t> triangles = meshTriangles(m);
  const std::size_t count = std::size_t(m.vertexCount);
  std::vector<Vec3> faces(triangles.size() / 3);
  std::vector<Vec3> own(count);  // the (area-weighted) sum of the faces of each vertex
  for (std::size_t t = 0; t < faces.size(); ++t) {
    const std::uint32_t* v = &triangles[t * 3];
    // A triangle naming a vertex past vertexCount is skipped and keeps a zero face normal.
    if (v[0] >= count || v[1] >= count || v[2] >= count) continue;
    faces[t] = faceNormal(vertexPosition(m, int(v[0])), vertexPosition(m, int(v[1])), vertexPosition(m, int(v[2])));
    for (int k = 0; k < 3; ++k) {
      Vec3& s = own[v[k]];
      s = {s.x + faces[t].x, s.y + faces[t].y, s.z + faces[t].z};
    }
  }
  // Vertices at the same place: gathered by position so that split corners smooth too.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  // Positions are compared as float triples, x first, then y, then z, so only exactly equal
  // positions are grouped together.
  auto key = [&](std::uint32_t i) {
    const Vec3 p = vertexPosition(m, int(i));
    return std::array<float, 3>{p.x, p.y, p.z};
  };
  // The key is read again from the vertex data on every comparison.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  std::vector<Vec3> result(count);
  // With a negative limit, each vertex keeps only its own face sum, normalised, and the grouped
  // loop below is skipped.
  if (limit < 0) {
    for (std::size_t i = 0; i < count; ++i) result[i] = maths3d::normalize(own[i]);
  }
  // Walks runs of equal positions in sorted order. Example: a cube corner is split into three
  // vertices with perpendicular faces. Percent 60 gives a limit of about 1.885 radians, above the
  // 1.571 between the faces, so all three get the normalised diagonal. Percent 40 (about 1.257)
  // keeps each face's own normal.
  for (std::size_t begin = 0; limit >= 0 && begin < count;) {
    std::size_t end = begin + 1;
    while (end < count && key(order[end]) == key(order[begin])) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      const Vec3 mine = maths3d::normalize(own[order[i]]);
      Vec3 sum{};
      for (std::size_t j = begin; j < end; ++j) {
        const Vec3 other = maths3d::normalize(own[order[j]]);
        // The dot product is clamped before acos, so rounding just past ±1 gives 0 or pi instead
        // of no number. A vertex always counts itself.
        const bool near = j == i || std::acos(std::clamp(maths3d::dot(mine, other), -1.0f, 1.0f)) <= limit;
        if (near) sum = {sum.x + other.x, sum.y + other.y, sum.z + other.z};
      }
      result[order[i]] = maths3d::normalize(sum);
    }
    begin = end;
  }
  // The normals go to both the live and the rest copy, each only when it holds all vertexCount
  // vertices.
  for (std::vector<std::uint8_t>* data : {&m.vertices, &m.restVertices}) {
    if (data->size() < count * std::size_t(m.vertexSize)) continue;
    for (std::size_t i = 0; i < count; ++i)
      writeVec3(data->data() + i * std::size_t(m.vertexSize) + std::size_t(normal), result[i]);
  }
}

}  // namespace

// Marks the object so rebuildBuffers refills its slots, and asks the manager for a rebuild on its
// next pass.
void meshesChanged(Object& o) {
  o.changed = true;
  objectState().manager.queue();
}

// Turns the mesh's primitives into a flat list of triangle vertex indices, three per triangle,
// reading through the index list when there is one. Example: a strip over 0..4 gives (0,1,2),
// (2,1,3), (2,3,4); a fan over 0..4 gives (0,1,2), (0,2,3), (0,3,4).
std::vector<std::uint32_t> meshTriangles(const Mesh& m) {
  std::vector<std::uint32_t> out;
  const bool indexed = !m.indices.empty();
  const std::int64_t n = indexed ? std::int64_t(m.indices.size()) : m.vertexCount;
  auto at = [&](std::int64_t i) { return indexed ? std::uint32_t(m.indices[std::size_t(i)]) : std::uint32_t(i); };
  std::int64_t triangles = 0;
  switch (m.primitiveType) {
    // Leftover indices that do not make a full triangle are dropped. Strips and fans with fewer
    // than three give none.
    case 4: triangles = n / 3; break;
    case 5: case 6: triangles = std::max<std::int64_t>(n - 2, 0); break;
    // Any other primitive type returns an empty list.
    default: return out;
  }
  out.reserve(std::size_t(triangles) * 3);
  for (std::int64_t t = 0; t < triangles; ++t) {
    if (m.primitiveType == 4)
      out.insert(out.end(), {at(3 * t), at(3 * t + 1), at(3 * t + 2)});
    else if (m.primitiveType == 5)  // every second triangle of a strip runs the other way
      out.insert(out.end(), t % 2 == 0 ? std::initializer_list<std::uint32_t>{at(t), at(t + 1), at(t + 2)}
                                       : std::initializer_list<std::uint32_t>{at(t + 1), at(t), at(t + 2)});
    else
      out.insert(out.end(), {at(0), at(t + 1), at(t + 2)});
  }
  return out;
}

void textureMesh(Mesh& m, int stage, int image) {
  if (stage < 0 || stage >= int(gpu::kMaxTextureStages)) return;
  // The texture list grows to reach the stage, and new stages take MeshTexture's defaults.
  if (int(m.textures.size()) < stage + 1) m.textures.resize(std::size_t(stage) + 1);
  MeshTexture& t = m.textures[std::size_t(stage)];
  // The stage starts again from its defaults, so an earlier operation, coordinate mode or cube
  // texture on it is dropped.
  t = MeshTexture{};
  t.stage = stage;
  t.image = image;
  // Image 0 means no image. The stage is then left without a texture, and the manager draws it as
  // diffuse only.
  t.texture = image ? image::imageTexture(image) : nullptr;
  if (t.texture) {
    t.colorOp = 4;
    t.colorArg = 2;
  }
  setName(t.fileName, image ? image::imageFileName(image) : "");
  // Clearing usesMaterial makes the manager draw with the default material and with vertex colours
  // on.
  m.usesMaterial = false;
}

// Drops every texture, keeping one empty stage. It then sets a material with the given diffuse,
// white ambient, no specular or emissive, and power 10.
void colorMesh(Mesh& m, std::uint32_t color) {
  m.textures.assign(1, MeshTexture{});
  m.usesMaterial = true;
  m.material.diffuse = colorValue(color);
  m.material.ambient = {1, 1, 1, 1};
  m.material.specular = {};
  m.material.emissive = {};
  m.material.power = 10;
}

void scrollMeshTexture(Mesh& m, int set, float du, float dv) {
  // Works on two floats (8 bytes) at the given coordinate set; a set the mesh lacks does nothing.
  // Example: du 0.25 moves u 0.9 to 1.15, with no wrapping done here.
  forEachElement(m, elementOffset(m, gpu::DeclUsage::TexCoord, set), 8, [&](std::uint8_t* p) {
    float uv[2];
    std::memcpy(uv, p, sizeof uv);
    uv[0] += du;
    uv[1] += dv;
    std::memcpy(p, uv, sizeof uv);
  });
}

void scaleMeshTexture(Mesh& m, int set, float su, float sv) {
  // Multiplies each u and v in place; with su 2, a u of 0.4 becomes 0.8.
  forEachElement(m, elementOffset(m, gpu::DeclUsage::TexCoord, set), 8, [&](std::uint8_t* p) {
    float uv[2];
    std::memcpy(uv, p, sizeof uv);
    uv[0] *= su;
    uv[1] *= sv;
    std::memcpy(p, uv, sizeof uv);
  });
}

// A negative limit means face normals only, with no smoothing across split vertices.
void recomputeNormals(Mesh& m) { rebuildNormals(m, -1); }

void smoothNormals(Mesh& m, float percent) {
  // Percent is clamped to 0..100 and mapped to 0..pi radians, so 50 gives about 1.571. At 0, only
  // directions with an angle of exactly 0 between them merge.
  rebuildNormals(m, std::clamp(percent, 0.0f, 100.0f) / 100.0f * 3.14159265f);
}

}  // namespace object

// ---- Visibility and render flags ----------------------------------------------------------

void HideObject(int n) {
  // Only the object flag changes; visibleToCamera reads it before every draw, and the meshes keep
  // their own visible flags.
  if (Object* o = objectMustExist(n)) o->visible = false;
}
void ShowObject(int n) {
  if (Object* o = objectMustExist(n)) o->visible = true;
}

// Only a flag of exactly 1 turns wireframe on; any other value turns it off.
void SetObjectWireframe(int n, int flag) { setFlag(n, &Mesh::wireframe, flag == 1); }

// Mode 0 turns blending off; every other mode blends. Modes 4 and 6 also set a nonzero alpha test
// mode, which makes the manager use a higher alpha reference. Modes 2, 3, 5 and 6 move the object
// to the sorted pass, and mode 5 draws it first there as water.
void SetObjectTransparency(int n, int mode) {
  Object* o = objectMustExist(n);
  if (!o) return;
  for (Mesh* m : o->meshes) {
    m->transparency = mode != 0;
    m->alphaTestMode = (mode == 4 || mode == 6) ? 207 : 0;
  }
  o->transparent = mode == 2 || mode == 3 || mode == 5 || mode == 6;
  o->water = mode == 5;
  // The object's pass depends on the transparent flag, so the sorted set is refreshed after the
  // flags change.
  refreshSortedPass(*o);
}

// A mode of 0 or below turns culling off. The mode is kept as the direction: in cullModeOf, 2 and
// 3 choose a fixed winding, and any other positive mode culls with the Ccw setting.
void SetObjectCull(int n, int mode) {
  eachMesh(n, [&](Mesh& m) {
    m.culling = mode > 0;
    m.cullDirection = mode > 0 ? mode : 0;
  });
}

// As with wireframe, only 1 turns lighting, fog or ambient on.
void SetObjectLight(int n, int flag) { setFlag(n, &Mesh::lighting, flag == 1); }
void SetObjectFog(int n, int flag) { setFlag(n, &Mesh::fog, flag == 1); }
void SetObjectAmbient(int n, int flag) { setFlag(n, &Mesh::ambient, flag == 1); }

// Filters stage 0.
void SetObjectFilter(int n, int value) { SetObjectFilter(n, 0, value); }

// Both filters become value + 1. A mesh without that stage is skipped, since the stage list is not
// grown here.
void SetObjectFilter(int n, int stage, int value) {
  eachMesh(n, [&](Mesh& m) {
    if (stage < 0 || std::size_t(stage) >= m.textures.size()) return;
    m.textures[std::size_t(stage)].magFilter = value + 1;
    m.textures[std::size_t(stage)].minFilter = value + 1;
  });
}

namespace {

// Solid 0 gives wireframe, and only cull 1 culls. The cull direction is left as it was, and
// cullModeOf checks it before the culling flag, so an earlier direction of 2 or 3 still applies.
// Transparency modes map as in SetObjectTransparency, but the alpha test mode is not changed.
void setObjectFlags(Object* o, int solid, int transparency, int cull) {
  for (Mesh* m : o->meshes) {
    m->wireframe = !solid;
    m->transparency = transparency != 0;
    m->culling = cull == 1;
  }
  o->transparent = transparency == 2 || transparency == 3 || transparency == 5 || transparency == 6;
  o->water = transparency == 5;
  refreshSortedPass(*o);
}

}  // namespace

void SetObject(int n, int solid, int transparency, int cull) {
  if (Object* o = objectMustExist(n)) setObjectFlags(o, solid, transparency, cull);
}

// The filter is applied after the flags, through SetObjectFilter, which looks the object up again.
void SetObject(int n, int solid, int transparency, int cull, int filter) {
  Object* o = objectMustExist(n);
  if (!o) return;
  setObjectFlags(o, solid, transparency, cull);
  SetObjectFilter(n, 0, filter);
}

// A mode of -1 keeps each mesh's previous ghost mode. The manager maps modes outside 0..5 to its
// default blend pair.
void GhostObjectOn(int n, int mode) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  for (Mesh* m : o->meshes) {
    m->ghost = true;
    if (mode != -1) m->ghostMode = mode;
  }
  o->ghost = true;
  refreshSortedPass(*o);
}

void GhostObjectOff(int n) {
  // Instances too: an instance ghosted by GhostObjectOn could not be brought back else.
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  for (Mesh* m : o->meshes) m->ghost = false;
  o->ghost = false;
  refreshSortedPass(*o);
}

namespace {

// Sets one object flag by member pointer, then refreshes the sorted set, since locked and noDepth
// decide which pass draws the object.
void objectFlag(int n, bool Object::*flag, bool value) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  o->*flag = value;
  refreshSortedPass(*o);
}

}  // namespace

void LockObjectOn(int n) { objectFlag(n, &Object::locked, true); }
void LockObjectOff(int n) { objectFlag(n, &Object::locked, false); }
void DisableObjectZDepth(int n) { objectFlag(n, &Object::noDepth, true); }
void EnableObjectZDepth(int n) { objectFlag(n, &Object::noDepth, false); }
// Unlike the lock and no-depth flags above, the z-read and z-write flags live on the meshes and
// take effect in applyStates.
void DisableObjectZRead(int n) { setFlag(n, &Mesh::zRead, false); }
void EnableObjectZRead(int n) { setFlag(n, &Mesh::zRead, true); }
void DisableObjectZWrite(int n) { setFlag(n, &Mesh::zWrite, false); }
void EnableObjectZWrite(int n) { setFlag(n, &Mesh::zWrite, true); }
void DisableObjectZBias(int n) { setFlag(n, &Mesh::zBiasOn, false); }

// Slope and bias are stored as given, and applyStates sends them to the device's slope-scale and
// depth bias states.
void EnableObjectZBias(int n, float slope, float bias) {
  eachMesh(n, [&](Mesh& m) {
    m.zBiasOn = true;
    m.zBiasSlope = slope;
    m.zBiasDepth = bias;
  });
}

// Bit k of the mask lets camera k draw the object; visibleToCamera tests bit (camera & 31).
void SetObjectMask(int n, unsigned mask) {
  if (Object* o = objectMustExist(n)) o->cameraMask = mask;
}

// A value of 0 or less makes a locked object use the manager's default field of view.
void SetObjectFov(int n, float degrees) {
  if (Object* o = objectMustExist(n)) o->fov = degrees;
}

// ---- Colour and material ------------------------------------------------------------------

void ColorObject(int n, unsigned color) {
  // Passing true asks the manager to refill the buffers, though colorMesh itself changes only the
  // material and textures.
  eachMesh(n, [&](Mesh& m) { colorMesh(m, color); }, true);
}

void FadeObject(int n, float percent) {
  // Example: 50 percent gives x 0.5 and a byte of 127 (127.5 truncated).
  const float x = percent / 100.0f;
  const auto byte = std::uint8_t(std::clamp(x * 255.0f, 0.0f, 255.0f));
  eachMesh(
      n,
      [&](Mesh& m) {
        // Meshes with vertex colours get all four bytes, alpha included, set to the same value,
        // and are not given a material.
        if (m.hasDiffuse()) {
          forEachElement(m, elementOffset(m, gpu::DeclUsage::Color, 0), 4,
                         [&](std::uint8_t* p) { std::memset(p, byte, 4); });
          return;
        }
        // Other meshes get diffuse and ambient both set to grey x, fully opaque, with specular and
        // emissive set to black.
        m.usesMaterial = true;
        m.material.diffuse = m.material.ambient = {x, x, x, 1};
        m.material.specular = m.material.emissive = {};
      },
      true);
}

void SetObjectDiffuse(int n, unsigned color) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // drawMesh reads an instance's customData of exactly four bytes as the tint colour and uses only
  // its low three bytes.
  if (o->isInstance()) {
    // An instance has no meshes of its own: the colour tints it as a whole when drawn.
    o->customData.resize(4);
    std::memcpy(o->customData.data(), &color, 4);
    return;
  }
  // A non-instance goes through materialColor, which looks the object up again.
  materialColor(n, color, &gpu::Material::diffuse);
}

void SetObjectAmbience(int n, unsigned color) { materialColor(n, color, &gpu::Material::ambient); }
void SetObjectSpecular(int n, unsigned color) { materialColor(n, color, &gpu::Material::specular); }
void SetObjectEmissive(int n, unsigned color) { materialColor(n, color, &gpu::Material::emissive); }

// Works like materialColor, but for the specular power.
void SetObjectSpecularPower(int n, float power) {
  eachMesh(n, [&](Mesh& m) {
    if (m.subMaterialMode && !m.multiMaterials.empty()) {
      for (MultiMaterial& mm : m.multiMaterials) mm.material.power = power;
    } else {
      m.material.power = power;
      m.usesMaterial = true;
    }
  });
}

void SetAlphaMappingOn(int n, float percent) {
  Object* o = objectOrInstanceMustExist(n);
  if (!o) return;
  // The percent becomes an alpha byte in the top 8 bits. Example: 50 gives 127.5, truncated to
  // 127, so 0x7F000000.
  const std::uint32_t factor = std::uint32_t(std::clamp(percent / 100.0f * 255.0f, 0.0f, 255.0f)) << 24;
  // An instance keeps the factor on the object and goes to the sorted pass; drawMesh turns
  // blending on for it.
  if (o->isInstance()) {
    o->alphaFactor = factor;
    o->alphaFactorOn = true;
    o->transparent = true;
    refreshSortedPass(*o);
    return;
  }
  // Meshes apply the override only below 100 percent, but blending is turned on in both cases.
  for (Mesh* m : o->meshes) {
    m->alphaOverride = percent < 100;
    m->alphaOverrideColor = factor;
    m->transparency = true;
  }
}

// ---- Textures --------------------------------------------------------------------------------

void TextureObject(int n, int image) {
  // The texture list is cleared first, so every other stage goes and stage 0 is the only one left.
  eachMesh(n, [&](Mesh& m) {
    m.textures.clear();
    textureMesh(m, 0, image);
  });
}

// Only the given stage is replaced; textureMesh ignores a stage out of range.
void TextureObject(int n, int stage, int image) {
  eachMesh(n, [&](Mesh& m) {
    textureMesh(m, stage, image);
  });
}

void ScrollObjectTexture(int n, float du, float dv) { ScrollObjectTexture(n, 0, du, dv); }
// The coordinate set is passed as stage here. The buffers are refilled because the vertex data
// change.
void ScrollObjectTexture(int n, int stage, float du, float dv) {
  eachMesh(n, [&](Mesh& m) { scrollMeshTexture(m, stage, du, dv); }, true);
}
void ScaleObjectTexture(int n, float su, float sv) { ScaleObjectTexture(n, 0, su, sv); }
void ScaleObjectTexture(int n, int stage, float su, float sv) {
  eachMesh(n, [&](Mesh& m) { scaleMeshTexture(m, stage, su, sv); }, true);
}

// All the map commands with a fixed stage put their image on stage 1, over what stage 0 made.
// Sphere mapping uses coordinate mode 1, which applyTextures turns into sphere-map generation.
// Detail, light and the three-argument blend mapping use mode 3, which reads the second coordinate
// set when the FVF declares more than one.
void SetSphereMappingOn(int n, int image) { mapStage(n, 1, image, 4, 1, int(gpu::kTaCurrent)); }
void SetDetailMappingOn(int n, int image) { mapStage(n, 1, image, 4, 3, 0); }
void SetLightMappingOn(int n, int image) { mapStage(n, 1, image, 7, 3, 0); }
void SetBlendMappingOn(int n, int stage, int image, int mode, int operation) {
  mapStage(n, stage, image, operation, mode, 0);
}
void SetBlendMappingOn(int n, int image, int operation) { mapStage(n, 1, image, operation, 3, 0); }

// Needs six loaded square images whose edge matches the right one; otherwise nothing changes.
void SetCubeMappingOn(int n, int right, int left, int up, int down, int front, int back) {
  Object* o = objectMustExist(n);
  if (!o) return;
  // Faces in the device's order: +x, -x, +y, -y, +z, -z.
  const int images[6] = {right, left, up, down, front, back};
  gpu::Device* device = displayDevice();
  // The edge is taken from the right image, and every face, right included, must match it in both
  // width and height.
  const int edge = image::imageWidth(right);
  for (int image : images)
    if (!image::imageTexture(image) || image::imageWidth(image) != edge || image::imageHeight(image) != edge)
      return;  // no cube can be made of them: the object stays as it is
  if (!device || edge <= 0) return;
  gpu::Texture* cube = nullptr;
  if (gpu::failed(device->createCubeTexture(std::uint32_t(edge), 1, 0, gpu::Format::A8R8G8B8,
                                            gpu::Pool::Managed, &cube)))
    return;
  // The shared list below keeps the cube alive. Meshes hold only the raw pointer, which stays
  // valid while the list keeps it.
  gpu::Ref<gpu::Texture> kept = gpu::Ref<gpu::Texture>::adopt(cube);
  for (int face = 0; face < 6; ++face) {
    std::uint32_t size = 0;
    int w = 0, h = 0, depth = 0;
    const std::uint8_t* texels = image::imageToPixelBlock(images[face], 1, &size, &w, &h, &depth);
    gpu::LockedRect rect;
    // A face is copied only if its pixel block is 32-bit and holds at least edge × edge × 4 bytes,
    // e.g. 256 bytes for an edge of 8. Otherwise that face keeps whatever the new texture held.
    if (texels && depth == 32 && size >= std::uint32_t(edge * edge * 4) &&
        gpu::succeeded(cube->lockRect(gpu::CubeFace(face), 0, rect, nullptr, 0))) {
      // Copies row by row, because the locked pitch may be wider than a row of edge × 4 bytes.
      for (int y = 0; y < edge; ++y)
        std::memcpy(static_cast<std::uint8_t*>(rect.bits) + std::size_t(y) * std::size_t(rect.pitch),
                    texels + std::size_t(y) * std::size_t(edge) * 4, std::size_t(edge) * 4);
      cube->unlockRect(gpu::CubeFace(face), 0);
    }
    // Called with 0 for every face, whether or not the copy took place.
    image::imageToPixelBlock(images[face], 0, nullptr, nullptr, nullptr, nullptr);
  }
  objectState().cubeTextures.push_back(kept);
  for (Mesh* m : o->meshes) {
    // textureMesh resets stage 1 first and records the right image's name and texture. The cube
    // texture then takes over, because the manager uses it for coordinate mode 2.
    textureMesh(*m, 1, right);
    MeshTexture& t = m->textures[1];
    t.cubeTexture = cube;
    t.colorOp = 4;
    t.colorArg = int(gpu::kTaTexture);
    t.colorArg2 = int(gpu::kTaCurrent);
    t.texCoordMode = 2;
  }
}

namespace {

// Does nothing for a missing object; otherwise the user is told, and the object is not changed.
void noBuiltInEffect(int n, const char* name) {
  if (!objectMustExist(n)) return;
  const std::string text = std::string("The built-in effect \"") + name +
                           "\" is not available in this build; the object is left as it is.";
  ShowErrorMessage(text.c_str());
}

}  // namespace

void SetBumpMappingOn(int n, int, int) { noBuiltInEffect(n, "bump.fx"); }
void SetCartoonShadingOn(int n, int, int) { noBuiltInEffect(n, "cartoon.fx"); }
void SetRainbowShadingOn(int n, int) { noBuiltInEffect(n, "rainbow.fx"); }

void SetObjectEffect(int n, int effect) {
  Object* o = objectMustExist(n);
  if (!o) return;
  if (effect != 0) {
    // Numbers outside 1..65535 raise the illegal-number error, and any number in range raises the
    // missing-effect error, so only 0 gets past this.
    if (effect < 1 || effect > 65535) return RaiseRuntimeError(kEffectNumberIllegal);
    // No effect can be loaded in this build, so every other number names a missing one.
    return RaiseRuntimeError(kEffectMissing);
  }
  // Effect 0 removes every mesh's effect and clears its name.
  for (Mesh* m : o->meshes) {
    m->effect = nullptr;
    m->effectInUse = false;
    m->effectShared = false;
    m->effectName.fill(0);
  }
}

// Passes true so the rewritten normals reach the device buffers.
void SetObjectSmoothing(int n, float percent) {
  eachMesh(n, [&](Mesh& m) { smoothNormals(m, percent); }, true);
}

void SetObjectNormals(int n) {
  eachMesh(n, [&](Mesh& m) { recomputeNormals(m); }, true);
}

}  // namespace vexlor
