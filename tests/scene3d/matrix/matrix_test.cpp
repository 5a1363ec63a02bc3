// Tiled height grids in a started engine: the errors, the ground under a point, shifting,
// the vertices an update writes, index chunks of large grids, the pictures the camera
// passes draw, and a display mode change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "image/image_module.h"
#include "scene3d/matrix/matrix_module.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/display.h"
#include "vexlor/matrix.h"
#include "vexlor/vectors.h"

namespace vexlor::testing {
namespace {

constexpr int kWidth = 96, kHeight = 72;

class MatrixTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(kWidth, kHeight);
    AutoFramingOff();
    BackdropOn(0);
    BackdropColor(0, 0xFF000000u);
  }

  static matrix::Grid& grid(int n) { return *matrix::findGrid(n); }
  static const matrix::GridVertex& vertex(int n, int tileX, int tileZ, int corner) {
    const matrix::Grid& g = grid(n);
    return g.vertices[std::size_t(4 * (tileX + tileZ * g.tilesX) + corner)];
  }
  static int litPixels() {
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) lit += screenPixel(x, y) != 0;
    return lit;
  }
};

TEST_F(MatrixTest, ErrorCodesInTheOrderTheCommandsCheck) {
  MakeMatrix(1, 10, 10, 2, 2);
  ASSERT_EQ(errorCell, 0);
  MakeVector3(5);
  expectCodes({
      {"make: number 0", [] { MakeMatrix(0, 10, 10, 2, 2); }, 7010},
      {"make: number above the range", [] { MakeMatrix(22000001, 10, 10, 2, 2); }, 7010},
      {"make: taken, before the sizes", [] { MakeMatrix(1, 0, 10, 2, 2); }, 7009},
      {"make: width 0", [] { MakeMatrix(2, 0, 10, 2, 2); }, 7011},
      {"make: depth negative", [] { MakeMatrix(2, 10, -1, 2, 2); }, 7011},
      {"make: width before tiles", [] { MakeMatrix(2, 0, 10, 0, 2); }, 7011},
      {"make: no tiles down", [] { MakeMatrix(2, 10, 10, 2, 0); }, 7012},
      {"make: width under one unit", [] { MakeMatrix(2, 0.5f, 10, 2, 2); }, 7015},
      {"delete: missing", [] { DeleteMatrix(2); }, 7013},
      {"fill: tile 0", [] { FillMatrix(1, 3, 0); }, 7016},
      {"fill: tile past the cells", [] { FillMatrix(1, 3, 2); }, 7016},
      {"fill: missing before tile", [] { FillMatrix(2, 3, 0); }, 7013},
      {"height: far corner", [] { SetMatrixHeight(1, 2, 2, 5); }, 0},
      {"height: past the far corner", [] { SetMatrixHeight(1, 3, 2, 5); }, 7017},
      {"height: negative", [] { GetMatrixHeight(1, 0, -1); }, 7017},
      {"normal: outside", [] { SetMatrixNormal(1, 0, 3, 0, 1, 0); }, 7017},
      {"tile: far corner is no tile", [] { SetMatrixTile(1, 2, 2, 1); }, 7017},
      {"tile: cell 0", [] { SetMatrixTile(1, 1, 1, 0); }, 7016},
      {"texture: image number 0", [] { PrepareMatrixTexture(1, 0, 1, 1); }, 501},
      {"texture: missing image", [] { PrepareMatrixTexture(1, 40, 1, 1); }, 502},
      {"texture: missing matrix first", [] { PrepareMatrixTexture(2, 0, 1, 1); }, 7013},
      {"exist: number 0", [] { MatrixExist(0); }, 7010},
      {"exist: missing is no error", [] { MatrixExist(2); }, 0},
      {"position: missing", [] { PositionMatrix(2, 0, 0, 0); }, 7013},
      {"position: missing vector", [] { PositionMatrixToVector(1, 6); }, 7801},
      {"position: from a vector", [] { PositionMatrixToVector(1, 5); }, 0},
      {"scale: number 0", [] { SetMatrixScale(0, 100, 100, 100); }, 7006},
      {"rotate: missing", [] { SetMatrixRotationY(2, 10); }, 7008},
      {"turn: missing", [] { TurnMatrixLeft(2, 10); }, 7008},
      {"angle: missing", [] { MatrixAngleX(2); }, 7008},
      {"ground: missing", [] { GetGroundHeight(2, 0, 0); }, 7013},
  });
  EXPECT_EQ(MatrixExist(1), 1);
  EXPECT_EQ(MatrixExist(2), 0);
}

