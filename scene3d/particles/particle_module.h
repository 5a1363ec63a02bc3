// ---- Particle module -------------------------------------------------------------------------
// Lifecycle   Constructor (empty store), Destructor (every system freed), SetErrorHandler,
//             PassCoreData, RefreshD3D (0 releases every fountain's vertex buffer, 1 makes
//             them again on the new device: the systems, their particles and their snow
//             outlive the device). Module table row "particle": set-up 23, tear-down 7,
//             refresh 15.
// CoreData    reads  nothing
//             writes polygonsDrawn, drawCalls (each draw)
// Calls       display.GetDevice (through displayDevice()); the image module's imageTexture
//             and imageExists; vector.GetVector3, SetVector3, MathItemExist;
//             camera.AutoFrameObject; the engine's random generator (Rnd)
// Offers      ParticleLink: Draw (every camera pass: fountains are updated and drawn as
//             point sprites, snow is drawn and then advanced)
// -------------------------------------------------------------------------------------
//
// The particle module: numbered particle systems of two kinds. A fountain emits particles
// from an emitter with random directions, pulls them down with gravity, fades them, and
// bursts each one into four sparks when it falls through the floor; it is drawn as point
// sprites, each particle with a short trail. A snow system keeps a box of small textured
// squares that drift down (or up) through it and are replaced as they leave it. Random
// numbers come from the engine's seeded generator, so a seeded system is reproducible.
// The commands programs call are in include/vexlor/particles.h.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "core/link_table.h"
#include "platform/gpu/device.h"
#include "scene3d/maths/maths3d.h"

namespace vexlor::particles {

namespace gpu = platform::gpu;
namespace m3 = maths3d;

// Runtime errors.
constexpr int kSystemExists = 7101;
constexpr int kSystemMissing = 7102;
constexpr int kSystemNumberIllegal = 7104;
constexpr int kBufferFailed = 7105;

constexpr float kDegreesToRadians = 0.017453292f;

// Point-sprite vertices: position and diffuse colour, 16 bytes.
struct PointVertex {
  float x, y, z;
  std::uint32_t colour;
};
constexpr std::uint32_t kPointFvf = gpu::kFvfXyz | gpu::kFvfDiffuse;
// Snow vertices: position and one texture set, 20 bytes.
struct SnowVertex {
  float x, y, z, u, v;
};
constexpr std::uint32_t kSnowFvf = gpu::kFvfXyz | gpu::kFvfTex1;

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Particle {
  bool spark = false;
  m3::Vec3 position, velocity;
  m3::Vec3 startPosition, startVelocity;
  float birth = 0;
  Colour colour, fadeColour;
  float fade = 1;
};

struct Flake {
  m3::Vec3 position, velocity;
  float size = 0.08f;
};

struct Snow {
  int capacity = 0;
  std::vector<Flake> flakes;  // the live ones
  float halfWidth = 0, halfHeight = 0, halfDepth = 0;
  bool rising = false;
  float accumulator = 0;
};

struct System {
  m3::Mat4 world = m3::identity();
  m3::Vec3 position, angles, scale{1, 1, 1};
  float pointSize = 0;
  int batchBase = 0, batchSize = 0, capacity = 0;  // the vertex ring, in vertices
  int liveCount = 0;
  int maximumCount = 2048;
  std::list<Particle> live, spare;  // spare: records of dead particles, used again
  gpu::Ref<gpu::VertexBuffer> vertexBuffer;
  // The image whose texture the system shows, asked for at each draw; 0 when the image
  // did not exist when the system was made.
  int image = 0;
  float timeStep = 0.005f;
  int emissions = 4;
  float velocity = 4.0f;
  m3::Vec3 emitter;
  Colour colour;
  float clock = 0;
  std::unique_ptr<Snow> snow;
  bool visible = true;
  float gravity = 5.0f;
  int life = 100;
  int floor = 1;
  float chaos = 0;
  bool ghost = true;
  int ghostMode = -1;
  float ghostPercent = -1.0f;
};

struct ParticleState {
  CoreData* core = nullptr;
  std::map<int, System> systems;  // drawn in number order
};

ParticleState& state();

// ---- Shared by the module's files --------------------------------------------------

// A fresh random number, 0 to 32767, from the engine's generator.
int randomNumber();

// (Re)makes a fountain's vertex ring on the current device; false when it cannot.
bool makeVertexBuffer(System& s);
void rebuildWorld(System& s);

// The fountain's frame: moves, kills, bursts and emits (false when a record could not
// be had), then draws the live particles (false when a lock or draw failed).
bool updateFountain(System& s);
bool drawFountain(gpu::Device& d, System& s, CoreData* core);

// Snow: one new flake, a step of the box, and the flakes drawn.
void emitFlake(Snow& snow);
void advanceSnow(Snow& snow, float dt, int rate);
bool drawSnow(gpu::Device& d, const System& s, CoreData* core);

void drawSystems();

}  // namespace vexlor::particles
