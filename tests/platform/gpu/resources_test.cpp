/*
 * Checks the device's resource objects against the rules their callers rely on: surface and
 * texture locks with pitch, sub-rectangles and refusals; mip chains and cube faces; how a level
 * surface holds its texture's reference count; buffer lock ranges; declarations built from FVF
 * bits; DXT blocks; and the pixel codec with its format table. Fixture tests call makeDevice
 * before touching dev, while the free tests call the codec functions directly. Ref::adopt takes
 * over the reference a create call hands back without adding one, which is why a texture's count
 * is 1 again once its level surface is released.
 */
#include <gtest/gtest.h>

#include "gpu_test_support.h"

namespace vexlor::platform::gpu::testing {
namespace {

using ResourceTest = GpuTest;

TEST_F(ResourceTest, SurfaceLocksGivePitchAndRefuseWhenNotLockable) {
  makeDevice(8, 8);
  Surface* s = nullptr;
  ASSERT_EQ(dev->createOffscreenPlainSurface(10, 4, Format::R5G6B5, Pool::SystemMem, &s), kOk);
  auto plain = Ref<Surface>::adopt(s);
  LockedRect lr;
  ASSERT_EQ(plain->lockRect(lr, nullptr, 0), kOk);
  // Ten R5G6B5 pixels take 10 × 2 = 20 bytes, so 20 is the least pitch, and it must also be a
  // multiple of 4.
  EXPECT_GE(lr.pitch, 20);
  EXPECT_EQ(lr.pitch % 4, 0);
  // A second lock while locked is refused, and so is an unlock with nothing locked.
  EXPECT_EQ(plain->lockRect(lr, nullptr, 0), kInvalidCall);  // already locked
  ASSERT_EQ(plain->unlockRect(), kOk);
  EXPECT_EQ(plain->unlockRect(), kInvalidCall);
  // A sub-rectangle starts at its own first pixel.
  Rect r{2, 1, 5, 3};
  ASSERT_EQ(plain->lockRect(lr, &r, 0), kOk);
  // Rect is left, top, right, bottom: {2,1,..} starts one row down (one pitch) and 2 pixels × 2
  // bytes = 4 bytes in.
  EXPECT_EQ(static_cast<std::uint8_t*>(lr.bits), plain->data() + plain->pitch() + 4);
  plain->unlockRect();
  // A right edge of 11 passes the surface's width of 10, so the lock is refused.
  Rect outside{8, 0, 11, 2};
  EXPECT_EQ(plain->lockRect(lr, &outside, 0), kInvalidCall);

  ASSERT_EQ(dev->createRenderTarget(8, 8, Format::X8R8G8B8, MultiSample::None, 0, false, &s), kOk);
  auto rt = Ref<Surface>::adopt(s);
  // A render target created with the lockable flag false refuses locks, as a D24S8 depth surface
  // does; only the lockable depth format succeeds, and a colour format cannot be a depth surface.
  EXPECT_EQ(rt->lockRect(lr, nullptr, 0), kInvalidCall);
  ASSERT_EQ(dev->createDepthStencilSurface(8, 8, Format::D24S8, MultiSample::None, 0, false, &s), kOk);
  auto ds = Ref<Surface>::adopt(s);
  EXPECT_EQ(ds->lockRect(lr, nullptr, 0), kInvalidCall);
  ASSERT_EQ(dev->createDepthStencilSurface(8, 8, Format::D16Lockable, MultiSample::None, 0, false, &s), kOk);
  auto lockableDepth = Ref<Surface>::adopt(s);
  EXPECT_EQ(lockableDepth->lockRect(lr, nullptr, 0), kOk);
  EXPECT_EQ(dev->createDepthStencilSurface(8, 8, Format::X8R8G8B8, MultiSample::None, 0, false, &s), kInvalidCall);
}

TEST_F(ResourceTest, TexturesHaveMipChainsAndCubeFaces) {
  makeDevice(8, 8);
  Texture* t = nullptr;
  ASSERT_EQ(dev->createTexture(64, 16, 0, 0, Format::A8R8G8B8, Pool::Managed, &t), kOk);
  auto tex = Ref<Texture>::adopt(t);
  // Zero levels asks for the full chain, each side halving but stopping at 1: 64x16, 32x8, 16x4,
  // 8x2, 4x1, 2x1, 1x1.
  EXPECT_EQ(tex->levelCount(), 7u);  // 64x16 .. 1x1
  SurfaceDesc d;
  // Level 3 is 64 >> 3 = 8 by 16 >> 3 = 2.
  ASSERT_EQ(tex->getLevelDesc(3, d), kOk);
  EXPECT_EQ(d.width, 8u);
  EXPECT_EQ(d.height, 2u);
  ASSERT_EQ(tex->getLevelDesc(6, d), kOk);
  EXPECT_EQ(d.width, 1u);
  // Levels run 0..6, so 7 is past the end.
  EXPECT_EQ(tex->getLevelDesc(7, d), kInvalidCall);
  // A level surface keeps its texture alive.
  Surface* level = nullptr;
  ASSERT_EQ(tex->getSurfaceLevel(2, &level), kOk);
  EXPECT_EQ(level->container(), tex.get());
  // The level surface counts against its texture, so holding it raises the count from 1 to 2.
  EXPECT_EQ(tex->refCount(), 2u);
  level->release();
  EXPECT_EQ(tex->refCount(), 1u);

  // Edge 16 with two levels: level 1 faces are 8 wide, and each face has its own surface.
  ASSERT_EQ(dev->createCubeTexture(16, 2, 0, Format::X8R8G8B8, Pool::Managed, &t), kOk);
  auto cube = Ref<Texture>::adopt(t);
  Surface* a = nullptr;
  Surface* b = nullptr;
  ASSERT_EQ(cube->getCubeMapSurface(CubeFace::NegativeZ, 1, &a), kOk);
  ASSERT_EQ(cube->getCubeMapSurface(CubeFace::PositiveX, 1, &b), kOk);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->width(), 8u);
  a->release();
  b->release();