TEST_F(MatrixTest, WidthsAreWholeUnitsAndTheCameraFramesTheGrid) {
  AutoFramingOn();
  MakeMatrix(1, 10.9f, 4, 5, 2);
  ASSERT_EQ(errorCell, 0);
  EXPECT_EQ(grid(1).width, 10);
  EXPECT_FLOAT_EQ(vertex(1, 4, 1, 2).x, 10.0f);  // far corner of the last tile
  EXPECT_FLOAT_EQ(vertex(1, 4, 1, 2).y, 4.0f);
  EXPECT_EQ(grid(1).vertices.size(), 5u * 2u * 4u);
  EXPECT_NE(CameraPositionX(0), 0.0f);  // moved to look at the new grid
  EXPECT_EQ(MatrixWireframeState(1), 1);
  EXPECT_EQ(MatrixTilesExist(1), 0);
  EXPECT_FLOAT_EQ(MatrixAngleX(1), 90.0f);
}

// The vertex memory of a huge grid is tiles across x tiles down x 144 bytes: in 32 bits
// it wraps round to a small buffer that the vertices would overrun.
TEST_F(MatrixTest, AGridTooLargeForMemoryIsRefusedWholeInsteadOfWrappingItsSize) {
  os::headless::clearMessageBoxLog();
  MakeMatrix(1, 1000, 1000, 65536, 65536);  // 2^32 tiles: a 32-bit size would be 0
  EXPECT_EQ(errorCell, 7015);
  EXPECT_EQ(MatrixExist(1), 0);
  ASSERT_FALSE(os::headless::messageBoxLog().empty());
  EXPECT_NE(os::headless::messageBoxLog().back().find("Failed to allocate vertex memory for matrix creation"),
            std::string::npos);
}

