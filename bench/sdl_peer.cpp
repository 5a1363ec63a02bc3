// The engine's benchmark workloads drawn by SDL2, for side-by-side figures on the same
// machine:
// - BM_SdlSoftwareFrame: the sprite scene of sprite_bench.cpp through SDL2's software
//   renderer into an ARGB8888 surface: the same 64 x 64 texture with alpha, the same
//   places, turns and scales, nearest sampling, a clear to the same backdrop each frame.
// - BM_SdlSoftwareQuad64: BM_TexturedBlendedQuad64 of gpu_bench.cpp (point sampling)
//   through the same software renderer, one 64 x 64 blended copy per iteration.
// - BM_SdlGlFrame: the sprite scene through SDL2's OpenGL renderer into a 640 x 480
//   window. It needs a display; under Xvfb that is Mesa's software GL. The label names
//   the video driver, the renderer and the GL renderer string.
// - BM_SdlTtfText: the text load of text_bench.cpp through SDL2_ttf, as a program using it
//   draws a string: TTF_RenderText_Solid, a blit onto the ARGB8888 screen at the string's
//   place, and freeing the rendered surface. BM_SdlTtfTextShaded does the same with a
//   background colour (TTF_RenderText_Shaded), the peer of text_bench's BM_TextOpaque.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "workloads.h"

namespace {

using bench::kHeight;
using bench::kSide;
using bench::kWidth;
using bench::Placement;

// A 64 x 64 ARGB8888 texture with nearest sampling and alpha blending.
SDL_Texture* makeTexture(SDL_Renderer* renderer, std::uint32_t (*texel)(int, int)) {
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!src) return nullptr;
  SDL_LockSurface(src);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(src->pixels) + y * src->pitch)[x] = texel(x, y);
  SDL_UnlockSurface(src);
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, src);
  SDL_FreeSurface(src);
  if (!t) return nullptr;
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

void drawScene(SDL_Renderer* renderer, SDL_Texture* texture, const std::vector<Placement>& sprites) {
  SDL_SetRenderDrawColor(renderer, 0, 0, 0x80, 0xFF);
  SDL_RenderClear(renderer);
  for (const Placement& s : sprites) {
    // Our sprites keep the truncated size and hot spot; so does this rectangle.
    const int w = int(float(kSide) * s.scale), h = w;
    const int half = int(float(kSide / 2) * s.scale);
    const SDL_Rect dst{s.x - half, s.y - half, w, h};
    const SDL_Point centre{half, half};
    SDL_RenderCopyEx(renderer, texture, nullptr, &dst, s.angle, &centre, SDL_FLIP_NONE);
  }
}

struct SoftwarePeer {
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
};

// A 640 x 480 ARGB8888 surface with a software renderer, holding one texture.
bool makeSoftwarePeer(SoftwarePeer& p, std::uint32_t (*texel)(int, int)) {
  if (p.texture) return true;
  p.target = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!p.target) return false;
  p.renderer = SDL_CreateSoftwareRenderer(p.target);
  if (!p.renderer) return false;
  p.texture = makeTexture(p.renderer, texel);
  return p.texture != nullptr;
}

void BM_SdlSoftwareFrame(benchmark::State& state) {
  static SoftwarePeer p;
  if (!makeSoftwarePeer(p, bench::discTexel)) return state.SkipWithError(SDL_GetError());
  const std::vector<Placement> sprites = bench::scene(int(state.range(0)));
  for (auto _ : state) {
    drawScene(p.renderer, p.texture, sprites);
    SDL_RenderPresent(p.renderer);
    benchmark::DoNotOptimize(p.target->pixels);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlSoftwareFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What matches gpu_bench's point-sampled quad: the texels, the 64 x 64 unscaled placement at
// the same places, source-alpha blending, and the diffuse alpha of 0xC0 (colour white) that
// scales every texel's alpha by 0.75, here as the texture's alpha modulation. What differs:
// SDL blends into an ARGB8888 target and so also computes the destination alpha, where
// gpu_bench's back buffer is X8R8G8B8.
void BM_SdlSoftwareQuad64(benchmark::State& state) {
  static SoftwarePeer p;
  if (!makeSoftwarePeer(p, bench::rampTexel)) return state.SkipWithError(SDL_GetError());
  SDL_SetTextureAlphaMod(p.texture, 0xC0);
  SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 0xFF);
  SDL_RenderClear(p.renderer);
  int i = 0;
  for (auto _ : state) {
    const SDL_Rect dst{bench::quadX(i), bench::quadY(i), kSide, kSide};
    SDL_RenderCopy(p.renderer, p.texture, nullptr, &dst);
    // Run the copy now: a batching renderer would otherwise only queue it.
    SDL_RenderFlush(p.renderer);
    ++i;
  }
  benchmark::DoNotOptimize(p.target->pixels);
  state.SetItemsProcessed(state.iterations());
  state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 4096, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlSoftwareQuad64);

struct GlPeer {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::string label;  // video driver, renderer name and GL renderer string
  std::string error;  // why there is no peer
};

std::string glRendererString() {
  // Only the one entry and constant are needed; no GL headers for that.
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  if (!SDL_GL_GetCurrentContext()) return "no GL context";
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* s = getString ? getString(kGlRenderer) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "unknown";
}

GlPeer& glPeer() {
  static GlPeer p;
  static bool tried = false;
  if (tried) return p;
  tried = true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    p.error = std::string("no display: ") + SDL_GetError();
    return p;
  }
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  // Naming a driver turns batching off unless asked for; keep the default SDL would use.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  p.window = SDL_CreateWindow("sdl peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                              SDL_WINDOW_OPENGL);
  if (!p.window) {
    p.error = std::string("no window: ") + SDL_GetError();
    return p;
  }
  p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED);
  if (!p.renderer) {
    p.error = std::string("no accelerated renderer: ") + SDL_GetError();
    return p;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(p.renderer, &info);
  p.label = std::string(SDL_GetCurrentVideoDriver()) + ", " + info.name + ": " + glRendererString();
  p.texture = makeTexture(p.renderer, bench::discTexel);
  if (!p.texture) p.error = std::string("no texture: ") + SDL_GetError();
  return p;
}