  // Default-pool textures that are not dynamic cannot be locked; render targets neither.
  ASSERT_EQ(dev->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Default, &t), kOk);
  auto def = Ref<Texture>::adopt(t);
  LockedRect lr;
  EXPECT_EQ(def->lockRect(0, lr, nullptr, 0), kInvalidCall);
  ASSERT_EQ(dev->createTexture(4, 4, 1, kUsageDynamic, Format::A8R8G8B8, Pool::Default, &t), kOk);
  auto dyn = Ref<Texture>::adopt(t);
  EXPECT_EQ(dyn->lockRect(0, lr, nullptr, kLockDiscard), kOk);
  // Render-target usage is refused in the managed pool.
  EXPECT_EQ(dev->createTexture(4, 4, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Managed, &t), kInvalidCall);
}

TEST_F(ResourceTest, CompressedLevelsLockByBlocks) {
  makeDevice(8, 8);
  Texture* t = nullptr;
  ASSERT_EQ(dev->createTexture(8, 8, 1, 0, Format::Dxt1, Pool::Managed, &t), kOk);
  auto tex = Ref<Texture>::adopt(t);
  LockedRect lr;
  ASSERT_EQ(tex->lockRect(0, lr, nullptr, 0), kOk);
  EXPECT_EQ(lr.pitch, 16);  // two 8-byte blocks per block row
  tex->unlockRect(0);
  Rect unaligned{1, 0, 4, 4};
  // DXT data is locked in 4x4 blocks, so a left edge of 1 is not on a block boundary.
  EXPECT_EQ(tex->lockRect(0, lr, &unaligned, 0), kInvalidCall);
}

