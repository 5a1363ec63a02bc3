// The device's conventions as the reference renderer maps them onto GL, each checked
// against worked values: byte order and row order of the picture, integer pixel centres
// with the top-left fill rule, clockwise front faces, depth 0..1 and the viewport's depth
// range, and row-vector matrices loaded unchanged.
#include <cmath>
#include <numbers>
#include <sstream>

#include "reference/reference_test_support.h"

namespace vexlor::reference::testing {
namespace {

using ConventionsTest = RendererTest;
VEXLOR_ON_BOTH_RENDERERS(ConventionsTest);

TEST_P(ConventionsTest, PictureIsArgbWordsTopRowFirst) {
  // A red band over the top four rows of a picture cleared to a colour with distinct bytes.
  const std::uint32_t clear = 0x80FF4020;
  Scene s = sceneWith(16, 12, clear, {.diffuse = true},
                      {at(-1, -1, 0.5f, 0xFFFF0000), at(17, -1, 0.5f, 0xFFFF0000), at(-1, 3.5f, 0.5f, 0xFFFF0000),
                       at(17, -1, 0.5f, 0xFFFF0000), at(17, 3.5f, 0.5f, 0xFFFF0000), at(-1, 3.5f, 0.5f, 0xFFFF0000)});
  s.draws.push_back(screenDraw(s));
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 16u * 12u);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(p.at(x, y), y < 4 ? 0xFFFF0000u : clear) << "pixel " << x << ", " << y;
}

// Which pixels a triangle covers under the device's rule: pixel (x, y) is sampled at
// (x, y); a centre exactly on an edge counts when the edge is a top edge (horizontal, the
// triangle below it) or a left edge.
std::vector<std::uint8_t> expectedCoverage(int width, int height, const float (&t)[3][2]) {
  float v[3][2];
  std::copy(&t[0][0], &t[0][0] + 6, &v[0][0]);
  auto edge = [](const float* a, const float* b, float x, float y) {
    return double(b[0] - a[0]) * double(y - a[1]) - double(b[1] - a[1]) * double(x - a[0]);
  };
  if (edge(v[0], v[1], v[2][0], v[2][1]) < 0) std::swap(v[1], v[2]);  // clockwise on screen
  std::vector<std::uint8_t> covered(std::size_t(width * height), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      bool in = true;
      for (int i = 0; i < 3 && in; ++i) {
        const float* a = v[i];
        const float* b = v[(i + 1) % 3];
        const double e = edge(a, b, float(x), float(y));
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        in = e > 0 || (e == 0 && topLeft);
      }
      covered[std::size_t(y * width + x)] = in;
    }
  return covered;
}

std::string coverageMap(const std::vector<std::uint8_t>& c, int width) {
  std::ostringstream s;
  for (std::size_t i = 0; i < c.size(); ++i) s << (c[i] ? '#' : '.') << ((i + 1) % std::size_t(width) ? "" : "\n");
  return s.str();
}

TEST_P(ConventionsTest, TrianglesCoverThePixelsOfTheTopLeftRuleWithIntegerCentres) {
  struct Case {
    const char* name;
    float v[3][2];
  } cases[] = {
      // Top and left edges through pixel centres are in, the hypotenuse (right side) out.
      {"top-left right angle", {{2, 2}, {10, 2}, {2, 10}}},
      // Right and bottom edges through centres are out, the hypotenuse (left side) in.
      {"bottom-right right angle", {{10, 2}, {10, 10}, {2, 10}}},
      // Edges halfway between centres: an implementation sampling at half-integers would
      // cover columns 1..3 and rows 1..4 instead of 2..4 and 2..5.
      {"half-integer edges, upper half", {{1.5f, 1.5f}, {4.5f, 1.5f}, {4.5f, 5.5f}}},
      {"half-integer edges, lower half", {{1.5f, 1.5f}, {4.5f, 5.5f}, {1.5f, 5.5f}}},
      {"slanted, fractional", {{3.25f, 1.5f}, {12.75f, 6.25f}, {5.5f, 13.0f}}},
      {"thin sliver", {{1, 3}, {14, 4}, {1, 3.75f}}},
      {"flat bottom with vertices on centres", {{8, 1}, {13, 9}, {3, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "counter-clockwise" : "clockwise");
      std::vector<Vertex> v;
      for (int i = 0; i < 3; ++i) {
        const int k = reversed ? 2 - i : i;
        v.push_back(at(c.v[k][0], c.v[k][1]));
      }
      Scene s = sceneWith(16, 16, 0xFF000000, {}, v);
      s.draws.push_back(screenDraw(s));
      const Picture p = render(s);
      ASSERT_EQ(p.pixels.size(), 256u);
      std::vector<std::uint8_t> got(256);
      for (std::size_t i = 0; i < 256; ++i) got[i] = p.pixels[i] == 0xFFFFFFFF;
      const std::vector<std::uint8_t> want = expectedCoverage(16, 16, c.v);
      EXPECT_EQ(got, want) << "GL:\n" << coverageMap(got, 16) << "rule:\n" << coverageMap(want, 16);
    }
  }
}

TEST_P(ConventionsTest, EdgePixelsOfAKnownTriangle) {
  // (2, 2), (10, 2), (2, 10): the top edge y = 2 and left edge x = 2 are in, the
  // hypotenuse x + y = 12 is out.
  Scene s = sceneWith(16, 16, 0xFF000000, {}, {at(2, 2), at(10, 2), at(2, 10)});
  s.draws.push_back(screenDraw(s));
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 256u);
  struct Pixel {
    int x, y;
    bool in;
  } pixels[] = {{2, 2, true},  {9, 2, true},  {10, 2, false}, {2, 9, true},  {2, 10, false}, {5, 6, true},
                {6, 6, false}, {1, 5, false}, {5, 1, false},  {3, 8, true},  {4, 8, false}};
  for (const Pixel& px : pixels)
    EXPECT_EQ(p.at(px.x, px.y) == 0xFFFFFFFF, px.in) << "pixel " << px.x << ", " << px.y;
  int count = 0;
  for (std::uint32_t v : p.pixels) count += v == 0xFFFFFFFF;
  EXPECT_EQ(count, 36);  // 8 + 7 + ... + 1
}

TEST_P(ConventionsTest, ClockwiseTrianglesAreFrontFacing) {
  // On screen (y down), (2, 2) -> (12, 2) -> (2, 12) runs clockwise.
  struct Case {
    Cull cull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  } cases[] = {{Cull::None, true, true}, {Cull::Ccw, true, false}, {Cull::Cw, false, true}};
  for (const Case& c : cases) {
    for (bool clockwise : {true, false}) {
      Scene s = sceneWith(16, 16, 0xFF000000, {}, {});
      s.meshes[0].vertices = clockwise ? std::vector<Vertex>{at(2, 2), at(12, 2), at(2, 12)}
                                       : std::vector<Vertex>{at(2, 2), at(2, 12), at(12, 2)};
      Draw d = screenDraw(s);
      d.cull = c.cull;
      s.draws.push_back(d);
      const Picture p = render(s);
      ASSERT_EQ(p.pixels.size(), 256u);
      EXPECT_EQ(p.at(4, 4) == 0xFFFFFFFF, clockwise ? c.clockwiseDrawn : c.counterClockwiseDrawn)
          << "cull " << int(c.cull) << (clockwise ? ", clockwise" : ", counter-clockwise");
    }
  }
}

TEST_P(ConventionsTest, VertexColoursInterpolateToTheCentre) {
  // The centroid of (4, 4), (40, 4), (4, 40) is the pixel centre (16, 16), where each
  // vertex weighs a third: 255 / 3 = 85 of each colour.
  Scene s = sceneWith(48, 48, 0xFF000000, {.diffuse = true},
                      {at(4, 4, 0.5f, 0xFFFF0000), at(40, 4, 0.5f, 0xFF00FF00), at(4, 40, 0.5f, 0xFF0000FF)});
  s.draws.push_back(screenDraw(s));
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 48u * 48u);
  const std::uint32_t c = p.at(16, 16);
  EXPECT_NEAR(red(c), 85, 1);
  EXPECT_NEAR(green(c), 85, 1);
  EXPECT_NEAR(blue(c), 85, 1);
  // At a vertex's own pixel its colour is whole.
  EXPECT_EQ(p.at(4, 4) & 0xFFFFFF, 0xFF0000u);
}

