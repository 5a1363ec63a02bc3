// The software device's own routines, checked against its general pixel routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../gpu_test_support.h"
#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/soft/span_kernels.h"

namespace vexlor::platform::gpu::testing {
namespace {

using RasterTest = GpuTest;

// The fast routines must give the same bytes as the general one, with every set of row
// kernels this processor runs, on targets with and without alpha.
TEST_F(RasterTest, FastPathsMatchTheGeneralRoutine) {
  auto render = [&](bool generic, Format format, bool textured, bool blend, bool linear) {
    makeDevice(48, 40, format);
    static_cast<soft::SoftwareDevice&>(*dev).setForceGenericPipeline(generic);
    // Row 0 clear, row 1 opaque (whole groups the kernels pass over), the rest mixed.
    std::vector<std::uint32_t> texels(64);
    for (int i = 0; i < 64; ++i) {
      std::uint32_t a = i < 8 ? 0 : i < 16 ? 255 : std::uint32_t(i * 4);
      texels[i] = a << 24 | std::uint32_t(i * 3) << 16 | std::uint32_t(255 - i * 2) << 8 | std::uint32_t(i);
    }
    auto tex = makeTexture(8, 8, texels);
    clearTo(0x80406080);
    if (textured) {
      dev->setTexture(0, tex.get());
      dev->setTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(TextureOp::Modulate));
      dev->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
      auto f = std::uint32_t(linear ? TextureFilter::Linear : TextureFilter::Point);
      dev->setSamplerState(0, SamplerState::MagFilter, f);
      dev->setSamplerState(0, SamplerState::MinFilter, f);
    } else {
      diffuseOnly();
    }
    if (blend) {
      dev->setRenderState(RenderState::AlphaBlendEnable, 1);
      dev->setRenderState(RenderState::SrcBlend, std::uint32_t(Blend::SrcAlpha));
      dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::InvSrcAlpha));
    }
    Vtx tri[3] = {vtx(1.5f, 2.25f, 0xC0FF2040, -0.3f, 0.1f), vtx(45.2f, 7.7f, 0x40208000, 2.2f, -0.4f),
                  vtx(9.9f, 38.6f, 0xFF00FFFF, 0.7f, 1.9f)};
    dev->setFVF(kVtxFvf);
    dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vtx));
    drawQuad(30, 20, 46, 36, 0x80FFFFFF, 0, 0, 1, 1);            // magnified, one colour
    drawQuad(2, 24, 10, 32, 0xFFFFFFFF);                        // texel for pixel, white
    drawQuad(13.5f, 29.5f, 30.5f, 37.5f, 0xFFFFFFFF, 1, 0, -1, 1);  // mirrored, wrapping
    // Thin, steep and off-target triangles of one colour walk their edges row by row.
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    auto coord = [&](float range) { return float(next() % 4096) / 4096.0f * range - 8.0f; };
    for (int i = 0; i < 40; ++i) {
      Vtx t[3];
      for (Vtx& v : t) v = vtx(coord(64), coord(56), 0x90FFFFFF, coord(3), coord(3));
      dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, t, sizeof(Vtx));
    }
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) out.push_back(raw32(x, y));
    return out;
  };
  const std::string before = soft::spanKernels().name;
  for (const char* kernels : {"portable", "avx2"}) {
    if (!soft::selectSpanKernels(kernels)) continue;
    for (Format format : {Format::A8R8G8B8, Format::X8R8G8B8}) {
      for (int mask = 0; mask < 8; ++mask) {
        bool textured = mask & 1, blend = mask & 2, linear = mask & 4;
        if (!textured && linear) continue;
        EXPECT_EQ(render(false, format, textured, blend, linear), render(true, format, textured, blend, linear))
            << kernels << " format " << int(format) << " textured " << textured << " blend " << blend
            << " linear " << linear;
      }
    }
  }
  soft::selectSpanKernels(before.c_str());
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
