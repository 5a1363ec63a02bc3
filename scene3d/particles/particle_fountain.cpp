// Fountains: the particles' flight, their bursts into sparks, new particles, and the
// point sprites drawn through the vertex ring.
#include <algorithm>
#include <cmath>
#include <new>

#include "scene3d/particles/particle_module.h"

namespace vexlor::particles {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// A particle's colour at its fade: the fade colour at 0, its own colour at 1.
Colour currentColour(const Particle& p) {
  return {p.fadeColour.r + p.fade * (p.colour.r - p.fadeColour.r),
          p.fadeColour.g + p.fade * (p.colour.g - p.fadeColour.g),
          p.fadeColour.b + p.fade * (p.colour.b - p.fadeColour.b),
          p.fadeColour.a + p.fade * (p.colour.a - p.fadeColour.a)};
}

std::uint32_t channel(float c) {
  if (c >= 1.0f) return 255;
  if (c <= 0.0f) return 0;
  return std::uint32_t(c * 255.0f + 0.5f);
}

std::uint32_t packColour(const Colour& c) {
  return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// A direction in the cone around +y: the angle round the cone and the angle from its axis.
struct Cone {
  float theta, phi;
};
Cone randomCone() {
  const float theta = float(randomNumber()) / 32767.0f * kTwoPi;
  const float phi = float(randomNumber()) / 32767.0f * kPi / 4.0f;
  return {theta, phi};
}

// A record from the spare list, else a new one, placed before `at` in the live list.
// The end of the live list when no memory can be had.
std::list<Particle>::iterator takeRecord(System& s, std::list<Particle>::iterator at) {
  if (!s.spare.empty()) {
    s.live.splice(at, s.spare, s.spare.begin());
    return std::prev(at);
  }
  try {
    return s.live.emplace(at);
  } catch (const std::bad_alloc&) {
    return s.live.end();
  }
}

// Four sparks where the particle hit the floor, right after it in the list.
bool burst(System& s, std::list<Particle>::iterator dying) {
  const Particle& p = *dying;
  const Colour now = currentColour(p);
  auto after = std::next(dying);
  for (int i = 0; i < 4; ++i) {
    auto it = takeRecord(s, after);
    if (it == s.live.end()) return false;
    Particle& spark = *it;
    const Cone c = randomCone();
    spark.spark = true;
    spark.startPosition = {p.position.x, 0.0f, p.position.z};
    spark.position = spark.startPosition;
    spark.startVelocity.x = std::cos(c.theta) * std::sin(c.phi) + 0.25f * p.velocity.x;
    spark.startVelocity.z = std::sin(c.theta) * std::sin(c.phi) + 0.25f * p.velocity.z;
    spark.startVelocity.y = std::cos(c.phi) * (float(randomNumber()) / 32767.0f) * 1.5f;
    spark.velocity = spark.startVelocity;
    spark.colour = now;
    spark.fadeColour = s.colour;
    spark.fade = float(s.life) / 100.0f;
    spark.birth = s.clock;
  }
  return true;
}

bool emit(System& s) {
  for (int i = 0; i < s.emissions && s.liveCount < s.maximumCount; ++i) {
    auto it = takeRecord(s, s.live.begin());
    if (it == s.live.end()) return false;
    Particle& p = *it;
    const Cone c = randomCone();
    p.spark = false;
    p.startPosition = s.emitter;
    p.position = s.emitter;
    p.startVelocity.x = std::cos(c.theta) * std::sin(c.phi) * 2.5f;
    p.startVelocity.z = std::sin(c.theta) * std::sin(c.phi) * 2.5f;
    p.startVelocity.y = std::cos(c.phi) * (float(randomNumber()) / 32767.0f) * s.velocity;
    p.velocity = p.startVelocity;
    p.colour = s.colour;
    p.fadeColour = s.colour;
    p.fade = float(s.life) / 100.0f;
    p.birth = s.clock;
    ++s.liveCount;
  }
  return true;
}

// How many trail points a particle leaves: more the faster it goes.
int trailSteps(const m3::Vec3& v) {
  const float speed2 = v.x * v.x + v.y * v.y + v.z * v.z;
  constexpr float kLimits[] = {1.0f, 4.0f, 9.0f, 12.25f, 16.0f, 20.25f};
  int steps = 2;
  for (float limit : kLimits) {
    if (speed2 < limit) return steps;
    ++steps;
  }
  return 8;
}

}  // namespace

bool updateFountain(System& s) {
  s.clock += 0.00003f;
  s.clock += s.timeStep;
  for (auto it = s.live.begin(); it != s.live.end();) {
    Particle& p = *it;
    const float age = s.clock - p.birth;
    const float g = p.spark ? -s.gravity : -2.0f * s.gravity;
    p.fade -= s.timeStep * (p.spark ? 2.25f : 0.25f);
    p.position = {p.startPosition.x + p.startVelocity.x * age, p.startPosition.y + p.startVelocity.y * age,
                  p.startPosition.z + p.startVelocity.z * age};
    p.position.y += 0.5f * g * age * age;
    p.velocity = {p.startVelocity.x, p.startVelocity.y + g * age, p.startVelocity.z};
    if (s.chaos != 0.0f)
      for (float* axis : {&p.position.x, &p.position.y, &p.position.z})
        *axis += (randomNumber() & 1) ? s.chaos : -s.chaos;
    if (p.fade < 0.0f) p.fade = 0.0f;

    const bool belowFloor = s.floor != 0 && p.position.y < 0.0f;
    if (!belowFloor && p.fade > 0.0f) {
      ++it;
      continue;
    }
    if (belowFloor && !p.spark && !burst(s, it)) return false;
    if (!p.spark) --s.liveCount;
    auto next = std::next(it);
    s.spare.splice(s.spare.begin(), s.live, it);
    it = next;
  }
  return emit(s);
}

bool drawFountain(gpu::Device& d, System& s, CoreData* core) {
  using RS = gpu::RenderState;
  if (!s.vertexBuffer) return true;  // nothing to draw into until a device gives one
  d.setRenderState(RS::PointSpriteEnable, 1);
  d.setRenderState(RS::PointScaleEnable, 1);
  d.setRenderState(RS::PointSize, gpu::floatBits(s.pointSize / 10.0f));
  d.setRenderState(RS::PointSizeMin, gpu::floatBits(0.0f));
  d.setRenderState(RS::PointSizeMax, gpu::floatBits(s.pointSize));
  d.setRenderState(RS::PointScaleA, gpu::floatBits(0.0f));
  d.setRenderState(RS::PointScaleB, gpu::floatBits(0.0f));
  d.setRenderState(RS::PointScaleC, gpu::floatBits(1.0f));
  d.setStreamSource(0, s.vertexBuffer.get(), 0, sizeof(PointVertex));
  d.setVertexDeclaration(nullptr);
  d.setFVF(kPointFvf);

  auto spritesOff = [&] {
    d.setRenderState(RS::PointSpriteEnable, 0);
    d.setRenderState(RS::PointScaleEnable, 0);
  };
  // The ring: each batch goes after the last one, discarding the buffer when it wraps so
  // the device need not wait for draws still reading the old contents.
  auto lockBatch = [&](PointVertex*& out) {
    const std::uint32_t flags = s.batchBase == 0 ? gpu::kLockDiscard : gpu::kLockNoOverwrite;
    void* data = nullptr;
    if (gpu::failed(s.vertexBuffer->lock(std::uint32_t(s.batchBase) * sizeof(PointVertex),
                                         std::uint32_t(s.batchSize) * sizeof(PointVertex), &data, flags)))
      return false;
    out = static_cast<PointVertex*>(data);
    return true;
  };
  auto flush = [&](int count) {
    if (count == 0) return true;
    if (gpu::failed(d.drawPrimitive(gpu::PrimitiveType::PointList, std::uint32_t(s.batchBase), std::uint32_t(count))))
      return false;
    if (core) {
      core->polygonsDrawn += count;
      core->drawCalls += 1;
    }
    return true;
  };

  s.batchBase += s.batchSize;
  if (s.batchBase >= s.capacity) s.batchBase = 0;
  PointVertex* out = nullptr;
  if (!lockBatch(out)) {
    spritesOff();
    return false;
  }
  int written = 0;
  for (const Particle& p : s.live) {
    const int steps = trailSteps(p.velocity);
    const float k = -0.04f / float(steps);
    const m3::Vec3 step{p.velocity.x * k, p.velocity.y * k, p.velocity.z * k};
    const std::uint32_t colour = packColour(currentColour(p));
    m3::Vec3 at = p.position;
    for (int i = 0; i < steps; ++i) {
      out[written++] = {at.x, at.y, at.z, colour};
      at = {at.x + step.x, at.y + step.y, at.z + step.z};
      if (written < s.batchSize) continue;
      s.vertexBuffer->unlock();
      if (!flush(written)) {
        spritesOff();
        return false;
      }
      written = 0;
      s.batchBase += s.batchSize;
      if (s.batchBase >= s.capacity) s.batchBase = 0;
      if (!lockBatch(out)) {
        spritesOff();
        return false;
      }
    }
  }
  s.vertexBuffer->unlock();
  const bool ok = flush(written);
  spritesOff();
  return ok;
}

}  // namespace vexlor::particles
