// Fog, user clip planes and points through the reference renderer against worked values:
// fog amounts at known eye depths and distances, planes cutting where they lie in world
// space, and point squares of the worked size at the worked place.
#include <cmath>
#include <numbers>
#include <sstream>

#include "reference/reference_test_support.h"

namespace vexlor::reference::testing {
namespace {

using FogTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(FogTest);
using ClipPlaneTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(ClipPlaneTest);
using PointTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(PointTest);

constexpr float kPi = float(std::numbers::pi);
constexpr std::uint32_t kSurface = 0xFFC0C0C0;  // 192 grey
constexpr std::uint32_t kFogColour = 0xFF204080;

// A surface colour of 192 fogged by factor f (1: no fog) toward (32, 64, 128).
void expectFogged(std::uint32_t got, double f, const std::string& what) {
  EXPECT_NEAR(red(got), f * 192 + (1 - f) * 32, 1) << what << ", factor " << f;
  EXPECT_NEAR(green(got), f * 192 + (1 - f) * 64, 1) << what << ", factor " << f;
  EXPECT_NEAR(blue(got), f * 192 + (1 - f) * 128, 1) << what << ", factor " << f;
}

// Camera at world z = -5 looking down +z; the vertices are given in camera space and
// moved into world space, so eye depth and world z differ by 5.
Scene fogScene(std::vector<Vertex> cameraSpace, const Fog& fog) {
  for (Vertex& v : cameraSpace) v.position.z -= 5;
  Scene s = sceneWith(64, 64, 0xFF000000, {.diffuse = true}, std::move(cameraSpace));
  Draw d;
  d.view = translation(0, 0, 5);
  d.projection = perspective(kPi / 2, 1, 1, 100);
  d.cull = Cull::None;
  d.fog = fog;
  s.draws.push_back(d);
  return s;
}

// A square facing the camera at eye depth z, covering the whole picture.
std::vector<Vertex> wall(float z) {
  const float h = z * 1.5f;
  return {at(-h, h, z, kSurface), at(h, h, z, kSurface), at(-h, -h, z, kSurface),
          at(h, h, z, kSurface),  at(h, -h, z, kSurface), at(-h, -h, z, kSurface)};
}

TEST_P(FogTest, FogAmountsAtAWorkedDepth) {
  // The wall at eye depth 15; linear fog from 10 to 30 leaves (30 - 15) / 20 of the
  // surface; exp and exp2 with density 0.05 leave e^-0.75 and e^-(0.75^2). The wall is at
  // one depth, so vertex fog (factor per vertex) and table fog (per pixel) agree.
  struct Case {
    const char* name;
    FogMode vertexMode, tableMode;
    double factor;
  } cases[] = {
      {"vertex linear", FogMode::Linear, FogMode::None, 0.75},
      {"table linear", FogMode::None, FogMode::Linear, 0.75},
      {"vertex exp", FogMode::Exp, FogMode::None, std::exp(-0.75)},
      {"table exp", FogMode::None, FogMode::Exp, std::exp(-0.75)},
      {"vertex exp2", FogMode::Exp2, FogMode::None, std::exp(-0.5625)},
      {"table exp2", FogMode::None, FogMode::Exp2, std::exp(-0.5625)},
      {"table mode wins over vertex mode", FogMode::Exp, FogMode::Linear, 0.75},
      {"no mode, no fog", FogMode::None, FogMode::None, 1.0},
  };
  for (const Case& c : cases) {
    Fog fog{.enable = true, .vertexMode = c.vertexMode, .tableMode = c.tableMode, .start = 10, .end = 30,
            .density = 0.05f, .color = kFogColour, .range = false};
    const Picture p = render(fogScene(wall(15), fog));
    ASSERT_EQ(p.pixels.size(), 64u * 64u) << c.name;
    expectFogged(p.at(32, 32), c.factor, c.name);
    expectFogged(p.at(3, 60), c.factor, std::string(c.name) + ", corner");
  }
}

TEST_P(FogTest, TableFogFollowsEyeDepthAcrossASlope) {
  // A floor receding from eye depth 10 to 30 along the view direction: linear table fog
  // from 10 to 30 leaves 1 - (z - 10) / 20 at each pixel. The pixel at row y sees the floor
  // (y = -4) at depth z = 4 x 32 / (y - 32).
  const std::vector<Vertex> floor = {at(-40, -4, 10, kSurface), at(40, -4, 10, kSurface), at(-40, -4, 30, kSurface),
                                     at(40, -4, 10, kSurface),  at(40, -4, 30, kSurface), at(-40, -4, 30, kSurface)};
  Fog fog{.enable = true, .vertexMode = FogMode::None, .tableMode = FogMode::Linear, .start = 10, .end = 30,
          .density = 1, .color = kFogColour, .range = false};
  const Picture p = render(fogScene(floor, fog));
  ASSERT_EQ(p.pixels.size(), 64u * 64u);
  for (int y : {38, 40, 42, 44}) {
    const double z = 4.0 * 32 / (y - 32);
    expectFogged(p.at(32, y), 1 - (z - 10) / 20, "row " + std::to_string(y));
  }
}

TEST_P(FogTest, RangeFogUsesTheDistanceToTheEye) {
  // Three corners 20 from the eye at depths 20, 16 and 16: range fog is the same all over,
  // (30 - 20) / 20 = 0.5, where depth fog would vary from 0.5 to 0.7.
  const std::vector<Vertex> t = {at(0, 0, 20, kSurface), at(12, 0, 16, kSurface), at(0, 12, 16, kSurface)};
  for (bool range : {true, false}) {
    Fog fog{.enable = true, .vertexMode = FogMode::Linear, .tableMode = FogMode::None, .start = 10, .end = 30,
            .density = 1, .color = kFogColour, .range = range};
    const Picture p = render(fogScene(t, fog));
    ASSERT_EQ(p.pixels.size(), 64u * 64u);
    // (40, 20) is near the two corners at depth 16.
    if (range) {
      expectFogged(p.at(33, 31), 0.5, "range fog, near the far corner");
      expectFogged(p.at(40, 20), 0.5, "range fog, near the near corners");
    } else {
      EXPECT_GT(red(p.at(40, 20)), red(p.at(33, 31)) + 10) << "depth fog thins toward the nearer corners";
    }
  }
}

std::string rowsOf(const Picture& p, int y) {
  std::ostringstream s;
  for (int x = 0; x < p.width; ++x) s << (p.at(x, y) == 0xFFFFFFFF ? '#' : '.');
  return s.str();
}

TEST_P(ClipPlaneTest, PlanesCutWhereTheyLieInWorldSpace) {
  // Screen pixels as camera x and y; the world matrix moves the object 3 right, the view
  // moves the world 8 left, so screen x = world x - 8 = object x - 5. A plane given in
  // world space at x = 25.5 cuts at screen x = 17.5; taken in camera space it would cut at
  // 25.5, in object space at 20.5.
  struct Case {
    const char* name;
    std::uint32_t mask;
    ClipPlane planes[kMaxClipPlanes];
    int x0, x1, y0, y1;  // the pixels left, inclusive
  } cases[] = {
      {"x >= 25.5", 1, {{1, 0, 0, -25.5f}}, 18, 31, 0, 31},
      {"x <= 25.5", 1, {{-1, 0, 0, 25.5f}}, 0, 17, 0, 31},
      // World y = screen y (the view and world move only x).
      {"y >= 10.5, plane 4", 1u << 4, {{}, {}, {}, {}, {0, 2, 0, -21}}, 0, 31, 11, 31},
      {"a band: planes 0 and 5", 1 | 1u << 5, {{1, 0, 0, -20.5f}, {}, {}, {}, {}, {-1, 0, 0, 30.5f}}, 13, 22, 0, 31},
      {"a plane not enabled cuts nothing", 2, {{1, 0, 0, -25.5f}}, 0, 31, 0, 31},
  };
  for (const Case& c : cases) {
    Scene s = sceneWith(32, 32, 0xFF000000, {},
                        {at(-10, -10), at(60, -10), at(-10, 60), at(60, -10), at(60, 60), at(-10, 60)});
    Draw d = screenDraw(s);
    d.world = translation(3, 0, 0);
    d.view = translation(-8, 0, 0);
    d.clipPlaneMask = c.mask;
    std::copy(std::begin(c.planes), std::end(c.planes), d.clipPlanes.begin());
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 32u * 32u) << c.name;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool kept = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
        ASSERT_EQ(p.at(x, y) == 0xFFFFFFFF, kept) << c.name << ": pixel " << x << ", " << y << "\n" << rowsOf(p, y);
      }
  }
}

