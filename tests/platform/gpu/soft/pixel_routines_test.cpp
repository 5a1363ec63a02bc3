// The software device's own routines, checked against its general pixel routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "../gpu_test_support.h"
#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/soft/span_kernels.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu::testing {
namespace {

using RasterTest = GpuTest;

soft::SoftwareDevice& software(Ref<Device>& dev) { return static_cast<soft::SoftwareDevice&>(*dev); }

// Every fast routine of the table must give the same bytes as the general one, with every
// set of row kernels this processor runs, on targets with and without alpha; and the
// states each row is made for must choose it. Texel-copy rows are chosen beside a textured
// state's own row, for the primitives that read texels one to one: the scene has those,
// whole and clipped, as quads of a strip, of a list, of indices and alone, beside quads
// that are scaled, mirrored or cut off by the texture's edge.
TEST_F(RasterTest, FastPathsMatchTheGeneralRoutine) {
  struct Draw {
    std::function<void()> draw;
    // Whether the draw's pixels read texels one to one, with point and with bilinear
    // sampling (some primitives of it, all of them).
    bool copiesPoint = false, copiesLinear = false;
    bool allCopyPoint = false, allCopyLinear = false;
  };
  Ref<Texture> tex, glyphs;  // the render's textures while it draws (none untextured)
  const std::vector<Draw> scene = [&] {
    std::vector<Draw> d;
    d.push_back({[&] {
      Vtx tri[3] = {vtx(1.5f, 2.25f, 0xC0FF2040, -0.3f, 0.1f), vtx(45.2f, 7.7f, 0x40208000, 2.2f, -0.4f),
                    vtx(9.9f, 38.6f, 0xFF00FFFF, 0.7f, 1.9f)};
      dev->setFVF(kVtxFvf);
      dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vtx));
    }});
    d.push_back({[&] { drawQuad(30, 20, 46, 36, 0x80FFFFFF, 0, 0, 1, 1); }});  // magnified, one colour
    // Texel for pixel on whole pixels: a point sample reads one texel per pixel, a bilinear
    // one mixes two.
    d.push_back({[&] { drawQuad(2, 24, 10, 32, 0xFFFFFFFF); }, true, false, true, false});
    d.push_back({[&] { drawQuad(13.5f, 29.5f, 30.5f, 37.5f, 0xFFFFFFFF, 1, 0, -1, 1); }});  // mirrored, wrapping
    // Scaled by 101 %.
    d.push_back({[&] { drawQuad(37.5f, 11.5f, 45.58f, 19.5f, 0xFFFFFFFF); }});
    // Unscaled sprites: texel centres on pixel centres, one colour, and clipped at the
    // target's edges.
    for (auto [x, y, c] : {std::tuple{19.5f, 1.5f, 0xFFFFFFFFu}, {11.5f, 9.5f, 0xC080FF40u},
                           {-3.5f, -2.5f, 0xFF40FFC0u}, {43.5f, 35.5f, 0x80FFFFFFu},
                           {-4.5f, 34.5f, 0xFFFFFFFFu}, {42.5f, -5.5f, 0xE0FFFF80u}})
      d.push_back({[&, x, y, c] { drawQuad(x, y, x + 8, y + 8, c); }, true, true, true, true});
    // Half of it past the texture's edge: those rows take the sampler's addressing.
    d.push_back({[&] { drawQuad(33.5f, 2.5f, 45.5f, 10.5f, 0xFFFFFFFF, -0.25f, 0, 1.25f, 1); }, true, true, true,
                 true});
    // A list as text draws it, then a triangle that is no half of a quad.
    d.push_back({[&] {
      const float l = 21.5f, t = 17.5f, r = 29.5f, b = 25.5f;
      Vtx v[9] = {vtx(l, b, 0xFFFFFFFF, 0, 1), vtx(l, t, 0xFFFFFFFF, 0, 0), vtx(r, b, 0xFFFFFFFF, 1, 1),
                  vtx(r, t, 0xFFFFFFFF, 1, 0), vtx(r, b, 0xFFFFFFFF, 1, 1), vtx(l, t, 0xFFFFFFFF, 0, 0),
                  vtx(5.3f, 12.1f, 0xFF2080FF, 0.1f, 0.2f), vtx(14.7f, 13.9f, 0xFF2080FF, 0.9f, 0.3f),
                  vtx(7.2f, 21.4f, 0xFF2080FF, 0.4f, 0.8f)};
      dev->setFVF(kVtxFvf);
      dev->drawPrimitiveUP(PrimitiveType::TriangleList, 3, v, sizeof(Vtx));
    }, true, true});
    // One triangle alone, and a quad of indices: set up as triangles, then copied.
    d.push_back({[&] {
      Vtx tri[3] = {vtx(3.5f, 13.5f, 0xFFFFFFFF, 0, 0), vtx(11.5f, 13.5f, 0xFFFFFFFF, 1, 0),
                    vtx(3.5f, 21.5f, 0xFFFFFFFF, 0, 1)};
      dev->setFVF(kVtxFvf);
      dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(Vtx));
    }, true, true, true, true});
    d.push_back({[&] {
      Vtx q[4] = {vtx(31.5f, 26.5f, 0xA0FFFFFF, 0, 0), vtx(39.5f, 26.5f, 0xA0FFFFFF, 1, 0),
                  vtx(31.5f, 34.5f, 0xA0FFFFFF, 0, 1), vtx(39.5f, 34.5f, 0xA0FFFFFF, 1, 1)};
      const std::uint16_t index[6] = {0, 1, 2, 2, 1, 3};
      dev->setFVF(kVtxFvf);
      dev->drawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, index, Format::Index16, q, sizeof(Vtx));
    }, true, true, true, true});
    // Thin, steep and off-target triangles of one colour walk their edges row by row.
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    auto coord = [&](float range) { return float(next() % 4096) / 4096.0f * range - 8.0f; };
    for (int i = 0; i < 40; ++i) {
      Vtx t[3];
      for (Vtx& v : t) v = vtx(coord(64), coord(56), 0x90FFFFFF, coord(3), coord(3));
      d.push_back({[this, t] {
        dev->setFVF(kVtxFvf);
        dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, t, sizeof(Vtx));
      }});
    }
    // Glyph-like texels, long runs of equal ones, quads of them texel for pixel in one
    // draw, as text draws them: enough for the device to keep the texture's runs, over an
    // opaque target, then over pixels whose unused byte a program cleared through a lock.
    // Some quads are clipped at every edge, one far enough left to start in the second
    // block of the runs' index. Last, so that nothing is drawn over them.
    for (bool clearedUnused : {false, true}) {
      d.push_back({[&, clearedUnused] {
        if (clearedUnused) {
          for (int y = 0; y < 40; y += 3)
            for (int x = 0; x < 48; ++x) {
              std::uint8_t* p = back->row(std::uint32_t(y)) + std::size_t(x) * 4;
              p[3] = std::uint8_t(x * 5);
            }
          back->markModified();
        }
        std::vector<Vtx> v;
        const std::tuple<float, float, std::uint32_t> at[] = {
            {4.5f, 3.5f, 0xFFFFFFFFu},  {-35.5f, 20.5f, 0xC0FF8040u}, {20.5f, -5.5f, 0xFFFFFFFFu},
            {30.5f, 33.5f, 0x80FFFFFFu}, {14.5f, 14.5f, 0xFF40FF40u}, {-3.5f, 28.5f, 0xFFFFFFFFu}};
        for (auto [left, top, c] : at) {
          // The second time a little aside, not quite over the first.
          const float x = left + (clearedUnused ? 3 : 0), y = top + (clearedUnused ? 2 : 0);
          const float r = x + 64, b = y + 16;
          for (Vtx q : {vtx(x, b, c, 0, 1), vtx(x, y, c, 0, 0), vtx(r, b, c, 1, 1), vtx(r, y, c, 1, 0),
                        vtx(r, b, c, 1, 1), vtx(x, y, c, 0, 0)})
            v.push_back(q);
        }
        if (glyphs) dev->setTexture(0, glyphs.get());
        dev->setFVF(kVtxFvf);
        dev->drawPrimitiveUP(PrimitiveType::TriangleList, std::uint32_t(v.size() / 3), v.data(), sizeof(Vtx));
        if (glyphs) dev->setTexture(0, tex.get());
      }, true, true, true, true});
    }
    return d;
  }();

  struct Look {
    bool textured, blend, linear, alphaTest;
  };
  // The pixels, and how many draws took each routine.
  auto render = [&](bool generic, Format format, Look look, std::vector<std::uint64_t>& draws) {
    makeDevice(48, 40, format);
    software(dev).setForceGenericPipeline(generic);
    // Row 0 clear, row 1 opaque (whole groups the kernels pass over), the rest mixed.
    std::vector<std::uint32_t> texels(64);
    for (int i = 0; i < 64; ++i) {
      std::uint32_t a = i < 8 ? 0 : i < 16 ? 255 : std::uint32_t(i * 4);
      texels[i] = a << 24 | std::uint32_t(i * 3) << 16 | std::uint32_t(255 - i * 2) << 8 | std::uint32_t(i);
    }
    tex = makeTexture(8, 8, texels);
    // 64 x 16 texels, rows of clear, opaque, half-clear, clear-but-coloured, tinted and short
    // runs.
    std::vector<std::uint32_t> ink(64 * 16, 0);
    for (int y = 0; y < 16; ++y) {
      std::uint32_t* row = ink.data() + y * 64;
      std::fill(row + 2 + y % 3, row + 10 + y % 5, 0xFFFFFFFFu);
      std::fill(row + 14, row + 22, 0x80FFFFFFu);
      std::fill(row + 24, row + 30, 0x00FF0000u);
      std::fill(row + 33 + y % 4, row + 39, 0xFF40C0FFu);
      std::fill(row + 40, row + 41, 0x40FFFFFFu);  // the short runs of a smoothed edge
      std::fill(row + 41, row + 43, 0xC0FF8000u);
      std::fill(row + 44, row + 60 - y % 7, 0xFFFFFFFFu);
    }
    glyphs = look.textured ? makeTexture(64, 16, ink) : Ref<Texture>();
    clearTo(0x80406080);
    if (look.textured) {
      dev->setTexture(0, tex.get());
      dev->setTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(TextureOp::Modulate));
      dev->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
      auto f = std::uint32_t(look.linear ? TextureFilter::Linear : TextureFilter::Point);
      dev->setSamplerState(0, SamplerState::MagFilter, f);
      dev->setSamplerState(0, SamplerState::MinFilter, f);
    } else {
      diffuseOnly();
    }
    if (look.blend) {
      dev->setRenderState(RenderState::AlphaBlendEnable, 1);
      dev->setRenderState(RenderState::SrcBlend, std::uint32_t(Blend::SrcAlpha));
      dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::InvSrcAlpha));
    }
    if (look.alphaTest) {
      dev->setRenderState(RenderState::AlphaTestEnable, 1);
      dev->setRenderState(RenderState::AlphaFunc, std::uint32_t(Cmp::Greater));
      dev->setRenderState(RenderState::AlphaRef, 0x5F);
    }
    for (const Draw& d : scene) d.draw();
    tex = glyphs = Ref<Texture>();
    draws.clear();
    for (std::size_t r = 0; r < soft::pixelRoutines().size(); ++r)
      draws.push_back(software(dev).routineDraws(int(r)));
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) out.push_back(raw32(x, y));
    return out;
  };
  // The 3D rows: depth-tested triangles in perspective, some cut by the near and far
  // planes, some pre-transformed with varying and with constant rhw, with the states
  // they take (specular, vertex fog, flat shading, depth writes off, mipmaps) changed
  // between draws; on each 24-bit depth format, whose stencil bits a depth write keeps.
  constexpr std::uint64_t kDraws3D = 8;
  auto render3D = [&](bool generic, Format format, Format depthFormat, bool textured, int routine,
                      std::uint64_t& draws) {
    makeDevice(48, 40, format, true, depthFormat);
    software(dev).setForceGenericPipeline(generic);
    const std::uint32_t stencil = depthFormat == Format::D24X8 ? 0 : kClearStencil;
    ASSERT_EQ(dev->clear(0, nullptr, kClearTarget | kClearZBuffer | stencil, 0x80406080, 1.0f, 0x5A), kOk);
    Ref<Texture> tex;
    if (textured) {
      Texture* t = nullptr;
      ASSERT_EQ(dev->createTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
      tex = Ref<Texture>::adopt(t);
      for (std::uint32_t level = 0; level < t->levelCount(); ++level) {
        LockedRect lr;
        ASSERT_EQ(t->lockRect(level, lr, nullptr, 0), kOk);
        const std::uint32_t size = 8u >> level;
        for (std::uint32_t y = 0; y < size; ++y)
          for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint32_t i = y * 8 + x + level * 17;
            const std::uint32_t texel = std::uint32_t(40 + i * 3) << 24 | (i * 37 & 255) << 16 |
                                        std::uint32_t((255 - i * 5) & 255) << 8 | (i * 11 & 255);
            std::memcpy(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &texel, 4);
          }
        t->unlockRect(level);
      }
      dev->setTexture(0, t);
      dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::Modulate));
      dev->setTextureStageState(0, TextureStageState::ColorArg1, kTaTexture);
      dev->setTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
      dev->setTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(TextureOp::Modulate));
      dev->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
      dev->setSamplerState(0, SamplerState::MagFilter, std::uint32_t(TextureFilter::Linear));
      dev->setSamplerState(0, SamplerState::MinFilter, std::uint32_t(TextureFilter::Linear));
      dev->setSamplerState(0, SamplerState::MipFilter, std::uint32_t(TextureFilter::Point));
    } else {
      diffuseOnly();
    }
    dev->setRenderState(RenderState::Lighting, 0);
    dev->setRenderState(RenderState::ZEnable, 1);
    dev->setRenderState(RenderState::ZFunc, std::uint32_t(Cmp::Less));
    dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::Ccw));
    dev->setRenderState(RenderState::FogColor, 0xFF3070A0);
    dev->setRenderState(RenderState::FogStart, floatBits(1.5f));
    dev->setRenderState(RenderState::FogEnd, floatBits(7.0f));
    dev->setRenderState(RenderState::FogDensity, floatBits(0.3f));
    Matrix proj{};  // 90 degrees across, near 1, far 6
    proj.m[0][0] = 1.0f;
    proj.m[1][1] = 1.2f;
    proj.m[2][2] = 6.0f / 5.0f;
    proj.m[2][3] = 1.0f;
    proj.m[3][2] = -6.0f / 5.0f;
    dev->setTransform(TransformState::Projection, proj);
    struct XyzVtx {
      float x, y, z;
      std::uint32_t diffuse, specular;
      float u, v;
    };
    struct RhwVtx {
      float x, y, z, rhw;
      std::uint32_t diffuse, specular;
      float u, v;
    };
    std::uint32_t seed = 777;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    auto unit = [&] { return float(next() % 4096) / 4096.0f; };
    auto colour = [&] { return next() | 0x30000000u; };
    auto spatial = [&](int triangles) {
      std::vector<XyzVtx> v;
      for (int i = 0; i < triangles * 3; ++i)  // depths 0.5 to 7.5: some cut by near or far
        v.push_back({unit() * 8 - 4, unit() * 8 - 4, 0.5f + unit() * 7, colour(), colour(), unit() * 3 - 1, unit() * 3 - 1});
      dev->setFVF(kFvfXyz | kFvfDiffuse | kFvfSpecular | kFvfTex1);
      ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, std::uint32_t(triangles), v.data(), sizeof(XyzVtx)), kOk);
    };
    auto screen = [&](int triangles, bool varyRhw) {
      std::vector<RhwVtx> v;
      for (int i = 0; i < triangles * 3; ++i)
        v.push_back({unit() * 64 - 8, unit() * 56 - 8, unit(), varyRhw ? 0.1f + unit() : 0.5f, colour(), colour(),
                     unit() * 3 - 1, unit() * 3 - 1});
      dev->setFVF(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | kFvfTex1);
      ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, std::uint32_t(triangles), v.data(), sizeof(RhwVtx)), kOk);
    };
    spatial(12);
    dev->setRenderState(RenderState::SpecularEnable, 1);
    spatial(12);
    dev->setRenderState(RenderState::FogEnable, 1);
    dev->setRenderState(RenderState::FogVertexMode, std::uint32_t(FogMode::Linear));
    spatial(12);
    dev->setRenderState(RenderState::FogVertexMode, std::uint32_t(FogMode::Exp));
    dev->setRenderState(RenderState::ShadeMode, std::uint32_t(ShadeMode::Flat));
    spatial(12);
    dev->setRenderState(RenderState::ShadeMode, std::uint32_t(ShadeMode::Gouraud));
    dev->setRenderState(RenderState::ZWriteEnable, 0);
    dev->setRenderState(RenderState::ZFunc, std::uint32_t(Cmp::LessEqual));
    spatial(12);
    dev->setRenderState(RenderState::ZWriteEnable, 1);
    dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::None));
    screen(12, true);  // fog from the specular alpha
    screen(12, false);
    dev->setRenderState(RenderState::FogEnable, 0);
    dev->setRenderState(RenderState::ZFunc, std::uint32_t(Cmp::Greater));
    screen(12, true);
    draws = software(dev).routineDraws(routine);
  };
  auto picture3D = [&]() {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) out.push_back(raw32(x, y));
    Surface* ds = nullptr;
    EXPECT_EQ(dev->getDepthStencilSurface(&ds), kOk);
    if (!ds) return out;
    for (std::uint32_t y = 0; y < ds->height(); ++y)
      for (std::uint32_t x = 0; x < ds->width(); ++x) {
        std::uint32_t word;
        std::memcpy(&word, ds->row(y) + x * 4, 4);
        out.push_back(word);
      }
    ds->release();
    return out;
  };
  const auto routines = soft::pixelRoutines();
  ASSERT_EQ(routines[0].key.shape, soft::RoutineShape::General);
  auto rowOf = [&](soft::RoutineKey key) {
    for (std::size_t r = 0; r < routines.size(); ++r)
      if (routines[r].key == key) return r;
    return std::size_t(0);
  };
  const std::string before = soft::spanKernels().name;
  for (const char* kernels : {"portable", "avx2"}) {
    if (!soft::selectSpanKernels(kernels)) continue;
    for (Format format : {Format::A8R8G8B8, Format::X8R8G8B8}) {
      for (std::size_t row = 1; row < routines.size(); ++row) {
        const soft::RoutineKey& key = routines[row].key;
        ASSERT_NE(key.shape, soft::RoutineShape::General) << routines[row].name;
        if (key.shape == soft::RoutineShape::Gouraud3D || key.shape == soft::RoutineShape::Textured3D) {
          const bool textured = key.shape == soft::RoutineShape::Textured3D;
          for (Format depthFormat : {Format::D24S8, Format::D24X4S4, Format::D24X8}) {
            std::uint64_t fastDraws = 0, generalDraws = 0;
            render3D(false, format, depthFormat, textured, int(row), fastDraws);
            const auto fast = picture3D();
            render3D(true, format, depthFormat, textured, 0, generalDraws);
            EXPECT_EQ(fast, picture3D()) << kernels << " format " << int(format) << " depth "
                                         << int(depthFormat) << " " << routines[row].name;
            EXPECT_EQ(fastDraws, kDraws3D) << routines[row].name << " is not what its states choose";
            EXPECT_EQ(generalDraws, kDraws3D);
          }
          continue;
        }
        const bool copy = key.shape == soft::RoutineShape::TexelCopy;
        std::vector<Look> looks;
        if (copy) {
          for (bool linear : {false, true})
            for (bool alphaTest : {false, true}) looks.push_back({true, key.blend, linear, alphaTest});
        } else {
          looks.push_back({key.shape == soft::RoutineShape::Textured, key.blend, key.linear, false});
        }
        for (const Look& look : looks) {
          const std::string what = std::string(kernels) + " format " + std::to_string(int(format)) + " " +
                                   routines[row].name + (look.linear ? " linear" : " point") +
                                   (look.alphaTest ? " alpha-tested" : "");
          std::vector<std::uint64_t> fast, general;
          EXPECT_EQ(render(false, format, look, fast), render(true, format, look, general)) << what;
          // The draws each routine should have taken.
          std::uint64_t copies = 0, shaded = 0;
          for (const Draw& d : scene) {
            const bool some = look.textured && (look.linear ? d.copiesLinear : d.copiesPoint);
            const bool all = look.textured && (look.linear ? d.allCopyLinear : d.allCopyPoint);
            copies += some;
            shaded += !all;
          }
          const std::size_t copyRow = rowOf({soft::RoutineShape::TexelCopy, look.blend, false});
          const std::size_t ownRow = look.alphaTest ? 0 : copy ? rowOf({soft::RoutineShape::Textured, look.blend,
                                                                        look.linear})
                                                               : row;
          EXPECT_EQ(fast[copyRow], look.textured ? copies : 0) << what;
          EXPECT_EQ(fast[ownRow], shaded) << what << ": " << routines[ownRow].name << " is not what its states choose";
          EXPECT_EQ(general[0], scene.size()) << what;
        }
      }
    }
  }
  soft::selectSpanKernels(before.c_str());
}

