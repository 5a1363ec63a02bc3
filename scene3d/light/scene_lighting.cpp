// What lights the whole scene rather than one light: the ambient light, fog, and the
// specular and normalisation switches.
#include <algorithm>

#include "scene3d/light/light_module.h"
#include "vexlor/light.h"

namespace vexlor {

using namespace light;

namespace light {

namespace {

// Without a device nothing happens here; the values kept in state() reach the device when applyAll
// runs on a refresh.
void setState(gpu::RenderState which, std::uint32_t value) {
  if (gpu::Device* d = displayDevice()) d->setRenderState(which, value);
}

// Only the low byte is kept, so 256 gives 0 and -1 gives 255.
std::uint32_t byteOf(int value) { return static_cast<std::uint32_t>(value) & 0xFFu; }

}  // namespace

// Each part of the colour times the percentage, held to 0..255: above 100 percent a part
// would otherwise run into the next byte's range and come out dark.
void applyAmbient() {
  const LightState& s = state();
  // Example: at the defaults, 25 percent of 255 is 63.75, which truncates to 63, giving
  // 0xFF3F3F3F.
  const float share = float(s.ambientPercent) / 100.0f;
  auto part = [&](int value) {
    const float scaled = float(value) * share;
    // The clamp also sets the parts to 0 when the percentage is negative.
    return static_cast<std::uint32_t>(std::clamp(scaled, 0.0f, 255.0f));
  };
  setState(gpu::RenderState::Ambient, 0xFF000000u | part(s.ambientRed) << 16 |
                                          part(s.ambientGreen) << 8 | part(s.ambientBlue));
}

void applyFog() {
  const LightState& s = state();
  // Turning fog off sends only the disable; colour and distances stay in state() for the next
  // FogOn.
  if (!s.fogOn) {
    setState(gpu::RenderState::FogEnable, 0);
    return;
  }
  setState(gpu::RenderState::FogEnable, 1);
  setState(gpu::RenderState::FogColor,
           byteOf(s.fogRed) << 16 | byteOf(s.fogGreen) << 8 | byteOf(s.fogBlue));
  // Fog is linear between fogStart and fogEnd. floatBits hands the float's bits over as the 32-bit
  // render-state value.
  setState(gpu::RenderState::FogVertexMode, static_cast<std::uint32_t>(gpu::FogMode::Linear));
  setState(gpu::RenderState::FogStart, gpu::floatBits(s.fogStart));
  setState(gpu::RenderState::FogEnd, gpu::floatBits(s.fogEnd));
}

}  // namespace light

void SetAmbientLight(int percent) {
  state().ambientPercent = percent;
  applyAmbient();
}

void ColorAmbientLight(unsigned colour) {
  LightState& s = state();
  s.ambientRed = int((colour >> 16) & 0xFF);
  s.ambientGreen = int((colour >> 8) & 0xFF);
  s.ambientBlue = int(colour & 0xFF);
  applyAmbient();
}

void FogOn() {
  LightState& s = state();
  s.fogOn = true;
  // CoreData's fogEnabled mirrors the switch so that other modules can read it; it is skipped
  // until PassCoreData has given the module core data.
  if (s.core) s.core->fogEnabled = 1;
  applyFog();
}

void FogOff() {
  LightState& s = state();
  s.fogOn = false;
  if (s.core) s.core->fogEnabled = 0;
  applyFog();
}

void FogColor(int red, int green, int blue) {
  LightState& s = state();
  s.fogRed = red;
  s.fogGreen = green;
  s.fogBlue = blue;
  // Each part keeps only its low byte, unlike the ambient colour, which is clamped.
  setState(gpu::RenderState::FogColor, byteOf(red) << 16 | byteOf(green) << 8 | byteOf(blue));
}

// The packed value goes to the device as given, top byte included; the stored fog parts are not
// changed.
void FogColor(unsigned colour) { setState(gpu::RenderState::FogColor, colour); }

namespace {
// The distances are sent even while fog is off, so the device already holds them when fog is
// turned on.
void applyFogDistances() {
  const LightState& s = state();
  setState(gpu::RenderState::FogStart, gpu::floatBits(s.fogStart));
  setState(gpu::RenderState::FogEnd, gpu::floatBits(s.fogEnd));
}
}  // namespace

void FogDistance(int end) {
  state().fogEnd = float(end);
  applyFogDistances();
}

void FogDistance(int start, int end) {
  state().fogStart = float(start);
  state().fogEnd = float(end);
  applyFogDistances();
}

void SpecularOn() {
  // The setting is remembered so that applyAll sends it again to a new device; until one of these
  // calls it stays -1 and is not sent.
  state().specular = 1;
  setState(gpu::RenderState::SpecularEnable, 1);
}
void SpecularOff() {
  state().specular = 0;
  setState(gpu::RenderState::SpecularEnable, 0);
}
void NormalizationOn() {
  state().normalize = 1;
  setState(gpu::RenderState::NormalizeNormals, 1);
}
void NormalizationOff() {
  state().normalize = 0;
  setState(gpu::RenderState::NormalizeNormals, 0);
}

}  // namespace vexlor
