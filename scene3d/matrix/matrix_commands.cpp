// The matrix commands programs call (include/vexlor/matrix.h).
#include <cmath>
#include <new>

#include "image/image_module.h"
#include "scene3d/maths/vector_link.h"
#include "scene3d/matrix/matrix_module.h"
#include "vexlor/image.h"
#include "vexlor/maths.h"
#include "vexlor/matrix.h"

namespace vexlor {

using namespace matrix;

namespace {

// Runs the change only on a grid that passes checkedGrid; an illegal or missing number raises and
// the change is skipped.
template <typename Change>
void change(int number, Change c) {
  if (Grid* g = checkedGrid(number)) c(*g);
}

// Returns the reader's result for a valid grid; otherwise the error has been raised and a zero of
// the reader's return type comes back, 0 for MatrixTileCount and 0.0f for MatrixPositionX.
template <typename Read>
auto query(int number, Read read) -> decltype(read(std::declval<Grid&>())) {
  Grid* g = checkedGrid(number);
  return g ? read(*g) : decltype(read(std::declval<Grid&>()))(0);
}

// The placement commands: a new world matrix after every change.
template <typename Change>
void place(int number, Change c) {
  // Checks with the placement error codes, and after the change rebuilds the world matrix and the
  // look, up and right axes that later moves use.
  if (Grid* g = checkedPlacedGrid(number)) {
    c(*g);
    rebuildWorld(*g);
  }
}

template <typename Read>
float placedQuery(int number, Read read) {
  const Grid* g = checkedPlacedGrid(number);
  return g ? read(*g) : 0.0f;
}

// Limits are inclusive: points run 0 to tilesX, so heights and normals pass tilesX, while
// SetMatrixTile passes tilesX - 1 because there is one tile fewer than points each way.
bool onGrid(int x, int z, int xLimit, int zLimit) {
  if (x < 0 || z < 0 || x > xLimit || z > zLimit) {
    RaiseRuntimeError(kGridPositionIllegal);
    return false;
  }
  return true;
}

int cellCount(const Grid& g) { return g.divideAcross * g.divideDown; }

// Tiles number 1 to divideAcross times divideDown; with divides of 4 by 2, tiles 1 to 8 pass and 0
// or 9 raise kTileIllegal.
bool validTile(const Grid& g, int tile) {
  if (tile < 1 || tile > cellCount(g)) {
    RaiseRuntimeError(kTileIllegal);
    return false;
  }
  return true;
}

// Grid points moved one step on with wrap-around: the point at `to(i)` takes the old
// point `from(i)` for every i. Heights, normals and cells move together.
template <typename Map>
void shiftPoints(Grid& g, Map map) {
  // The copy is needed because every target reads an old point; if it cannot be made the grid
  // stays as it was.
  std::vector<GridPoint> old;
  try {
    old = g.points;
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int z = 0; z <= g.tilesZ; ++z)
    for (int x = 0; x <= g.tilesX; ++x) {
      const auto [fx, fz] = map(x, z);
      g.point(x, z) = old[g.pointIndex(fx, fz)];
    }
  // Pushes the moved heights, normals and tiles into the vertex array and the device buffer.
  updateVertices(g);
}

// Where a point of the new grid comes from. Row or column 0 and the last one stand for
// the same seam, so the wrapped-in edge is the old second-to-last (or second) one.
int fromBelow(int k, int last) { return k == 0 ? last - 1 : k - 1; }
// Example with last = 4: fromBelow fills 0 from 3, 1 from 0 and 4 from 3; fromAbove fills 0 from
// 1, 3 from 4 and 4 from 1, so both seam rows end up equal.
int fromAbove(int k, int last) { return k == last ? 1 : k + 1; }

void turn(Grid& g, float yaw, float pitch, float roll) {
  if (!g.freeRotation) {
    // Free rotation starts from the rotation the angles give, so a grid lying flat stays
    // flat when it turns.
    g.pitch = g.angles.x;
    g.yaw = g.angles.y;
    g.roll = g.angles.z;
    g.freeRotation = true;
  }
  // Each call adds to the free angles; the SetMatrixRotation commands and PointMatrix return to
  // the fixed angles by clearing freeRotation.
  g.yaw += yaw;
  g.pitch += pitch;
  g.roll += roll;
}

// fmod keeps the sign of its argument, so a negative remainder is moved up: -90 gives 270 and 450
// gives 90.
float wrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  return a < 0 ? a + 360.0f : a;
}

}  // namespace

