// Sprite commands that are not about pixels: errors, queries, collisions, hits and
// frame animation by the millisecond clock.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "image/sprite_fixture.h"
#include "platform/imagefile/image_file.h"
#include "platform/os/window.h"

namespace vexlor::testing {
namespace {

// Each case clears errorCell, makes one bad call and expects its code. Afterwards sprite 1 must
// still have its position, image, size, scale and alpha, and sprites 2 and 9 must not exist.
TEST_F(SpriteTest, BadArgumentsRaiseTheirCodeAndChangeNothing) {
  makeSolid(1, 10, 10, 0xFFFFFFFFu);
  Sprite(1, 5, 5, 1);
  ASSERT_EQ(errorCell, 0);
  struct Case {
    const char* name;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"sprite 0", [] { Sprite(0, 0, 0, 1); }, 301},
      {"sprite 22000001", [] { ShowSprite(22000001); }, 301},
      {"missing sprite", [] { PasteSprite(2, 0, 0); }, 302},
      {"delete missing", [] { DeleteSprite(2); }, 302},
      {"image 0", [] { Sprite(1, 50, 50, 0); }, 501},
      {"image missing", [] { Sprite(2, 50, 50, 9); }, 501},
      {"switch to a missing image", [] { Sprite(1, 50, 50, 9); }, 501},
      {"set image 0", [] { SetSpriteImage(1, 0); }, 501},
      {"backdrop 3", [] { SetSprite(1, 3, 1); }, 303},
      {"transparency 2", [] { SetSprite(1, 0, 2); }, 304},
      {"scale above", [] { ScaleSprite(1, 250001.0f); }, 311},
      {"scale negative", [] { ScaleSprite(1, -1.0f); }, 311},
      {"stretch above", [] { StretchSprite(1, 100, 250001); }, 311},
      {"size negative", [] { SizeSprite(1, 10, -1); }, 312},
      {"alpha 256", [] { SetSpriteAlpha(1, 256); }, 314},
      {"diffuse 256", [] { SetSpriteDiffuse(1, 0, 256, 0); }, 315},
      {"delay above", [] { PlaySprite(1, 1, 2, 22000001); }, 316},
      {"play from frame 0", [] { PlaySprite(1, 0, 2, 10); }, 501},
      {"vertex 4", [] { SetSpriteTextureCoord(1, 4, 0.0f, 0.0f); }, 317},
      {"frame above", [] { SetSpriteFrame(1, 22000001); }, 501},
      {"across 0", [] { CreateAnimatedSprite(9, "x.png", 0, 1, 5); }, 318},
      {"down 0", [] { CreateAnimatedSprite(9, "x.png", 1, 0, 5); }, 319},
      {"image above", [] { CreateAnimatedSprite(9, "x.png", 1, 1, 22000001); }, 320},
      {"animated over an existing sprite", [] { CreateAnimatedSprite(1, "x.png", 1, 1, 5); }, 321},
      {"file that cannot be loaded", [] { CreateAnimatedSprite(9, "no-such-file.png", 1, 1, 5); }, 300},
      {"clone onto an existing sprite", [] { CloneSprite(1, 1); }, 321},
      {"collision with a missing sprite", [] { SpriteCollision(1, 2); }, 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errorCell = 0;
    c.call();
    // SCOPED_TRACE labels any failure with the case name.
    EXPECT_EQ(errorCell, c.code);
  }
  // The sprite is as it was made.
  EXPECT_EQ(SpriteX(1), 5);
  // The failed switch to missing image 9 left image 1 in place.
  EXPECT_EQ(SpriteImage(1), 1);
  EXPECT_EQ(SpriteWidth(1), 10);
  EXPECT_EQ(SpriteScaleX(1), 100);
  EXPECT_EQ(SpriteAlpha(1), 255);
  EXPECT_EQ(SpriteExist(2), 0);
  EXPECT_EQ(SpriteExist(9), 0);
}

TEST_F(SpriteTest, QueriesReadBackAndFailSafely) {
  makeSolid(1, 10, 6, 0xFFFFFFFFu);
  Sprite(3, 12, 34, 1);
  ScaleSprite(3, 29);
  // A 10-wide picture at scale 29 is 2.9 pixels wide, shown as 2. The scale reads back as the 29
  // that was set, not one recomputed from the width.
  EXPECT_EQ(SpriteScaleX(3), 29);  // not 28 from a scale of 0.29
  EXPECT_EQ(SpriteWidth(3), 2);
  StretchSprite(3, 150, 50);
  // A 150 x 50 stretch of 10 x 6 gives 15 x 3.
  EXPECT_EQ(SpriteWidth(3), 15);
  EXPECT_EQ(SpriteHeight(3), 3);
  SizeSprite(3, 40, 12);
  EXPECT_EQ(SpriteWidth(3), 40);
  // SizeSprite sets the scale from the size: 40 / 10 is 400 % and 12 / 6 is 200 %.
  EXPECT_EQ(SpriteScaleX(3), 400);
  EXPECT_EQ(SpriteScaleY(3), 200);
  OffsetSprite(3, 2, 3);
  RotateSprite(3, 45.5f);
  SetSpriteDiffuse(3, 1, 2, 3);
  MirrorSprite(3);
  // The offsets 2 and 3 are packed into 23 so one check covers both.
  EXPECT_EQ(SpriteOffsetX(3) * 10 + SpriteOffsetY(3), 23);
  EXPECT_FLOAT_EQ(SpriteAngle(3), 45.5f);
  EXPECT_EQ(SpriteRed(3) * 100 + SpriteGreen(3) * 10 + SpriteBlue(3), 123);
  EXPECT_EQ(SpriteMirrored(3), 1);
  EXPECT_EQ(SpriteFlipped(3), 0);

  // The clone copies position, size and mirroring from sprite 3.
  CloneSprite(3, 4);
  EXPECT_EQ(SpriteX(4), 12);
  EXPECT_EQ(SpriteWidth(4), 40);
  EXPECT_EQ(SpriteMirrored(4), 1);
  ASSERT_EQ(errorCell, 0);

  // For missing sprite 5, SpriteX returns -1 and raises 302, while SpriteMirrored returns 0;
  // number 0 raises 301.
  EXPECT_EQ(SpriteX(5), -1);
  EXPECT_EQ(errorCell, 302);
  EXPECT_EQ(SpriteMirrored(5), 0);
  EXPECT_EQ(SpriteExist(0), 0);
  EXPECT_EQ(errorCell, 301);
}

TEST_F(SpriteTest, MoveSpriteFollowsTheAngle) {
  makeSolid(1, 4, 4, 0xFFFFFFFFu);
  Sprite(1, 100, 100, 1);
  // At angle 0, MoveSprite lowers y by the distance; at 90 degrees the same move raises x instead.
  MoveSprite(1, 10);  // angle 0: up the screen
  EXPECT_EQ(SpriteX(1), 100);
  EXPECT_EQ(SpriteY(1), 90);
  RotateSprite(1, 90);
  MoveSprite(1, 10);
  EXPECT_EQ(SpriteX(1), 110);
  EXPECT_EQ(SpriteY(1), 90);
}

// Sprite 1 is a 10 x 10 picture at (0, 0): its box runs from -0.5 to 9.5.
TEST_F(SpriteTest, CollisionOfBoxes) {
  makeSolid(1, 10, 10, 0xFFFFFFFFu);
  Sprite(1, 0, 0, 1);
  struct Case {
    const char* name;
    int x, y;
    float angle;  // of sprite 1
    int expect;
  };
  const Case cases[] = {
      {"overlapping", 5, 5, 0, 1},
      {"sharing an edge", 10, 0, 0, 1},
      {"sharing a corner", 10, 10, 0, 1},
      {"a pixel apart", 11, 0, 0, 0},
      {"below", 0, 11, 0, 0},
      {"inside the box only while unturned", 8, 0, 0, 1},
      {"outside once turned 45 degrees", 8, 0, 45, 0},
      {"out of reach while unturned", -12, 5, 0, 0},
      {"reached by the turned box's swing", -12, 5, 45, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only sprite 1 turns, and the result must be the same whichever sprite is named first.
    RotateSprite(1, c.angle);
    Sprite(2, c.x, c.y, 1);
    EXPECT_EQ(SpriteCollision(1, 2), c.expect);
    EXPECT_EQ(SpriteCollision(2, 1), c.expect);
  }
  RotateSprite(1, 0);

  // Other 0: the lowest other number that touches; sprites without an image never do.
  Sprite(2, 100, 100, 1);
  // Sprites 7 at (5, 0) and 5 at (0, 5) both overlap sprite 1, so other 0 returns 5, the lower
  // number. Sprite 3 has no image and never touches, and sprite 2 at (100, 100) touches nothing.
  SetSprite(3, 0, 1);  // no image, at (0, 0)
  Sprite(7, 5, 0, 1);
  Sprite(5, 0, 5, 1);
  EXPECT_EQ(SpriteCollision(1, 0), 5);
  EXPECT_EQ(SpriteCollision(1, 3), 0);
  EXPECT_EQ(SpriteCollision(3, 0), 0);
  EXPECT_EQ(SpriteCollision(2, 0), 0);
  EXPECT_EQ(errorCell, 0);
}

// SpriteHit returns a result only on the call where contact begins: moving to x 5 gives 1, staying
// there gives 0, leaving gives 0, and touching again at 9 gives 1.
TEST_F(SpriteTest, HitReportsEachNewContactOnce) {
  makeSolid(1, 10, 10, 0xFFFFFFFFu);
  Sprite(1, 0, 0, 1);
  Sprite(2, 50, 0, 1);
  const int xs[] = {50, 5, 5, 50, 9};
  const int byNumber[] = {0, 1, 0, 0, 1};
  for (int i = 0; i < 5; ++i) {
    Sprite(2, xs[i], 0, 1);
    EXPECT_EQ(SpriteHit(1, 2), byNumber[i]) << i;
  }
  // Moving sprite 2 away first ends the contact, so the other-0 run starts fresh. That run returns
  // the number of the sprite hit, 2, instead of 1.
  Sprite(2, 50, 0, 1);
  const int anyXs[] = {50, 5, 5, 50, 9};
  const int anyExpect[] = {0, 2, 0, 0, 2};
  for (int i = 0; i < 5; ++i) {
    Sprite(2, anyXs[i], 0, 1);
    EXPECT_EQ(SpriteHit(1, 0), anyExpect[i]) << i;
  }
}

// ---- Frame animation ------------------------------------------------------------------

std::uint32_t gNow = 0;
// Installed as the clock override in SetUp, which starts gNow at 1000, so the tests set time
// directly.
std::uint32_t fakeClock() { return gNow; }

class SpriteAnimationTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    platform::os::setClockOverride(fakeClock);
    gNow = 1000;
  }
  void TearDown() override {
    platform::os::setClockOverride(nullptr);
    // Removes the sheet file that writeSheet made, if any.
    if (!sheetPath.empty()) std::remove(sheetPath.c_str());
    SpriteTest::TearDown();
  }