// The device prepares a draw's samplers, pixel routine and transform once and keeps them
// while the state they read stays. Every way of changing that state between two draws
// must show in the second: the picture equals one from a device that never drew before
// the change.
TEST_F(RasterTest, PreparedDrawsFollowEveryChange) {
  struct Scene {
    Ref<Texture> tex16, tex32;
    Ref<Surface> target, depth;
    Ref<StateBlock> block;
  };
  struct XyzVtx {
    float x, y, z;
    std::uint32_t diffuse;
    float u, v;
  };
  auto fill = [](Texture* t, std::uint32_t seed) {
    LockedRect lr;
    ASSERT_EQ(t->lockRect(0, lr, nullptr, 0), kOk);
    SurfaceDesc d;
    t->getLevelDesc(0, d);
    for (std::uint32_t y = 0; y < d.height; ++y)
      for (std::uint32_t x = 0; x < d.width; ++x)
        writePixel(d.format, static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch + x * bytesPerPixel(d.format),
                   0xFF000000u | (seed * (x + 1) * 0x1F3D5Bu + y * 0x3C2A19u));
    t->unlockRect(0);
  };
  auto base = [&](Scene& s) {
    Texture* t = nullptr;
    ASSERT_EQ(dev->createTexture(4, 4, 1, 0, Format::R5G6B5, Pool::Managed, &t), kOk);
    s.tex16 = Ref<Texture>::adopt(t);
    fill(t, 7);
    ASSERT_EQ(dev->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
    s.tex32 = Ref<Texture>::adopt(t);
    fill(t, 11);
    dev->setTexture(0, s.tex32.get());
    dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::SelectArg1));
    dev->setRenderState(RenderState::Lighting, 0);
    dev->setRenderState(RenderState::ZEnable, 1);  // no depth surface yet: no test
    dev->setRenderState(RenderState::ZFunc, std::uint32_t(Cmp::Less));
  };
  auto drawScene = [&] {
    ASSERT_EQ(drawQuad(1, 1, 13, 13, 0x80FF8040), kOk);
    const XyzVtx tri[3] = {{-0.9f, 0.9f, 0.5f, 0xFF20FF20, 0, 0},
                           {0.9f, 0.2f, 0.5f, 0x40FF2020, 1, 0},
                           {-0.2f, -0.9f, 0.5f, 0xFF2020FF, 0, 1}};
    dev->setFVF(kFvfXyz | kFvfDiffuse | kFvfTex1);
    ASSERT_EQ(dev->drawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(XyzVtx)), kOk);
  };
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    std::function<void(Scene&)> before = [](Scene&) {};  // set up before the first draw
  };
  const Case cases[] = {
      {"render state", [&](Scene&) {
         dev->setRenderState(RenderState::ColorWriteEnable, kColorWriteRed | kColorWriteAlpha);
       }},
      {"texture stage state", [&](Scene&) {
         dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::Modulate));
         dev->setTextureStageState(0, TextureStageState::ColorArg2, kTaDiffuse);
       }},
      {"sampler state", [&](Scene&) {
         dev->setSamplerState(0, SamplerState::MagFilter, std::uint32_t(TextureFilter::Linear));
         dev->setSamplerState(0, SamplerState::MinFilter, std::uint32_t(TextureFilter::Linear));
       }},
      {"texture", [&](Scene& s) { dev->setTexture(0, s.tex16.get()); }},
      {"texels of a texture read through a decoded copy", [&](Scene& s) { fill(s.tex16.get(), 3); },
       [&](Scene& s) { dev->setTexture(0, s.tex16.get()); }},
      {"transform", [&](Scene&) {
         Matrix m;
         m.m[3][0] = 0.25f;
         dev->setTransform(TransformState::World, m);
       }},
      {"viewport", [&](Scene&) { dev->setViewport(Viewport{2, 3, 10, 9, 0, 1}); }},
      {"render target", [&](Scene& s) {
         Surface* rt = nullptr;
         ASSERT_EQ(dev->createRenderTarget(16, 12, Format::R5G6B5, MultiSample::None, 0, true, &rt), kOk);
         s.target = Ref<Surface>::adopt(rt);
         dev->colorFill(rt, nullptr, 0xFFFF0000);
         dev->setRenderTarget(0, rt);
       }},
      {"depth-stencil surface", [&](Scene& s) {
         Surface* ds = nullptr;  // depth 0 everywhere: no pixel is nearer
         ASSERT_EQ(dev->createDepthStencilSurface(16, 16, Format::D16, MultiSample::None, 0, false, &ds), kOk);
         s.depth = Ref<Surface>::adopt(ds);
         dev->setDepthStencilSurface(ds);
       }},
      {"state block", [&](Scene& s) {
         dev->beginStateBlock();
         dev->setRenderState(RenderState::AlphaBlendEnable, 1);
         dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::One));
         dev->setTexture(0, s.tex16.get());
         StateBlock* b = nullptr;
         ASSERT_EQ(dev->endStateBlock(&b), kOk);
         s.block = Ref<StateBlock>::adopt(b);
         s.block->apply();
       }},
      {"reset", [&](Scene&) {
         PresentParameters pp = dev->presentParameters();
         ASSERT_EQ(dev->reset(pp), kOk);
       }},
  };
  auto picture = [&](const Case& c, bool drawFirst) {
    makeDevice(16, 16);
    Scene s;
    base(s);
    c.before(s);
    if (drawFirst) {
      drawScene();
      clearTo(0);
    }
    c.change(s);
    drawScene();
    Surface* b = nullptr;
    dev->getBackBuffer(0, 0, &b);
    Ref<Surface> shown = s.target ? s.target : Ref<Surface>::adopt(b);
    if (s.target) b->release();
    std::vector<std::uint32_t> out;
    for (std::uint32_t y = 0; y < shown->height(); ++y)
      for (std::uint32_t x = 0; x < shown->width(); ++x) out.push_back(px(int(x), int(y), shown.get()));
    return out;
  };
  for (const Case& c : cases) {
    const auto unchanged = picture(Case{c.name, [](Scene&) {}, c.before}, false);
    const auto fresh = picture(c, false);
    EXPECT_NE(fresh, unchanged) << c.name << " shows no change, so it proves nothing";
    EXPECT_EQ(picture(c, true), fresh) << c.name;
  }
}

