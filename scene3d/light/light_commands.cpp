// The light commands programs call (include/vexlor/light.h).
#include <algorithm>
#include <cmath>

#include "scene3d/light/light_module.h"
#include "scene3d/maths/maths3d.h"
#include "scene3d/maths/vector_link.h"
#include "vexlor/light.h"

namespace vexlor {

using namespace light;
namespace m3 = maths3d;

namespace {

// MakeLight and DeleteLight: light 0 is the module's own, and the rest run 1..22000000.
bool makeableNumber(int number) {
  if (number == 0) {
    RaiseRuntimeError(kLightZeroFixed);
    return false;
  }
  // Subtracting 1 and comparing as unsigned tests 1..22000000 in one step. Number 1 becomes 0 and
  // passes, and 22000000 becomes 21999999 and passes. Any negative number wraps far above the
  // limit and fails: -5 becomes -6, read as 4294967290, which raises the range error.
  if (static_cast<std::uint32_t>(number - 1) > 21999999u) {
    RaiseRuntimeError(kLightNumberIllegal);
    return false;
  }
  return true;
}

template <typename Change>
void changeAndApply(int number, Change change) {
  // checkedLight raises the range or missing-light error itself and returns null, so the change
  // runs, and the device is given the light, only for a light that exists.
  if (LightRecord* l = checkedLight(number)) {
    change(*l);
    // The change lives only in the record until here; applyLight copies the whole description into
    // the device light with the same index.
    applyLight(number, *l);
  }
}

template <typename Change>
void changeOnly(int number, Change change) {
  // The device is left as it was, so the change reaches it only at the next applyLight for this
  // number: ApplyLight, any command that applies, or the module's refresh.
  if (LightRecord* l = checkedLight(number)) change(*l);
}

template <typename Read>
float query(int number, Read read) {
  const LightRecord* l = checkedLight(number);
  // After a failed check the error has already been raised; the caller still gets 0.
  return l ? read(*l) : 0.0f;
}

gpu::Vector3 rotatedZ(float x, float y, float z) {
  // The angles are degrees. The product turns about x first, then y, then z, and the result is the
  // axis (0, 0, 1) turned by it. Example: (0, 90, 0) leaves only rotationY(pi/2), whose third row
  // (sin, 0, cos) gives a direction of about (1, 0, 0).
  const m3::Mat4 r = m3::multiply(m3::multiply(m3::rotationX(x * kDegreesToRadians),
                                               m3::rotationY(y * kDegreesToRadians)),
                                  m3::rotationZ(z * kDegreesToRadians));
  // w is 0 here, so the matrix's fourth row cannot move the direction.
  const m3::Vec3 d = m3::transformNormal({0, 0, 1}, r);
  return {d.x, d.y, d.z};
}

void writeVector(int vector, gpu::Vector3 value) { maths3d::writeVector3(vector, value.x, value.y, value.z); }

}  // namespace

// ---- Lights -------------------------------------------------------------------------------

void MakeLight(int number) {
  if (!makeableNumber(number)) return;
  // findLight is used rather than checkedLight because a missing light is the expected case here
  // and must not raise the missing-light error.
  if (findLight(number)) {
    RaiseRuntimeError(kLightExists);
    return;
  }
  // operator[] creates the record with its defaults (range 1000, visible 1), and makePoint then
  // reads that range.
  LightRecord& l = state().lights[number];
  // A new light is a white point light at the origin. With the default range of 1000 its quadratic
  // term is 1 / 333.33^2, about 9e-6.
  makePoint(l, 0, 0, 0);
  applyLight(number, l);
  // The light is enabled only after the device has been given its description.
  enableLight(number, true);
}

void DeleteLight(int number) {
  // makeableNumber runs first, so light 0 raises its own error and can never be deleted;
  // checkedLight then reports a missing light.
  if (!makeableNumber(number) || !checkedLight(number)) return;
  // The device light is switched off before the record goes; otherwise that index would keep
  // lighting with its last description.
  enableLight(number, false);
  state().lights.erase(number);
}

void SetDirectionalLight(int number, float x, float y, float z) {
  changeAndApply(number, [&](LightRecord& l) { makeDirectional(l, x, y, z); });
}

void SetPointLight(int number, float x, float y, float z) {
  changeAndApply(number, [&](LightRecord& l) { makePoint(l, x, y, z); });
}

void SetSpotLight(int number, float innerAngle, float outerAngle) {
  changeAndApply(number, [&](LightRecord& l) {
    // The spot light is rebuilt from a fresh gpu::Light, so position, ambient and the other
    // attenuation terms take that type's values. It is white and points straight down, and it
    // keeps only the record's range.
    l.desc = gpu::Light{};
    l.desc.type = gpu::LightType::Spot;
    l.kind = kSpot;
    l.desc.diffuse = {1, 1, 1, 0};
    l.desc.specular = {1, 1, 1, 1};
    l.desc.direction = {0, -1, 0};
    l.desc.range = l.range;
    l.desc.falloff = 1.0f;
    l.desc.attenuation0 = 1.0f;
    // Degrees are turned to radians, so 30 becomes about 0.5236.
    l.desc.theta = innerAngle * kDegreesToRadians;
    l.desc.phi = outerAngle * kDegreesToRadians;
  });
}

void SetLightRange(int number, float range) {
  LightRecord* l = checkedLight(number);
  // The quadratic term divides by the range, and a light that reaches nowhere lights
  // nothing: such a range leaves the light as it was.
  if (!l || !(range > 0.0f)) return;
  // The record keeps the range as well, so a later SetPointLight or SetSpotLight carries it over.
  l->range = range;
  l->desc.range = range;
  l->desc.attenuation0 = 1.0f;
  // The quadratic term is set so that a2 * d^2 reaches 1 at a third of the range and 9 at the full
  // range. Example: range 300 gives third = 100 and attenuation2 = 0.0001. The linear term is left
  // as it was.
  const float third = range / 3.0f;
  l->desc.attenuation2 = 1.0f / (third * third);
  applyLight(number, *l);
}

void PositionLight(int number, float x, float y, float z) {
  changeAndApply(number, [&](LightRecord& l) { l.desc.position = {x, y, z}; });
}

void RotateLight(int number, float x, float y, float z) {
  changeAndApply(number, [&](LightRecord& l) { l.desc.direction = rotatedZ(x, y, z); });
}

void PointLight(int number, float x, float y, float z) {
  LightRecord* l = checkedLight(number);
  if (!l) return;
  // This is the vector from the light's current position to the target point; only its direction
  // is kept.
  const m3::Vec3 to{x - l->desc.position.x, y - l->desc.position.y, z - l->desc.position.z};
  // Aimed at its own position the light has no direction to take; it keeps its own.
  if (to.x == 0.0f && to.y == 0.0f && to.z == 0.0f) return;
  const m3::Vec3 d = m3::normalize(to);
  l->desc.direction = {d.x, d.y, d.z};
  applyLight(number, *l);
}

void ColorLight(int number, unsigned colour) {
  changeAndApply(number, [&](LightRecord& l) {
    // The colour is packed as 0xRRGGBB and any top byte is ignored. Each byte is scaled to 0..1:
    // 0xFF8000 gives r 1.0, g about 0.502 and b 0. Diffuse alpha is not touched.
    l.desc.diffuse.r = float((colour >> 16) & 0xFF) / 255.0f;
    l.desc.diffuse.g = float((colour >> 8) & 0xFF) / 255.0f;
    l.desc.diffuse.b = float(colour & 0xFF) / 255.0f;
  });
}

void ColorLight(int number, int red, int green, int blue) {
  changeAndApply(number, [&](LightRecord& l) {
    // The parts are not held to 0..255, so 510 gives 2.0.
    l.desc.diffuse.r = float(red) / 255.0f;
    l.desc.diffuse.g = float(green) / 255.0f;
    l.desc.diffuse.b = float(blue) / 255.0f;
  });
}

void HideLight(int number) {
  changeOnly(number, [&](LightRecord& l) {
    // Only the device's enable changes, so ShowLight brings back the same description. visible is
    // what the module reads when it gives a new device its lights again.
    enableLight(number, false);
    l.visible = 0;
  });
}

void ShowLight(int number) {
  changeOnly(number, [&](LightRecord& l) {
    enableLight(number, true);
    l.visible = 1;
  });
}

void SetLightSpecular(int number, float alpha, float red, float green, float blue) {
  // The parameters come alpha first but are stored red, green, blue, alpha. Like the calls below,
  // this changes only the record until the light is next applied.
  changeOnly(number, [&](LightRecord& l) { l.desc.specular = {red, green, blue, alpha}; });
}

void SetLightAmbient(int number, float alpha, float red, float green, float blue) {
  changeOnly(number, [&](LightRecord& l) { l.desc.ambient = {red, green, blue, alpha}; });
}

void SetLightFalloff(int number, float value) {
  changeOnly(number, [&](LightRecord& l) { l.desc.falloff = value; });
}
void SetLightAttenuation0(int number, float value) {
  changeOnly(number, [&](LightRecord& l) { l.desc.attenuation0 = value; });
}
void SetLightAttenuation1(int number, float value) {
  changeOnly(number, [&](LightRecord& l) { l.desc.attenuation1 = value; });
}
void SetLightAttenuation2(int number, float value) {
  changeOnly(number, [&](LightRecord& l) { l.desc.attenuation2 = value; });
}

void ApplyLight(int number) {
  // The empty change sends the record as it stands, for example after the setters that use
  // changeOnly.
  changeAndApply(number, [](LightRecord&) {});
}

void PositionLightToVector(int number, int vector) {
  LightRecord* l = checkedLight(number);
  float v[3];
  // If either the light check fails or readVector3 reports false, the light is left unchanged.
  if (!l || !maths3d::readVector3(vector, v)) return;
  l->desc.position = {v[0], v[1], v[2]};
  applyLight(number, *l);
}

void RotateLightToVector(int number, int vector) {
  LightRecord* l = checkedLight(number);
  float v[3];
  if (!l || !maths3d::readVector3(vector, v)) return;
  // The vector's three parts are taken as degrees, as RotateLight takes them.
  l->desc.direction = rotatedZ(v[0], v[1], v[2]);
  applyLight(number, *l);
}

void SetVectorToLightPosition(int vector, int number) {
  if (const LightRecord* l = checkedLight(number)) writeVector(vector, l->desc.position);
}

void SetVectorToLightRotation(int vector, int number) {
  // This writes the stored direction, not the angles given: after RotateLight(n, 0, 90, 0) the
  // vector holds about (1, 0, 0).
  if (const LightRecord* l = checkedLight(number)) writeVector(vector, l->desc.direction);
}

// ---- Queries ------------------------------------------------------------------------------

int LightExist(int number) {
  // Unlike MakeLight, 0 passes here, and a missing light gives 0 without raising an error. A
  // negative number wraps above 22000000 and raises the range error.
  if (static_cast<std::uint32_t>(number) > 22000000u) {
    RaiseRuntimeError(kLightNumberIllegal);
    return 0;
  }
  return findLight(number) ? 1 : 0;
}

int LightType(int number) {
  const LightRecord* l = checkedLight(number);
  // The result is -1 after a failed check; otherwise it is the LightKind value 1, 2 or 3, not the
  // device's type code.
  return l ? l->kind : -1;
}

float LightPositionX(int number) { return query(number, [](const LightRecord& l) { return l.desc.position.x; }); }
float LightPositionY(int number) { return query(number, [](const LightRecord& l) { return l.desc.position.y; }); }
float LightPositionZ(int number) { return query(number, [](const LightRecord& l) { return l.desc.position.z; }); }
float LightDirectionX(int number) { return query(number, [](const LightRecord& l) { return l.desc.direction.x; }); }
float LightDirectionY(int number) { return query(number, [](const LightRecord& l) { return l.desc.direction.y; }); }
float LightDirectionZ(int number) { return query(number, [](const LightRecord& l) { return l.desc.direction.z; }); }

int LightVisible(int number) {
  const LightRecord* l = checkedLight(number);
  return l && l->visible == 1 ? 1 : 0;
}

// This is the record's range, so a directional light reports it rather than the 5000 its device
// description holds.
float LightRange(int number) { return query(number, [](const LightRecord& l) { return l.range; }); }

}  // namespace vexlor
