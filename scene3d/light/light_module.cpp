// The light store, the module's lifecycle, and giving lights to the device.
#include "scene3d/light/light_module.h"

namespace vexlor {
namespace light {

LightState& state() {
  static LightState s;
  return s;
}

LightRecord* findLight(int number) {
  auto& lights = state().lights;
  auto it = lights.find(number);
  return it == lights.end() ? nullptr : &it->second;
}

LightRecord* checkedLight(int number) {
  if (static_cast<std::uint32_t>(number) > 22000000u) {
    RaiseRuntimeError(kLightNumberIllegal);
    return nullptr;
  }
  LightRecord* l = findLight(number);
  if (!l) RaiseRuntimeError(kLightMissing);
  return l;
}

void applyLight(int number, const LightRecord& light) {
  if (gpu::Device* d = displayDevice()) d->setLight(static_cast<std::uint32_t>(number), light.desc);
}

void enableLight(int number, bool on) {
  if (gpu::Device* d = displayDevice()) d->lightEnable(static_cast<std::uint32_t>(number), on);
}

void makeDirectional(LightRecord& l, float x, float y, float z) {
  l.desc = gpu::Light{};
  l.desc.type = gpu::LightType::Directional;
  l.kind = kDirectional;
  l.desc.diffuse = {1, 1, 1, 0};
  l.desc.direction = {x, y, z};
  l.desc.range = 5000.0f;
  l.desc.attenuation0 = 1.0f;
}

void makePoint(LightRecord& l, float x, float y, float z) {
  l.desc = gpu::Light{};
  l.desc.type = gpu::LightType::Point;
  l.kind = kPoint;
  l.desc.diffuse = {1, 1, 1, 0};
  l.desc.specular = {1, 1, 1, 1};
  l.desc.position = {x, y, z};
  l.desc.range = l.range;
  l.desc.attenuation0 = 1.0f;
  const float third = l.range / 3.0f;
  l.desc.attenuation2 = 1.0f / (third * third);
}

namespace {

// Everything the module keeps, given to the device as it is: every light with its
// enable, the ambient light, fog and the switches a program set.
void applyAll() {
  LightState& s = state();
  for (const auto& [number, l] : s.lights) {
    applyLight(number, l);
    enableLight(number, l.visible != 0);
  }
  applyAmbient();
  applyFog();
  if (gpu::Device* d = displayDevice()) {
    if (s.specular >= 0) d->setRenderState(gpu::RenderState::SpecularEnable, std::uint32_t(s.specular));
    if (s.normalize >= 0)
      d->setRenderState(gpu::RenderState::NormalizeNormals, std::uint32_t(s.normalize));
  }
}

void lightConstructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  LightState& s = state();
  CoreData* core = s.core;
  int* cell = s.errorCell;
  s = LightState{};
  s.core = core;
  s.errorCell = cell;
  makeDirectional(s.lights[0], 0.1f, -0.7f, 0.2f);
  applyAll();
}

void lightDestructor() { state() = LightState{}; }

void lightSetErrorHandler(int* cell) { state().errorCell = cell; }

void lightPassCoreData(CoreData* data) {
  LightState& s = state();
  s.core = data;
  if (data) data->fogEnabled = s.fogOn ? 1 : 0;
}

// The device goes between 0 and 1; the lights a program made are its own and outlive it,
// so the new device is given them all again.
void lightRefreshD3D(int mode) {
  if (mode == 1) applyAll();
}

}  // namespace
}  // namespace light

void fillLightLink(ModuleLink& link) {
  link.Constructor = light::lightConstructor;
  link.Destructor = light::lightDestructor;
  link.SetErrorHandler = light::lightSetErrorHandler;
  link.PassCoreData = light::lightPassCoreData;
  link.RefreshD3D = light::lightRefreshD3D;
}

}  // namespace vexlor
