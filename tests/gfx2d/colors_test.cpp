/*
 * Checks the colour helpers, which need no device, and the Ink command on the fixture's device,
 * which stores both colours in CoreData for the other modules to read.
 */
#include "gfx2d_fixture.h"

namespace vexlor::testing {
namespace {

TEST(Gfx2DColor, RgbKeepsTheLowByteOfEachComponentAndFullAlpha) {
  struct Case {
    int r, g, b;
    std::uint32_t expected;
  };
  // Each component is cut to its low byte, so 256 gives 0, 300 gives 0x2C (300 - 256 = 44) and -1
  // gives 0xFF; alpha is always 0xFF.
  const Case cases[] = {
      {0, 255, 0, 0xFF00FF00u},   {256, 0, 0, 0xFF000000u},  {300, 0, 0, 0xFF2C0000u},
      {-1, 0, 0, 0xFFFF0000u},    {0x12, 0x34, 0x56, 0xFF123456u},
  };
  for (const Case& c : cases) EXPECT_EQ(Rgb(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
}

TEST(Gfx2DColor, ComponentReadersIgnoreAlpha) {
  EXPECT_EQ(RgbR(0xFF123456u), 0x12);
  EXPECT_EQ(RgbG(0xFF123456u), 0x34);
  EXPECT_EQ(RgbB(0xFF123456u), 0x56);
  // A zero alpha byte does not change what RgbR reads.
  EXPECT_EQ(RgbR(0x00AB0000u), 0xAB);
}

using Gfx2DInk = Gfx2DTest;

TEST_F(Gfx2DInk, InkStoresBothColoursForTheOtherModules) {
  start(64, 64);
  Ink(0xFF102030u, 0xFF405060u);
  EXPECT_EQ(GetCoreData()->inkForeground, 0xFF102030u);
  EXPECT_EQ(GetCoreData()->inkBackground, 0xFF405060u);
  // Calling through the link table's entry changes the same CoreData field as the direct call.
  link.Ink(1, 2);  // the link entry is the same command
  EXPECT_EQ(GetCoreData()->inkForeground, 1u);
}

}  // namespace
}  // namespace vexlor::testing
