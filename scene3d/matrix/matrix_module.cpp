// The grid store, the module's lifecycle, building a grid's buffers and writing its
// vertices.
#include "scene3d/matrix/matrix_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vexlor {
namespace matrix {

MatrixState& state() {
  static MatrixState s;
  return s;
}

Grid* findGrid(int number) {
  auto& grids = state().grids;
  auto it = grids.find(number);
  return it == grids.end() ? nullptr : &it->second;
}

namespace {

Grid* checkedWith(int number, int illegal, int missing) {
  if (static_cast<std::uint32_t>(number - 1) > 21999999u) {
    RaiseRuntimeError(illegal);
    return nullptr;
  }
  Grid* g = findGrid(number);
  if (!g) RaiseRuntimeError(missing);
  return g;
}

}  // namespace

Grid* checkedGrid(int number) { return checkedWith(number, kMatrixNumberIllegal, kMatrixMissing); }
Grid* checkedPlacedGrid(int number) {
  return checkedWith(number, kPlacementNumberIllegal, kPlacementMissing);
}

// ---- Building --------------------------------------------------------------------

namespace {

// The device takes buffer lengths in 32 bits; a grid whose vertices would not fit is
// refused rather than given a buffer of the wrapped-around size.
constexpr std::uint64_t kMaxBufferBytes = std::numeric_limits<std::uint32_t>::max();

bool fail(const char* sentence) {
  ShowErrorMessage(sentence);
  return false;
}

// The four corners of tile (c, r) in the grid's own frame, in vertex order.
void writeTileCorners(Grid& g, int c, int r) {
  GridVertex* v = &g.vertices[4 * (std::size_t(c) + std::size_t(r) * std::size_t(g.tilesX))];
  const float x0 = float(c) * g.tileWidth, x1 = float(c + 1) * g.tileWidth;
  const float z0 = float(r) * g.tileDepth, z1 = float(r + 1) * g.tileDepth;
  const float corners[4][4] = {{x0, z0, 0, 1}, {x0, z1, 0, 0}, {x1, z1, 1, 0}, {x1, z0, 1, 1}};
  for (int i = 0; i < 4; ++i)
    v[i] = {corners[i][0], corners[i][1], 0, 0, 0, -1, kGridDiffuse, corners[i][2], corners[i][3]};
}

bool makeIndexBuffer(gpu::Device& d, IndexChunk& chunk, const std::uint16_t* indices, std::size_t count) {
  gpu::IndexBuffer* raw = nullptr;
  const auto bytes = std::uint32_t(count * sizeof(std::uint16_t));
  if (gpu::failed(d.createIndexBuffer(bytes, gpu::kUsageWriteOnly, gpu::Format::Index16, gpu::Pool::Default, &raw)))
    return fail("Failed to create index buffer for matrix");
  chunk.buffer = gpu::Ref<gpu::IndexBuffer>::adopt(raw);
  void* data = nullptr;
  if (gpu::failed(chunk.buffer->lock(0, 0, &data, 0))) return fail("Failed to lock index buffer for matrix");
  std::memcpy(data, indices, bytes);
  if (gpu::failed(chunk.buffer->unlock())) return fail("Failed to unlock index buffer");
  return true;
}

// The two triangles of every tile, split into chunks when one 16-bit buffer cannot
// hold them all.
bool makeIndexBuffers(gpu::Device& d, Grid& g) {
  const std::uint64_t tiles = std::uint64_t(g.tilesX) * std::uint64_t(g.tilesZ);
  const std::uint64_t tilesPerChunk =
      6 * tiles > std::uint64_t(kMaxSingleIndices) ? std::uint64_t(kChunkTriangles / 2) : tiles;
  std::vector<std::uint16_t> indices;
  try {
    indices.resize(std::size_t(std::min(tiles, tilesPerChunk) * 6));
  } catch (const std::bad_alloc&) {
    return fail("Failed to allocate temporary index buffer");
  }
  g.chunks.clear();
  for (std::uint64_t first = 0; first < tiles; first += tilesPerChunk) {
    const std::uint64_t count = std::min(tilesPerChunk, tiles - first);
    for (std::uint64_t t = 0; t < count; ++t) {
      const auto base = std::uint16_t(4 * t);
      const std::uint16_t tri[6] = {base, std::uint16_t(base + 1), std::uint16_t(base + 2),
                                    base, std::uint16_t(base + 2), std::uint16_t(base + 3)};
      std::copy(std::begin(tri), std::end(tri), indices.begin() + std::ptrdiff_t(6 * t));
    }
    IndexChunk chunk;
    chunk.firstVertex = std::uint32_t(4 * first);
    chunk.vertexCount = std::uint32_t(4 * count);
    chunk.triangles = std::uint32_t(2 * count);
    if (!makeIndexBuffer(d, chunk, indices.data(), std::size_t(6 * count))) return false;
    g.chunks.push_back(std::move(chunk));
  }
  return true;
}

bool fillVertexBuffer(Grid& g) {
  void* data = nullptr;
  if (gpu::failed(g.vertexBuffer->lock(0, 0, &data, 0))) return false;
  std::memcpy(data, g.vertices.data(), g.vertices.size() * sizeof(GridVertex));
  return gpu::succeeded(g.vertexBuffer->unlock());
}

}  // namespace

bool makeDeviceBuffers(Grid& g) {
  g.vertexBuffer.reset();
  g.chunks.clear();
  gpu::Device* d = displayDevice();
  if (!d) return false;
  gpu::VertexBuffer* raw = nullptr;
  const auto bytes = std::uint32_t(g.vertices.size() * sizeof(GridVertex));
  if (gpu::failed(d->createVertexBuffer(bytes, gpu::kUsageDynamic | gpu::kUsageWriteOnly, kGridFvf,
                                        gpu::Pool::Default, &raw)))
    return fail("Failed to create matrix vertex buffer");
  g.vertexBuffer = gpu::Ref<gpu::VertexBuffer>::adopt(raw);
  void* data = nullptr;
  if (gpu::failed(g.vertexBuffer->lock(0, 0, &data, 0))) return fail("Failed to lock vertex buffer for matrix creation");
  std::memcpy(data, g.vertices.data(), bytes);
  if (gpu::failed(g.vertexBuffer->unlock())) return fail("Failed to unlock vertex buffer for matrix creation");
  return makeIndexBuffers(*d, g);
}

bool createGrid(Grid& g, int number, int width, int depth, int tilesX, int tilesZ) {
  if (width < 1 || depth < 1 || tilesX < 1 || tilesZ < 1)
    return fail("Invalid parameter specifed for matrix creation");
  g.number = number;
  g.width = width;
  g.depth = depth;
  g.tilesX = tilesX;
  g.tilesZ = tilesZ;
  g.tileWidth = float(width) / float(tilesX);
  g.tileDepth = float(depth) / float(tilesZ);
  // Sizes in 64 bits: tiles across times tiles down times a tile's bytes overflows 32 bits
  // long before the machine runs out of memory.
  const std::uint64_t points = (std::uint64_t(tilesX) + 1) * (std::uint64_t(tilesZ) + 1);
  const std::uint64_t vertexCount = std::uint64_t(tilesX) * std::uint64_t(tilesZ) * 4;
  // Checked before anything is allocated, so a grid the device could never hold is
  // refused at once instead of after gigabytes of arrays.
  if (vertexCount * sizeof(GridVertex) > kMaxBufferBytes)
    return fail("Failed to allocate vertex memory for matrix creation");
  if (points > std::numeric_limits<std::size_t>::max() / sizeof(GridPoint))
    return fail("Unable to allocate tile properties array for matrix");
  try {
    g.points.assign(std::size_t(points), GridPoint{});
  } catch (const std::bad_alloc&) {
    return fail("Unable to allocate tile properties array for matrix");
  }
  try {
    g.vertices.resize(std::size_t(vertexCount));
  } catch (const std::bad_alloc&) {
    return fail("Failed to allocate vertex memory for matrix creation");
  }
  for (int r = 0; r < tilesZ; ++r)
    for (int c = 0; c < tilesX; ++c) writeTileCorners(g, c, r);
  if (!makeDeviceBuffers(g)) return false;
  rebuildWorld(g);
  return true;
}

// ---- Writing the vertices ------------------------------------------------------

void updateVertices(Grid& g) {
  const int X = g.tilesX, Z = g.tilesZ;
  auto vertexAt = [&](int c, int r, int corner) -> GridVertex& {
    return g.vertices[4 * (std::size_t(c) + std::size_t(r) * std::size_t(X)) + std::size_t(corner)];
  };
  for (int z = 0; z <= Z; ++z)
    for (int x = 0; x <= X; ++x) {
      const GridPoint& p = g.point(x, z);
      // The up to four tiles sharing the point, with the corner it is of each.
      const struct { int c, r, corner; } shared[4] = {
          {x, z, 0}, {x, z - 1, 1}, {x - 1, z - 1, 2}, {x - 1, z, 3}};
      for (const auto& s : shared) {
        if (s.c < 0 || s.r < 0 || s.c >= X || s.r >= Z) continue;
        GridVertex& v = vertexAt(s.c, s.r, s.corner);
        v.z = -p.height;
        v.nx = p.nx;
        v.ny = p.ny;
        v.nz = p.nz;
      }
    }
  const int across = std::max(1, g.divideAcross), down = std::max(1, g.divideDown);
  const float cw = 1.0f / float(across), ch = 1.0f / float(down);
  for (int z = 0; z < Z; ++z)
    for (int x = 0; x < X; ++x) {
      const int t = g.point(x, z).tile;
      const int column = (t - 1) % across;
      const int row = (t - 1 - column) / across;
      const float left = float(column) * cw, top = float(row) * ch;
      const float uv[4][2] = {{left + g.trimU, top + ch - g.trimV},
                              {left + g.trimU, top + g.trimV},
                              {left + cw - g.trimU, top + g.trimV},
                              {left + cw - g.trimU, top + ch - g.trimV}};
      for (int i = 0; i < 4; ++i) {
        vertexAt(x, z, i).u = uv[i][0];
        vertexAt(x, z, i).v = uv[i][1];
      }
    }
  if (!g.vertexBuffer || !fillVertexBuffer(g)) ShowErrorMessage("Failed to lock vertex buffer for matrix manipulation");
}

// ---- Placement -----------------------------------------------------------------

void rebuildWorld(Grid& g) {
  m3::Mat4 r;
  if (g.freeRotation) {
    r = m3::rotationYawPitchRoll(g.yaw * kDegreesToRadians, g.pitch * kDegreesToRadians,
                                 g.roll * kDegreesToRadians);
  } else {
    r = m3::multiply(m3::multiply(m3::rotationX(g.angles.x * kDegreesToRadians),
                                  m3::rotationY(g.angles.y * kDegreesToRadians)),
                     m3::rotationZ(g.angles.z * kDegreesToRadians));
  }
  g.look = m3::normalize(m3::transformNormal({0, 0, 1}, r));
  g.up = m3::normalize(m3::transformNormal({0, 1, 0}, r));
  g.right = m3::normalize(m3::transformNormal({1, 0, 0}, r));
  g.world = m3::multiply(m3::multiply(m3::scaling(g.scale.x, g.scale.y, g.scale.z), r),
                         m3::translation(g.position.x, g.position.y, g.position.z));
}

// ---- Ground height ---------------------------------------------------------------

float groundHeight(const Grid& g, float x, float z) {
  // The tile under the point; points off the grid take the heights of its nearest edge.
  // Flooring (rather than truncating towards zero) keeps the strip just before the near
  // edges on the edge heights too instead of extrapolating the first tile's plane.
  const int i = int(std::floor(x / g.tileWidth));
  const int k = int(std::floor(z / g.tileDepth));
  const float s = (x - float(i) * g.tileWidth) / g.tileWidth;  // 0..1 across the tile
  const float t = (z - float(k) * g.tileDepth) / g.tileDepth;
  auto clampX = [&](int v) { return std::clamp(v, 0, g.tilesX); };
  auto clampZ = [&](int v) { return std::clamp(v, 0, g.tilesZ); };
  const float h00 = g.point(clampX(i), clampZ(k)).height;
  const float h10 = g.point(clampX(i + 1), clampZ(k)).height;
  const float h01 = g.point(clampX(i), clampZ(k + 1)).height;
  const float h11 = g.point(clampX(i + 1), clampZ(k + 1)).height;
  // The diagonal runs from the tile's lowest corner to its far corner, as the triangles
  // are drawn.
  if (s > t) return h00 + s * (h10 - h00) + t * (h11 - h10);
  return h00 + t * (h01 - h00) + s * (h11 - h01);
}

// ---- Lifecycle -------------------------------------------------------------------

namespace {

void matrixConstructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  MatrixState& s = state();
  s.grids.clear();
  gpu::Device* d = displayDevice();
  if (!d) return;
  d->setRenderState(gpu::RenderState::FogEnable, 0);
  d->setRenderState(gpu::RenderState::FogColor, 0);
  d->setRenderState(gpu::RenderState::FogVertexMode, std::uint32_t(gpu::FogMode::Linear));
  d->setRenderState(gpu::RenderState::FogStart, gpu::floatBits(0.0f));
  d->setRenderState(gpu::RenderState::FogEnd, gpu::floatBits(50000.0f));
  gpu::Light light;
  light.type = gpu::LightType::Directional;
  light.diffuse = {1, 1, 1, 0};
  light.direction = {0.1f, -0.7f, 0.2f};
  light.range = 5000.0f;
  light.attenuation0 = 1.0f;
  d->setLight(0, light);
  d->lightEnable(0, true);
}

void matrixDestructor() { state().grids.clear(); }

void matrixSetErrorHandler(int*) {}

void matrixPassCoreData(CoreData* data) { state().core = data; }

// The grids belong to the program, not to the device: a new device gets every grid's
// buffers again, filled from the grid's own copy of its vertices.
void matrixRefreshD3D(int mode) {
  for (auto& [number, g] : state().grids) {
    if (mode == 0) {
      g.vertexBuffer.reset();
      g.chunks.clear();
    } else {
      makeDeviceBuffers(g);
    }
  }
}

void drawFirst() { drawGrids(false); }
void drawSecond() { drawGrids(true); }

}  // namespace
}  // namespace matrix

void fillMatrixLink(MatrixLink& link) {
  link.life.Constructor = matrix::matrixConstructor;
  link.life.Destructor = matrix::matrixDestructor;
  link.life.SetErrorHandler = matrix::matrixSetErrorHandler;
  link.life.PassCoreData = matrix::matrixPassCoreData;
  link.life.RefreshD3D = matrix::matrixRefreshD3D;
  link.DrawFirst = matrix::drawFirst;
  link.DrawSecond = matrix::drawSecond;
}

}  // namespace vexlor
