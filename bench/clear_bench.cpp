// Device clears of a whole 32-bit colour target beside memset of the same number of
// bytes: memset is the ceiling for a fill. The machine may be shared: run with
// --benchmark_repetitions and --benchmark_enable_random_interleaving=true and compare
// medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gpu/device.h"

namespace gpu = vexlor::platform::gpu;

namespace {

// A device whose back buffer (the colour target) is width x height X8R8G8B8.
gpu::Ref<gpu::Device> makeDevice(std::uint32_t width, std::uint32_t height) {
  setenv("VEXLOR_VIDEO", "headless", 0);
  auto g = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
  if (!g) return {};
  gpu::PresentParameters pp;
  pp.backBufferWidth = width;
  pp.backBufferHeight = height;
  pp.backBufferFormat = gpu::Format::X8R8G8B8;
  pp.backBufferCount = 1;
  pp.windowed = true;
  pp.presentationInterval = gpu::kPresentIntervalImmediate;
  gpu::Device* d = nullptr;
  if (gpu::failed(g->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateHardwareVertexProcessing, pp, &d)))
    return {};
  return gpu::Ref<gpu::Device>::adopt(d);
}

// "pixels" reads as pixels a second: 1.5G/s is 1500 Mpixel/s.
void setRates(benchmark::State& state, std::int64_t pixels) {
  state.SetBytesProcessed(state.iterations() * pixels * 4);
  state.counters["pixels"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// Args: width, height.
void BM_ClearTarget(benchmark::State& state) {
  const auto w = std::uint32_t(state.range(0)), h = std::uint32_t(state.range(1));
  gpu::Ref<gpu::Device> dev = makeDevice(w, h);
  if (!dev) return state.SkipWithError("no device");
  std::uint32_t color = 0xFF000000u;
  for (auto _ : state) {
    dev->clear(0, nullptr, gpu::kClearTarget, color++, 1.0f, 0);
    benchmark::ClobberMemory();
  }
  setRates(state, std::int64_t(w) * h);
}
BENCHMARK(BM_ClearTarget)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The same pixels as four horizontal bands of a rectangle list.
void BM_ClearTargetRects(benchmark::State& state) {
  const auto w = std::int32_t(state.range(0)), h = std::int32_t(state.range(1));
  gpu::Ref<gpu::Device> dev = makeDevice(std::uint32_t(w), std::uint32_t(h));
  if (!dev) return state.SkipWithError("no device");
  gpu::Rect bands[4];
  for (int i = 0; i < 4; ++i) bands[i] = gpu::Rect{0, h * i / 4, w, h * (i + 1) / 4};
  std::uint32_t color = 0xFF000000u;
  for (auto _ : state) {
    dev->clear(4, bands, gpu::kClearTarget, color++, 1.0f, 0);
    benchmark::ClobberMemory();
  }
  setRates(state, std::int64_t(w) * h);
}
BENCHMARK(BM_ClearTargetRects)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// memset of the target's bytes into a buffer of the same size.
void BM_Memset(benchmark::State& state) {
  const auto pixels = std::size_t(state.range(0)) * std::size_t(state.range(1));
  std::vector<std::uint8_t> buffer(pixels * 4, 1);
  unsigned char value = 0;
  for (auto _ : state) {
    std::memset(buffer.data(), value++, buffer.size());
    benchmark::ClobberMemory();
  }
  setRates(state, std::int64_t(pixels));
}
BENCHMARK(BM_Memset)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
