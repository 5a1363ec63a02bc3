// The picture comparison the device's reference tests are judged by.
#include "support/image_compare.h"

#include <filesystem>

namespace vexlor::reference {
namespace {

Picture filled(int w, int h, std::uint32_t colour) { return {w, h, std::vector<std::uint32_t>(std::size_t(w * h), colour)}; }

// Each case changes the first `changed` pixels of a 100-pixel grey picture; agreement needs at
// least 99 of 100 pixels within 2 in every colour channel and no channel off by more than 8, so
// two pixels off by 3 leave 98 close and fail.
TEST(ImageCompareTest, SharesAndLargestDifference) {
  const Picture reference = filled(10, 10, 0xFF808080);
  struct Case {
    const char* name;
    int changed;              // pixels changed
    std::uint32_t to;         // into this colour
    std::size_t close;        // pixels within 2
    int largest;
    bool agrees;
  } cases[] = {
      {"identical", 0, 0, 100, 0, true},
      {"every pixel off by 2 in red", 100, 0xFF828080, 100, 2, true},
      {"one pixel off by 3", 1, 0xFF808083, 99, 3, true},        // 99 % within 2
      {"two pixels off by 3", 2, 0xFF808083, 98, 3, false},      // under 99 %
      {"one pixel off by 9", 1, 0xFF898080, 99, 9, false},       // over 8
      {"alpha alone is left out", 100, 0x00808080, 100, 0, true},
  };
  for (const Case& c : cases) {
    Picture ours = reference;
    // Pixels are changed in row order from index 0; only the count matters to the totals.
    for (int i = 0; i < c.changed; ++i) ours.pixels[std::size_t(i)] = c.to;
    const Comparison r = compare(ours, reference);
    EXPECT_EQ(r.compared, 100u) << c.name;
    EXPECT_EQ(r.close, c.close) << c.name;
    EXPECT_EQ(r.largest, c.largest) << c.name;
    EXPECT_EQ(r.agrees, c.agrees) << c.name;
  }
}

TEST(ImageCompareTest, AlphaOnRequestMaskAndSizes) {
  const Picture reference = filled(4, 4, 0xFF808080);
  Picture ours = reference;
  // Index 5 in a 4-wide picture is column 1, row 1, which is where the largest difference is
  // reported below.
  ours.pixels[5] = 0x00808080;
  // Alpha is ignored unless requested, so a change to alpha alone still agrees.
  EXPECT_TRUE(compare(ours, reference).agrees);
  const Comparison withAlpha = compare(ours, reference, {.alpha = true});
  EXPECT_FALSE(withAlpha.agrees);
  EXPECT_EQ(withAlpha.largest, 255);
  EXPECT_EQ(withAlpha.largestX, 1);
  EXPECT_EQ(withAlpha.largestY, 1);
  EXPECT_EQ(withAlpha.channelLargest[3], 255);

  // A zero mask entry drops that pixel from the comparison, so only 15 of the 16 pixels are
  // counted.
  std::vector<std::uint8_t> mask(16, 1);
  mask[5] = 0;
  const Comparison masked = compare(ours, reference, {.alpha = true}, &mask);
  EXPECT_TRUE(masked.agrees);
  EXPECT_EQ(masked.compared, 15u);

  // Pictures of different sizes (4 x 5 against 4 x 4) never agree, whatever their contents.
  EXPECT_FALSE(compare(filled(4, 5, 0), reference).agrees);
  EXPECT_FALSE(compare(filled(4, 5, 0), reference).sizesMatch);
}

TEST(ImageCompareTest, DifferenceShowsEachChannelSixteenfold) {
  const Picture d = difference(filled(1, 1, 0xFF102030), filled(1, 1, 0xFF1320A0));
  EXPECT_EQ(d.at(0, 0), 0xFF3000FFu);  // red 3 x 16, green 0, blue 112 x 16 capped
}

TEST(ImageCompareTest, AFailureWritesThePicturesAndSaysWhere) {
  const Picture reference = filled(8, 8, 0xFF000000);
  const Picture ours = filled(8, 8, 0xFFFFFFFF);
  const ::testing::AssertionResult r = picturesAgree(ours, reference);
  ASSERT_FALSE(r);
  const std::string message = r.message();
  const auto at = message.find("pictures: ");
  ASSERT_NE(at, std::string::npos) << message;
  // The path base starts after the 10 characters of "pictures: " and ends where ".{" begins.
  const std::string base = message.substr(at + 10, message.find(".{") - at - 10);
  for (const char* kind : {".ours.png", ".reference.png", ".difference.png"}) {
    const std::filesystem::path path = base + kind;
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    // Each written picture must hold more than the 8-byte PNG signature.
    EXPECT_GT(std::filesystem::file_size(path), 8u) << path;
    // The pictures are removed so repeated runs do not pile up files.
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(picturesAgree(reference, reference));
}

}  // namespace
}  // namespace vexlor::reference
