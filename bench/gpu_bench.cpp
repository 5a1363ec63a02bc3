// Rasterizer throughput on the 2D workhorses: small untextured fills and textured,
// alpha-blended quads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"
#include "workloads.h"

namespace gpu = vexlor::platform::gpu;

namespace {

// Pretransformed vertex laid out in the order the FVF set in Bench names it: screen position with
// rhw 1, packed diffuse colour, then one texture coordinate pair.
struct Vtx {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};

struct Bench {
  gpu::Ref<gpu::Device> dev;
  gpu::Ref<gpu::Texture> tex;

  // Each benchmark builds its own 640 x 480 device and 64 x 64 ramp texture, so setup time stays
  // outside the timed loop.
  Bench() {
    auto g = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
    gpu::PresentParameters pp;
    pp.backBufferWidth = 640;
    pp.backBufferHeight = 480;
    pp.backBufferFormat = gpu::Format::X8R8G8B8;
    pp.swapEffect = gpu::SwapEffect::Copy;
    pp.windowed = true;
    pp.presentationInterval = gpu::kPresentIntervalImmediate;
    gpu::Device* d = nullptr;
    g->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateSoftwareVertexProcessing, pp, &d);
    dev = gpu::Ref<gpu::Device>::adopt(d);
    // With culling off, the strip's winding cannot drop a quad.
    dev->setRenderState(gpu::RenderState::CullMode, std::uint32_t(gpu::Cull::None));
    dev->setFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1);
    gpu::Texture* t = nullptr;
    dev->createTexture(64, 64, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &t);
    tex = gpu::Ref<gpu::Texture>::adopt(t);
    gpu::LockedRect lr;
    tex->lockRect(0, lr, nullptr, 0);
    // The pitch is in bytes, so each row is found by byte offset before being indexed as 32-bit
    // texels.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch)[x] =
            bench::rampTexel(x, y);
    tex->unlockRect(0);
  }

  void quad(float x, float y, float size, std::uint32_t color) {
    // Strip order top-left, top-right, bottom-left, bottom-right; u and v run 0 to 1, so the
    // texture covers the square once.
    Vtx q[4] = {{x, y, 0, 1, color, 0, 0}, {x + size, y, 0, 1, color, 1, 0},
                {x, y + size, 0, 1, color, 0, 1}, {x + size, y + size, 0, 1, color, 1, 1}};
    dev->drawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, q, sizeof(Vtx));
  }
};

void BM_UntexturedQuad16(benchmark::State& state) {
  Bench b;
  // Colour comes from the diffuse alone, so the stage does not read a texture.
  b.dev->setTextureStageState(0, gpu::TextureStageState::ColorOp, std::uint32_t(gpu::TextureOp::SelectArg1));
  b.dev->setTextureStageState(0, gpu::TextureStageState::ColorArg1, gpu::kTaDiffuse);
  int i = 0;
  for (auto _ : state) {
    // x stays at most 619 and y at most 459, so a 16-pixel square ends inside 640 x 480; the OR
    // keeps alpha at 0xFF.
    b.quad(float((i * 37) % 620), float((i * 53) % 460), 16, 0xFF000000u | std::uint32_t(i));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  // 256 pixels per 16 x 16 quad.
  state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 256, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UntexturedQuad16);

void BM_TexturedBlendedQuad64(benchmark::State& state) {
  Bench b;
  b.dev->setTexture(0, b.tex.get());
  // Texel alpha times the diffuse alpha of 0xC0, then source-alpha blending over the target.
  b.dev->setTextureStageState(0, gpu::TextureStageState::AlphaOp, std::uint32_t(gpu::TextureOp::Modulate));
  b.dev->setTextureStageState(0, gpu::TextureStageState::AlphaArg2, gpu::kTaDiffuse);
  b.dev->setRenderState(gpu::RenderState::AlphaBlendEnable, 1);
  b.dev->setRenderState(gpu::RenderState::SrcBlend, std::uint32_t(gpu::Blend::SrcAlpha));
  b.dev->setRenderState(gpu::RenderState::DestBlend, std::uint32_t(gpu::Blend::InvSrcAlpha));
  // Arg 0 samples by point, 1 by linear, for both magnification and minification.
  bool linear = state.range(0) != 0;
  auto f = std::uint32_t(linear ? gpu::TextureFilter::Linear : gpu::TextureFilter::Point);
  b.dev->setSamplerState(0, gpu::SamplerState::MagFilter, f);
  b.dev->setSamplerState(0, gpu::SamplerState::MinFilter, f);
  int i = 0;
  for (auto _ : state) {
    b.quad(float(bench::quadX(i)), float(bench::quadY(i)), bench::kSide, 0xC0FFFFFF);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  // 4096 pixels per 64 x 64 quad.
  state.counters["pixels/s"] = benchmark::Counter(double(state.iterations()) * 4096, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TexturedBlendedQuad64)->Arg(0)->Arg(1)->ArgName("linear");

}  // namespace

BENCHMARK_MAIN();
