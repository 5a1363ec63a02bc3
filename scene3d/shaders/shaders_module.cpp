// The shader tables and what the object manager asks of them per mesh.
#include "scene3d/shaders/shaders_module.h"

namespace vexlor {
namespace shaders {

ShadersState& state() {
  static ShadersState s;
  return s;
}

bool checkedSlot(int shader) {
  if (shader < 0 || shader >= kSlots) {
    RaiseRuntimeError(kShaderNumberIllegal);
    return false;
  }
  return true;
}

bool checkedObject(int object) {
  if (object < 1 || object > 22000000) {
    RaiseRuntimeError(kObjectNumberIllegal);
    return false;
  }
  ObjectOrientation unused{};
  auto exists = GetLinkTable().object.GetObjectOrientation;
  if (!exists || !exists(object, &unused)) {
    RaiseRuntimeError(kObjectMissing);
    return false;
  }
  return true;
}

int elementSize(int type) {
  // The sizes the types really take, so every later element starts where the last ends.
  return type >= 0 && type <= 16 ? int(gpu::declTypeSize(gpu::DeclType(type))) : 0;
}

namespace {

int beginMesh(int object) {
  gpu::Device* d = displayDevice();
  if (!d) return 0;
  const auto& objects = state().objects;
  const auto it = objects.find(object);
  const ObjectShaders* o = it == objects.end() ? nullptr : &it->second;
  int uses = 0;
  // The device keeps the last shader set and does nothing when it is set again.
  if (o && o->vertexOn) {
    d->setVertexShader(o->vertex.get());
    if (o->declaration) d->setVertexDeclaration(o->declaration.get());
    uses |= kMeshVertexShader;
  } else {
    d->setVertexShader(nullptr);
  }
  if (o && o->pixelOn) {
    d->setPixelShader(o->pixel.get());
    uses |= kMeshPixelShader;
  } else {
    d->setPixelShader(nullptr);
  }
  return uses;
}

void endPass() {
  if (gpu::Device* d = displayDevice()) {
    d->setVertexShader(nullptr);
    d->setPixelShader(nullptr);
  }
}

void forgetObject(int object) { state().objects.erase(object); }

void clear() {
  endPass();
  state() = ShadersState{};
}

}  // namespace
}  // namespace shaders

void fillShadersLink(ShaderLink& link) {
  link.BeginMesh = shaders::beginMesh;
  link.EndPass = shaders::endPass;
  link.ForgetObject = shaders::forgetObject;
  link.Clear = shaders::clear;
}

}  // namespace vexlor