  // A sheet of across x down frames of fw x fh, frame i filled with colorOf(i).
  std::string writeSheet(int across, int down, int fw, int fh) {
    namespace file = platform::imagefile;
    file::Image img;
    img.format = file::PixelFormat::A8R8G8B8;
    img.width = std::uint32_t(across * fw);
    img.height = std::uint32_t(down * fh);
    file::Level level;
    level.width = img.width;
    level.height = img.height;
    // A single level of 4-byte A8R8G8B8 texels, with no row padding.
    level.pitch = img.width * 4;
    level.bytes.resize(std::size_t(level.pitch) * img.height);
    for (std::uint32_t y = 0; y < img.height; ++y)
      for (std::uint32_t x = 0; x < img.width; ++x) {
        // The frame index is the frame's row times across plus its column. With across 4, fw 8 and
        // fh 4, pixel (10, 5) belongs to frame 1 * 4 + 1 = 5, coloured 0xFF606060.
        const std::uint32_t c = colorOf(int(y) / fh * across + int(x) / fw);
        std::memcpy(&level.bytes[y * level.pitch + x * 4], &c, 4);
      }
    img.levels.push_back(std::move(level));
    // One file per test and process: tests of this suite run side by side, and so may
    // other checkouts' runs.
    const std::string path = ::testing::TempDir() + "sprite_sheet_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(::getpid()) + ".png";
    std::string error;
    EXPECT_TRUE(file::saveFile(path, file::FileKind::Png, img, error)) << error;
    sheetPath = path;
    return path;
  }
  std::string sheetPath;
  // frame + 1 keeps frame 0 from being black, so a drawn frame can be told from the cleared
  // screen.
  static std::uint32_t colorOf(int frame) { return 0xFF000000u | std::uint32_t(frame + 1) * 0x101010u; }
};

TEST_F(SpriteAnimationTest, FramesComeFromTheGridInReadingOrder) {
  // 4 x 2 frames of 8 x 4 make a 32 x 8 sheet. The sprite uses image 10, shows one 8 x 4 frame and
  // starts at frame 1.
  const std::string sheet = writeSheet(4, 2, 8, 4);
  CreateAnimatedSprite(1, sheet.c_str(), 4, 2, 10);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(SpriteImage(1), 10);
  EXPECT_EQ(SpriteWidth(1), 8);
  EXPECT_EQ(SpriteHeight(1), 4);
  EXPECT_EQ(SpriteScaleX(1), 100);
  EXPECT_EQ(SpriteFrame(1), 1);
  Sprite(1, 20, 20, 10);
  for (int frame : {1, 2, 6, 8}) {
    SCOPED_TRACE(frame);
    SetSpriteFrame(1, frame);
    EXPECT_EQ(SpriteFrame(1), frame);
    clearScreen(0xFF000000u);
    drawSprites();
    EXPECT_EQ(litBox(), (gpu::Rect{20, 20, 28, 24}));
    // Frame n shows grid cell n - 1 in reading order; frame 6, for example, is row 1, column 1.
    EXPECT_EQ(pixel(20, 20), colorOf(frame - 1) & 0xFFFFFF);
    EXPECT_EQ(pixel(27, 23), colorOf(frame - 1) & 0xFFFFFF);
  }
  // The grid has 8 frames, so 9 is ignored and frame 8 stays.
  SetSpriteFrame(1, 9);  // past the grid: ignored
  EXPECT_EQ(SpriteFrame(1), 8);
  MirrorSprite(1);  // mirroring keeps the frame on show
  clearScreen(0xFF000000u);
  drawSprites();
  EXPECT_EQ(pixel(20, 20), colorOf(7) & 0xFFFFFF);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(SpriteAnimationTest, PlaySpriteStepsByTheClock) {
  const std::string sheet = writeSheet(4, 1, 4, 4);
  CreateAnimatedSprite(1, sheet.c_str(), 4, 1, 10);
  ASSERT_EQ(errorCell, 0);
  // Called every 10 ms: each frame stays a little over 100 ms, then the run starts again.
  std::string shown;
  for (int t = 0; t <= 460; t += 10) {
    gNow = 1000 + std::uint32_t(t);
    // The delay is 100 ms and calls come every 10 ms. In the expected string frame 2 first shows
    // at t = 120, each later frame 110 ms after the one before, and after frame 4 the run goes
    // back to 1.
    PlaySprite(1, 1, 4, 100);
    shown += char('0' + SpriteFrame(1));
  }
  EXPECT_EQ(shown, "1" "11111111111" "22222222222" "33333333333" "44444444444" "11");
  EXPECT_EQ(errorCell, 0);
}

// A plain sprite counts frames from 1 too: frame n is image n - 1. Frames naming no
// image (0 and 1 name image 0, 5 names a missing one) leave the picture as it was.
TEST_F(SpriteAnimationTest, PlainSpritesShowTheImageBeforeTheFrameNumber) {
  // Images 1 to 3 are solid in colorOf(1) to colorOf(3), and sprite 1 starts on image 3.
  for (int i = 1; i <= 3; ++i) makeSolid(i, 4, 4, colorOf(i));
  Sprite(1, 0, 0, 3);
  struct Step {
    int frame, image;
  };
  // Frame 3 shows image 2 and frame 4 shows image 3. Frames 1 and 0 name image 0, and frame 5
  // names missing image 4, so image 3 stays on show.
  for (Step step : {Step{3, 2}, {2, 1}, {4, 3}, {1, 3}, {0, 3}, {5, 3}}) {
    SCOPED_TRACE(step.frame);
    SetSpriteFrame(1, step.frame);
    EXPECT_EQ(SpriteImage(1), step.image);
    clearScreen(0xFF000000u);
    drawSprites();
    EXPECT_EQ(pixel(1, 1), colorOf(step.image) & 0xFFFFFF);
  }
  EXPECT_EQ(errorCell, 0);
}

TEST_F(SpriteAnimationTest, PlainSpritesPlayTheImagesBeforeTheFrameNumbers) {
  for (int i = 1; i <= 3; ++i) makeSolid(i, 4, 4, colorOf(i));
  Sprite(1, 0, 0, 3);
  std::string shown;
  for (int t = 0; t <= 4; ++t) {
    // Calls 60 ms apart with a 50 ms delay: each call after the first steps one frame through 2 to
    // 4, which are images 1 to 3.
    gNow = 1000 + std::uint32_t(t) * 60;
    PlaySprite(1, 2, 4, 50);
    shown += char('0' + SpriteImage(1));
  }
  // Started (no step), then frames 2, 3, 4, 2 as images 1, 2, 3, 1.
  EXPECT_EQ(shown, "31231");
  clearScreen(0xFF000000u);
  drawSprites();
  EXPECT_EQ(pixel(1, 1), colorOf(1) & 0xFFFFFF);
  EXPECT_EQ(errorCell, 0);
}

// SpriteFrame is the frame on show (not the one shown before it, nor the next one
// PlaySprite will show); a plain sprite answers with its image number.
TEST_F(SpriteAnimationTest, SpriteFrameIsTheFrameOnShow) {
  const std::string sheet = writeSheet(4, 1, 4, 4);
  CreateAnimatedSprite(1, sheet.c_str(), 4, 1, 10);
  ASSERT_EQ(errorCell, 0);
  SetSpriteFrame(1, 3);
  EXPECT_EQ(SpriteFrame(1), 3);
  // The first PlaySprite only starts the run, so frame 3 stays on show until 100 ms later.
  PlaySprite(1, 1, 4, 50);  // starts the run: nothing shown yet
  EXPECT_EQ(SpriteFrame(1), 3);
  gNow += 100;
  PlaySprite(1, 1, 4, 50);  // shows frame 1; frame 2 is next
  EXPECT_EQ(SpriteFrame(1), 1);

  makeSolid(1, 4, 4, colorOf(1));
  makeSolid(2, 4, 4, colorOf(2));
  Sprite(2, 0, 0, 1);
  // On a plain sprite, frame 3 shows image 2, and SpriteFrame answers with that image number.
  SetSpriteFrame(2, 3);
  EXPECT_EQ(SpriteFrame(2), 2);
  EXPECT_EQ(errorCell, 0);
}

}  // namespace
}  // namespace vexlor::testing