// ---- Making and shaping -------------------------------------------------------------------

void MakeMatrix(int number, float width, float depth, int tilesAcross, int tilesDown) {
  // Subtracting 1 and comparing unsigned folds both bounds into one test: numbers 1 to 22000000
  // pass, while 0 and negatives wrap to huge values and fail.
  if (static_cast<std::uint32_t>(number - 1) > 21999999u) return RaiseRuntimeError(kMatrixNumberIllegal);
  if (findGrid(number)) return RaiseRuntimeError(kMatrixExists);
  if (!(width > 0.0f) || !(depth > 0.0f)) return RaiseRuntimeError(kSizeIllegal);
  if (tilesAcross <= 0 || tilesDown <= 0) return RaiseRuntimeError(kTileCountIllegal);
  // Whole units: a width of 10.9 makes a grid 10 wide. Sizes past the int range are as
  // unbuildable as they are unreasonable.
  const int w = width >= 2147483520.0f ? 0 : int(width);
  const int d = depth >= 2147483520.0f ? 0 : int(depth);
  Grid g;
  // The grid is built as a local, so a failed build stores nothing; it goes into the map only once
  // complete.
  if (!createGrid(g, number, w, d, tilesAcross, tilesDown)) return RaiseRuntimeError(kCreationFailed);
  state().grids.emplace(number, std::move(g));
  // If the camera module offers AutoFrameObject, it gets the grid's centre at height 0 and a size
  // of (w + d) / 10; a grid 100 by 50 gives centre (50, 0, 25) and size 15.
  if (auto frame = GetLinkTable().camera.AutoFrameObject)
    frame(float(w) / 2.0f, 0.0f, float(d) / 2.0f, float(w + d) / 10.0f);
}

void DeleteMatrix(int number) {
  if (checkedGrid(number)) state().grids.erase(number);
}

// Only the stored fields change; the vertices follow on the next updateVertices, such as
// UpdateMatrix. A tile out of range leaves every point unchanged.
void FillMatrix(int number, float height, int tile) {
  change(number, [&](Grid& g) {
    if (!validTile(g, tile)) return;
    for (GridPoint& p : g.points) {
      p.height = height;
      p.tile = tile;
    }
  });
}

// A maximum of zero or less flattens every point to 0 instead of calling Rnd.
void RandomizeMatrix(int number, int maximum) {
  change(number, [&](Grid& g) {
    for (GridPoint& p : g.points) p.height = maximum <= 0 ? 0.0f : float(Rnd(maximum - 1));
  });
}

void SetMatrixHeight(int number, int x, int z, float height) {
  change(number, [&](Grid& g) {
    if (onGrid(x, z, g.tilesX, g.tilesZ)) g.point(x, z).height = height;
  });
}

float GetMatrixHeight(int number, int x, int z) {
  return query(number, [&](Grid& g) { return onGrid(x, z, g.tilesX, g.tilesZ) ? g.point(x, z).height : 0.0f; });
}

// Swaps y and z and negates: a normal (0, 1, 0) is stored as (0, 0, -1), the same normal
// writeTileCorners gives a flat grid.
void SetMatrixNormal(int number, int x, int z, float nx, float ny, float nz) {
  change(number, [&](Grid& g) {
    if (!onGrid(x, z, g.tilesX, g.tilesZ)) return;
    // Into the grid's own frame, where heights run along -z.
    GridPoint& p = g.point(x, z);
    p.nx = nx;
    p.ny = nz;
    p.nz = -ny;
  });
}

