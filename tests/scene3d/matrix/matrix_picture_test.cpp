// A textured, hilly grid drawn by the camera pass against the reference renderer given
// the same ground built from first principles: the world positions, cell coordinates and
// draw states the commands should produce.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image/image_module.h"
#include "support/gl_reference.h"
#include "support/image_compare.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/matrix.h"

namespace vexlor::testing {
namespace {

constexpr int kWidth = 96, kHeight = 72;
constexpr int kTiles = 4;
constexpr float kSize = 8;  // world units a side: tiles of 2
constexpr float kDegrees = 0.017453292f;
constexpr ref::Vec3 kEye{4, 7, -4};
// Aimed a little off the grid centre, so no pixel centre falls exactly on a cell edge,
// where point sampling may round either way.
constexpr ref::Vec3 kAt{4.13f, 0, 3.91f};

float heightAt(int x, int z) { return float((x * 3 + z * 5) % 4) * 0.5f; }

// Four cells of one colour each, 2 x 2, in a 16 x 16 texture.
std::vector<std::uint32_t> cellTexels() {
  const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  std::vector<std::uint32_t> t(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) t[std::size_t(y * 16 + x)] = colours[(y / 8) * 2 + x / 8];
  return t;
}

// Cell of tile (c, r): a pattern that uses all four.
int cellOf(int c, int r) { return (c + 2 * r) % 4 + 1; }

ref::Scene referenceScene() {
  ref::Mesh mesh;
  mesh.format.diffuse = true;
  mesh.format.texCoordSets = 1;
  for (int r = 0; r < kTiles; ++r)
    for (int c = 0; c < kTiles; ++c) {
      const int cell = cellOf(c, r) - 1;
      const float left = float(cell % 2) * 0.5f, top = float(cell / 2) * 0.5f;
      // Corners (c, r), (c, r + 1), (c + 1, r + 1), (c + 1, r) with their cell corners.
      const int corner[4][2] = {{c, r}, {c, r + 1}, {c + 1, r + 1}, {c + 1, r}};
      const float uv[4][2] = {{left, top + 0.5f}, {left, top}, {left + 0.5f, top}, {left + 0.5f, top + 0.5f}};
      ref::Vertex v[4];
      for (int i = 0; i < 4; ++i) {
        v[i].position = {float(corner[i][0]) * 2, heightAt(corner[i][0], corner[i][1]), float(corner[i][1]) * 2};
        v[i].diffuse = 0x80FFFFFFu;
        v[i].tex[0][0] = uv[i][0];
        v[i].tex[0][1] = uv[i][1];
      }
      mesh.vertices.insert(mesh.vertices.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    }
  ref::Texture texture;
  texture.width = texture.height = 16;
  texture.levels.push_back(cellTexels());

  ref::Scene s;
  s.width = kWidth;
  s.height = kHeight;
  s.clearColor = 0xFF000000u;
  s.meshes.push_back(mesh);
  s.textures.push_back(texture);
  ref::Draw d;
  d.view = ref::lookAt(kEye, kAt, {0, 1, 0});
  d.projection = ref::perspective(61.962135f * kDegrees, float(kWidth) / float(kHeight), 1, 3000);
  ref::TextureStage& stage = d.stages[0];
  stage.texture = 0;
  stage.colorOp = ref::TextureOp::Modulate;
  stage.colorArg1 = ref::arg::kTexture;
  stage.colorArg2 = ref::arg::kDiffuse;
  stage.alphaOp = ref::TextureOp::SelectArg1;
  stage.alphaArg1 = ref::arg::kTexture;
  stage.sampler.minFilter = stage.sampler.magFilter = ref::Filter::Point;
  s.draws.push_back(d);
  return s;
}

class MatrixPictureTest : public SceneTest {};

TEST_F(MatrixPictureTest, ATexturedHillyGridMatchesTheReferenceRenderer) {
  startScene(kWidth, kHeight);
  AutoFramingOff();
  BackdropOn(0);
  BackdropColor(0, 0xFF000000u);
  PositionCamera(0, kEye.x, kEye.y, kEye.z);
  PointCamera(0, kAt.x, kAt.y, kAt.z);

  MakeMatrix(1, kSize, kSize, kTiles, kTiles);
  const std::vector<std::uint32_t> texels = cellTexels();
  image::pixelBlockToImage(3, 16, 16, 32, texels.data());
  PrepareMatrixTexture(1, 3, 2, 2);
  // Unlit, unfogged, point sampled: the picture is the texture on the ground.
  SetMatrix(1, 0, 0, 1, 1, 0, 0, 1);
  for (int z = 0; z <= kTiles; ++z)
    for (int x = 0; x <= kTiles; ++x) SetMatrixHeight(1, x, z, heightAt(x, z));
  for (int r = 0; r < kTiles; ++r)
    for (int c = 0; c < kTiles; ++c) SetMatrixTile(1, c, r, cellOf(c, r));
  UpdateMatrix(1);
  ASSERT_EQ(errorCell, 0);
  RefreshScreen();

  std::string error;
  ref::GlReference* gl = ref::GlReference::shared(error);
  // Not a skip: scripts/setup installs Mesa's EGL and GL, so a missing one is a fault.
  ASSERT_NE(gl, nullptr) << error;
  ref::Picture want;
  ASSERT_TRUE(gl->render(referenceScene(), want, error)) << error;
  const ref::Picture ours = screenPicture();
  EXPECT_TRUE(ref::picturesAgree(ours, want));
  // Agreement on an empty screen proves nothing: all four cells must show.
  int seen[4] = {};
  for (std::uint32_t p : ours.pixels) {
    const std::uint32_t c = p & 0xFFFFFFu;
    seen[0] += c == 0xFF0000u;
    seen[1] += c == 0x00FF00u;
    seen[2] += c == 0x0000FFu;
    seen[3] += c == 0xFFFF00u;
  }
  for (int i = 0; i < 4; ++i) EXPECT_GT(seen[i], 50) << "cell " << i + 1;
}

}  // namespace
}  // namespace vexlor::testing
