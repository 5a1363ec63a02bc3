// ---- Matrix module (tiled height grids) ---------------------------------------------------
// Lifecycle   Constructor (empty store; device fog off, fog colour 0, linear vertex fog
//             from 0 to 50000, light 0 a white directional light), Destructor (every grid
//             deleted), SetErrorHandler, PassCoreData, RefreshD3D (0 releases every grid's
//             device buffers, 1 makes them again on the new device from the grid's own
//             copy of its vertices: the grids outlive the device). Module table row
//             "matrix": set-up 19, tear-down 4, refresh 13.
// CoreData    reads  fogEnabled
//             writes polygonsDrawn, drawCalls (each draw)
// Calls       display.GetDevice (through displayDevice()); the image module's services
//             (imageTexture, imageWidth, imageHeight, imageExists, StretchToPowerOfTwo);
//             vector.GetVector3, SetVector3, MathItemExist; camera.AutoFrameObject
// Offers      MatrixLink: DrawFirst (grids not drawn late, before the object passes),
//             DrawSecond (grids drawn late: ghosted or given priority)
// -------------------------------------------------------------------------------------
//
// The matrix module: numbered tiled height grids. A grid is X x Z square tiles whose grid
// points carry a height, a normal and (per tile) a cell of a texture cut into across x
// down cells. It is built in the x-y plane of its own frame (heights along -z) and laid
// flat by a rotation of 90 degrees about x, so heights point along world +y. The commands
// programs call are in include/vexlor/matrix.h.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/link_table.h"
#include "platform/gpu/device.h"
#include "scene3d/maths/maths3d.h"

namespace vexlor::matrix {

namespace gpu = platform::gpu;
namespace m3 = maths3d;

// Runtime errors.
constexpr int kPlacementNumberIllegal = 7006;
constexpr int kPlacementMissing = 7008;
constexpr int kMatrixExists = 7009;
constexpr int kMatrixNumberIllegal = 7010;
constexpr int kSizeIllegal = 7011;
constexpr int kTileCountIllegal = 7012;
constexpr int kMatrixMissing = 7013;
constexpr int kCreationFailed = 7015;
constexpr int kTileIllegal = 7016;
constexpr int kGridPositionIllegal = 7017;
constexpr int kImageNumberIllegal = 501;
constexpr int kImageMissing = 502;

constexpr float kDegreesToRadians = 0.017453292f;

// Position, normal, diffuse colour, one texture set: 36 bytes.
struct GridVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(GridVertex) == 36);
constexpr std::uint32_t kGridFvf = 0x152;
constexpr std::uint32_t kGridDiffuse = 0x80FFFFFFu;

// A 16-bit index buffer holds at most 65535 indices; past that the triangles go into
// chunks of 21844 (65532 indices, a whole number of tiles), each indexed from its own
// first vertex.
constexpr std::int64_t kMaxSingleIndices = 65535;
constexpr int kChunkTriangles = 21844;

// A grid point: its height, the cell of the tile whose lowest corner it is, and its normal
// in the grid's own frame.
struct GridPoint {
  float height = 0;
  int tile = 0;
  float nx = 0, ny = 0, nz = -1;
};

struct IndexChunk {
  gpu::Ref<gpu::IndexBuffer> buffer;
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;
  std::uint32_t triangles = 0;
};

struct Grid {
  int number = 0;
  int width = 0, depth = 0;  // world units
  int tilesX = 0, tilesZ = 0;
  float tileWidth = 0, tileDepth = 0;
  std::vector<GridPoint> points;     // (X + 1) x (Z + 1), point (x, z) at x + z (X + 1)
  std::vector<GridVertex> vertices;  // what the vertex buffer holds, kept to remake it

  gpu::Ref<gpu::VertexBuffer> vertexBuffer;
  std::vector<IndexChunk> chunks;  // one when the grid fits one index buffer

  // Placement.
  m3::Vec3 position;
  m3::Vec3 angles{90, 0, 0};
  float yaw = 0, pitch = 0, roll = 0;  // free rotation
  bool freeRotation = false;
  m3::Vec3 scale{1, 1, 1};
  m3::Vec3 look{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
  m3::Mat4 world = m3::identity();

  // The texture: an image number, its texture asked for at each draw so a deleted or
  // remade image never leaves a stale texture behind. 0: none.
  int image = 0;
  int divideAcross = 1, divideDown = 1;
  float trimU = 0, trimV = 0;

  int filter = 2, ghostMode = 0, addressMode = 1, mipFilter = 2;
  bool wireframe = true, lighting = true, culling = true, transparency = false;
  bool depthTest = true, fog = true, ambient = true, ghost = false, lateDraw = false;

  std::size_t pointIndex(int x, int z) const { return std::size_t(x) + std::size_t(z) * std::size_t(tilesX + 1); }
  GridPoint& point(int x, int z) { return points[pointIndex(x, z)]; }
  const GridPoint& point(int x, int z) const { return points[pointIndex(x, z)]; }
};

struct MatrixState {
  CoreData* core = nullptr;
  std::map<int, Grid> grids;
};

MatrixState& state();

// ---- Shared by the module's files --------------------------------------------------

// The grid after the checks of most commands (7010 outside 1..22000000, 7013 missing);
// the placement commands give 7006 and 7008 instead. Null after the error.
Grid* checkedGrid(int number);
Grid* checkedPlacedGrid(int number);
Grid* findGrid(int number);

// Builds the grid's arrays and device buffers (showing the sentence of what failed);
// false leaves nothing behind.
bool createGrid(Grid& g, int number, int width, int depth, int tilesX, int tilesZ);
// (Re)makes the device buffers from the grid's own vertices; false when the device refused.
bool makeDeviceBuffers(Grid& g);
// Writes heights, normals and texture cells into the vertices and the vertex buffer.
void updateVertices(Grid& g);
// Remakes the world matrix and the look, up and right vectors from the placement.
void rebuildWorld(Grid& g);

// Ground height at grid-relative x, z (the placement left out).
float groundHeight(const Grid& g, float x, float z);

// Draws every grid whose late-draw flag matches.
void drawGrids(bool late);

}  // namespace vexlor::matrix