void SetMatrixTile(int number, int x, int z, int tile) {
  change(number, [&](Grid& g) {
    if (onGrid(x, z, g.tilesX - 1, g.tilesZ - 1) && validTile(g, tile)) g.point(x, z).tile = tile;
  });
}

void PrepareMatrixTexture(int number, int imageNumber, int across, int down) {
  Grid* g = checkedGrid(number);
  if (!g) return;
  if (static_cast<std::uint32_t>(imageNumber - 1) > 21999999u) return RaiseRuntimeError(kImageNumberIllegal);
  if (!image::imageExists(imageNumber)) return RaiseRuntimeError(kImageMissing);
  // A zero divide returns quietly; negative divides pass this test and are refused only after the
  // image checks and any stretch.
  if (across == 0 || down == 0) return;
  // Cells and wrapping need power-of-two sides; sides past 4096 are left as they are.
  auto powerOfTwo = [](int side) {
    // Example: 300 rounds up to 512 and 256 stays 256; sides below 1 or above 4096 come back
    // unchanged, so they never cause a stretch.
    if (side < 1 || side > 4096) return side;
    int p = 1;
    while (p < side) p *= 2;
    return p;
  };
  const int w = image::imageWidth(imageNumber), h = image::imageHeight(imageNumber);
  // The stretch happens before the texture check, so the image is resized even when the command
  // then fails.
  if (powerOfTwo(w) != w || powerOfTwo(h) != h) StretchToPowerOfTwo(imageNumber, powerOfTwo(w), powerOfTwo(h));
  if (!image::imageTexture(imageNumber)) return ShowErrorMessage("Invalid image specified for matrix");
  if (across < 1 || down < 1) return ShowErrorMessage("Invalid texture divide");
  g->image = imageNumber;
  g->divideAcross = across;
  g->divideDown = down;
  g->wireframe = false;
  // Every point's tile resets to 1, the cell at column 0 and row 0, whatever it held before.
  for (GridPoint& p : g->points) p.tile = 1;
  updateVertices(*g);
}

void UpdateMatrix(int number) { change(number, [](Grid& g) { updateVertices(g); }); }

void ShiftMatrixUp(int number) {
  change(number, [](Grid& g) {
    // Row z takes the old row z - 1, and row 0 wraps in from the old row tilesZ - 1.
    shiftPoints(g, [&](int x, int z) { return std::pair{x, fromBelow(z, g.tilesZ)}; });
  });
}

void ShiftMatrixDown(int number) {
  change(number, [](Grid& g) {
    shiftPoints(g, [&](int x, int z) { return std::pair{x, fromAbove(z, g.tilesZ)}; });
  });
}

void ShiftMatrixRight(int number) {
  change(number, [](Grid& g) {
    shiftPoints(g, [&](int x, int z) { return std::pair{fromBelow(x, g.tilesX), z}; });
  });
}

void ShiftMatrixLeft(int number) {
  change(number, [](Grid& g) {
    shiftPoints(g, [&](int x, int z) { return std::pair{fromAbove(x, g.tilesX), z}; });
  });
}

// ---- How it is drawn ------------------------------------------------------------------------

void SetMatrix(int number, int wireframe, int transparency, int cull, int filter, int light, int fog, int ambient) {
  change(number, [&](Grid& g) {
    // Only the value 1 turns a flag on; any other value turns it off. filter is stored as given
    // and later goes to the sampler as both mag and min filter.
    g.wireframe = wireframe == 1;
    g.transparency = transparency == 1;
    g.culling = cull == 1;
    g.filter = filter;
    g.lighting = light == 1;
    g.fog = fog == 1;
    g.ambient = ambient == 1;
  });
}

void SetMatrixWireframeOn(int number) { change(number, [](Grid& g) { g.wireframe = true; }); }
void SetMatrixWireframeOff(int number) { change(number, [](Grid& g) { g.wireframe = false; }); }

