// Texel access, the store's services, deletion, sampling settings and device refresh.
#include "tests/image/image_fixture.h"

namespace vexlor::testing {
namespace {

using ImageTexelsTest = ImageTest;

// Set by recordClearedTexture, which the delete test installs as the object module's
// ClearObjectsOfTextureRef hook, so the test can see which texture DeleteImage passed on.
gpu::Texture* gClearedTexture = nullptr;
void recordClearedTexture(gpu::Texture* texture) { gClearedTexture = texture; }

// Texel commands work only between LockImage and UnlockImage; before locking, each one logs a
// runtime message and leaves its outputs as they were, so r stays -1.
TEST_F(ImageTexelsTest, LockedImagesReadAndWriteTexels) {
  ASSERT_TRUE(image::makeImage(1, 8, 4));
  int r = -1, g = -1, b = -1;
  SetImagePixel(1, 0, 0, 255, 1, 2, 3);
  GetImagePixel(1, 0, 0, &r, &g, &b);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "Runtime Error|Unable to modify texture data for image library as it isn't locked",
                            "Runtime Error|Unable to get texture data for image library as it isn't locked"}));
  EXPECT_EQ(r, -1);

  LockImage(1);
  // Only the low 8 bits of each channel are kept: alpha 0x180 gives 0x80 and red 0x112 gives 0x12,
  // so the texel becomes 0x80123456, as checked after unlocking.
  SetImagePixel(1, 2, 3, 0x180, 0x112, 0x34, 0x56);  // low 8 bits of each
  GetImagePixel(1, 2, 3, &r, &g, &b);
  EXPECT_EQ(r, 0x12);
  EXPECT_EQ(g, 0x34);
  EXPECT_EQ(b, 0x56);
  // Outside the texture nothing is written or read.
  for (auto [row, column] : {std::pair{4, 0}, {0, 8}, {-1, 0}, {0, -1}, {100000, 100000}}) {
    // Row 4 and column 8 lie one past the 4 x 8 texture, and the negative and huge pairs are
    // outside it too, so no texel may change and r must stay -1.
    SetImagePixel(1, row, column, 255, 255, 255, 255);
    r = -1;
    GetImagePixel(1, row, column, &r, &g, &b);
    EXPECT_EQ(r, -1);
  }
  GetImagePixel(1, 2, 3, &r, nullptr, &b);  // needs every output
  // A second lock is refused with a message, and the earlier lock stays in force until
  // UnlockImage.
  LockImage(1);
  EXPECT_EQ(messages().back(),
            "Runtime Error|Failed to lock image for image library as it's already locked");
  UnlockImage(1);
  const auto t = texels(1);
  // Row 2, column 3 of an 8-wide texture is index 2 * 8 + 3 = 19.
  EXPECT_EQ(t[std::size_t(2) * 8 + 3], 0x80123456u);
  // The texture has 32 texels and only one was written, so 31 stay zero; the out-of-range writes
  // changed nothing.
  EXPECT_EQ(std::count(t.begin(), t.end(), 0u), 31);

  // Commands without a code ignore missing images.
  os::headless::clearMessageBoxLog();
  // Image 2 was never made, so every call here must return quietly, with no message and no error
  // code.
  LockImage(2);
  SetImagePixel(2, 0, 0, 1, 2, 3, 4);
  GetImagePixel(2, 0, 0, &r, &g, &b);
  UnlockImage(2);
  SetImageTranslucency(2, 5);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(errorCell, 0);
}

