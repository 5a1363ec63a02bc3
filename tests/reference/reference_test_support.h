// Helpers for the tests of the reference renderer: the shared GL instance as a fixture,
// a fixture that draws each scene with GL and with our device in turn (the worked values
// hold for both), and small scenes in screen coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/device_renderer.h"
#include "support/gl_reference.h"
#include "support/image_compare.h"
#include "support/scene3d_reference.h"

namespace vexlor::reference::testing {

class GlReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    gl_ = GlReference::shared(error);
    // Not a skip: scripts/setup installs Mesa's EGL and GL, so a missing one is a fault.
    ASSERT_NE(gl_, nullptr) << error;
  }

  // Renders the scene; a test failure (and an empty picture) when GL refuses it.
  Picture render(const Scene& scene) {
    Picture p;
    std::string error;
    EXPECT_TRUE(gl_->render(scene, p, error)) << error;
    return p;
  }

  GlReference* gl_ = nullptr;
};

enum class Renderer { Gl, Device };

inline void PrintTo(Renderer r, std::ostream* os) { *os << (r == Renderer::Gl ? "GL" : "our device"); }

inline std::string rendererName(const ::testing::TestParamInfo<Renderer>& info) {
  return info.param == Renderer::Gl ? "Gl" : "Device";
}

// Runs a test once with GL's picture and once with our device's.
class RendererTest : public ::testing::TestWithParam<Renderer> {
 protected:
  void SetUp() override {
    if (GetParam() != Renderer::Gl) return;
    std::string error;
    gl_ = GlReference::shared(error);
    ASSERT_NE(gl_, nullptr) << error;  // not a skip, as for GlReferenceTest
  }

  Picture render(const Scene& scene) {
    Picture p;
    std::string error;
    if (GetParam() == Renderer::Gl) {
      EXPECT_TRUE(gl_->render(scene, p, error)) << error;
    } else {
      DeviceRenderer device;
      EXPECT_TRUE(device.render(scene, p, error)) << error;
    }
    return p;
  }

  GlReference* gl_ = nullptr;
};

#define VEXLOR_ON_BOTH_RENDERERS(suite)                                                              \
  INSTANTIATE_TEST_SUITE_P(Renderers, suite, ::testing::Values(Renderer::Gl, Renderer::Device), \
                           rendererName)

// A scene of width x height cleared to `clear`, with one mesh of the given vertices.
inline Scene sceneWith(int width, int height, std::uint32_t clear, VertexFormat format, std::vector<Vertex> vertices) {
  Scene s;
  s.width = width;
  s.height = height;
  s.clearColor = clear;
  Mesh m;
  m.format = format;
  m.vertices = std::move(vertices);
  s.meshes.push_back(std::move(m));
  return s;
}

// A draw of mesh `mesh` whose x and y are the scene's screen pixels: identity world and
// view, screenProjection, nothing culled.
inline Draw screenDraw(const Scene& s, int mesh = 0, Primitive primitive = Primitive::TriangleList) {
  Draw d;
  d.mesh = mesh;
  d.primitive = primitive;
  d.projection = screenProjection(s.width, s.height);
  d.cull = Cull::None;
  return d;
}

inline Vertex at(float x, float y, float z = 0.5f, std::uint32_t diffuse = 0xFFFFFFFF) {
  Vertex v;
  v.position = {x, y, z};
  v.diffuse = diffuse;
  return v;
}

inline int red(std::uint32_t p) { return int(p >> 16 & 0xFF); }
inline int green(std::uint32_t p) { return int(p >> 8 & 0xFF); }
inline int blue(std::uint32_t p) { return int(p & 0xFF); }

}  // namespace vexlor::reference::testing