void GhostMatrixOn(int number) { GhostMatrixOn(number, 0); }
// Ghosting also moves the grid to the late pass, and GhostMatrixOff moves it back, overriding any
// SetMatrixPriority.
void GhostMatrixOn(int number, int mode) {
  change(number, [&](Grid& g) {
    g.ghost = true;
    g.ghostMode = mode;
    g.lateDraw = true;
  });
}
void GhostMatrixOff(int number) {
  change(number, [](Grid& g) {
    g.ghost = false;
    g.lateDraw = false;
  });
}

void SetMatrixPriority(int number, int flag) { change(number, [&](Grid& g) { g.lateDraw = flag == 1; }); }

void SetMatrixTexture(int number, int address, int mipFilter) {
  change(number, [&](Grid& g) {
    // Codes 0 to 2 are stored as 1 to 3; any other code leaves both address and mip filter
    // unchanged.
    if (address < 0 || address > 2) return;
    g.addressMode = address + 1;
    g.mipFilter = mipFilter;
  });
}

// Trims inset each cell's texture coordinates on both sides, but take effect only when
// updateVertices next runs.
void SetMatrixTrim(int number, float u, float v) {
  change(number, [&](Grid& g) {
    g.trimU = u;
    g.trimV = v;
  });
}

// ---- Queries ----------------------------------------------------------------------------------

float GetGroundHeight(int number, float x, float z) {
  // x and z go to groundHeight as given, measured from the grid's own origin; the grid's position
  // is not subtracted.
  return query(number, [&](Grid& g) { return groundHeight(g, x, z); });
}

// Unlike the other queries, a legal but missing number returns 0 without an error.
int MatrixExist(int number) {
  if (static_cast<std::uint32_t>(number - 1) > 21999999u) {
    RaiseRuntimeError(kMatrixNumberIllegal);
    return 0;
  }
  return findGrid(number) ? 1 : 0;
}

int MatrixTileCount(int number) { return query(number, [](Grid& g) { return cellCount(g); }); }
int MatrixTilesExist(int number) { return query(number, [](Grid& g) { return g.image != 0 ? 1 : 0; }); }
int MatrixWireframeState(int number) { return query(number, [](Grid& g) { return g.wireframe ? 1 : 0; }); }

// ---- Placement ---------------------------------------------------------------------------------

void PositionMatrix(int number, float x, float y, float z) {
  // Position changes rebuild the world and also rewrite the vertices, which the place commands do
  // not.
  change(number, [&](Grid& g) {
    g.position = {x, y, z};
    rebuildWorld(g);
    updateVertices(g);
  });
}

void PositionMatrixToVector(int number, int vector) {
  change(number, [&](Grid& g) {
    float v[3];
    // If the vector cannot be read the position stays as it was.
    if (!maths3d::readVector3(vector, v)) return;
    g.position = {v[0], v[1], v[2]};
    rebuildWorld(g);
    updateVertices(g);
  });
}

void SetVectorToMatrixPosition(int number, int vector) {
  change(number, [&](Grid& g) { maths3d::writeVector3(vector, g.position.x, g.position.y, g.position.z); });
}

float MatrixPositionX(int number) { return query(number, [](Grid& g) { return g.position.x; }); }
float MatrixPositionY(int number) { return query(number, [](Grid& g) { return g.position.y; }); }
float MatrixPositionZ(int number) { return query(number, [](Grid& g) { return g.position.z; }); }

void SetMatrixScale(int number, float x, float y, float z) {
  // Scales are percentages: 100 gives a factor of 1.0.
  place(number, [&](Grid& g) { g.scale = {x / 100.0f, y / 100.0f, z / 100.0f}; });
}