TEST_F(ResourceTest, BufferLocksStayInBoundsAndKeepDataAcrossNoOverwrite) {
  makeDevice(8, 8);
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(dev->createVertexBuffer(80, kUsageWriteOnly | kUsageDynamic, kFvfXyzRhw | kFvfDiffuse, Pool::Default, &vb), kOk);
  auto buf = Ref<VertexBuffer>::adopt(vb);
  void* p = nullptr;
  // Offset and size 0 lock the whole 80 bytes, so byte 79 can be written.
  ASSERT_EQ(buf->lock(0, 0, &p, kLockDiscard), kOk);
  static_cast<std::uint8_t*>(p)[79] = 0xAB;
  ASSERT_EQ(buf->unlock(), kOk);
  // Byte 39 of a lock at offset 40 is byte 79, written before; no-overwrite keeps what is there.
  ASSERT_EQ(buf->lock(40, 40, &p, kLockNoOverwrite), kOk);
  EXPECT_EQ(static_cast<std::uint8_t*>(p)[39], 0xAB);
  buf->unlock();
  // 60 + 40 = 100 runs past the 80-byte buffer; offset 81 starts past it; after the unlock above
  // nothing is locked.
  EXPECT_EQ(buf->lock(60, 40, &p, 0), kInvalidCall);
  EXPECT_EQ(buf->lock(81, 0, &p, 0), kInvalidCall);
  EXPECT_EQ(buf->unlock(), kInvalidCall);
  IndexBuffer* ib = nullptr;
  // An index buffer needs an index format, not a colour format.
  EXPECT_EQ(dev->createIndexBuffer(12, 0, Format::X8R8G8B8, Pool::Default, &ib), kInvalidCall);
  ASSERT_EQ(dev->createIndexBuffer(12, 0, Format::Index16, Pool::Default, &ib), kOk);
  ib->release();
}

TEST_F(ResourceTest, DeclarationsFromVertexFormats) {
  auto d = Ref<VertexDeclaration>::adopt(VertexDeclaration::fromFvf(kVtxFvf | kFvfSpecular));
  ASSERT_TRUE(d);
  std::uint32_t n = 0;
  // A null array asks only for the element count, end marker included.
  ASSERT_EQ(d->getDeclaration(nullptr, &n), kOk);
  ASSERT_EQ(n, 5u);  // position, diffuse, specular, texcoord, end
  VertexElement e[5];
  d->getDeclaration(e, &n);
  EXPECT_EQ(e[0].usage, DeclUsage::PositionT);
  // The pre-transformed position takes 16 bytes and diffuse 4, putting specular at 20 and the
  // texture coordinates at 24, so without specular the vertex is 16 + 4 + 8 = 28 bytes.
  EXPECT_EQ(e[2].offset, 20);
  EXPECT_EQ(e[3].usage, DeclUsage::TexCoord);
  EXPECT_EQ(e[3].offset, 24);
  EXPECT_EQ(e[4], kDeclEnd);
  EXPECT_EQ(fvfVertexSize(kVtxFvf), 28u);
  // fvfTexCoordSize3(1) widens set 1 to three floats: position 12, normal 12, set 0 two floats 8,
  // set 1 three floats 12.
  EXPECT_EQ(fvfVertexSize(kFvfXyz | kFvfNormal | kFvfTex2 | fvfTexCoordSize3(1)), 12u + 12u + 8u + 12u);
}

TEST(DxtDecode, KnownBlocks) {
  // Red and blue end points, four-colour mode, indices 0 1 2 3 on every row.
  const std::uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  std::uint32_t out[16];
  decodeDxtBlock(Format::Dxt1, fourColour, out);
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[1], 0xFF0000FFu);
  EXPECT_EQ(out[2], 0xFFAA0055u);
  EXPECT_EQ(out[3], 0xFF5500AAu);
  EXPECT_EQ(out[15], 0xFF5500AAu);
  // End points swapped: three colours and transparent black.
  const std::uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
  decodeDxtBlock(Format::Dxt1, threeColour, out);
  EXPECT_EQ(out[2], 0xFF7F007Fu);
  EXPECT_EQ(out[3], 0x00000000u);
  // DXT5: alpha end points 255 and 0 with the eight-step ramp; index 1 everywhere = 0.
  std::uint8_t dxt5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
  decodeDxtBlock(Format::Dxt5, dxt5, out);
  EXPECT_EQ(out[0], 0x00FF0000u);
  EXPECT_EQ(out[5], 0x00FF0000u);
}

