// Images in a started engine: the real display (640 x 480 back buffer), 2D and sprite
// modules, and the image module wired in as start-up wires it. Picture files are written
// into a fresh folder per test, so every loaded texel can be predicted.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_module.h"
#include "image/sprite_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/imagefile/image_file.h"
#include "platform/os/window.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/gfx2d.h"
#include "vexlor/image.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;
namespace imf = platform::imagefile;

class ImageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fillImageLink(GetLinkTable().image);
    fillSpriteLink(GetLinkTable().sprite);
    ASSERT_EQ(start(), 0);
    static int serial = 0;
    dir = std::filesystem::temp_directory_path() /
          ("vexlor_image_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    os::headless::clearMessageBoxLog();
    errorCell = 0;
  }

  void TearDown() override {
    // A statically linked image module outlives CloseEngine; each test starts empty.
    if (auto destroy = GetLinkTable().sprite.life.Destructor) destroy();
    if (auto destroy = GetLinkTable().image.life.Destructor) destroy();
    GetLinkTable().object.ClearObjectsOfTextureRef = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    EngineTest::TearDown();
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Writes pixels (0xAARRGGBB, rows packed) as a file of the given kind; returns its path.
  std::string writePicture(const std::string& name, std::uint32_t width, std::uint32_t height,
                           const std::vector<std::uint32_t>& pixels) {
    imf::Image img;
    img.format = imf::PixelFormat::A8R8G8B8;
    img.width = width;
    img.height = height;
    imf::Level level;
    level.width = width;
    level.height = height;
    level.pitch = width * 4;
    level.bytes.resize(pixels.size() * 4);
    std::memcpy(level.bytes.data(), pixels.data(), level.bytes.size());
    img.levels.push_back(level);
    const std::string p = path(name);
    std::string error;
    EXPECT_TRUE(imf::saveFile(p, *imf::fileKindFromName(name), img, error)) << error;
    return p;
  }

  std::string writeBytes(const std::string& name, const std::string& bytes) {
    const std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return p;
  }

  // Level 0 of an image's texture as 0xAARRGGBB, whole level.
  static std::vector<std::uint32_t> texels(int number) {
    gpu::Texture* t = image::imageTexture(number);
    if (!t) return {};
    gpu::SurfaceDesc d;
    t->getLevelDesc(0, d);
    gpu::LockedRect lr;
    EXPECT_EQ(t->lockRect(0, lr, nullptr, gpu::kLockReadOnly), gpu::kOk);
    std::vector<std::uint32_t> out(std::size_t(d.width) * d.height);
    gpu::decodeToArgb(d.format, static_cast<const std::uint8_t*>(lr.bits), std::size_t(lr.pitch),
                      d.width, d.height, out.data());
    t->unlockRect(0);
    return out;
  }

  static gpu::SurfaceDesc level0(int number) {
    gpu::SurfaceDesc d;
    if (gpu::Texture* t = image::imageTexture(number)) t->getLevelDesc(0, d);
    return d;
  }

  // One pixel of the back buffer (X8R8G8B8: alpha reads 255).
  static std::uint32_t screen(int x, int y) {
    gpu::Surface* back = GetCoreData()->backBuffer;
    gpu::LockedRect lr;
    EXPECT_EQ(back->lockRect(lr, nullptr, gpu::kLockReadOnly), gpu::kOk);
    const std::uint32_t v =
        gpu::readPixel(back->format(), static_cast<const std::uint8_t*>(lr.bits) +
                                           std::size_t(y) * lr.pitch + std::size_t(x) * 4);
    back->unlockRect();
    return v;
  }

  static const std::vector<std::string>& messages() { return os::headless::messageBoxLog(); }

  std::filesystem::path dir;
};

}  // namespace vexlor::testing
