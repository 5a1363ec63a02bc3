// The object module drawing on a device of our own, for tests that look at pixels. The
// view, projection, viewport, light and ambient colour are set on the device directly, as
// the camera and light modules set them before the frame cycle calls the manager's passes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "support/scene3d_reference.h"
#include "tests/scene3d/object/object_fixture.h"
#include "tests/support/test_device.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"
#include "scene3d/object/object_module.h"

namespace vexlor::testing {

namespace gpu = platform::gpu;
namespace ref = reference;

inline constexpr int kSize = 64;

inline gpu::Matrix toDevice(const ref::Matrix& m) {
  gpu::Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[i][j];
  return r;
}

class ObjectDrawTest : public ObjectTest {
 protected:
  void SetUp() override {
    device.create(kSize, kSize);
    if (HasFatalFailure()) return;
    core = device.install();
    ObjectTest::SetUp();
    gpu::Surface* depth = nullptr;
    ASSERT_EQ(dev()->createDepthStencilSurface(kSize, kSize, gpu::Format::D24S8, gpu::MultiSample::None, 0,
                                               false, &depth),
              gpu::kOk);
    depthSurface = gpu::Ref<gpu::Surface>::adopt(depth);
    ASSERT_EQ(dev()->setDepthStencilSurface(depth), gpu::kOk);
    // What the camera sets for camera 0: its viewport, view and projection.
    dev()->setViewport({0, 0, kSize, kSize, 0, 1});
    view = ref::lookAt({0, 1, -6}, {0, 0, 0}, {0, 1, 0});
    projection = ref::perspective(0.8f, 1, 1, 100);
    dev()->setTransform(gpu::TransformState::View, toDevice(view));
    dev()->setTransform(gpu::TransformState::Projection, toDevice(projection));
    ASSERT_EQ(dev()->beginScene(), gpu::kOk);
    dev()->clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
  }

  void TearDown() override {
    if (images.life.Destructor) images.life.Destructor();
    if (dev()) dev()->endScene();
    ObjectTest::TearDown();
    depthSurface.reset();
    device.release();
  }

  gpu::Device* dev() { return device.dev.get(); }

  std::uint32_t pixel(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, device.back->row(std::uint32_t(y)) + std::size_t(x) * 4, 4);
    return v & 0xFFFFFF;
  }

  ref::Picture picture() const {
    ref::Picture p;
    p.width = p.height = kSize;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) p.pixels.push_back(0xFF000000u | pixel(x, y));
    return p;
  }

  // A square of side 2 at depth z, one colour, unlit and drawn from both sides: a stored
  // mesh of plain coloured triangles made into an object.
  void square(int object, float z, std::uint32_t color) {
    struct V {
      float x, y, z;
      std::uint32_t color;
    };
    const V v[6] = {{-1, 1, 0, color}, {1, 1, 0, color},  {1, -1, 0, color},
                    {1, -1, 0, color}, {-1, -1, 0, color}, {-1, 1, 0, color}};
    MakeMeshFromData(object, 0x042, 16, reinterpret_cast<const unsigned char*>(v), 6);
    MakeObjectFromMesh(object, object, 0);
    ASSERT_EQ(errorCell, 0);
    object::Object& o = *get(object);
    o.position = {0, 0, z};
    o.moved = true;
    rootMesh(object).lighting = false;
    rootMesh(object).culling = false;
  }

  // Ghosted as a program makes it: the object goes to the sorted pass, its mesh adds itself
  // to what is behind it.
  void ghost(int object) {
    get(object)->ghost = true;
    rootMesh(object).ghost = true;
    rootMesh(object).ghostMode = 2;
  }

  // A primitive's mesh (position, normal, one coordinate set) as the reference draws it.
  static ref::Mesh referenceMesh(const object::Mesh& m) {
    ref::Mesh mesh;
    mesh.format = {.normal = true, .texCoordSets = 1};
    for (int i = 0; i < m.vertexCount; ++i) {
      ref::Vertex v;
      std::memcpy(&v.position, m.vertices.data() + i * 32, 12);
      std::memcpy(&v.normal, m.vertices.data() + i * 32 + 12, 12);
      std::memcpy(&v.tex[0], m.vertices.data() + i * 32 + 24, 8);
      mesh.vertices.push_back(v);
    }
    mesh.indices.assign(m.indices.begin(), m.indices.end());
    return mesh;
  }

  // Light 0, directional, and the ambient colour set on the device as the light module
  // sets them; the reference draw through the fixture's camera lit the same way, with a
  // mesh's default material.
  ref::Draw litDraw(ref::ColorF diffuse, ref::Vec3 direction, std::uint32_t ambient) {
    gpu::Light light{};
    light.type = gpu::LightType::Directional;
    light.diffuse = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
    light.direction = {direction.x, direction.y, direction.z};
    EXPECT_EQ(dev()->setLight(0, light), gpu::kOk);
    EXPECT_EQ(dev()->lightEnable(0, true), gpu::kOk);
    dev()->setRenderState(gpu::RenderState::Ambient, ambient);
    ref::Draw draw;
    draw.view = view;
    draw.projection = projection;
    draw.lighting.enable = true;
    draw.lighting.colorVertex = false;
    draw.lighting.ambient = ambient;
    draw.lighting.material.ambient = {1, 1, 1, 1};
    draw.lighting.lights[0].enabled = true;
    draw.lighting.lights[0].type = ref::LightType::Directional;
    draw.lighting.lights[0].diffuse = diffuse;
    draw.lighting.lights[0].direction = direction;
    return draw;
  }

  // The image module, wired after the object module as start-up does, so that it tells
  // the objects when it releases a texture.
  void useImages() {
    fillImageLink(images);
    images.life.Constructor(0, 0, 0, 0);
    images.life.SetErrorHandler(&errorCell);
    images.life.PassCoreData(core);
  }

  ImageLink images{};
  TestDevice device;
  gpu::Ref<gpu::Surface> depthSurface;
  CoreData* core = nullptr;
  ref::Matrix view, projection;
};

}  // namespace vexlor::testing