TEST_P(ConventionsTest, FlatShadingTakesTheFirstVertexColour) {
  Scene s = sceneWith(16, 16, 0xFF000000, {.diffuse = true},
                      {at(2, 2, 0.5f, 0xFF00FF00), at(14, 2, 0.5f, 0xFFFF0000), at(2, 14, 0.5f, 0xFF0000FF)});
  Draw d = screenDraw(s);
  d.shade = ShadeMode::Flat;
  s.draws.push_back(d);
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 256u);
  EXPECT_EQ(p.at(4, 4), 0xFF00FF00u);
  EXPECT_EQ(p.at(10, 3), 0xFF00FF00u);
}

TEST_P(ConventionsTest, NearerTriangleWinsInEitherOrder) {
  const std::uint32_t nearColour = 0xFF00FF00, farColour = 0xFFFF0000;
  for (bool nearFirst : {true, false}) {
    Scene s = sceneWith(16, 16, 0xFF000000, {.diffuse = true}, {});
    auto& v = s.meshes[0].vertices;
    const std::vector<Vertex> nearTri = {at(1, 1, 0.25f, nearColour), at(12, 1, 0.25f, nearColour), at(1, 12, 0.25f, nearColour)};
    const std::vector<Vertex> farTri = {at(4, 4, 0.75f, farColour), at(15, 4, 0.75f, farColour), at(4, 15, 0.75f, farColour)};
    for (const auto* t : nearFirst ? std::array{&nearTri, &farTri} : std::array{&farTri, &nearTri})
      v.insert(v.end(), t->begin(), t->end());
    Draw d = screenDraw(s);
    d.depth.func = Compare::Less;
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 256u);
    EXPECT_EQ(p.at(6, 6), nearColour) << (nearFirst ? "near drawn first" : "far drawn first");
    EXPECT_EQ(p.at(12, 6), farColour);
  }
}