// The pixels a point covers: a square of side `size` centred on (cx, cy), with the
// top-left rule for pixel centres on its sides.
void expectSquare(const Picture& p, float cx, float cy, float size, const std::string& what) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const bool in = float(x) >= cx - size / 2 && float(x) < cx + size / 2 && float(y) >= cy - size / 2 &&
                      float(y) < cy + size / 2;
      ASSERT_EQ(p.at(x, y) != 0xFF000000, in) << what << ": pixel " << x << ", " << y;
    }
}

TEST_P(PointTest, PointsAreSquaresOfTheirSize) {
  struct Case {
    float x, y, size, min, max, covered;
  } cases[] = {
      {16, 16, 1, 1, 64, 1},       {16, 16, 2, 1, 64, 2},   {16, 16, 5, 1, 64, 5},
      {16, 16, 6, 1, 64, 6},       {16.5f, 15.5f, 3, 1, 64, 3},  // sides through pixel centres
      {10.25f, 20.75f, 4, 1, 64, 4},
      {16, 16, 2.5f, 1, 64, 2.5f},  // sides at 14.75 and 17.25: pixels 15 to 17
      {16, 16, 12, 1, 6, 6},  // clamped to the maximum
      {16, 16, 1, 3, 64, 3},  // and to the minimum
  };
  for (const Case& c : cases) {
    Scene s = sceneWith(32, 32, 0xFF000000, {}, {at(c.x, c.y)});
    Draw d = screenDraw(s, 0, Primitive::PointList);
    d.points.size = c.size;
    d.points.min = c.min;
    d.points.max = c.max;
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 32u * 32u);
    std::ostringstream what;
    what << "size " << c.size << " at " << c.x << ", " << c.y;
    expectSquare(p, c.x, c.y, c.covered, what.str());
  }
}

