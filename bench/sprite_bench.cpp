// Sprites: N sprites of 64 x 64 with an alpha channel at random places, every fourth one
// turned and every third one scaled, drawn into a 640 x 480 screen. BM_SpriteFrame runs
// whole frame cycles on the headless display with immediate presentation (capture, draw,
// present, clear to the backdrop), so its rate is the engine's frames per second;
// BM_SpriteDraw runs the draw entry alone, BM_SpriteDrawUnscaled the same places with no
// sprite turned or scaled, BM_PasteImage pastes the image at them. sdl_peer.cpp draws the
// same scene.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/core_data.h"
#include "core/core_state.h"
#include "image/image_module.h"
#include "image/sprite_module.h"
#include "platform/gpu/device.h"
#include "vexlor/core.h"
#include "vexlor/image.h"
#include "vexlor/sprite.h"
#include "workloads.h"

namespace {

namespace gpu = vexlor::platform::gpu;

using bench::discTexel;
using bench::kHeight;
using bench::kSide;
using bench::kWidth;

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

void makeScene(int count, bool plain = false) {
  static int made = 0;
  for (int i = 1; i <= made; ++i) vexlor::DeleteSprite(i);
  const std::vector<bench::Placement> sprites = bench::scene(count, plain);
  for (int i = 0; i < count; ++i) {
    const bench::Placement& p = sprites[std::size_t(i)];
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

// The scene's places with every sprite unscaled and unturned: texel for pixel.
void BM_SpriteDrawUnscaled(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  makeScene(int(state.range(0)), true);
  auto draw = vexlor::GetLinkTable().sprite.Draw;
  for (auto _ : state) draw();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteDrawUnscaled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// PasteImage of the sprite image, unscaled, at the scene's places, blended.
void BM_PasteImage(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  makeScene(0);
  const std::vector<bench::Placement> places = bench::scene(1000, true);
  for (auto _ : state)
    for (const bench::Placement& p : places) vexlor::PasteImage(1, p.x - kSide / 2, p.y - kSide / 2, 1);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PasteImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
