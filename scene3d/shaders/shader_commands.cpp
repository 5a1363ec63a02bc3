// The shader commands programs call (include/vexlor/shaders.h).
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/sys/paths.h"
#include "scene3d/shaders/shaders_module.h"
#include "vexlor/shaders.h"

namespace vexlor {

using namespace shaders;

namespace {

constexpr int kVectorMissing = 7801;
constexpr int kMaxUsage = 13;

// Reads and assembles a shader file named as programs name files (through the media
// folder and the engine's path rules). False after 7707 when it cannot be read or does not
// assemble.
bool assembleFile(const char* file, std::vector<std::uint32_t>& tokens) {
  const std::size_t length = file ? std::strlen(file) : 0;
  std::vector<char> name(std::max<std::size_t>(length + 1, 1024), 0);
  if (length) std::memcpy(name.data(), file, length);
  CoreData* core = GetCoreData();
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  std::string text;
  const bool read = length && platform::sys::readFile(name.data(), text);
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  std::string errors;
  if (!read || !gpu::assembleShader(text.data(), text.size(), tokens, errors)) {
    RaiseRuntimeError(kAssemblyFailed);
    return false;
  }
  return true;
}

// The vector module's item into `out` (4 or 16 floats); false after 7801 when it is not
// there or is of another kind, so nothing is written.
template <int N>
bool readItem(int number, float (&out)[N]) {
  const VectorLink& v = GetLinkTable().vector;
  auto get = N == 4 ? v.GetVector4 : v.GetMatrix;
  if (!v.MathItemExist || !get || !v.MathItemExist(number)) {
    RaiseRuntimeError(kVectorMissing);
    return false;
  }
  // The getter answers zeros for an item of another kind and raises the code itself; the
  // error cell tells the two apart.
  int* cell = GetErrorCell();
  const int before = cell ? *cell : 0;
  if (cell) *cell = 0;
  get(out, number);
  const bool refused = cell && *cell != 0;
  if (cell && !refused) *cell = before;
  return !refused;
}

}  // namespace

void CreateVertexShaderDeclaration(int shader, int elements) {
  if (!checkedSlot(shader)) return;
  if (elements < 1) return RaiseRuntimeError(kElementCountIllegal);
  VertexSlot& slot = state().vertex[std::size_t(shader)];
  std::unique_ptr<gpu::VertexElement[]> list(new (std::nothrow) gpu::VertexElement[std::size_t(elements) + 1]);
  if (!list) return RaiseRuntimeError(kShaderCreationFailed);
  for (int i = 0; i < elements; ++i)
    list[std::size_t(i)] = gpu::VertexElement{0, 0, gpu::DeclType::Float1, 0, gpu::DeclUsage::Position, 0};
  list[std::size_t(elements)] = gpu::kDeclEnd;
  // The slot's old list goes: a second declaration for a slot replaces the first.
  slot.elements = std::move(list);
  slot.elementCount = elements;
}

void SetVertexShaderStreamElement(int shader, int element, int usage, int type) {
  if (!checkedSlot(shader)) return;
  VertexSlot& slot = state().vertex[std::size_t(shader)];
  if (element < 1 || element > slot.elementCount) return RaiseRuntimeError(kElementIllegal);
  if (static_cast<unsigned>(usage) > unsigned(kMaxUsage)) return RaiseRuntimeError(kUsageIllegal);
  int offset = 0;
  for (int i = 0; i < element - 1; ++i) offset += elementSize(int(slot.elements[std::size_t(i)].type));
  gpu::VertexElement& e = slot.elements[std::size_t(element - 1)];
  e.stream = 0;
  e.offset = std::uint16_t(offset);
  e.type = gpu::DeclType(std::uint8_t(type));
  e.method = 0;
  e.usage = gpu::DeclUsage(usage);
  e.usageIndex = 0;
}

void CreateVertexShaderFromFile(int shader, const char* file) {
  if (!checkedSlot(shader)) return;
  VertexSlot& slot = state().vertex[std::size_t(shader)];
  slot.shader.reset();
  slot.declaration.reset();
  std::vector<std::uint32_t> tokens;
  if (!assembleFile(file, tokens)) return;
  gpu::Device* d = displayDevice();
  gpu::Shader* s = nullptr;
  if (!d || d->createVertexShader(tokens.data(), tokens.size(), &s) != gpu::kOk)
    return RaiseRuntimeError(kShaderCreationFailed);
  gpu::Ref<gpu::Shader> made = gpu::Ref<gpu::Shader>::adopt(s);
  gpu::VertexDeclaration* decl = nullptr;
  if (!slot.elements || d->createVertexDeclaration(slot.elements.get(), &decl) != gpu::kOk)
    return RaiseRuntimeError(kShaderCreationFailed);
  slot.shader = std::move(made);
  slot.declaration = gpu::Ref<gpu::VertexDeclaration>::adopt(decl);
}

void DeleteVertexShader(int shader) {
  if (!checkedSlot(shader)) return;
  state().vertex[std::size_t(shader)] = VertexSlot{};
}

void SetVertexShaderVector(int shader, int reg, int vector) {
  if (!checkedSlot(shader)) return;
  float v[4];
  if (!readItem(vector, v)) return;
  // A register past the last is refused by the device and nothing is written.
  if (gpu::Device* d = displayDevice()) d->setVertexShaderConstantF(static_cast<std::uint32_t>(reg), v, 1);
}

void SetVertexShaderMatrix(int shader, int reg, int matrix) {
  if (!checkedSlot(shader)) return;
  float m[16];
  if (!readItem(matrix, m)) return;
  // Four registers, the matrix's rows in order: all four are written or none.
  if (gpu::Device* d = displayDevice()) d->setVertexShaderConstantF(static_cast<std::uint32_t>(reg), m, 4);
}

void SetVertexShaderOn(int object, int shader) {
  if (!checkedObject(object) || !checkedSlot(shader)) return;
  const VertexSlot& slot = state().vertex[std::size_t(shader)];
  if (!slot.declaration) return RaiseRuntimeError(kNoDeclaration);
  if (auto prepare = GetLinkTable().object.PrepareForVertexShader) prepare(object);
  ObjectShaders& o = state().objects[object];
  o.vertexOn = true;
  o.vertex = slot.shader;
  o.declaration = slot.declaration;
}

void SetVertexShaderOff(int object) {
  if (!checkedObject(object)) return;
  auto it = state().objects.find(object);
  if (it == state().objects.end()) return;
  it->second.vertexOn = false;
  it->second.vertex.reset();
}

void CreatePixelShaderFromFile(int shader, const char* file) {
  if (!checkedSlot(shader)) return;
  gpu::Ref<gpu::Shader>& slot = state().pixel[std::size_t(shader)];
  slot.reset();
  std::vector<std::uint32_t> tokens;
  if (!assembleFile(file, tokens)) return;
  gpu::Device* d = displayDevice();
  gpu::Shader* s = nullptr;
  if (!d || d->createPixelShader(tokens.data(), tokens.size(), &s) != gpu::kOk)
    return RaiseRuntimeError(kShaderCreationFailed);
  slot = gpu::Ref<gpu::Shader>::adopt(s);
}

void DeletePixelShader(int shader) {
  if (!checkedSlot(shader)) return;
  state().pixel[std::size_t(shader)].reset();
}

void SetPixelShaderOn(int object, int shader) {
  if (!checkedObject(object) || !checkedSlot(shader)) return;
  ObjectShaders& o = state().objects[object];
  o.pixelOn = true;
  o.pixel = state().pixel[std::size_t(shader)];
}

void SetPixelShaderOff(int object) {
  if (!checkedObject(object)) return;
  auto it = state().objects.find(object);
  if (it == state().objects.end()) return;
  it->second.pixelOn = false;
  it->second.pixel.reset();
}

}  // namespace vexlor