TEST_P(PointTest, PerVertexSizes) {
  std::vector<Vertex> v = {at(8, 8), at(22, 20)};
  v[0].pointSize = 3;
  v[1].pointSize = 8;
  Scene s = sceneWith(32, 32, 0xFF000000, {.pointSize = true}, v);
  s.draws.push_back(screenDraw(s, 0, Primitive::PointList));
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 32u * 32u);
  int covered = 0;
  for (std::uint32_t px : p.pixels) covered += px != 0xFF000000;
  EXPECT_EQ(covered, 9 + 64);
  EXPECT_NE(p.at(7, 7), 0xFF000000u);
  EXPECT_EQ(p.at(10, 8), 0xFF000000u);
  EXPECT_NE(p.at(18, 16), 0xFF000000u);
  EXPECT_NE(p.at(25, 23), 0xFF000000u);
  EXPECT_EQ(p.at(26, 24), 0xFF000000u);
}

TEST_P(PointTest, ScaledPointsShrinkWithDistance) {
  // A point on the view axis of a 64-pixel-high viewport: size 0.5 with A = 0, B = 0,
  // C = 1 covers 64 x 0.5 / distance pixels, clamped to [min, max].
  struct Case {
    float distance, min, max, covered;
  } cases[] = {{4, 1, 64, 8}, {8, 1, 64, 4}, {2, 1, 64, 16}, {2, 1, 10, 10}, {16, 3, 64, 3}};
  for (const Case& c : cases) {
    Scene s = sceneWith(64, 64, 0xFF000000, {}, {at(0, 0, c.distance)});
    Draw d;
    d.primitive = Primitive::PointList;
    d.projection = perspective(kPi / 2, 1, 1, 100);
    d.points = {.size = 0.5f, .min = c.min, .max = c.max, .sprite = false, .scale = true, .a = 0, .b = 0, .c = 1};
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 64u * 64u);
    expectSquare(p, 32, 32, c.covered, "distance " + std::to_string(c.distance) + ", max " + std::to_string(c.max));
  }
}

TEST_P(PointTest, SpriteTextureRunsFromTheTopLeft) {
  // A 2 x 2 texture (red, green / blue, white) across an 8-pixel sprite at (16, 16): the
  // sprite's top-left quarter is texel (0, 0).
  Scene s = sceneWith(32, 32, 0xFF000000, {}, {at(16, 16)});
  s.textures.push_back({2, 2, {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}}});
  Draw d = screenDraw(s, 0, Primitive::PointList);
  d.points.size = 8;
  d.points.sprite = true;
  d.stages[0].texture = 0;
  d.stages[0].colorOp = TextureOp::SelectArg1;
  d.stages[0].colorArg1 = arg::kTexture;
  s.draws.push_back(d);
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 32u * 32u);
  EXPECT_EQ(p.at(12, 12) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(p.at(19, 12) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(p.at(12, 19) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(p.at(19, 19) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(p.at(20, 20), 0xFF000000u);
}

}  // namespace
}  // namespace vexlor::reference::testing