TEST_P(ConventionsTest, DepthRunsFromZeroToOneAndThroughTheViewportRange) {
  // A triangle at clip z; drawn with Less against the cleared depth. GL's own -1..1 clip
  // range would keep z = -0.25 and store z = 0.5 as 0.75.
  struct Case {
    float z, minZ, maxZ, clearZ;
    bool drawn;
  } cases[] = {
      {0.5f, 0, 1, 0.6f, true},     {0.5f, 0, 1, 0.4f, false},  {0.0f, 0, 1, 1.0f, true},
      {-0.25f, 0, 1, 1.0f, false},  {1.25f, 0, 1, 1.0f, false}, {0.99f, 0, 1, 1.0f, true},
      {0.5f, 0.5f, 1, 0.7f, false},  // stored as 0.75
      {0.5f, 0.5f, 1, 0.8f, true},
  };
  for (const Case& c : cases) {
    Scene s = sceneWith(16, 16, 0xFF000000, {}, {at(2, 2, c.z), at(14, 2, c.z), at(2, 14, c.z)});
    s.minZ = c.minZ;
    s.maxZ = c.maxZ;
    s.clearZ = c.clearZ;
    Draw d = screenDraw(s);
    d.depth.func = Compare::Less;
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 256u);
    EXPECT_EQ(p.at(4, 4) == 0xFFFFFFFF, c.drawn)
        << "z " << c.z << ", depth range " << c.minZ << ".." << c.maxZ << ", cleared to " << c.clearZ;
  }
}

TEST_P(ConventionsTest, NearAndFarPlanesCutWhereTheyLie) {
  // A square over the whole picture whose clip z rises with x: z = (x - 10.5) / 16, so
  // the near plane (z = 0) cuts at x = 10.5 and the far plane (z = 1) at x = 26.5. No depth
  // test: only the clipping decides.
  auto z = [](float x) { return (x - 10.5f) / 16.0f; };
  Scene s = sceneWith(32, 8, 0xFF000000, {},
                      {at(-10, -2, z(-10)), at(40, -2, z(40)), at(-10, 10, z(-10)), at(40, -2, z(40)),
                       at(40, 10, z(40)), at(-10, 10, z(-10))});
  Draw d = screenDraw(s);
  d.depth.test = false;
  s.draws.push_back(d);
  const Picture p = render(s);
  ASSERT_EQ(p.pixels.size(), 32u * 8u);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(p.at(x, y) == 0xFFFFFFFF, x >= 11 && x <= 26) << "pixel " << x << ", " << y;
}

TEST_P(ConventionsTest, RowVectorMatricesPlacePointsWhereWorked) {
  // 64 x 64, 90 degrees, camera at (0, 0, -5) looking at the origin: a point at camera
  // (x, y, z) lands on pixel (32 + 32 x / z, 32 - 32 y / z).
  struct Case {
    Matrix world;
    Vec3 object;
    int x, y;
  } cases[] = {
      {translation(1, 0.5f, 3), {1, 1, 0}, 40, 26},                 // camera (2, 1.5, 8)
      {translation(-2, -1, 0), {0, 0, 3}, 24, 36},                  // camera (-2, -1, 8)
      {rotationY(float(std::numbers::pi) / 2), {0, 2, -3}, 13, 19},  // world (-3, 2, 0), camera (-3, 2, 5): 12.8, 19.2
      {multiply(scaling(2, 2, 2), translation(0, 0, 1)), {1.5f, 0, 1}, 44, 32},  // world (3, 0, 3), camera (3, 0, 8)
  };
  for (const Case& c : cases) {
    Scene s = sceneWith(64, 64, 0xFF000000, {}, {});
    Vertex v;
    v.position = c.object;
    s.meshes[0].vertices = {v};
    Draw d;
    d.primitive = Primitive::PointList;
    d.world = c.world;
    d.view = lookAt({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    d.projection = perspective(float(std::numbers::pi) / 2, 1, 1, 100);
    s.draws.push_back(d);
    const Picture p = render(s);
    ASSERT_EQ(p.pixels.size(), 64u * 64u);
    std::vector<std::pair<int, int>> lit;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (p.at(x, y) == 0xFFFFFFFF) lit.emplace_back(x, y);
    ASSERT_EQ(lit.size(), 1u) << "object (" << c.object.x << ", " << c.object.y << ", " << c.object.z << ")";
    EXPECT_EQ(lit[0], std::make_pair(c.x, c.y));
  }
}

}  // namespace
}  // namespace vexlor::reference::testing
