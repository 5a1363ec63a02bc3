// Particle systems in a started engine, updated and drawn by the frame cycle: the errors,
// a seeded fountain against worked values, bursts at the floor, the snow box, point-sprite
// sizes on the screen, and a display mode change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene3d/particles/particle_module.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/display.h"
#include "vexlor/maths.h"
#include "vexlor/particles.h"
#include "vexlor/vectors.h"

namespace vexlor::testing {
namespace {

// The screen is kept small so the tests can scan it pixel by pixel. Its height sets the sprite
// sizes below: at a distance of 10, 72 × 2 / 10 gives 14.4 pixels.
constexpr int kWidth = 96, kHeight = 72;

// Each test starts a 96 by 72 scene with auto framing off and backdrop 0 cleared to 0xFF000000u,
// so the pixel checks see only what the particle systems draw.
class ParticlesTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(kWidth, kHeight);
    AutoFramingOff();
    BackdropOn(0);
    BackdropColor(0, 0xFF000000u);
  }

  // at() throws on a number with no entry instead of creating one, so reading a system that was
  // never made fails the test.
  static particles::System& sys(int n) { return particles::state().systems.at(n); }
};

// System 1 and vector 5 exist before the table runs, which separates the error codes.
// MakeParticles(1, 0, 0, 1) gives 7101 and not 7105, so the taken check comes before the count
// check. SetVectorToParticlesRotation(5, 9) finds its vector and reports the missing system.
// Number 0 raises 7104 for most commands but 7102 for speed and position, and the table pins both
// as they stand.
TEST_F(ParticlesTest, ErrorCodes) {
  MakeParticles(1, 0, 10, 1);
  ASSERT_EQ(errorCell, 0);
  MakeVector3(5);
  expectCodes({
      {"make: taken", [] { MakeParticles(1, 0, 10, 1); }, 7101},
      {"make: taken before the count", [] { MakeParticles(1, 0, 0, 1); }, 7101},
      {"make: no vertices a batch", [] { MakeParticles(2, 0, 0, 1); }, 7105},
      {"make: negative batch", [] { MakeParticles(2, 0, -5, 1); }, 7105},
      {"make: batch past the device's lengths", [] { MakeParticles(2, 0, 0x7FFFFFFF, 1); }, 7105},
      {"snow: taken", [] { MakeSnowParticles(1, 0, 10, 0, 0, 0, 1, 1, 1); }, 7101},
      {"rising: negative count", [] { MakeRisingParticles(2, 0, -1, 0, 0, 0, 1, 1, 1); }, 7105},
      {"delete: missing", [] { DeleteParticles(9); }, 7102},
      {"speed: missing", [] { SetParticleSpeed(9, 1); }, 7102},
      {"speed: unchecked number", [] { SetParticleSpeed(0, 1); }, 7102},
      {"colour: number 0", [] { ColorParticles(0, 1, 2, 3); }, 7104},
      {"colour: missing", [] { ColorParticles(9, 1, 2, 3); }, 7102},
      {"gravity: above the range", [] { SetParticleGravity(22000001, 1); }, 7104},
      {"life: missing", [] { SetParticleLife(9, 1); }, 7102},
      {"floor: number 0", [] { SetParticleFloor(0, 1); }, 7104},
      {"chaos: missing", [] { SetParticleChaos(9, 1); }, 7102},
      {"position: unchecked number", [] { PositionParticles(0, 1, 2, 3); }, 7102},
      {"rotate: number 0", [] { RotateParticles(0, 1, 2, 3); }, 7104},
      {"ghost: missing", [] { GhostParticlesOn(9, 1); }, 7102},
      {"hide: missing", [] { HideParticles(9); }, 7102},
      {"position x: missing", [] { ParticlesPositionX(9); }, 7102},
      {"to vector: missing vector", [] { PositionParticlesToVector(1, 99); }, 7801},
      {"to vector: number 0 first", [] { RotateParticlesToVector(0, 99); }, 7104},
      {"from system: missing vector", [] { SetVectorToParticlesPosition(99, 1); }, 7801},
      {"from system: missing system", [] { SetVectorToParticlesRotation(5, 9); }, 7102},
      {"exist: missing is no error", [] { ParticlesExist(9); }, 0},
  });
  EXPECT_EQ(ParticlesExist(1), 1);
  EXPECT_EQ(ParticlesExist(2), 0);
  // A missing system still answers the position query, with 0.
  EXPECT_EQ(ParticlesPositionX(9), 0.0f);

  // The copies run both ways: vector (1, 2, 3) puts the system at y = 2, and rotation (10, 20, 30)
  // comes back with x = 10.
  SetVector3(5, 1, 2, 3);
  PositionParticlesToVector(1, 5);
  EXPECT_FLOAT_EQ(ParticlesPositionY(1), 2.0f);
  RotateParticles(1, 10, 20, 30);
  SetVectorToParticlesRotation(5, 1);
  EXPECT_FLOAT_EQ(GetXVector3(5), 10.0f);
}