void BM_SdlGlFrame(benchmark::State& state) {
  GlPeer& p = glPeer();
  if (!p.texture) return state.SkipWithError(p.error.c_str());
  state.SetLabel(p.label);
  const std::vector<Placement> sprites = bench::scene(int(state.range(0)));
  SDL_PumpEvents();
  const SDL_Rect corner{0, 0, 1, 1};
  std::uint32_t pixel = 0;
  for (auto _ : state) {
    drawScene(p.renderer, p.texture, sprites);
    // Reading a pixel back waits until the GL has drawn the whole frame, so the time is
    // the drawing and not just the queueing of it.
    SDL_RenderReadPixels(p.renderer, &corner, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    SDL_RenderPresent(p.renderer);
    benchmark::DoNotOptimize(pixel);
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SdlGlFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's size 16 is a cell height: the font is scaled so that the face's ascent plus
// descent (1901 + 483 of 2048 units for DejaVu Sans) is 16 pixels, an em of
// 16 x 2048 / 2384 = 13.75 pixels. SDL2_ttf sizes in points at a resolution: 11 points at
// 90 dots per inch is the same em.
TTF_Font* peerFont() {
  static TTF_Font* font = [] {
    if (TTF_Init() != 0) return static_cast<TTF_Font*>(nullptr);
    return TTF_OpenFontDPI(bench::kTextFontFile, 11, 90, 90);
  }();
  return font;
}

SDL_Surface* textScreen() {
  static SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  return s;
}

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

template <class Render>
void drawLines(benchmark::State& state, Render render) {
  TTF_Font* font = peerFont();
  SDL_Surface* screen = textScreen();
  if (!font || !screen) return state.SkipWithError(SDL_GetError());
  const std::vector<bench::TextLine> lines = bench::textLines(bench::kTextLines);
  SDL_FillRect(screen, nullptr, 0xFF000000u);
  for (auto _ : state) {
    for (const bench::TextLine& l : lines) {
      SDL_Surface* s = render(font, l.text.c_str());
      if (!s) return state.SkipWithError(SDL_GetError());
      SDL_Rect dst{l.x, l.y, 0, 0};
      SDL_BlitSurface(s, nullptr, screen, &dst);
      SDL_FreeSurface(s);
    }
  }
  benchmark::DoNotOptimize(screen->pixels);
  state.SetItemsProcessed(state.iterations() * bench::kTextLines);
  state.counters["per_string"] = benchmark::Counter(
      bench::kTextLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SdlTtfText(benchmark::State& state) {
  drawLines(state, [](TTF_Font* f, const char* s) { return TTF_RenderText_Solid(f, s, SDL_Color{255, 255, 255, 255}); });
}
BENCHMARK(BM_SdlTtfText)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best);

void BM_SdlTtfTextShaded(benchmark::State& state) {
  drawLines(state, [](TTF_Font* f, const char* s) {
    return TTF_RenderText_Shaded(f, s, SDL_Color{255, 255, 255, 255}, SDL_Color{0x20, 0x30, 0x60, 255});
  });
}
BENCHMARK(BM_SdlTtfTextShaded)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best);

}  // namespace

BENCHMARK_MAIN();
