// The particle commands programs call (include/vexlor/particles.h).
#include <algorithm>
#include <new>

#include "image/image_module.h"
#include "scene3d/maths/vector_link.h"
#include "scene3d/particles/particle_module.h"
#include "vexlor/particles.h"

namespace vexlor {

using namespace particles;

namespace {

// The vertex ring holds five batches; its byte size must fit the device's 32-bit lengths.
constexpr int kMaxBatch = int(0xFFFFFFFFu / (5 * sizeof(PointVertex)));

// Returns a pointer to the stored system, or null, without raising anything; it is the quiet
// lookup used for the duplicate checks and for ParticlesExist.
System* findSystem(int number) {
  auto& systems = state().systems;
  auto it = systems.find(number);
  return it == systems.end() ? nullptr : &it->second;
}

// Most commands only look the number up; those marked "checks the number" refuse one
// outside 1..22000000 first.
System* existing(int number) {
  System* s = findSystem(number);
  // The error is raised but null is still returned, so every caller tests the pointer before using
  // it.
  if (!s) RaiseRuntimeError(kSystemMissing);
  return s;
}

System* checked(int number) {
  // Subtracting one and comparing as unsigned covers both ends in one test: 1 becomes 0 and
  // passes, 22000000 becomes 21999999 and passes, while 0 wraps to 0xFFFFFFFF and fails, like any
  // negative number.
  if (static_cast<std::uint32_t>(number - 1) > 21999999u) {
    RaiseRuntimeError(kSystemNumberIllegal);
    return nullptr;
  }
  return existing(number);
}

template <typename Change>
void change(int number, Change c) {
  // The change runs only on a found system; a missing one gets the raised error and nothing else.
  if (System* s = existing(number)) c(*s);
}

template <typename Change>
void changeChecked(int number, Change c) {
  if (System* s = checked(number)) c(*s);
}

void frame(float size) {
  // The camera's auto-frame hook is optional in the link table, so framing is skipped when it is
  // not set.
  if (auto f = GetLinkTable().camera.AutoFrameObject) f(0, 0, 0, size);
}

void makeSnow(int number, int imageNumber, int count, float x, float y, float z, float width, float height,
              float depth, bool rising) {
  // A taken number is refused before anything is allocated, so the existing system is left
  // untouched.
  if (findSystem(number)) return RaiseRuntimeError(kSystemExists);
  // A negative count is no box at all, and would ask for a negative amount of memory.
  if (count < 0) return RaiseRuntimeError(kBufferFailed);
  System s;
  // Both the Snow record and the flake reserve can throw; either failure drops the half-built
  // system and reports a buffer error.
  try {
    s.snow = std::make_unique<Snow>();
    s.snow->flakes.reserve(std::size_t(count));
  } catch (const std::bad_alloc&) {
    return RaiseRuntimeError(kBufferFailed);
  }
  Snow& snow = *s.snow;
  snow.capacity = count;
  snow.halfWidth = width / 2.0f;
  snow.halfHeight = height / 2.0f;
  snow.halfDepth = depth / 2.0f;
  snow.rising = rising;
  // An image that does not exist falls back to 0, for which drawSystem fetches no texture.
  s.image = image::imageExists(imageNumber) ? imageNumber : 0;
  // This count is passed to advanceSnow on each draw, together with a step of 0.005.
  s.emissions = 4000;
  s.scale = {1, 1, 1};
  // The box centre sits a quarter of its height below y; for example, y 50 with height 100 gives
  // 25.
  s.position = {x, y - height / 4.0f, z};
  rebuildWorld(s);
  // The box starts full: as many steps as it holds flakes.
  for (int i = 0; i < count; ++i) advanceSnow(snow, 0.1f, 4000);
  // The system goes into the store only once it is complete and prefilled.
  state().systems.emplace(number, std::move(s));
  frame(std::max({width, height, depth}));
}

}  // namespace

// ---- Making --------------------------------------------------------------------------------

void MakeParticles(int number, int imageNumber, int n, float size) {
  if (findSystem(number)) return RaiseRuntimeError(kSystemExists);
  // A batch of no vertices (or a ring past the device's lengths) is no buffer at all.
  if (n <= 0 || n > kMaxBatch) return RaiseRuntimeError(kBufferFailed);
  System s;
  s.pointSize = size;
  s.batchSize = n;
  s.capacity = 5 * n;
  // Without a display device, or if creation fails, the system is never stored.
  if (!makeVertexBuffer(s)) return RaiseRuntimeError(kBufferFailed);
  s.image = image::imageExists(imageNumber) ? imageNumber : 0;
  // The world matrix scales by the size, which is why PositionParticleEmissions divides the
  // emitter by it.
  s.scale = {size, size, size};
  rebuildWorld(s);
  state().systems.emplace(number, std::move(s));
  frame(size);
}

void MakeSnowParticles(int number, int image, int count, float x, float y, float z, float width, float height,
                       float depth) {
  makeSnow(number, image, count, x, y, z, width, height, depth, false);
}

void MakeRisingParticles(int number, int image, int count, float x, float y, float z, float width, float height,
                         float depth) {
  makeSnow(number, image, count, x, y, z, width, height, depth, true);
}

void DeleteParticles(int number) {
  if (existing(number)) state().systems.erase(number);
}

// ---- The fountain's settings ---------------------------------------------------------------

void SetParticleSpeed(int number, float step) { change(number, [&](System& s) { s.timeStep = step; }); }
// Particles are aged as clock minus birth, so setting the clock moves every live particle along
// its path at once.
void SetParticleTime(int number, float time) { change(number, [&](System& s) { s.clock = time; }); }
void SetParticleEmissions(int number, int count) { change(number, [&](System& s) { s.emissions = count; }); }
void SetParticleVelocity(int number, float velocity) { change(number, [&](System& s) { s.velocity = velocity; }); }

void PositionParticleEmissions(int number, float x, float y, float z) {
  change(number, [&](System& s) {
    // The emitter is kept in system units; a system of size 0 has none, and dividing by
    // it would leave the emitter at infinity.
    if (s.pointSize == 0.0f) return;
    // For example, size 10 and x 20 store 2, which the world scale of 10 turns back into 20.
    s.emitter = {x / s.pointSize, y / s.pointSize, z / s.pointSize};
  });
}

void ColorParticles(int number, int red, int green, int blue) {
  // 0..255 maps to 0..1, so 128 gives about 0.502; values out of range are not clamped here, but
  // packColour clamps each channel when drawing.
  changeChecked(number, [&](System& s) { s.colour = {float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f}; });
}

void SetParticleGravity(int number, float gravity) { changeChecked(number, [&](System& s) { s.gravity = gravity; }); }
// emit and burst set each new particle's fade to this percent divided by 100.
void SetParticleLife(int number, int percent) { changeChecked(number, [&](System& s) { s.life = percent; }); }
// When the flag is nonzero, particles below y 0 are removed, and a non-spark one bursts into
// sparks.
void SetParticleFloor(int number, int flag) { changeChecked(number, [&](System& s) { s.floor = flag; }); }
void SetParticleChaos(int number, float chaos) {
  // A chaos of 5 becomes 0.005, added to or subtracted from each axis on every update.
  changeChecked(number, [&](System& s) { s.chaos = chaos / 1000.0f; });
}

// ---- Placement and drawing -----------------------------------------------------------------

void PositionParticles(int number, float x, float y, float z) {
  change(number, [&](System& s) {
    s.position = {x, y, z};
    // Drawing uses only the world matrix, so it is rebuilt after every position or angle change.
    rebuildWorld(s);
  });
}

void RotateParticles(int number, float x, float y, float z) {
  changeChecked(number, [&](System& s) {
    s.angles = {x, y, z};
    rebuildWorld(s);
  });
}

void GhostParticlesOn(int number, int mode) {
  change(number, [&](System& s) {
    s.ghost = true;
    s.ghostMode = mode;
  });
}

void GhostParticlesOn(int number, int mode, float percent) {
  change(number, [&](System& s) {
    // An out-of-range percent ignores the whole call, so the ghost is not switched on either.
    if (percent < 0.0f || percent > 100.0f) return;
    s.ghost = true;
    s.ghostMode = mode;
    s.ghostPercent = percent;
  });
}

void GhostParticlesOff(int number) {
  change(number, [](System& s) {
    s.ghost = false;
    // A percent below 0 tells applyBlending to use the mode, and mode -1 blends the same way as
    // mode 0.
    s.ghostMode = -1;
    s.ghostPercent = -1.0f;
  });
}

void HideParticles(int number) { change(number, [](System& s) { s.visible = false; }); }
void ShowParticles(int number) { change(number, [](System& s) { s.visible = true; }); }

// ---- Queries and vectors -------------------------------------------------------------------

int ParticlesExist(int number) { return findSystem(number) ? 1 : 0; }

float ParticlesPositionX(int number) {
  const System* s = existing(number);
  // A missing system has already raised an error; 0 is only the value handed back.
  return s ? s->position.x : 0.0f;
}
float ParticlesPositionY(int number) {
  const System* s = existing(number);
  return s ? s->position.y : 0.0f;
}
float ParticlesPositionZ(int number) {
  const System* s = existing(number);
  return s ? s->position.z : 0.0f;
}

void PositionParticlesToVector(int number, int vector) {
  changeChecked(number, [&](System& s) {
    float v[3];
    // If the vector cannot be read, the system keeps its old position.
    if (!maths3d::readVector3(vector, v)) return;
    s.position = {v[0], v[1], v[2]};
    rebuildWorld(s);
  });
}

void RotateParticlesToVector(int number, int vector) {
  changeChecked(number, [&](System& s) {
    float v[3];
    if (!maths3d::readVector3(vector, v)) return;
    s.angles = {v[0], v[1], v[2]};
    rebuildWorld(s);
  });
}

void SetVectorToParticlesPosition(int vector, int number) {
  // This only reads the system, but it still goes through the number check.
  changeChecked(number, [&](System& s) { maths3d::writeVector3(vector, s.position.x, s.position.y, s.position.z); });
}

void SetVectorToParticlesRotation(int vector, int number) {
  changeChecked(number, [&](System& s) { maths3d::writeVector3(vector, s.angles.x, s.angles.y, s.angles.z); });
}

}  // namespace vexlor