// A batch of 100 gives a ring of five batches: capacity 500, batchBase 500, and a vertex buffer of
// 500 × 16 bytes. The size argument 2 becomes the scale.
TEST_F(ParticlesTest, ABatchOfNMakesARingOfFiveBatches) {
  MakeParticles(1, 0, 100, 2);
  const particles::System& s = sys(1);
  EXPECT_EQ(s.capacity, 500);
  EXPECT_EQ(s.batchBase, 500);
  EXPECT_EQ(s.vertexBuffer->size(), 500u * 16u);
  EXPECT_FLOAT_EQ(s.scale.x, 2.0f);
}

// The emitter is stored as the given position over the size, so 1 becomes 0.5 and 3 becomes 1.5 at
// size 2. At size 0 it stays at the origin with no error, where a division would give infinities.
TEST_F(ParticlesTest, TheEmitterOfASystemOfSizeZeroStaysPut) {
  MakeParticles(1, 0, 10, 2);
  PositionParticleEmissions(1, 1, 2, 3);  // in units of the size
  EXPECT_FLOAT_EQ(sys(1).emitter.x, 0.5f);
  EXPECT_FLOAT_EQ(sys(1).emitter.z, 1.5f);
  MakeParticles(2, 0, 10, 0);
  PositionParticleEmissions(2, 1, 2, 3);
  EXPECT_EQ(errorCell, 0);
  EXPECT_FLOAT_EQ(sys(2).emitter.x, 0.0f);
  EXPECT_FLOAT_EQ(sys(2).emitter.y, 0.0f);
}

// A percent of 101 is rejected and leaves ghosting off with mode -1. Turning ghosting on without a
// percent keeps the stored 50. Turning it off resets the percent to -1.
TEST_F(ParticlesTest, GhostPercentsOutsideTheRangeChangeNothingAndAStoredOneStays) {
  MakeParticles(1, 0, 10, 1);
  GhostParticlesOff(1);
  GhostParticlesOn(1, 2, 101);
  EXPECT_FALSE(sys(1).ghost);
  EXPECT_EQ(sys(1).ghostMode, -1);
  GhostParticlesOn(1, 3, 50);
  GhostParticlesOn(1, 2);
  EXPECT_EQ(sys(1).ghostMode, 2);
  EXPECT_FLOAT_EQ(sys(1).ghostPercent, 50.0f);
  GhostParticlesOff(1);
  EXPECT_FLOAT_EQ(sys(1).ghostPercent, -1.0f);
}