TEST_F(MatrixTest, GroundHeightLiesOnTheTriangleOfTheTileUnderThePoint) {
  // Tiles of 2 x 4 units; tile (1, 0) has corners h(1,0) = 0, h(2,0) = 10, h(1,1) = 0,
  // h(2,1) = 20. Its diagonal runs from (2, 0) to (4, 4).
  MakeMatrix(1, 6, 8, 3, 2);
  SetMatrixHeight(1, 2, 0, 10);
  SetMatrixHeight(1, 2, 1, 20);
  SetMatrixHeight(1, 3, 2, 7);
  struct Case {
    const char* name;
    float x, z, height;
  } cases[] = {
      {"lowest corner", 2, 0, 0},
      {"corner across x", 4, 0, 10},
      {"far corner", 4, 4, 20},
      {"corner down z", 2, 4, 0},
      // s = 0.75 > t = 0.25: triangle (1,0) (2,0) (2,1): 0 + 0.75 * 10 + 0.25 * 10.
      {"below the diagonal", 3.5f, 1, 10},
      // s = 0.25 < t = 0.75: triangle (1,0) (1,1) (2,1): 0 + 0.75 * 0 + 0.25 * 20.
      {"above the diagonal", 2.5f, 3, 5},
      {"on the diagonal", 3, 2, 10},
      {"far corner of the grid", 6, 8, 7},
      {"past the far edges", 50, 50, 7},
      {"before the near edge", -0.5f, 0, 0},
      {"far before the near edge", -30, 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(GetGroundHeight(1, c.x, c.z), c.height, 1e-4f) << c.name;
  // The placement does not move the ground.
  PositionMatrix(1, 100, 5, 100);
  EXPECT_NEAR(GetGroundHeight(1, 3.5f, 1), 10, 1e-4f);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(MatrixTest, ShiftsMoveEveryPointOneStepAndWrapTheSeam) {
  // 3 x 2 tiles: grid points 4 across, 3 down, each height 10 z + x.
  MakeMatrix(1, 3, 2, 3, 2);
  for (int z = 0; z <= 2; ++z)
    for (int x = 0; x <= 3; ++x) SetMatrixHeight(1, x, z, float(10 * z + x));
  auto rows = [] {
    std::vector<float> out;
    for (int z = 0; z <= 2; ++z)
      for (int x = 0; x <= 3; ++x) out.push_back(GetMatrixHeight(1, x, z));
    return out;
  };
  const std::vector<float> start = rows();
  ShiftMatrixUp(1);  // row k + 1 = old row k; row 0 = old row Z - 1
  EXPECT_EQ(rows(), (std::vector<float>{10, 11, 12, 13, 0, 1, 2, 3, 10, 11, 12, 13}));
  ShiftMatrixDown(1);  // back: row k = old row k + 1; row Z = old row 1
  EXPECT_EQ(rows(), (std::vector<float>{0, 1, 2, 3, 10, 11, 12, 13, 0, 1, 2, 3}));
  for (int x = 0; x <= 3; ++x) SetMatrixHeight(1, x, 2, float(20 + x));
  ASSERT_EQ(rows(), start);
  ShiftMatrixRight(1);  // column c + 1 = old column c; column 0 = old column X - 1
  EXPECT_EQ(rows(), (std::vector<float>{2, 0, 1, 2, 12, 10, 11, 12, 22, 20, 21, 22}));
  ShiftMatrixLeft(1);
  EXPECT_EQ(rows(), (std::vector<float>{0, 1, 2, 0, 10, 11, 12, 10, 20, 21, 22, 20}));
  // The vertices follow at once: tile (0, 1)'s lowest corner is point (0, 1).
  EXPECT_FLOAT_EQ(vertex(1, 0, 1, 0).z, -10.0f);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(MatrixTest, UpdateWritesHeightsNormalsAndCellsIntoEveryTileSharingAPoint) {
  MakeMatrix(1, 4, 4, 2, 2);
  ASSERT_TRUE(image::makeImage(7, 64, 64));
  PrepareMatrixTexture(1, 7, 2, 2);
  EXPECT_EQ(MatrixTileCount(1), 4);
  EXPECT_EQ(MatrixTilesExist(1), 1);
  EXPECT_EQ(MatrixWireframeState(1), 0);
  SetMatrixHeight(1, 1, 1, 3);
  SetMatrixNormal(1, 1, 1, 0.6f, 0.8f, 0);
  SetMatrixTile(1, 1, 0, 4);
  SetMatrixTrim(1, 0.01f, 0.02f);
  // Stored, not yet drawn.
  EXPECT_FLOAT_EQ(vertex(1, 0, 0, 2).z, 0.0f);
  UpdateMatrix(1);
  // Point (1, 1) is corner 2 of tile (0, 0), 3 of (0, 1), 0 of (1, 1) and 1 of (1, 0).
  for (auto [tx, tz, corner] : {std::tuple{0, 0, 2}, {0, 1, 3}, {1, 1, 0}, {1, 0, 1}}) {
    const matrix::GridVertex& v = vertex(1, tx, tz, corner);
    EXPECT_FLOAT_EQ(v.z, -3.0f);
    EXPECT_FLOAT_EQ(v.nx, 0.6f);  // the world normal in the grid's frame: (nx, nz, -ny)
    EXPECT_FLOAT_EQ(v.ny, 0.0f);
    EXPECT_FLOAT_EQ(v.nz, -0.8f);
  }
  EXPECT_FLOAT_EQ(vertex(1, 0, 0, 0).z, 0.0f);
  // Cell 4 of 2 x 2 is the bottom right quarter of the texture, pulled in by the trim.
  const float want[4][2] = {{0.51f, 0.98f}, {0.51f, 0.52f}, {0.99f, 0.52f}, {0.99f, 0.98f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(vertex(1, 1, 0, i).u, want[i][0]) << i;
    EXPECT_FLOAT_EQ(vertex(1, 1, 0, i).v, want[i][1]) << i;
  }
  // The buffer the device draws holds the same.
  const matrix::Grid& g = grid(1);
  EXPECT_EQ(std::memcmp(g.vertexBuffer->data(), g.vertices.data(), g.vertices.size() * sizeof(matrix::GridVertex)), 0);
}

TEST_F(MatrixTest, TexturesAreStretchedToPowerOfTwoSides) {
  MakeMatrix(1, 4, 4, 2, 2);
  ASSERT_TRUE(image::makeImage(7, 300, 200));
  PrepareMatrixTexture(1, 7, 1, 1);
  ASSERT_EQ(errorCell, 0);
  const gpu::SurfaceDesc level = image::levelZero(image::imageTexture(7));
  EXPECT_EQ(level.width, 512u);
  EXPECT_EQ(level.height, 256u);
  // A divide of 0 leaves everything as it was.
  PrepareMatrixTexture(1, 7, 0, 3);
  EXPECT_EQ(MatrixTileCount(1), 1);
}

// Seen from straight above, a lit white grid covers its square of the screen.
class MatrixDrawTest : public MatrixTest {
 protected:
  void lookDownOn(float centre, float height) {
    PositionCamera(0, centre, height, centre);
    RotateCamera(0, 90, 0, 0);
  }
};

TEST_F(MatrixDrawTest, A200By200GridDrawsInFourIndexChunks) {
  MakeMatrix(1, 200, 200, 200, 200);
  SetMatrixWireframeOff(1);
  const matrix::Grid& g = grid(1);
  ASSERT_EQ(g.chunks.size(), 4u);
  std::uint32_t triangles = 0;
  for (std::size_t i = 0; i < g.chunks.size(); ++i) {
    EXPECT_EQ(g.chunks[i].firstVertex, 4u * 10922u * i);
    triangles += g.chunks[i].triangles;
  }
  EXPECT_EQ(g.chunks[0].triangles, 21844u);
  EXPECT_EQ(g.chunks[3].triangles, 80000u - 3u * 21844u);
  EXPECT_EQ(triangles, 80000u);

  // A 100 x 100 grid still fits one buffer.
  MakeMatrix(2, 10, 10, 100, 100);
  EXPECT_EQ(grid(2).chunks.size(), 1u);
  DeleteMatrix(2);

  // Every chunk shows: each takes about a quarter of the rows of tiles.
  lookDownOn(100, 180);
  RefreshScreen();
  EXPECT_EQ(GetCoreData()->polygonsDrawn, 80000);
  const float f = 1.0f / std::tan(61.962135f * 0.017453292f / 2.0f);  // the default field of view
  for (float z : {20.0f, 70.0f, 130.0f, 180.0f}) {
    const int y = int(std::lround(kHeight / 2.0f - (z - 100.0f) / 180.0f * f * kHeight / 2.0f));
    EXPECT_NE(screenPixel(kWidth / 2, y), 0u) << "rows near z = " << z;
  }
}

TEST_F(MatrixDrawTest, AGridCrossingTheNearPlaneIsClippedNotDropped) {
  // Tiles of 50 units: the one under the camera reaches behind it and far ahead.
  MakeMatrix(1, 100, 100, 2, 2);
  SetMatrixWireframeOff(1);
  PositionCamera(0, 30, 2, 30);
  PointCamera(0, 30, 0, 40);
  RefreshScreen();
  // The ground fills the bottom of the view; the sky above the horizon stays black.
  for (int x : {0, kWidth / 2, kWidth - 1}) EXPECT_NE(screenPixel(x, kHeight - 1), 0u) << x;
  EXPECT_EQ(screenPixel(kWidth / 2, 0), 0u);
}

TEST_F(MatrixDrawTest, GhostsAndPriorityDrawInTheLatePass) {
  MakeMatrix(1, 10, 10, 2, 2);
  SetMatrixWireframeOff(1);
  lookDownOn(5, 12);
  RefreshScreen();
  const std::uint32_t solid = screenPixel(kWidth / 2, kHeight / 2);
  ASSERT_NE(solid, 0u);
  // Which pass draws it: the first is switched off, the second is not.
  const auto first = GetLinkTable().matrix.DrawFirst;
  GetLinkTable().matrix.DrawFirst = nullptr;
  RefreshScreen();
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), 0u);
  GhostMatrixOn(1, 2);  // source colour / one: over black, the same colour again
  RefreshScreen();
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), solid);
  GhostMatrixOff(1);
  RefreshScreen();
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), 0u);
  SetMatrixPriority(1, 1);
  RefreshScreen();
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), solid);
  GetLinkTable().matrix.DrawFirst = first;
}