// A texture drawn texel for pixel again and again is drawn from runs of equal texels that
// the device keeps with it. Every way its texels can change must show in the next draw:
// the picture equals one from a device that never drew the old texels.
TEST_F(RasterTest, KeptTexelRunsFollowTheTexels) {
  struct Case {
    const char* name;
    bool renderTarget;  // a render-target texture (else a managed one)
    std::function<void(Texture*)> change;
  };
  auto fillRect = [&](Texture* t, Rect r, std::uint32_t c) {
    Surface* level = nullptr;
    ASSERT_EQ(t->getSurfaceLevel(0, &level), kOk);
    EXPECT_EQ(dev->colorFill(level, &r, c), kOk);
    level->release();
  };
  const Case cases[] = {
      {"locked and written", false, [](Texture* t) {
         LockedRect lr;
         ASSERT_EQ(t->lockRect(0, lr, nullptr, 0), kOk);
         for (int y = 2; y < 9; ++y) std::fill_n(reinterpret_cast<std::uint32_t*>(
             static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch) + 5, 20, 0xFFFF4000u);
         t->unlockRect(0);
       }},
      {"filled by the device", true, [&](Texture* t) { fillRect(t, Rect{5, 2, 25, 9}, 0xFFFF4000u); }},
      {"drawn into by the device", true, [&](Texture* t) {
         Surface* level = nullptr;
         ASSERT_EQ(t->getSurfaceLevel(0, &level), kOk);
         dev->setRenderTarget(0, level);
         dev->setTexture(0, nullptr);
         drawQuad(5, 2, 25, 9, 0xFFFF4000u);
         dev->setTexture(0, t);
         dev->setRenderTarget(0, back.get());
         level->release();
       }},
      {"updated from another surface", true, [&](Texture* t) {
         Surface* plain = nullptr;
         ASSERT_EQ(dev->createOffscreenPlainSurface(64, 16, Format::A8R8G8B8, Pool::SystemMem, &plain), kOk);
         LockedRect lr;
         ASSERT_EQ(plain->lockRect(lr, nullptr, 0), kOk);
         for (int y = 0; y < 16; ++y)
           std::fill_n(reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch), 64,
                       y < 6 ? 0xFFFF4000u : 0u);
         plain->unlockRect();
         Surface* level = nullptr;
         ASSERT_EQ(t->getSurfaceLevel(0, &level), kOk);
         EXPECT_EQ(dev->updateSurface(plain, nullptr, level, nullptr), kOk);
         level->release();
         plain->release();
       }},
  };
  // The texture is glyph-like: clear, with two long runs of ink a row.
  auto picture = [&](const Case& c, bool drawnBefore, bool changed) {
    makeDevice(72, 24);
    Texture* made = nullptr;
    EXPECT_EQ(dev->createTexture(64, 16, 1, c.renderTarget ? kUsageRenderTarget : 0, Format::A8R8G8B8,
                                 c.renderTarget ? Pool::Default : Pool::Managed, &made),
              kOk);
    Ref<Texture> t = Ref<Texture>::adopt(made);
    if (c.renderTarget) {  // written by the device
      fillRect(t.get(), Rect{0, 0, 64, 16}, 0);
      for (int y = 0; y < 16; ++y) {
        fillRect(t.get(), Rect{2 + y % 3, y, 12, y + 1}, 0xFFFFFFFFu);
        fillRect(t.get(), Rect{20, y, 30 + y % 4, y + 1}, 0x80FFFFFFu);
      }
    } else {  // through a lock
      LockedRect lr;
      EXPECT_EQ(t->lockRect(0, lr, nullptr, 0), kOk);
      for (int y = 0; y < 16; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch);
        std::fill_n(row, 64, 0u);
        std::fill(row + 2 + y % 3, row + 12, 0xFFFFFFFFu);
        std::fill(row + 20, row + 30 + y % 4, 0x80FFFFFFu);
      }
      t->unlockRect(0);
    }
    dev->setTexture(0, t.get());
    dev->setTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(TextureOp::Modulate));
    dev->setTextureStageState(0, TextureStageState::AlphaArg2, kTaDiffuse);
    dev->setRenderState(RenderState::AlphaBlendEnable, 1);
    dev->setRenderState(RenderState::SrcBlend, std::uint32_t(Blend::SrcAlpha));
    dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::InvSrcAlpha));
    if (drawnBefore)
      for (int i = 0; i < 6; ++i) drawQuad(3, 4, 67, 20, 0xFFC0FFC0u);
    if (changed) c.change(t.get());
    clearTo(0x00204060);
    EXPECT_EQ(drawQuad(3, 4, 67, 20, 0xFFC0FFC0u), kOk);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 72; ++x) out.push_back(raw32(x, y));
    return out;
  };
  for (const Case& c : cases) {
    const auto fresh = picture(c, false, true);
    EXPECT_NE(fresh, picture(c, false, false)) << c.name << " shows no change, so it proves nothing";
    EXPECT_EQ(picture(c, true, true), fresh) << c.name;
  }
}