// The particles a seeded fountain holds after five frames, worked out from the same
// random numbers: the newest first, each moved from the emitter along its starting
// velocity and pulled down by twice the gravity.
TEST_F(ParticlesTest, ASeededFountainMovesAsWorkedOut) {
  // Five frames of four particles each give the 20 live particles checked below.
  constexpr int kFrames = 5;
  // The same seed is set here and before the worked loop. The expectations hold only if emission
  // draws exactly three Rnd(32767) per particle, in this order, with no other draws between.
  Randomize(4321);
  MakeParticles(1, 0, 64, 1);
  SetParticleFloor(1, 0);
  PositionParticleEmissions(1, 0.5f, 1, 0);
  for (int i = 0; i < kFrames; ++i) RefreshScreen();

  struct Expected {
    float vx, vy, vz, birth;
  };
  std::vector<Expected> emitted;
  Randomize(4321);
  float clock = 0;
  for (int f = 0; f < kFrames; ++f) {
    // Each frame advances the clock by 0.00003 + 0.005 = 0.00503, the step also used to count
    // frames in the fade check.
    clock += 0.00003f;
    clock += 0.005f;
    for (int i = 0; i < 4; ++i) {
      // theta spans the full circle, phi runs from 0 to a quarter of pi, and r runs from 0 to 1.
      // So vx and vz stay within ±2.5 × sin(phi), and vy is at most 4.
      const float theta = float(Rnd(32767)) / 32767.0f * 6.2831853f;
      const float phi = float(Rnd(32767)) / 32767.0f * 3.14159265f / 4.0f;
      const float r = float(Rnd(32767)) / 32767.0f;
      emitted.push_back({std::cos(theta) * std::sin(phi) * 2.5f, std::cos(phi) * r * 4.0f,
                         std::sin(theta) * std::sin(phi) * 2.5f, clock});
    }
  }
  const particles::System& s = sys(1);
  ASSERT_EQ(s.liveCount, 4 * kFrames);
  ASSERT_EQ(s.live.size(), emitted.size());
  auto it = s.live.begin();
  // The live list holds the newest particles first, so the worked emissions are walked in reverse.
  for (auto e = emitted.rbegin(); e != emitted.rend(); ++e, ++it) {
    // The last batch was born at the final clock and has age 0. The first has age 4 × 0.00503 =
    // 0.02012.
    const float age = clock - e->birth;
    EXPECT_NEAR(it->position.x, 0.5f + e->vx * age, 1e-5f);
    // With gravity 10 the first batch has dropped 5 × 0.02012², about 0.00202, below its
    // straight-line height.
    EXPECT_NEAR(it->position.y, 1.0f + e->vy * age - 0.5f * 10.0f * age * age, 1e-5f);
    EXPECT_NEAR(it->position.z, e->vz * age, 1e-5f);
    EXPECT_NEAR(it->velocity.y, e->vy - 10.0f * age, 1e-5f);
    // Fade loses 0.00125 for each frame survived. lround recovers the frame count from the age, so
    // the first batch has 4 frames and a fade of 0.995.
    EXPECT_NEAR(it->fade, 1.0f - 0.00125f * float(std::lround(age / 0.00503f)), 1e-5f);
  }
}

// One red particle is emitted and emission stops. The system then turns blue, and gravity 1000
// carries the particle below y = 0 within one frame, so each spark starts red and fades toward
// blue.
TEST_F(ParticlesTest, AParticleThroughTheFloorBurstsIntoFourSparks) {
  MakeParticles(1, 0, 64, 1);
  SetParticleEmissions(1, 1);
  ColorParticles(1, 255, 0, 0);
  RefreshScreen();
  ASSERT_EQ(sys(1).liveCount, 1);
  SetParticleEmissions(1, 0);
  SetParticleGravity(1, 1000);  // down through y = 0 within the next frame
  ColorParticles(1, 0, 0, 255);
  RefreshScreen();
  const particles::System& s = sys(1);
  // Sparks sit in the live list but are left out of liveCount.
  EXPECT_EQ(s.liveCount, 0);  // sparks are not counted
  ASSERT_EQ(s.live.size(), 4u);
  for (const particles::Particle& p : s.live) {
    EXPECT_TRUE(p.spark);
    EXPECT_EQ(p.startPosition.y, 0.0f);
    EXPECT_FLOAT_EQ(p.colour.r, 1.0f);      // the particle's colour as it died
    EXPECT_FLOAT_EQ(p.fadeColour.b, 1.0f);  // fading to the system's colour now
  }
  // The burst particle's record goes to spare. Three frames later all four sparks have fallen
  // through and joined it, making 1 + 4 = 5.
  EXPECT_EQ(s.spare.size(), 1u);
  // Sparks fall through the floor too, but burst no further; their records are kept.
  for (int i = 0; i < 3; ++i) RefreshScreen();
  EXPECT_TRUE(s.live.empty());
  EXPECT_EQ(s.spare.size(), 5u);
}

TEST_F(ParticlesTest, TheSnowBoxStartsFullAndKeepsItsCount) {
  Randomize(7);
  MakeSnowParticles(1, 0, 300, 0, 20, 0, 10, 10, 10);
  const particles::System& s = sys(1);
  // A box placed at y = 20 with a height of 10 reports its position as 17.5.
  EXPECT_FLOAT_EQ(ParticlesPositionY(1), 17.5f);
  EXPECT_EQ(s.snow->flakes.size(), 300u);
  // Forty frames later there are still 300 flakes, all within (-5, 5], half the box height either
  // side. Flakes wrap around inside the box rather than die.
  for (int i = 0; i < 40; ++i) RefreshScreen();
  EXPECT_EQ(s.snow->flakes.size(), 300u);
  for (const particles::Flake& f : s.snow->flakes) {
    EXPECT_GT(f.position.y, -5.0f);
    EXPECT_LE(f.position.y, 5.0f);
  }
  // Rising flakes leave at the top of the box and come in at the bottom.
  MakeRisingParticles(2, 0, 100, 0, 0, 0, 4, 4, 4);
  // In a rising box of height 4, every flake moves up and starts below 2.
  for (const particles::Flake& f : sys(2).snow->flakes) {
    EXPECT_GT(f.velocity.y, 0.0f);
    EXPECT_LT(f.position.y, 2.0f);
  }
}