void SetMatrixRotation(int number, float x, float y, float z) {
  place(number, [&](Grid& g) {
    g.angles = {x, y, z};
    g.freeRotation = false;
  });
}
void SetMatrixRotationX(int number, float angle) {
  place(number, [&](Grid& g) {
    g.angles.x = angle;
    g.freeRotation = false;
  });
}
void SetMatrixRotationY(int number, float angle) {
  place(number, [&](Grid& g) {
    g.angles.y = angle;
    g.freeRotation = false;
  });
}
void SetMatrixRotationZ(int number, float angle) {
  place(number, [&](Grid& g) {
    g.angles.z = angle;
    g.freeRotation = false;
  });
}

// Roll is always reset to 0. Example from the origin to (1, 0, 1): yaw is atan2(1, 1), 45 degrees,
// and turned back the direction is (0, 0, 1.414), so pitch is 0. A target straight above gives yaw
// 0, level (0, 1, 0) and pitch -90, wrapped to 270.
void PointMatrix(int number, float x, float y, float z) {
  place(number, [&](Grid& g) {
    constexpr float kToDegrees = 57.295779513f;
    const m3::Vec3 d{x - g.position.x, y - g.position.y, z - g.position.z};
    const float yaw = std::atan2(d.x, d.z);
    // Turned back by the yaw, the direction lies in the y-z plane, where its pitch shows.
    const m3::Vec3 level = m3::transformNormal(d, m3::rotationY(-yaw));
    const float pitch = -std::atan2(level.y, level.z);
    g.angles = {wrapDegrees(pitch * kToDegrees), wrapDegrees(yaw * kToDegrees), 0.0f};
    g.freeRotation = false;
  });
}

namespace {
// axis points at one of the unit axes rebuilt by rebuildWorld, and sense flips it for left and
// down; place rebuilds the world after the move.
void moveAlong(int number, float distance, m3::Vec3 Grid::*axis, float sense) {
  place(number, [&](Grid& g) {
    const m3::Vec3 a = g.*axis;
    g.position.x += a.x * distance * sense;
    g.position.y += a.y * distance * sense;
    g.position.z += a.z * distance * sense;
  });
}
}  // namespace

void MoveMatrix(int number, float distance) { moveAlong(number, distance, &Grid::look, 1); }
void MoveMatrixLeft(int number, float distance) { moveAlong(number, distance, &Grid::right, -1); }
void MoveMatrixRight(int number, float distance) { moveAlong(number, distance, &Grid::right, 1); }
void MoveMatrixUp(int number, float distance) { moveAlong(number, distance, &Grid::up, 1); }
void MoveMatrixDown(int number, float distance) { moveAlong(number, distance, &Grid::up, -1); }

// The first turn switches the grid to free rotation, starting from its fixed angles.
void TurnMatrixLeft(int number, float angle) { place(number, [&](Grid& g) { turn(g, -angle, 0, 0); }); }
void TurnMatrixRight(int number, float angle) { place(number, [&](Grid& g) { turn(g, angle, 0, 0); }); }
void PitchMatrixUp(int number, float angle) { place(number, [&](Grid& g) { turn(g, 0, -angle, 0); }); }
void PitchMatrixDown(int number, float angle) { place(number, [&](Grid& g) { turn(g, 0, angle, 0); }); }
void RollMatrixLeft(int number, float angle) { place(number, [&](Grid& g) { turn(g, 0, 0, angle); }); }
void RollMatrixRight(int number, float angle) { place(number, [&](Grid& g) { turn(g, 0, 0, -angle); }); }

// Reports the active angle set: the accumulated free angles after a turn, otherwise the fixed
// angles.
float MatrixAngleX(int number) {
  return placedQuery(number, [](const Grid& g) { return g.freeRotation ? g.pitch : g.angles.x; });
}
float MatrixAngleY(int number) {
  return placedQuery(number, [](const Grid& g) { return g.freeRotation ? g.yaw : g.angles.y; });
}
float MatrixAngleZ(int number) {
  return placedQuery(number, [](const Grid& g) { return g.freeRotation ? g.roll : g.angles.z; });
}

}  // namespace vexlor
