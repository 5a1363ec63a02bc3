// ---- Light module ----------------------------------------------------------------------
// Lifecycle   Constructor (takes the device, makes light 0), Destructor, SetErrorHandler,
//             PassCoreData, RefreshD3D (1 gives the new device every light, the ambient
//             light, fog and the lighting switches again; the records outlive the device).
//             Module table row "light": set-up 18, tear-down 3, refresh 14.
// CoreData    reads  nothing
//             writes fogEnabled
// Calls       display.GetDevice (through displayDevice()); vector.GetVector3,
//             vector.SetVector3, vector.MathItemExist
// Offers      nothing: the object and grid modules read fogEnabled from CoreData and the
//             lights from the device
// -------------------------------------------------------------------------------------
//
// The light module: numbered lights kept as the device's lights (one device light index
// per light number), the global ambient light, fog, and the specular and normal
// normalisation switches. Light 0 exists from set-up, a directional light shining down and
// forward. The commands programs call are in include/vexlor/light.h.
#pragma once

#include <cstdint>
#include <map>

#include "core/link_table.h"
#include "platform/gpu/device.h"

namespace vexlor::light {

namespace gpu = platform::gpu;

// Runtime errors.
constexpr int kLightNumberIllegal = 7301;
constexpr int kLightExists = 7302;
constexpr int kLightMissing = 7303;
constexpr int kLightZeroFixed = 7305;

constexpr float kDegreesToRadians = 0.017453292f;

// The kinds LightType reports (not the device's codes).
enum LightKind : int { kDirectional = 1, kPoint = 2, kSpot = 3 };

struct LightRecord {
  gpu::Light desc;       // as the device takes it
  int kind = kDirectional;
  unsigned char visible = 1;
  float range = 1000.0f;  // the program's range; directional lights reach 5000 on the device
};

struct LightState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  std::map<int, LightRecord> lights;  // the number is the device's light index
  int ambientPercent = 25;
  int ambientRed = 255, ambientGreen = 255, ambientBlue = 255;
  int fogRed = 0, fogGreen = 0, fogBlue = 0;
  float fogStart = 0.0f, fogEnd = 3000.0f;
  bool fogOn = false;
  // The last SpecularOn/Off and NormalizationOn/Off: -1 until one is called.
  int specular = -1;
  int normalize = -1;
};

LightState& state();

// ---- Shared by the module's files --------------------------------------------------

// The light after the checks most commands make (7301 for a number above 22000000 taken
// as unsigned, 7303 for a missing one); null after the error.
LightRecord* checkedLight(int number);
LightRecord* findLight(int number);
// Gives the device's light of that index the record.
void applyLight(int number, const LightRecord& light);
void enableLight(int number, bool on);
// The record's description made a light of that kind, as the type commands do.
void makeDirectional(LightRecord& light, float x, float y, float z);
void makePoint(LightRecord& light, float x, float y, float z);

// The global settings on the device.
void applyAmbient();
void applyFog();

}  // namespace vexlor::light