// One still particle on the view axis, seen from two distances: a sprite of the system's
// size over ten, in pixels the viewport height times that over the distance.
TEST_F(ParticlesTest, APointSpriteShrinksWithDistance) {
  // With size 20 the sprite is 2 units across, giving 72 × 2 / 10 = 14.4 pixels at distance 10 and
  // 7.2 pixels at 20, each checked within 1.
  MakeParticles(1, 0, 16, 20);
  SetParticleEmissions(1, 0);
  SetParticleGravity(1, 0);
  ColorParticles(1, 255, 0, 0);
  particles::System& s = sys(1);
  // The particle is added by hand at its default position, with the system colour, and liveCount
  // is made to match. With emission and gravity at zero, it is the only thing drawn and it stays
  // still.
  particles::Particle p;
  p.colour = p.fadeColour = s.colour;
  s.live.push_back(p);
  s.liveCount = 1;
  // The lambda counts non-zero pixels along the middle row or column. Each lit pixel must have red
  // near 255 and zero in the low 16 bits.
  auto litRun = [](bool across) {
    int n = 0;
    for (int i = 0; i < (across ? kWidth : kHeight); ++i) {
      const std::uint32_t c = across ? screenPixel(i, kHeight / 2) : screenPixel(kWidth / 2, i);
      if (c == 0) continue;
      EXPECT_NEAR(int(c >> 16 & 0xFF), 255, 1);
      EXPECT_EQ(c & 0xFFFF, 0u);
      ++n;
    }
    return n;
  };
  for (float distance : {10.0f, 20.0f}) {
    PositionCamera(0, 0, 0, -distance);
    PointCamera(0, 0, 0, 0);
    RefreshScreen();
    const float want = float(kHeight) * 2.0f / distance;
    EXPECT_NEAR(litRun(true), want, 1.0f) << "across at " << distance;
    EXPECT_NEAR(litRun(false), want, 1.0f) << "down at " << distance;
  }
  // Once the system is hidden, the middle row comes back unlit.
  HideParticles(1);
  RefreshScreen();
  EXPECT_EQ(litRun(true), 0);
}

TEST_F(ParticlesTest, SystemsSurviveADisplayModeChange) {
  Randomize(99);
  MakeParticles(1, 0, 32, 1);
  MakeSnowParticles(2, 0, 50, 0, 0, 0, 4, 4, 4);
  PositionCamera(0, 0, 0.5f, -6);
  PointCamera(0, 0, 0.5f, 0);
  for (int i = 0; i < 10; ++i) RefreshScreen();
  const int live = sys(1).liveCount;
  ASSERT_GT(live, 0);
  ASSERT_TRUE(SetDisplayMode(kWidth, kHeight, 32));
  ASSERT_EQ(ParticlesExist(1), 1);
  ASSERT_EQ(ParticlesExist(2), 1);
  EXPECT_EQ(sys(1).liveCount, live);
  EXPECT_EQ(sys(2).snow->flakes.size(), 50u);
  ASSERT_TRUE(sys(1).vertexBuffer);
  BackdropOn(0);
  BackdropColor(0, 0xFF000000u);
  // The counter is zeroed so the check covers this one frame. The bound assumes at least two
  // points for each of the live + 4 fountain particles, four more being emitted this frame, and
  // two for each of the 50 snow squares.
  GetCoreData()->polygonsDrawn = 0;
  RefreshScreen();
  EXPECT_EQ(errorCell, 0);
  // The fountain's points (a trail of two or more a particle) and the snow's squares.
  EXPECT_GE(GetCoreData()->polygonsDrawn, 2 * (live + 4) + 2 * 50);
  int lit = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) lit += screenPixel(x, y) != 0;
  EXPECT_GT(lit, 0);
}

}  // namespace
}  // namespace vexlor::testing
