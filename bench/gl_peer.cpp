// The 3D workloads of workloads3d.h drawn by Mesa's OpenGL (llvmpipe, through EGL's
// surfaceless platform: no display needed) with the tests' reference renderer, for
// side-by-side figures with the engine's device on the same machine. Each frame clears,
// draws the whole scene and reads the 640 x 480 picture back into memory, so every frame
// is finished before the next begins. Time is wall-clock: llvmpipe draws on every core.
#include <benchmark/benchmark.h>

#include <string>

#include "support/gl_reference.h"
#include "workloads3d.h"

namespace {

using vexlor::reference::GlReference;
using vexlor::reference::Picture;
using vexlor::reference::Scene;

void drawFrames(benchmark::State& state, const Scene& scene) {
  std::string error;
  GlReference* gl = GlReference::shared(error);
  if (!gl) return state.SkipWithError(error.c_str());
  if (!gl->load(scene, error)) return state.SkipWithError(error.c_str());
  state.SetLabel(gl->rendererName());
  Picture picture;
  for (auto _ : state) {
    if (!gl->drawFrame(picture, error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(bench3d::triangles(scene));
}

void BM_GlSpheres(benchmark::State& state) {
  static const Scene scene = bench3d::spheres();
  drawFrames(state, scene);
}
BENCHMARK(BM_GlSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlLitFoggedTexturedSpheres(benchmark::State& state) {
  static const Scene scene = bench3d::litSpheres();
  drawFrames(state, scene);
}
BENCHMARK(BM_GlLitFoggedTexturedSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
