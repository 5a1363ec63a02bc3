// A small device fixture: a windowed device on a back buffer of a chosen size, with
// helpers to draw pre-transformed vertices and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/gpu/state_block.h"

namespace vexlor::platform::gpu::testing {

// Vertex layout for drawPrimitiveUP with a stride of sizeof(Vtx); the field order has to match
// kVtxFvf (position with rhw, then diffuse, then one u,v pair), or the device reads the wrong
// fields.
struct Vtx {  // pre-transformed, diffuse, one texture coordinate set
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};
constexpr std::uint32_t kVtxFvf = kFvfXyzRhw | kFvfDiffuse | kFvfTex1;

// z defaults to 0 and rhw is always 1. Colour defaults to opaque white and the texture coordinate
// to (0,0), so a bare vtx(x, y) draws white.
inline Vtx vtx(float x, float y, std::uint32_t c = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0) {
  return Vtx{x, y, z, 1.0f, c, u, v};
}

// Each test calls makeDevice first. px, raw32, countPixels and the draw helpers all go through dev
// and back, which stay null until then.
class GpuTest : public ::testing::Test {
 protected:
  // Any non-zero handle will do while nothing is presented.
  static constexpr std::uintptr_t kFakeWindow = 1;

  // The ASSERTs return early from this void helper only, so the calling test keeps running with
  // whatever was set before the failure. The lockable back-buffer flag is what lets px and raw32
  // read rows straight from the surface. Culling is switched off so triangles draw whatever their
  // winding.
  void makeDevice(std::uint32_t w, std::uint32_t h, Format format = Format::X8R8G8B8,
                  bool depth = false, Format depthFormat = Format::D24S8) {
    gfx = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
    ASSERT_TRUE(gfx);
    PresentParameters pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    pp.backBufferFormat = format;
    pp.backBufferCount = 1;
    pp.swapEffect = SwapEffect::Copy;
    pp.windowed = true;
    pp.enableAutoDepthStencil = depth;
    pp.autoDepthStencilFormat = depthFormat;
    pp.flags = kPresentFlagLockableBackBuffer;
    pp.presentationInterval = kPresentIntervalImmediate;
    Device* d = nullptr;
    ASSERT_EQ(gfx->createDevice(0, DeviceType::Hal, kFakeWindow, kCreateHardwareVertexProcessing, pp, &d), kOk);
    dev = Ref<Device>::adopt(d);
    Surface* b = nullptr;
    ASSERT_EQ(dev->getBackBuffer(0, 0, &b), kOk);
    back = Ref<Surface>::adopt(b);
    dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::None));
  }

  // The address is the row start plus x times the format's pixel size. readPixel then turns the
  // stored bits into a 32-bit colour, so on an X8R8G8B8 buffer the comparisons use whatever alpha
  // readPixel gives back.
  std::uint32_t px(int x, int y, Surface* s = nullptr) const {
    Surface* t = s ? s : back.get();
    return readPixel(t->format(), t->row(std::uint32_t(y)) + std::size_t(x) * bytesPerPixel(t->format()));
  }
  // Reads the stored bits with no conversion and always assumes 4 bytes per pixel. It only fits
  // 32-bit back buffers, and the alpha byte comes back just as stored.
  std::uint32_t raw32(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, back->row(std::uint32_t(y)) + std::size_t(x) * 4, 4);
    return v;
  }
  // Compares through px, so the colour must be given in the form readPixel returns.
  int countPixels(std::uint32_t color) const {
    int n = 0;
    for (std::uint32_t y = 0; y < back->height(); ++y)
      for (std::uint32_t x = 0; x < back->width(); ++x) n += px(int(x), int(y)) == color;
    return n;
  }
  void clearTo(std::uint32_t c) { ASSERT_EQ(dev->clear(0, nullptr, kClearTarget, c, 1.0f, 0), kOk); }

  // Untextured stage 0: colour and alpha straight from the vertices.
  void diffuseOnly() {
    dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::SelectArg1));
    dev->setTextureStageState(0, TextureStageState::ColorArg1, kTaDiffuse);
    dev->setTextureStageState(0, TextureStageState::AlphaOp, std::uint32_t(TextureOp::SelectArg1));
    dev->setTextureStageState(0, TextureStageState::AlphaArg1, kTaDiffuse);
  }

  // Corners go top-left, top-right, bottom-left, bottom-right, so the two strip triangles share
  // the diagonal from (x1,y0) to (x0,y1). The function returns the draw's result, and callers may
  // ignore it.
  Result drawQuad(float x0, float y0, float x1, float y1, std::uint32_t c = 0xFFFFFFFF,
                  float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    Vtx q[4] = {vtx(x0, y0, c, u0, v0), vtx(x1, y0, c, u1, v0), vtx(x0, y1, c, u0, v1), vtx(x1, y1, c, u1, v1)};
    dev->setFVF(kVtxFvf);
    return dev->drawPrimitiveUP(PrimitiveType::TriangleStrip, 2, q, sizeof(Vtx));
  }

  // A managed A8R8G8B8 texture filled from a list of texels.
  Ref<Texture> makeTexture(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& texels,
                           Format format = Format::A8R8G8B8) {
    // texels must hold w * h entries in row-major order. Failures are EXPECTs, so the loop still
    // runs after a failed create or lock.
    Texture* t = nullptr;
    EXPECT_EQ(dev->createTexture(w, h, 1, 0, format, Pool::Managed, &t), kOk);
    LockedRect lr;
    EXPECT_EQ(t->lockRect(0, lr, nullptr, 0), kOk);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x)
        writePixel(format, static_cast<std::uint8_t*>(lr.bits) + y * lr.pitch + x * bytesPerPixel(format),
                   texels[y * w + x]);
    t->unlockRect(0);
    return Ref<Texture>::adopt(t);
  }

  // Reassigned by each makeDevice call.
  Ref<Graphics> gfx;
  Ref<Device> dev;
  Ref<Surface> back;
};

}  // namespace vexlor::platform::gpu::testing