// Each non-black texel gets the new alpha. A texel whose colour bits are all zero becomes 0, so
// 0xFF000000 turns into 0, while 0xFF000001 still counts as coloured.
TEST_F(ImageTexelsTest, TranslucencySetsAlphaOfNonZeroTexels) {
  LoadImage(writePicture("t.bmp", 3, 2, {0xFF000000, 0xFF102030, 0xFFFFFFFF,
                                         0xFF405060, 0xFF000000, 0xFF000001}).c_str(), 1, 1);
  SetImageTranslucency(1, 0x80);
  EXPECT_EQ(texels(1), (std::vector<std::uint32_t>{0, 0x80102030, 0x80FFFFFF,
                                                   0x80405060, 0, 0x80000001}));

  // An image narrower than its texture: its 3 x 3 texels change, row by row.
  LoadImage(writePicture("w.png", 3, 3, std::vector<std::uint32_t>(9, 0xFF204060)).c_str(), 2, 1);
  // The 3 x 3 picture now sits in a 4 x 4 texture. Only its own 3 x 3 texels take alpha 0x10; the
  // padding column and row keep 0xFF.
  StretchToPowerOfTwo(2, 4, 4);
  ASSERT_EQ(level0(2).width, 4u);
  SetImageTranslucency(2, 0x10);
  const auto t = texels(2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(t[std::size_t(y) * 4 + x], x < 3 && y < 3 ? 0x10204060u : 0xFF204060u) << x << "," << y;
}

TEST_F(ImageTexelsTest, PixelBlocksRoundTrip) {
  std::vector<std::uint32_t> picture(12);
  // Texel i is 0xFF000000 plus (i + 1) * 0x010203, so i = 0 gives 0xFF010203 and i = 11 gives
  // 0xFF0C1824; no texel is black.
  for (int i = 0; i < 12; ++i) picture[i] = 0xFF000000u | std::uint32_t(i + 1) * 0x010203u;
  LoadImage(writePicture("b.png", 4, 3, picture).c_str(), 1, 1);

  std::uint32_t size = 0;
  int w = 0, h = 0, d = 0;
  const std::uint8_t* block = image::imageToPixelBlock(1, 1, &size, &w, &h, &d);
  ASSERT_NE(block, nullptr);
  // 4 x 3 texels at 4 bytes each make 48.
  EXPECT_EQ(size, 48u);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(d, 32);
  // The bytes are copied out first, because the next call with 0 frees the block and returns null.
  const std::vector<std::uint8_t> copy(block, block + size);
  EXPECT_EQ(image::imageToPixelBlock(1, 0, &size, &w, &h, &d), nullptr);  // frees

  image::pixelBlockToImage(2, 4, 3, 32, copy.data());
  EXPECT_EQ(texels(2), picture);
  EXPECT_EQ(image::imageWidth(2), 4);

  // 16-bit blocks make A1R5G5B5 images.
  const std::uint16_t halves[2] = {0xFFFF, 0x801F};
  // 0xFFFF has the alpha bit and three full 5-bit channels, so it becomes opaque white; 0x801F
  // sets alpha and blue 31 only, so it becomes 0xFF0000FF.
  image::pixelBlockToImage(3, 2, 1, 16, halves);
  EXPECT_EQ(level0(3).format, gpu::Format::A1R5G5B5);
  EXPECT_EQ(texels(3), (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF0000FF}));

  // A missing image gives null and sets the size to zero.
  EXPECT_EQ(image::imageToPixelBlock(9, 1, &size, &w, &h, &d), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(ImageTexelsTest, ServicesReadAndMakeImages) {
  // Number 4 has no image yet, so the queries return defaults: a null texture, -1 sizes, a scale
  // of 1 and an empty name.
  EXPECT_EQ(image::imageTexture(4), nullptr);
  EXPECT_EQ(image::imageWidth(4), -1);
  EXPECT_EQ(image::imageHeight(4), -1);
  EXPECT_EQ(image::imageUScale(4), 1.0f);
  EXPECT_STREQ(image::imageFileName(4), "");

  ASSERT_TRUE(image::makeImageWithUsage(4, 16, 8, gpu::kUsageDynamic));
  EXPECT_EQ(image::imageTexture(4)->pool(), gpu::Pool::Default);
  ASSERT_TRUE(image::makeRenderTargetImage(5, 16, 8, gpu::Format::X8R8G8B8));
  EXPECT_EQ(image::imageTexture(5)->usage(), gpu::kUsageRenderTarget);
  EXPECT_EQ(image::imageTexture(5)->format(), gpu::Format::X8R8G8B8);

  // A zero width fails. Number 4 is left with no image, even though it held one before, and the
  // failure is reported.
  EXPECT_FALSE(image::makeImage(4, 0, 8));
  EXPECT_EQ(image::imageExists(4), 0);
  EXPECT_EQ(messages().back(), "Runtime Error|Failed to create new image");

  std::uintptr_t pointer = 1;
  int value = 1;
  image::makeImage(6, 2, 2);
  // A new image carries pointer 0 and value 0 until something is attached.
  ASSERT_TRUE(image::readImageAttachment(6, &pointer, &value));
  EXPECT_EQ(pointer, 0u);
  EXPECT_EQ(value, 0);
  // The address of a local can need more than 32 bits, so the full pointer width must survive the
  // round trip.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(&value);  // wider than 32 bits
  image::attachToImage(6, address, 77);
  ASSERT_TRUE(image::readImageAttachment(6, &pointer, &value));
  EXPECT_EQ(pointer, address);
  EXPECT_EQ(value, 77);
  // A missing image returns false and sets no error code.
  EXPECT_FALSE(image::readImageAttachment(7, &pointer, &value));
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ImageTexelsTest, DeleteTellsObjectsAndChecksNumbers) {
  GetLinkTable().object.ClearObjectsOfTextureRef = recordClearedTexture;
  GetLinkTable().image.life.PassCoreData(GetCoreData());
  image::makeImage(1, 4, 4);
  gpu::Texture* texture = image::imageTexture(1);
  gClearedTexture = nullptr;
  DeleteImage(1);
  EXPECT_EQ(gClearedTexture, texture);
  EXPECT_EQ(ImageExist(1), 0);
  EXPECT_EQ(errorCell, 0);

  // Deleting an image that is already gone raises 502; number 0 raises 501.
  DeleteImage(1);
  EXPECT_EQ(errorCell, 502);
  DeleteImage(0);
  EXPECT_EQ(errorCell, 501);
  errorCell = 0;
  // 22000001 is out of range: ImageExist returns 0 and raises 501.
  EXPECT_EQ(ImageExist(22000001), 0);
  EXPECT_EQ(errorCell, 501);
  ReservedImageCommand();
  EXPECT_EQ(errorCell, 116);
}

TEST_F(ImageTexelsTest, RefreshDropsImagesAndBindsAgain) {
  image::makeImage(1, 4, 4);
  image::makeImage(-3, 4, 4);
  const ImageLink& link = GetLinkTable().image;
  // RefreshD3D(0) drops every image, negative numbers included. RefreshD3D(1) then lets images be
  // made again and restores the paste image and the A8R8G8B8 format.
  link.life.RefreshD3D(0);
  EXPECT_EQ(image::imageExists(1), 0);
  EXPECT_EQ(image::imageExists(-3), 0);
  link.life.RefreshD3D(1);
  ASSERT_TRUE(image::makeImage(1, 4, 4));
  EXPECT_NE(image::imageState().pasteImage, nullptr);
  EXPECT_EQ(image::imageState().imageFormat, gpu::Format::A8R8G8B8);
}

TEST_F(ImageTexelsTest, SamplingSettingsReachTheDevice) {
  gpu::Device* device = GetLinkTable().display.GetDevice();
  auto sampler = [&](gpu::SamplerState state) {
    std::uint32_t v = 0;
    device->getSamplerState(0, state, &v);
    return v;
  };
  SetImageFilter(1);
  // Filter 1 sets both the mag and the mip filter to 2; filter 0 then sets the min filter to 0.
  EXPECT_EQ(sampler(gpu::SamplerState::MagFilter), 2u);
  EXPECT_EQ(sampler(gpu::SamplerState::MipFilter), 2u);
  SetImageFilter(0);
  EXPECT_EQ(sampler(gpu::SamplerState::MinFilter), 0u);
  SetImageFilterMode(1);
  EXPECT_EQ(sampler(gpu::SamplerState::MinFilter), 1u);
  SetImageFilterMode(7);
  // Mode 7 is not applied as given: the min filter stays at 1 from the previous mode.
  EXPECT_EQ(sampler(gpu::SamplerState::MinFilter), 1u);
  SetImageMipmapBias(-0.5f);
  // The sampler stores the bias as the float's bit pattern, so it is read back through memcpy.
  const std::uint32_t bits = sampler(gpu::SamplerState::MipMapLodBias);
  float bias;
  std::memcpy(&bias, &bits, 4);
  EXPECT_EQ(bias, -0.5f);

  SetImageMemoryMode(2);
  EXPECT_TRUE(messages().empty());
  // Mode 2 is accepted silently, while 3 reports an invalid memory mode.
  SetImageMemoryMode(3);
  EXPECT_EQ(messages(), std::vector<std::string>{"Runtime Error|Invalid memory mode specified"});
}

}  // namespace
}  // namespace vexlor::testing