TEST_F(MatrixDrawTest, GridsSurviveADisplayModeChange) {
  MakeMatrix(1, 10, 10, 4, 4);
  SetMatrixWireframeOff(1);
  SetMatrixHeight(1, 2, 2, 1.5f);
  UpdateMatrix(1);
  SetMatrixHeight(1, 1, 1, 4);  // stored but not applied: the picture must not change
  std::vector<matrix::GridVertex> before = grid(1).vertices;
  ASSERT_TRUE(SetDisplayMode(kWidth, kHeight, 32));
  ASSERT_EQ(MatrixExist(1), 1);
  const matrix::Grid& g = grid(1);
  ASSERT_TRUE(g.vertexBuffer);
  EXPECT_EQ(std::memcmp(g.vertexBuffer->data(), before.data(), before.size() * sizeof(matrix::GridVertex)), 0);
  EXPECT_FLOAT_EQ(GetMatrixHeight(1, 1, 1), 4.0f);
  BackdropOn(0);
  BackdropColor(0, 0xFF000000u);
  PositionCamera(0, 5, 12, 5);
  RotateCamera(0, 90, 0, 0);
  RefreshScreen();
  EXPECT_GT(litPixels(), kWidth * kHeight / 4);
  EXPECT_EQ(GetCoreData()->polygonsDrawn, 32);
}

}  // namespace
}  // namespace vexlor::testing
