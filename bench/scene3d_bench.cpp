// The 3D workloads of workloads3d.h drawn by the engine's device, for side-by-side figures
// with Mesa's GL (gl_peer.cpp draws the very same scenes): each mesh in a vertex and index
// buffer, every draw's states set through the device as the 3D modules set them, one
// draw per sphere. Each frame clears, draws the whole scene and copies the 640 x 480
// picture out of the back buffer (it is memory, so that is the read-back), as the peer
// reads its frame back. Our device draws on one thread.
#include <benchmark/benchmark.h>

#include <string>

#include "support/device_renderer.h"
#include "workloads3d.h"

namespace {

using vexlor::reference::DeviceRenderer;
using vexlor::reference::Picture;
using vexlor::reference::Scene;

void drawFrames(benchmark::State& state, const Scene& scene) {
  // The engine's back buffer is X8R8G8B8 with a D24S8 depth buffer.
  DeviceRenderer device(vexlor::platform::gpu::Format::X8R8G8B8);
  std::string error;
  if (!device.load(scene, error)) return state.SkipWithError(error.c_str());
  Picture picture;
  for (auto _ : state) {
    if (!device.drawFrame(picture, error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["triangles"] = double(bench3d::triangles(scene));
}

void BM_DeviceSpheres(benchmark::State& state) {
  static const Scene scene = bench3d::spheres();
  drawFrames(state, scene);
}
BENCHMARK(BM_DeviceSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceLitFoggedTexturedSpheres(benchmark::State& state) {
  static const Scene scene = bench3d::litSpheres();
  drawFrames(state, scene);
}
BENCHMARK(BM_DeviceLitFoggedTexturedSpheres)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
