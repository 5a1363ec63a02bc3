// A started engine (headless, a small display) whose frame cycle draws test geometry for
// every camera straight through the device, where 3D objects would draw: the geometry
// sees the transforms, viewport, target and clip plane the camera set, and the lights,
// ambient light and fog the light module set.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "core/core_data.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "support/scene3d_reference.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/core.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;
namespace ref = reference;

struct ColourVertex {
  float x, y, z;
  std::uint32_t colour;
};
constexpr std::uint32_t kColourFvf = gpu::kFvfXyz | gpu::kFvfDiffuse;

struct LitVertex {
  float x, y, z, nx, ny, nz;
};
constexpr std::uint32_t kLitFvf = gpu::kFvfXyz | gpu::kFvfNormal;

// A sphere as a triangle list with outward normals, front faces clockwise from outside.
inline std::vector<ref::Vertex> sphere(ref::Vec3 centre, float radius, int stacks = 24,
                                       int slices = 32) {
  constexpr float kPi = std::numbers::pi_v<float>;
  auto point = [&](int stack, int slice) {
    const float theta = kPi * float(stack) / float(stacks);        // from the top
    const float phi = 2 * kPi * float(slice) / float(slices);
    const ref::Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    ref::Vertex v;
    v.position = {centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z};
    v.normal = n;
    return v;
  };
  std::vector<ref::Vertex> out;
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const ref::Vertex a = point(i, j), b = point(i, j + 1), c = point(i + 1, j), d = point(i + 1, j + 1);
      out.insert(out.end(), {a, b, c, b, d, c});
    }
  return out;
}

class SceneTest : public EngineTest {
 protected:
  void startScene(int width, int height) {
    ASSERT_EQ(start(1, width, height), 0);
    errorCell = 0;
    GetLinkTable().object.DrawOpaque = &drawForCamera;
  }

  void TearDown() override {
    drawing() = nullptr;
    EngineTest::TearDown();
  }

  // Runs each command from a clear error cell and expects the code it leaves there.
  struct CodeCase {
    const char* name;
    std::function<void()> command;
    int code;
  };
  void expectCodes(const std::vector<CodeCase>& cases) {
    for (const CodeCase& c : cases) {
      errorCell = 0;
      c.command();
      EXPECT_EQ(errorCell, c.code) << c.name;
    }
  }

  // What the frame cycle draws, given the number of the camera being drawn.
  static std::function<void(int)>& drawing() {
    static std::function<void(int)> draw;
    return draw;
  }
  static void drawForCamera() {
    if (drawing()) drawing()(GetCoreData()->renderingCamera);
  }

  static gpu::Device& device() { return *displayDevice(); }

  // A pixel of a surface as 0x00RRGGBB (alpha left out: the screen has none).
  static std::uint32_t pixelOf(gpu::Surface& s, int x, int y) {
    return gpu::readPixel(s.format(), s.row(std::uint32_t(y)) + std::size_t(x) * gpu::bytesPerPixel(s.format())) &
           0xFFFFFFu;
  }
  static std::uint32_t screenPixel(int x, int y) { return pixelOf(*GetCoreData()->backBuffer, x, y); }

  // The display's part of the back buffer (which may be larger) as the reference
  // renderer's picture.
  static ref::Picture screenPicture() {
    gpu::Surface& s = *GetCoreData()->backBuffer;
    ref::Picture p;
    p.width = std::min(int(s.width()), GetCoreData()->displayWidth);
    p.height = std::min(int(s.height()), GetCoreData()->displayHeight);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.pixels.push_back(0xFF000000u | pixelOf(s, x, y));
    return p;
  }

  // Unlit triangles in their vertex colours, in world space.
  static void drawColoured(const std::vector<ColourVertex>& v) {
    gpu::Device& d = device();
    d.setTransform(gpu::TransformState::World, gpu::Matrix{});
    d.setRenderState(gpu::RenderState::Lighting, 0);
    d.setFVF(kColourFvf);
    d.drawPrimitiveUP(gpu::PrimitiveType::TriangleList, std::uint32_t(v.size() / 3), v.data(),
                      sizeof(ColourVertex));
  }

  // Lit triangles of one material, in world space.
  static void drawLit(const std::vector<ref::Vertex>& mesh, const gpu::Material& material) {
    std::vector<LitVertex> v;
    for (const ref::Vertex& x : mesh)
      v.push_back({x.position.x, x.position.y, x.position.z, x.normal.x, x.normal.y, x.normal.z});
    gpu::Device& d = device();
    d.setTransform(gpu::TransformState::World, gpu::Matrix{});
    d.setRenderState(gpu::RenderState::Lighting, 1);
    d.setRenderState(gpu::RenderState::ColorVertex, 0);
    d.setMaterial(material);
    d.setFVF(kLitFvf);
    d.drawPrimitiveUP(gpu::PrimitiveType::TriangleList, std::uint32_t(v.size() / 3), v.data(),
                      sizeof(LitVertex));
  }

  // A square of side 2 * half facing -z at depth z, centred on (x, y), in one colour.
  static std::vector<ColourVertex> square(float x, float y, float z, float half, std::uint32_t colour) {
    return {{x - half, y + half, z, colour}, {x + half, y + half, z, colour}, {x - half, y - half, z, colour},
            {x + half, y + half, z, colour}, {x + half, y - half, z, colour}, {x - half, y - half, z, colour}};
  }
};

}  // namespace vexlor::testing