TEST(PixelFormats, RoundTripsKeepFullAndZeroChannels) {
  // out differs from in where the format drops bits: X8R8G8B8 reads alpha as 0xFF, and A1R5G5B5's
  // single alpha bit turns 0x7F into 0.
  struct Case { Format f; std::uint32_t in, out; };
  const Case cases[] = {
      {Format::X8R8G8B8, 0x00123456, 0xFF123456}, {Format::A8R8G8B8, 0x80123456, 0x80123456},
      {Format::R5G6B5, 0xFFFFFFFF, 0xFFFFFFFF},   {Format::R5G6B5, 0xFF000000, 0xFF000000},
      {Format::A1R5G5B5, 0x7FFFFFFF, 0x00FFFFFF}, {Format::A4R4G4B4, 0xFF00FF00, 0xFF00FF00},
      {Format::L8, 0xFFFFFFFF, 0xFFFFFFFF},       {Format::A8L8, 0x80FFFFFF, 0x80FFFFFF},
      {Format::A8, 0x7F000000, 0x7F000000},       {Format::R8G8B8, 0xFF102030, 0xFF102030},
  };
  for (const Case& c : cases) {
    std::uint8_t buf[4] = {};
    writePixel(c.f, buf, c.in);
    EXPECT_EQ(readPixel(c.f, buf), c.out) << "format " << std::uint32_t(c.f);
  }
  EXPECT_EQ(mul255(255, 255), 255u);
  EXPECT_EQ(mul255(255, 77), 77u);
  EXPECT_EQ(mul255(0, 200), 0u);
  // 128 × 128 / 255 ≈ 64.25, kept as 64.
  EXPECT_EQ(mul255(128, 128), 64u);
}

// Every row of the format table must describe a format the codec can honour, so a new
// format is checked the moment its row is added.
TEST(PixelFormats, EveryRowOfTheTableHolds) {
  for (const FormatInfo& f : formatTable()) {
    SCOPED_TRACE(f.name);
    // Finding each row's format must return that very row, so no format appears twice.
    EXPECT_EQ(findFormat(f.format), &f);
    // Only block layouts have a block size, and they have no per-pixel byte count.
    EXPECT_EQ(f.layout == ChannelLayout::Blocks, f.blockBytes != 0);
    if (f.blockBytes) {
      EXPECT_EQ(f.bytes, 0);
      EXPECT_TRUE(f.blockBytes == 8 || f.blockBytes == 16);
    }
    if (f.has(format_flags::kRenderTarget) || f.has(format_flags::kDisplay)) {
      EXPECT_EQ(f.layout, ChannelLayout::Argb);  // the rasterizer and present go through the codec
    }
    if (f.has(format_flags::kTexture)) {
      EXPECT_NE(f.layout, ChannelLayout::None);
    }
    if (f.layout != ChannelLayout::Argb && f.layout != ChannelLayout::Luminance) continue;
    const PixelLayout& p = f.pixel;
    ASSERT_GE(f.bytes, 1);
    ASSERT_LE(f.bytes, 4);
    // All bits a pixel of f.bytes can hold, e.g. 2 bytes give 0xFFFF.
    const std::uint64_t word = (std::uint64_t(1) << (8 * f.bytes)) - 1;
    std::uint64_t seen = 0;
    for (const Channel* c : {&p.alpha, &p.red, &p.green, &p.blue}) {
      EXPECT_EQ(c->mask & ~word, 0u);
      // seen gathers the masks of the channels checked so far, so any overlap shows here.
      EXPECT_EQ(seen & c->mask, 0u);
      EXPECT_TRUE(c->contiguous);
      seen |= c->mask;
    }
    EXPECT_EQ(seen & p.unused, 0u);
    EXPECT_EQ(f.has(format_flags::kAlpha), p.alpha.mask != 0);
    // Full and empty channels pass through exactly; absent alpha reads opaque, absent colour
    // black, and grey is the same in every channel.
    for (std::uint32_t in : {0xFFFFFFFFu, 0x00000000u, 0xFF000000u, 0x00FFFFFFu}) {
      std::uint8_t buf[4] = {};
      writePixel(f.format, buf, in);
      // Example: R5G6B5 has no alpha mask, so input 0x00FFFFFF must read back 0xFFFFFFFF; L8 given
      // 0xFF000000 reads back 0xFF000000.
      const std::uint32_t alpha = p.alpha.mask ? in & 0xFF000000u : 0xFF000000u;
      const std::uint32_t colour = p.red.mask || p.luminance ? in & 0xFFFFFFu : 0;
      EXPECT_EQ(readPixel(f.format, buf), alpha | colour) << std::hex << in;
    }
  }
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
