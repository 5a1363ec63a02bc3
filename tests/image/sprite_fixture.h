// Sprites on a device of our own: a 640 x 480 lockable back buffer with a scene open,
// the image module for textures, and the sprite module, wired the way start-up wires
// them. Pictures are made texel by texel, so every drawn pixel can be predicted.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/core_data.h"
#include "image/image_module.h"
#include "image/sprite_module.h"
#include "platform/gpu/device.h"
#include "tests/support/test_device.h"
#include "vexlor/sprite.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;

class SpriteTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void SetUp() override {
    device.create(kWidth, kHeight);
    if (HasFatalFailure()) return;
    CoreData* core = device.install();
    SetErrorHandler(&errorCell);

    // Start-up order: the sprite routines are offered before the image module binds them.
    fillSpriteLink(sprites);
    fillImageLink(images);
    images.life.Constructor(0, 0, 0, 0);
    images.SetSpriteLink(0);
    images.life.SetErrorHandler(&errorCell);
    images.life.PassCoreData(core);
    images.SetColorKey(0, 0, 0);
    sprites.life.Constructor(0, 0, 0, 0);
    sprites.life.PassCoreData(core);
    sprites.life.SetErrorHandler(&errorCell);
    ASSERT_EQ(dev->beginScene(), gpu::kOk);
    clearScreen(0xFF000000u);
  }

  void TearDown() override {
    sprites.life.Destructor();
    images.life.Destructor();
    device.release();
  }

  // An image of w x h whose texel (x, y) is texel(x, y) (0xAARRGGBB).
  void makePicture(int image, int w, int h, const std::function<std::uint32_t(int, int)>& texel) {
    ASSERT_TRUE(image::makeImage(image, w, h));
    gpu::Texture* t = image::imageTexture(image);
    ASSERT_NE(t, nullptr);
    gpu::LockedRect lr;
    ASSERT_EQ(t->lockRect(0, lr, nullptr, 0), gpu::kOk);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + std::intptr_t(y) * lr.pitch);
      for (int x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    t->unlockRect(0);
  }
  void makeSolid(int image, int w, int h, std::uint32_t color) {
    makePicture(image, w, h, [color](int, int) { return color; });
  }

  void clearScreen(std::uint32_t color) { dev->clear(0, nullptr, gpu::kClearTarget, color, 1.0f, 0); }
  // The frame cycle's draw entry.
  void drawSprites() { sprites.Draw(); }

  std::uint32_t pixel(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, back->row(std::uint32_t(y)) + std::size_t(x) * 4, 4);
    return v & 0xFFFFFF;
  }

  // The lit pixels' bounding box, right and bottom excluded ({0,0,0,0} when none).
  gpu::Rect litBox() const {
    gpu::Rect r{kWidth, kHeight, 0, 0};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (pixel(x, y)) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r.right ? r : gpu::Rect{};
  }

  TestDevice device;
  gpu::Ref<gpu::Device>& dev = device.dev;
  gpu::Ref<gpu::Surface>& back = device.back;
  SpriteLink sprites{};
  ImageLink images{};
  int errorCell = 0;
};

}  // namespace vexlor::testing
