// Grabbing images from the screen, power-of-two stretching and pasting.
#include "tests/image/image_fixture.h"

namespace vexlor::testing {
namespace {

class ImageGrabTest : public ImageTest {
 protected:
  // Black screen with a red box at (20, 20)-(60, 50) and a blue one at (60, 20)-(110, 70).
  void paintScreen() {
    Cls(0xFF000000);
    Ink(0xFFFF0000, 0);
    Box(20, 20, 60, 50);
    Ink(0xFF0000FF, 0);
    Box(60, 20, 110, 70);
  }
};

TEST_F(ImageGrabTest, ModeOneCopiesTheRectangleWithTheKey) {
  paintScreen();
  GetImage(1, 10, 10, 110, 70, 1);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(image::imageWidth(1), 100);
  EXPECT_EQ(image::imageHeight(1), 60);
  EXPECT_EQ(level0(1).width, 100u);
  EXPECT_EQ(level0(1).height, 60u);
  EXPECT_EQ(image::imageUScale(1), 1.0f);
  const auto t = texels(1);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 100; ++x) {
      const std::uint32_t s = screen(10 + x, 10 + y);
      ASSERT_EQ(t[std::size_t(y) * 100 + x], s == 0xFF000000 ? 0u : s) << x << "," << y;
    }
  }
  // Mode 3 keeps black.
  GetImage(2, 10, 10, 110, 70, 3);
  EXPECT_EQ(texels(2)[0], 0xFF000000u);
  EXPECT_EQ(texels(2)[std::size_t(15) * 100 + 15], 0xFFFF0000u);
}

TEST_F(ImageGrabTest, ModeZeroStretchesToPowerOfTwoSides) {
  paintScreen();
  for (int pass = 0; pass < 2; ++pass) {  // grabbing again into the same image gives the same
    SCOPED_TRACE(pass);
    GetImage(1, 10, 10, 110, 70);
    ASSERT_EQ(errorCell, 0);
    EXPECT_EQ(image::imageWidth(1), 100);
    EXPECT_EQ(image::imageHeight(1), 60);
    EXPECT_EQ(level0(1).width, 128u);
    EXPECT_EQ(level0(1).height, 64u);
    EXPECT_EQ(image::imageUScale(1), 1.0f);
    EXPECT_EQ(image::imageVScale(1), 1.0f);
    const auto t = texels(1);
    // Centres of uniform areas survive the stretch: keyed black, red, blue.
    EXPECT_EQ(t[std::size_t(2) * 128 + 2], 0u);
    EXPECT_EQ(t[std::size_t(20) * 128 + 38], 0xFFFF0000u);  // screen (40, 28)
    EXPECT_EQ(t[std::size_t(40) * 128 + 90], 0xFF0000FFu);  // screen (80, 47)
    // Near the edges of the boxes, where a zoomed picture would differ.
    EXPECT_EQ(t[std::size_t(20) * 128 + 14], 0xFFFF0000u);  // screen (21, 28)
    EXPECT_EQ(t[std::size_t(20) * 128 + 70], 0xFF0000FFu);  // screen (65, 28)
  }
  // Mode 2 without key.
  GetImage(3, 0, 0, 3, 3, 2);
  EXPECT_EQ(level0(3).width, 4u);
  EXPECT_EQ(texels(3)[0], 0xFF000000u);
}

TEST_F(ImageGrabTest, ErrorsFollowTheOrderOfChecks) {
  struct Case {
    int image, left, top, right, bottom, code;
  };
  const Case cases[] = {
      {0, 10, 10, 10, 20, 501},        // range before the rectangle
      {22000001, 0, 0, 10, 10, 501},
      {1, 10, 10, 10, 20, 504},        // right equal to left
      {1, 10, 20, 30, 20, 504},        // bottom equal to top
      {1, 0, 0, 10, 481, 504},         // beyond the surface
      {1, 0, 0, 641, 10, 504},
      {1, -1, 0, 10, 10, 504},
  };
  for (const Case& c : cases) {
    errorCell = 0;
    GetImage(c.image, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(errorCell, c.code) << c.image << " " << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(image::imageExists(1), 0);
  }
  CoreData* core = GetCoreData();
  gpu::Surface* current = core->currentSurface;
  core->currentSurface = nullptr;
  errorCell = 0;
  GetImage(1, 10, 10, 10, 20);
  EXPECT_EQ(errorCell, 504);  // the rectangle is checked before the surface
  GetImage(1, 0, 0, 10, 10);
  EXPECT_EQ(errorCell, 500);
  core->currentSurface = current;
  GetImage(1, 0, 0, 640, 480, 1);
  EXPECT_EQ(image::imageWidth(1), 640);
}

TEST_F(ImageGrabTest, StretchToPowerOfTwoSizes) {
  struct Case {
    int value, expected;
  };
  for (const Case c : {Case{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {2048, 2048},
                       {2049, 4096}, {4096, 4096}, {5000, 5000}})
    EXPECT_EQ(image::nextPowerOfTwo(c.value), c.expected) << c.value;

  LoadImage(writePicture("s.png", 3, 3, std::vector<std::uint32_t>(9, 0xFF446688)).c_str(), 1, 1);
  StretchToPowerOfTwo(1, 0, 4);  // a size no texture can have changes nothing
  EXPECT_EQ(level0(1).width, 3u);
  StretchToPowerOfTwo(1, 4, 4);
  EXPECT_EQ(level0(1).width, 4u);
  EXPECT_EQ(image::imageWidth(1), 3);
  EXPECT_EQ(texels(1), std::vector<std::uint32_t>(16, 0xFF446688));
  gpu::Texture* stretched = image::imageTexture(1);
  StretchToPowerOfTwo(1, 8, 8);  // already power-of-two and used whole
  EXPECT_EQ(image::imageTexture(1), stretched);
}

TEST_F(ImageGrabTest, PasteImageDrawsOntoTheBackBuffer) {
  std::vector<std::uint32_t> picture(16);
  for (int i = 0; i < 16; ++i) picture[i] = 0xFF000000u | std::uint32_t(i * 16) << 16 | std::uint32_t(255 - i * 8);
  LoadImage(writePicture("p.png", 4, 4, picture).c_str(), 1, 1);
  Cls(0xFF00FF00);
  PasteImage(1, 20, 30);
  ASSERT_EQ(errorCell, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(screen(20 + x, 30 + y), picture[y * 4 + x]) << x << "," << y;
  EXPECT_EQ(screen(19, 30), 0xFF00FF00u);
  EXPECT_EQ(screen(24, 33), 0xFF00FF00u);

  PasteImage(0, 0, 0);
  EXPECT_EQ(errorCell, 501);
  PasteImage(2, 0, 0);
  EXPECT_EQ(errorCell, 502);
}

}  // namespace
}  // namespace vexlor::testing
