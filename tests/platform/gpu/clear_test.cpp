// Clears store exactly the pixels of their clipped rectangles, whatever the pixel size,
// row alignment and run length, and depth/stencil clears change only their own bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gpu_test_support.h"

namespace vexlor::platform::gpu::testing {
namespace {

using ClearTest = GpuTest;

// A raw value for every pixel that no clear colour produces by accident.
std::uint32_t background(int x, int y) { return 0x5A000000u ^ std::uint32_t(x * 7919 + y * 104729 + 1); }

// Builds the value little-endian from bpp bytes, lowest address lowest; for a 3-byte pixel the top
// byte stays zero, so the result compares directly with a masked background value.
std::uint32_t loadRaw(const std::uint8_t* p, int bpp) {
  std::uint32_t v = 0;
  for (int i = 0; i < bpp; ++i) v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

// Writes only the low bpp bytes of v, in the order loadRaw reads them back, so higher bits of the
// background value are dropped for narrow formats.
void storeRaw(std::uint8_t* p, int bpp, std::uint32_t v) {
  for (int i = 0; i < bpp; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Writes each pixel through the start pointer of its row, so any padding at a row's end is never
// touched and a clear that strays into it is not counted.
void paintBackground(Surface& s) {
  const int bpp = bytesPerPixel(s.format());
  for (int y = 0; y < int(s.height()); ++y)
    for (int x = 0; x < int(s.width()); ++x)
      storeRaw(s.row(std::uint32_t(y)) + std::size_t(x) * bpp, bpp, background(x, y));
}

// Rects are half-open: left and top count, right and bottom do not, so a rect with left equal to
// right holds no pixel. Parts lying off the surface never match, because callers only ask about
// pixels on it.
bool inside(const std::vector<Rect>& rects, int x, int y) {
  for (const Rect& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

TEST_F(ClearTest, TargetClearStoresExactlyTheRectsOnEveryTargetFormat) {
  // 41 pixels: odd, so 16-bit rows carry padding while 32-bit rows do not, and wider
  // than the runs a short fill handles.
  constexpr int kW = 41, kH = 7;
  makeDevice(kW, kH);
  const std::uint32_t color = 0x80C0A050u;
  struct Case {
    const char* name;
    std::vector<Rect> rects;  // empty: the whole target
  };
  const Case cases[] = {
      {"whole target", {}},
      {"one pixel at an odd x", {{1, 0, 2, 1}}},
      {"odd start, odd width", {{1, 1, 4, 2}}},
      {"even start, even width", {{2, 2, 4, 3}}},
      {"odd start, even width, to the right edge", {{kW - 2, 2, kW, 3}}},
      {"full rows", {{0, 3, kW, 5}}},
      {"long run", {{3, 5, kW - 1, 6}}},
      {"clipped on every side, with an empty rect", {{-5, 6, kW + 9, 99}, {10, 1, 10, 4}}},
      {"several", {{0, 0, 3, 7}, {5, 2, 38, 4}, {39, 6, 40, 7}}},
  };
  // Each format gets its own render target, made current so that clear writes to it; the byte
  // sizes differ between these formats, so the per-pixel code paths all run.
  for (Format f : {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::X1R5G5B5,
                   Format::A4R4G4B4, Format::R8G8B8}) {
    Surface* rt = nullptr;
    ASSERT_EQ(dev->createRenderTarget(kW, kH, f, MultiSample::None, 0, true, &rt), kOk);
    Ref<Surface> target = Ref<Surface>::adopt(rt);
    ASSERT_EQ(dev->setRenderTarget(0, target.get()), kOk);
    const int bpp = bytesPerPixel(f);
    // Zeroed first so that writePixel for a narrow format leaves the upper bytes zero and want
    // holds exactly bpp bytes.
    std::uint8_t px[4] = {};
    writePixel(f, px, color);
    const std::uint32_t want = loadRaw(px, bpp);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "format " << std::uint32_t(f) << ", " << c.name);
      // Repainted before every case, so an earlier case's clear cannot hide a pixel the current
      // one misses.
      paintBackground(*target);
      // An empty list is passed as count 0 with a null pointer, which asks for the whole target.
      ASSERT_EQ(dev->clear(std::uint32_t(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(),
                           kClearTarget, color, 1.0f, 0),
                kOk);
      // For the whole-target case the check uses one rect covering the surface, so inside()
      // answers for both kinds of case.
      const std::vector<Rect> drawn = c.rects.empty() ? std::vector<Rect>{{0, 0, kW, kH}} : c.rects;
      int wrong = 0;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const std::uint32_t got = loadRaw(target->row(std::uint32_t(y)) + std::size_t(x) * bpp, bpp);
          const std::uint32_t expected =
              inside(drawn, x, y) ? want : background(x, y) & (bpp == 4 ? ~0u : (1u << (8 * bpp)) - 1);
          // Every wrong pixel is counted but only the first three are reported, so a broken format
          // does not flood the log.
          if (got != expected && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is " << got;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(ClearTest, DepthAndStencilClearsChangeOnlyTheirOwnBits) {
  struct Case {
    Format format;
    std::uint32_t flags;
    float z;
    std::uint32_t stencil;
    std::uint32_t before, after;
  };
  constexpr std::uint32_t Z = kClearZBuffer, S = kClearStencil;
  // The expected values show the depth in the high bits and the stencil in the low ones. D16 at z
  // 0.5 gives 0x8000. D24S8 with stencil 0x15C keeps only 0x5C in the low byte. D24X4S4 with 0xF7
  // replaces only the low nibble, B becoming 7, while the A of the unused nibble stays.
  const Case cases[] = {
      {Format::D16, Z, 1.0f, 0, 0x1234, 0xFFFF},
      {Format::D16, Z, 0.5f, 0, 0x1234, 0x8000},
      {Format::D15S1, Z, 0.0f, 0, 0xABCD, 0x0001},  // the stencil bit stays
      {Format::D15S1, S, 0.0f, 0, 0xABCD, 0xABCC},
      {Format::D15S1, Z | S, 1.0f, 3, 0x0000, 0xFFFF},
      {Format::D32, Z, 0.0f, 0, 0x12345678, 0},
      {Format::D32, Z, 1.0f, 0, 0x12345678, 0xFFFFFFFF},
      {Format::D24X8, Z, 1.0f, 0, 0x123456AB, 0xFFFFFFAB},  // the unused byte stays
      {Format::D24S8, Z, 0.0f, 0, 0x123456AB, 0x000000AB},
      {Format::D24S8, S, 0.0f, 0x15C, 0x123456AB, 0x1234565C},
      {Format::D24S8, Z | S, 1.0f, 0x5C, 0x123456AB, 0xFFFFFF5C},
      {Format::D24X4S4, S, 0.0f, 0xF7, 0x123456AB, 0x123456A7},
      {Format::D24X4S4, Z | S, 0.0f, 0x7, 0x123456AB, 0x000000A7},
  };
  constexpr int kW = 37, kH = 3;
  // Covers x 1 to 35 of row 1 only, an odd start and an odd width, so every pixel of rows 0 and 2
  // and both end columns must keep its before value.
  const Rect rect{1, 1, 36, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << std::uint32_t(c.format) << " flags " << c.flags);
    // A fresh device for each case, whose automatic depth surface has the case's format.
    makeDevice(kW, kH, Format::X8R8G8B8, true, c.format);
    Surface* d = nullptr;
    ASSERT_EQ(dev->getDepthStencilSurface(&d), kOk);
    Ref<Surface> depth = Ref<Surface>::adopt(d);
    const int bpp = bytesPerPixel(c.format);
    // The whole-surface clear (count 0, null rects) runs first, then the one-rect clear; the
    // buffer is refilled with before at the start of each pass.
    for (const bool whole : {true, false}) {
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) storeRaw(depth->row(std::uint32_t(y)) + std::size_t(x) * bpp, bpp, c.before);
      ASSERT_EQ(dev->clear(whole ? 0 : 1, whole ? nullptr : &rect, c.flags, 0, c.z, c.stencil), kOk);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const bool hit = whole || (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom);
          ASSERT_EQ(loadRaw(depth->row(std::uint32_t(y)) + std::size_t(x) * bpp, bpp), hit ? c.after : c.before)
              << (whole ? "whole" : "rect") << " at " << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
