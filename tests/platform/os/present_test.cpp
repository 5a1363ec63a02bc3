#include <gtest/gtest.h>

#include "os_fixture.h"

namespace vexlor::platform::os::testing {
namespace {

using PresentTest = OsTest;

TEST_F(PresentTest, SourceScalesIntoDestinationAndTheRestKeepsItsPixels) {
  const WindowHandle w = makeWindow(style::kPopup, 6, 4);
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(lastFrame(w, pixels, width, height));
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 4);
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(24, 0));

  // Fill the whole client area with a grey image (all-zero rectangles mean "whole").
  const std::vector<std::uint32_t> grey(6 * 4, 0x808080);
  presentPixels(w, grey.data(), 6, 4, 6 * 4, Rect{}, Rect{});

  // A 3 x 2 image (pitch padded to 4 pixels); its right 2 x 2 part doubles into (1,0)-(5,4).
  const std::uint32_t image[8] = {0xAA, 1, 2, 0xBB, 0xCC, 3, 4, 0xDD};
  presentPixels(w, image, 3, 2, 16, Rect{1, 0, 3, 2}, Rect{1, 0, 5, 4});
  ASSERT_TRUE(lastFrame(w, pixels, width, height));
  const std::uint32_t g = 0x808080;
  const std::vector<std::uint32_t> expected = {
      g, 1, 1, 2, 2, g,  //
      g, 1, 1, 2, 2, g,  //
      g, 3, 3, 4, 4, g,  //
      g, 3, 3, 4, 4, g,
  };
  EXPECT_EQ(pixels, expected);
}

TEST_F(PresentTest, PartsOutsideTheImageOrClientAreSkipped) {
  const WindowHandle w = makeWindow(style::kPopup, 4, 2);
  const std::uint32_t image[4] = {1, 2, 3, 4};
  // The source hangs off the image's right edge and the destination off the client.
  presentPixels(w, image, 2, 2, 8, Rect{1, 0, 3, 2}, Rect{2, 0, 6, 2});
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(lastFrame(w, pixels, width, height));
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0, 0, 2, 2, 0, 0, 4, 4}));


  // Refused inputs leave the frame alone.
  presentPixels(w, nullptr, 2, 2, 8, Rect{}, Rect{});
  presentPixels(w, image, 2, 2, 4, Rect{}, Rect{});  // pitch shorter than a row
  presentPixels(w, image, 2, 2, 8, Rect{0, 0, 0, 2}, Rect{});
  ASSERT_TRUE(lastFrame(w, pixels, width, height));
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0, 0, 2, 2, 0, 0, 4, 4}));
  EXPECT_FALSE(lastFrame(0xBAD, pixels, width, height));

  // Unscaled, a source starting left of the image: only the columns inside it are copied.
  const std::uint32_t other[4] = {5, 6, 7, 8};
  presentPixels(w, other, 2, 2, 8, Rect{-1, 0, 2, 2}, Rect{0, 0, 3, 2});
  ASSERT_TRUE(lastFrame(w, pixels, width, height));
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0, 5, 6, 2, 0, 7, 8, 4}));
}

TEST_F(PresentTest, FrameFollowsTheClientSize) {
  const WindowHandle w = makeWindow(style::kPopup, 2, 2);
  const std::uint32_t image[4] = {5, 6, 7, 8};
  presentPixels(w, image, 2, 2, 8, Rect{}, Rect{});
  setWindowSize(w, 3, 1);
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(lastFrame(w, pixels, width, height));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{5, 6, 0}));
}

}  // namespace
}  // namespace vexlor::platform::os::testing
