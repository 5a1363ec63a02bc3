// The sprite scene of sprite_bench.cpp drawn by SDL2's software renderer into an
// ARGB8888 surface, for a side-by-side figure on the same machine: the same 64 x 64
// texture with alpha, the same places, turns and scales, nearest sampling, a clear to
// the same backdrop colour each frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSide = 64;

// Must match sprite_bench.cpp.
struct Placement {
  // The centre of the sprite in target pixels; x is below kWidth and y below kHeight, so a sprite
  // can hang past the right or bottom edge.
  int x, y;
  float angle;
  float scale;
};

struct SceneRandom {
  std::uint32_t state = 0x9E3779B9u;
  // A xorshift step with shifts 13, 17 and 5; the same start state gives the same sequence on each
  // run, so both programs get the same scene.
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // The top 24 bits over 2^24, a value in [0, 1).
  float unit() { return float(next() >> 8) / 16777216.0f; }
};

Placement placement(SceneRandom& r, int i) {
  Placement p;
  p.x = int(r.next() % kWidth);
  p.y = int(r.next() % kHeight);
  // unit() is drawn only for every fourth and every third sprite, so the order of calls here must
  // stay x, y, angle, scale for the random sequence to line up.
  p.angle = i % 4 == 0 ? r.unit() * 360.0f : 0.0f;
  p.scale = i % 3 == 0 ? 0.5f + r.unit() : 1.0f;
  return p;
}

std::uint32_t discTexel(int x, int y) {
  const float dx = float(x) + 0.5f - kSide / 2.0f, dy = float(y) + 0.5f - kSide / 2.0f;
  const float d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0f);
  // Full alpha inside 0.7 of the radius, then a linear fade; for example, d = 0.85 gives a = 0.5
  // and alpha 128.
  const float a = d >= 1.0f ? 0.0f : d < 0.7f ? 1.0f : (1.0f - d) / 0.3f;
  const auto alpha = std::uint32_t(a * 255.0f + 0.5f);
  return alpha << 24 | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | 0xC0;
}

struct Peer {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

// Built once and kept for every later run; a failed step returns nullptr and leaves texture null,
// so the next call starts over.
Peer* peer() {
  static Peer p;
  if (p.texture) return &p;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  p.target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!p.target) return nullptr;
  p.renderer = SDL_CreateSoftwareRenderer(p.target);
  if (!p.renderer) return nullptr;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!src) return nullptr;
  SDL_LockSurface(src);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch)[x] = discTexel(x, y);
  SDL_UnlockSurface(src);
  p.texture = SDL_CreateTextureFromSurface(p.renderer, src);
  SDL_FreeSurface(src);
  if (!p.texture) return nullptr;
  SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
  return &p;
}

void BM_SdlSoftwareFrame(benchmark::State& state) {
  Peer* p = peer();
  if (!p) return state.SkipWithError(SDL_GetError());
  std::vector<Placement> scene;
  SceneRandom r;
  for (int i = 0; i < state.range(0); ++i) scene.push_back(placement(r, i));
  for (auto _ : state) {
    SDL_SetRenderDrawColor(p->renderer, 0, 0, 0x80, 0xFF);
    SDL_RenderClear(p->renderer);
    for (const Placement& s : scene) {
      // Our sprites keep the truncated size and hot spot; so does this rectangle.
      const int w = int(float(kSide) * s.scale), h = w;
      // Truncated separately from w; scale 0.75 gives w = 48 and half = 24.
      const int half = int(float(kSide / 2) * s.scale);
      const SDL_Rect dst{s.x - half, s.y - half, w, h};
      // Relative to dst, so the turn happens about (s.x, s.y).
      const SDL_Point centre{half, half};
      SDL_RenderCopyEx(p->renderer, p->texture, nullptr, &dst, s.angle, &centre, SDL_FLIP_NONE);
    }
    SDL_RenderPresent(p->renderer);
    benchmark::DoNotOptimize(p->target->pixels);
  }
  // kIsRate divides the frame count by the elapsed time, which gives frames per second.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlSoftwareFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
