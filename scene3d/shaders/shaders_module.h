// ---- Shaders module ---------------------------------------------------------------------
// Lifecycle   none of its own (no row in the module table): its tables start empty and
//             are emptied by Clear, which core calls as the modules are torn down. The
//             shaders and declarations it holds stay usable across a device refresh.
// CoreData    reads  ResolveMediaPath, UnlockMediaFile, RelockMediaFile (through
//             GetCoreData())
//             writes nothing
// Calls       display.GetDevice (through displayDevice()); vector.GetVector4,
//             vector.GetMatrix, vector.MathItemExist; object.GetObjectOrientation (whether
//             an object exists)
// Offers      ShaderLink: BeginMesh, EndPass, ForgetObject and Clear, for the object
//             manager and core
// -------------------------------------------------------------------------------------
//
// The shaders module: the vertex shader table (shader, declaration and the element list a
// program builds), the pixel shader table, and which shaders each object's meshes draw
// with. An object holds a reference to the shaders it was given, so deleting or replacing
// a slot's shader later never leaves a mesh with a released one. The commands programs
// call are in include/vexlor/shaders.h.
#pragma once

#include <array>
#include <map>
#include <memory>

#include "core/link_table.h"
#include "platform/gpu/device.h"

namespace vexlor::shaders {

namespace gpu = platform::gpu;

// Runtime errors.
constexpr int kShaderNumberIllegal = 7701;
constexpr int kElementCountIllegal = 7702;
constexpr int kShaderCreationFailed = 7703;
constexpr int kElementIllegal = 7704;
constexpr int kUsageIllegal = 7705;
constexpr int kAssemblyFailed = 7707;
constexpr int kNoDeclaration = 7708;
constexpr int kObjectNumberIllegal = 7006;
constexpr int kObjectMissing = 7008;

constexpr int kSlots = 31;  // numbers 0 to 30

struct VertexSlot {
  gpu::Ref<gpu::Shader> shader;
  gpu::Ref<gpu::VertexDeclaration> declaration;
  int elementCount = 0;
  std::unique_ptr<gpu::VertexElement[]> elements;  // elementCount + 1, the last the end marker
};

struct ObjectShaders {
  bool vertexOn = false, pixelOn = false;
  gpu::Ref<gpu::Shader> vertex, pixel;
  gpu::Ref<gpu::VertexDeclaration> declaration;
};

struct ShadersState {
  std::array<VertexSlot, kSlots> vertex;
  std::array<gpu::Ref<gpu::Shader>, kSlots> pixel;
  std::map<int, ObjectShaders> objects;  // only objects given a shader
};

ShadersState& state();

// 7701 for a number outside 0..30.
bool checkedSlot(int shader);
// 7006 outside 1..22000000, 7008 for an object that is not there.
bool checkedObject(int object);

// The bytes an element of that type takes in a vertex.
int elementSize(int type);

}  // namespace vexlor::shaders
