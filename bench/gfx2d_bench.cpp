// 2D drawing: Dot inside a pixel lock beside plain stores into the same memory, and
// small boxes through the device clear.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "core/core_data.h"
#include "gfx2d/gfx2d_module.h"
#include "platform/gpu/device.h"
#include "vexlor/gfx2d.h"

namespace {

namespace gpu = vexlor::platform::gpu;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Screen {
  gpu::Ref<gpu::Graphics> gfx;
  gpu::Ref<gpu::Device> device;
  gpu::Ref<gpu::Surface> back;
  vexlor::Gfx2DLink link{};
};

Screen& screen() {
  static Screen s;
  return s;
}

gpu::Device* benchDevice() { return screen().device.get(); }

bool setUp() {
  Screen& s = screen();
  if (s.back) return true;
  s.gfx = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
  if (!s.gfx) return false;
  gpu::PresentParameters pp;
  pp.backBufferWidth = kWidth;
  pp.backBufferHeight = kHeight;
  pp.backBufferFormat = gpu::Format::X8R8G8B8;
  pp.backBufferCount = 1;
  pp.windowed = true;
  pp.flags = gpu::kPresentFlagLockableBackBuffer;
  pp.presentationInterval = gpu::kPresentIntervalImmediate;
  gpu::Device* d = nullptr;
  if (gpu::failed(s.gfx->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateHardwareVertexProcessing,
                                      pp, &d)))
    return false;
  s.device = gpu::Ref<gpu::Device>::adopt(d);
  gpu::Surface* b = nullptr;
  if (gpu::failed(d->getBackBuffer(0, 0, &b))) return false;
  s.back = gpu::Ref<gpu::Surface>::adopt(b);

  vexlor::FillCoreData();
  vexlor::GetLinkTable().display.GetDevice = benchDevice;
  vexlor::CoreData* core = vexlor::GetCoreData();
  core->currentSurface = b;
  core->backBuffer = b;
  core->displayWidth = kWidth;
  core->displayHeight = kHeight;
  vexlor::fillGfx2DLink(s.link);
  s.link.life.Constructor(0, 0, 0, 0);
  s.link.life.PassCoreData(core);
  return true;
}

void BM_DotLocked(benchmark::State& state) {
  if (!setUp()) return state.SkipWithError("no device");
  std::uint32_t color = 0xFF000000u;
  for (auto _ : state) {
    vexlor::LockPixels();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) vexlor::Dot(x, y, color);
    vexlor::UnlockPixels();
    ++color;
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DotLocked)->Unit(benchmark::kMicrosecond);

// The same pixels stored straight into the locked memory: the ceiling for Dot.
void BM_PlainStores(benchmark::State& state) {
  if (!setUp()) return state.SkipWithError("no device");
  std::uint32_t color = 0xFF000000u;
  for (auto _ : state) {
    vexlor::LockPixels();
    auto* bits = reinterpret_cast<std::uint8_t*>(vexlor::GetPixelsPointer());
    const int pitch = vexlor::GetPixelsPitch();
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(bits + std::intptr_t(y) * pitch);
      for (int x = 0; x < kWidth; ++x) row[x] = color;
    }
    benchmark::ClobberMemory();
    vexlor::UnlockPixels();
    ++color;
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PlainStores)->Unit(benchmark::kMicrosecond);

// One store at a time, as Dot does: the compiler may not merge them into vector stores.
// (DoNotOptimize on the stored element lets this compiler drop the store altogether,
// which measured an empty loop; the barrier after each store keeps every one.)
void BM_PlainStoresScalar(benchmark::State& state) {
  if (!setUp()) return state.SkipWithError("no device");
  std::uint32_t color = 0xFF000000u;
  for (auto _ : state) {
    vexlor::LockPixels();
    auto* bits = reinterpret_cast<std::uint8_t*>(vexlor::GetPixelsPointer());
    const int pitch = vexlor::GetPixelsPitch();
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(bits + std::intptr_t(y) * pitch);
      for (int x = 0; x < kWidth; ++x) {
        row[x] = color;
        benchmark::ClobberMemory();
      }
    }
    vexlor::UnlockPixels();
    ++color;
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PlainStoresScalar)->Unit(benchmark::kMicrosecond);

// Each Dot takes and gives back its own lock, as in a program that does not lock.
void BM_DotUnlocked(benchmark::State& state) {
  if (!setUp()) return state.SkipWithError("no device");
  int i = 0;
  for (auto _ : state) {
    vexlor::Dot(i % kWidth, (i / kWidth) % kHeight, 0xFFFFFFFFu);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DotUnlocked);

void BM_Box16(benchmark::State& state) {
  if (!setUp()) return state.SkipWithError("no device");
  vexlor::Ink(0xFF336699u, 0);
  int x = 0, y = 0;
  for (auto _ : state) {
    vexlor::Box(x, y, x + 16, y + 16);
    x = (x + 16) % (kWidth - 16);
    if (x == 0) y = (y + 16) % (kHeight - 16);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Box16);

void BM_Circle(benchmark::State& state) {
  if (!setUp()) return state.SkipWithError("no device");
  for (auto _ : state) vexlor::Circle(320, 240, int(state.range(0)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Circle)->Arg(16)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