std::uint32_t gNow = 0;

// VEXLOR_DEBUG=gpu: once a second (and when the device goes) a line on standard error
// with the draws each routine took.
TEST_F(RasterTest, DebugGpuReportsTheDrawsOfEachRoutineEverySecond) {
  os::setClockOverride([] { return gNow; });
  auto run = [&](const char* debug) {
    gNow = 5000;
    ::setenv("VEXLOR_DEBUG", debug, 1);
    makeDevice(16, 16);
    ::unsetenv("VEXLOR_DEBUG");
    ::testing::internal::CaptureStderr();
    diffuseOnly();
    for (int i = 0; i < 3; ++i) drawQuad(0, 0, 4, 4);
    gNow = 5999;
    drawQuad(0, 0, 4, 4);
    gNow = 6000;
    drawQuad(0, 0, 4, 4);  // a second since the device began: the report
    dev->setRenderState(RenderState::AlphaBlendEnable, 1);
    dev->setRenderState(RenderState::SrcBlend, std::uint32_t(Blend::SrcAlpha));
    dev->setRenderState(RenderState::DestBlend, std::uint32_t(Blend::InvSrcAlpha));
    gNow = 6250;
    drawQuad(0, 0, 4, 4);
    back.reset();
    dev.reset();  // the rest of the second
    return ::testing::internal::GetCapturedStderr();
  };
  EXPECT_EQ(run("sound, gpu"),
            "vexlor gpu: 1.00 s, 5 draws, fill 5\n"
            "vexlor gpu: 0.25 s, 1 draw, fill-blend 1\n");
  EXPECT_EQ(run("gpus"), "");
  os::setClockOverride(nullptr);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
