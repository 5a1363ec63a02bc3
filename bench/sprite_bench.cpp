// Sprites: N sprites of 64 x 64 with an alpha channel at random places, every fourth one
// turned and every third one scaled, drawn into a 640 x 480 screen. BM_SpriteFrame runs
// whole frame cycles on the headless display with immediate presentation (capture, draw,
// present, clear to the backdrop), so its rate is the engine's frames per second;
// BM_SpriteDraw runs the draw entry alone. sdl_peer.cpp draws the same scene.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/core_data.h"
#include "core/core_state.h"
#include "image/image_module.h"
#include "image/sprite_module.h"
#include "platform/gpu/device.h"
#include "vexlor/core.h"
#include "vexlor/sprite.h"

namespace {

namespace gpu = vexlor::platform::gpu;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSide = 64;

// The scene both benchmarks draw: a small generator of our own, so that the peer program
// can produce the very same numbers.
struct Placement {
  int x, y;      // centre
  float angle;   // degrees, 0 for most
  float scale;   // 1.0 for most
};

struct SceneRandom {
  std::uint32_t state = 0x9E3779B9u;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float unit() { return float(next() >> 8) / 16777216.0f; }
};

Placement placement(SceneRandom& r, int i) {
  Placement p;
  p.x = int(r.next() % kWidth);
  p.y = int(r.next() % kHeight);
  p.angle = i % 4 == 0 ? r.unit() * 360.0f : 0.0f;
  p.scale = i % 3 == 0 ? 0.5f + r.unit() : 1.0f;
  return p;
}

// A soft disc: opaque in the middle, fading out at the rim, clear in the corners.
std::uint32_t discTexel(int x, int y) {
  const float dx = float(x) + 0.5f - kSide / 2.0f, dy = float(y) + 0.5f - kSide / 2.0f;
  const float d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0f);
  const float a = d >= 1.0f ? 0.0f : d < 0.7f ? 1.0f : (1.0f - d) / 0.3f;
  const auto alpha = std::uint32_t(a * 255.0f + 0.5f);
  return alpha << 24 | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | 0xC0;
}

int gErrorCell = 0;

bool startEngine() {
  static bool started = false;
  if (started) return true;
  setenv("VEXLOR_VIDEO", "headless", 1);
  setenv("VEXLOR_TERMINAL", "off", 1);
  vexlor::FillCoreData();
  vexlor::fillImageLink(vexlor::GetLinkTable().image);
  vexlor::fillSpriteLink(vexlor::GetLinkTable().sprite);
  vexlor::SetErrorHandler(&gErrorCell);
  if (vexlor::StartEngine(1, kWidth, kHeight, 32, 0, "sprites") != 0) return false;
  if (!vexlor::image::makeImage(1, kSide, kSide)) return false;
  gpu::Texture* t = vexlor::image::imageTexture(1);
  gpu::LockedRect lr;
  if (!t || gpu::failed(t->lockRect(0, lr, nullptr, 0))) return false;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      static_cast<std::uint32_t*>(lr.bits)[std::intptr_t(y) * lr.pitch / 4 + x] = discTexel(x, y);
  t->unlockRect(0);
  started = true;
  return true;
}

void makeScene(int count) {
  static int made = 0;
  for (int i = 1; i <= made; ++i) vexlor::DeleteSprite(i);
  SceneRandom r;
  for (int i = 0; i < count; ++i) {
    const Placement p = placement(r, i);
    vexlor::Sprite(i + 1, p.x, p.y, 1);
    vexlor::OffsetSprite(i + 1, kSide / 2, kSide / 2);
    if (p.scale != 1.0f) vexlor::ScaleSprite(i + 1, p.scale * 100.0f);
    if (p.angle != 0.0f) vexlor::RotateSprite(i + 1, p.angle);
  }
  made = count;
}

void BM_SpriteFrame(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  makeScene(int(state.range(0)));
  for (auto _ : state) vexlor::RunFrameCycle();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  if (gErrorCell) state.SkipWithError("runtime error");
}
BENCHMARK(BM_SpriteFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpriteDraw(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  makeScene(int(state.range(0)));
  auto draw = vexlor::GetLinkTable().sprite.Draw;
  for (auto _ : state) draw();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteDraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
