// Cameras in the frame cycle: the order they are drawn in and what each sets on the device
// (viewport, backdrop clear, transforms, clip plane), pictures of unlit geometry through
// them, rendering into images, and cameras across a new display mode.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "image/image_module.h"
#include "scene3d/maths/maths3d.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "vexlor/camera.h"
#include "vexlor/display.h"
#include "vexlor/gfx2d.h"

namespace vexlor::testing {
namespace {

namespace m3 = maths3d;

constexpr int kWidth = 128, kHeight = 96;
constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

class CameraRenderTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(kWidth, kHeight);
  }

  static gpu::Viewport deviceViewport() {
    gpu::Viewport v;
    device().getViewport(v);
    return v;
  }

  // A red square near the camera over a larger green one further away, both around the
  // origin and facing -z: drawn near first, so only a depth test keeps the red in front.
  static void drawNearThenFar() {
    drawColoured(square(0, 0, 0, 1, kRed));
    drawColoured(square(0, 0, 3, 3, kGreen));
  }

  // The image's level 0 as a picture, 0x00RRGGBB.
  static std::uint32_t imagePixel(int image, int x, int y) {
    gpu::Texture* t = image::imageTexture(image);
    gpu::Surface* s = nullptr;
    if (!t || gpu::failed(t->getSurfaceLevel(0, &s))) return 0xDEADBEEF;
    const std::uint32_t p = pixelOf(*s, x, y);
    s->release();
    return p;
  }
};

TEST_F(CameraRenderTest, CamerasDrawInAscendingOrderEachIntoItsOwnView) {
  for (int camera : {5, 2, 9}) MakeCamera(camera);
  SetCameraView(2, 0, 0, 32, 24);
  SetCameraView(5, 32, 0, 64, 24);
  SetCameraView(9, 64, 0, 96, 24);
  BackdropColor(5, 0xFF0000FFu);
  BackdropOff(9);
  Cls(Rgb(200, 0, 0));
  std::vector<std::pair<int, gpu::Viewport>> drawn;
  drawing() = [&](int camera) { drawn.push_back({camera, deviceViewport()}); };
  RefreshScreen();

  const std::vector<std::pair<int, gpu::Viewport>> want = {
      {0, {0, 0, kWidth, kHeight, 0, 1}}, {2, {0, 0, 32, 24, 0, 1}}, {5, {32, 0, 32, 24, 0, 1}},
      {9, {64, 0, 32, 24, 0, 1}}};
  EXPECT_EQ(drawn, want);
  // Each camera cleared its own rectangle to its backdrop; camera 0 and camera 9 (backdrop
  // off) cleared only depth, so the earlier drawing shows there.
  EXPECT_EQ(screenPixel(10, 10), 0x008000u);
  EXPECT_EQ(screenPixel(40, 10), 0x0000FFu);
  EXPECT_EQ(screenPixel(70, 10), 0xC80000u);
  EXPECT_EQ(screenPixel(10, 50), 0xC80000u);
  // Afterwards the whole screen is the viewport again and no camera is being drawn.
  EXPECT_EQ(deviceViewport(), (gpu::Viewport{0, 0, kWidth, kHeight, 0, 1}));
  EXPECT_EQ(GetCoreData()->renderingCamera, -1);

  // The camera mask leaves camera 5 out of the drawing; the others keep their views.
  drawn.clear();
  SetCameraMask(~(1u << 5));
  RefreshScreen();
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1], want[1]);
  EXPECT_EQ(drawn[2], want[3]);
}

TEST_F(CameraRenderTest, EachCameraShowsTheSceneFromWhereItIs) {
  // Camera 0 from the front, camera 1 from the right side in the right half, camera 2
  // turned away in the bottom left corner.
  BackdropOn(0);
  BackdropColor(0, 0xFF000000u);
  PositionCamera(0, 0, 0, -10);
  MakeCamera(1);
  SetCameraView(1, 64, 0, 128, 48);
  PositionCamera(1, 10, 0, 0);
  PointCamera(1, 0, 0, 0);
  MakeCamera(2);
  SetCameraView(2, 0, 64, 32, 96);
  PositionCamera(2, 0, 0, -10);
  RotateCamera(2, 0, 180, 0);
  // A red square facing -z and a green one facing +x, both around the origin.
  drawing() = [](int) {
    drawColoured(square(0, 0, 0, 1, kRed));
    drawColoured({{0, 1, 1, kGreen}, {0, 1, -1, kGreen}, {0, -1, 1, kGreen},
                  {0, 1, -1, kGreen}, {0, -1, -1, kGreen}, {0, -1, 1, kGreen}});
  };
  RefreshScreen();
  EXPECT_EQ(screenPixel(kWidth / 2, kHeight / 2), 0xFF0000u);  // camera 0 sees the red face
  EXPECT_EQ(screenPixel(96, 24), 0x00FF00u);                   // camera 1 the green one
  EXPECT_EQ(screenPixel(16, 80), 0x008000u);                   // camera 2 only its backdrop
  // Camera 0's square: 2 wide at distance 10 under the default field of view and aspect.
  const float scale = 1.0f / std::tan(61.962135f * 3.14159265f / 360.0f);
  const int halfHeight = int(scale * 0.1f * kHeight / 2);
  // (Left of the middle: camera 1's view starts at the middle column.)
  EXPECT_EQ(screenPixel(kWidth / 2 - 4, kHeight / 2 - halfHeight + 1), 0xFF0000u);
  EXPECT_EQ(screenPixel(kWidth / 2 - 4, kHeight / 2 - halfHeight - 2), 0x000000u);
}

TEST_F(CameraRenderTest, AnImageShowsWhatTheCameraSees) {
  // Camera 0 shows a 64 x 48 corner of the screen; camera 1 sees the same from the same
  // place into image 1 of that size. Mode 1 copies a frame into the image at the next.
  struct Case {
    int mode;
    gpu::Format format;
  } cases[] = {{0, gpu::Format::X8R8G8B8}, {1, gpu::Format::A8R8G8B8}, {2, gpu::Format::A8R8G8B8}};
  drawing() = [](int) { drawNearThenFar(); };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    for (int camera : {0, 1}) {
      if (camera == 1) {
        MakeCamera(1);
        SetCameraToImage(1, 1, 64, 48, c.mode);
      } else {
        SetCameraView(0, 0, 0, 64, 48);
      }
      BackdropOn(camera);
      BackdropColor(camera, 0xFF102030u);
      PositionCamera(camera, 1, 2, -6);
      PointCamera(camera, 0, 0, 0);
    }
    RefreshScreen();
    RefreshScreen();
    gpu::Texture* t = image::imageTexture(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->format(), c.format);
    int red = 0, green = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(imagePixel(1, x, y), screenPixel(x, y)) << x << ", " << y;
        red += screenPixel(x, y) == 0xFF0000u;
        green += screenPixel(x, y) == 0x00FF00u;
      }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    EXPECT_EQ(screenPixel(0, 0), 0x102030u);
    // A camera that already draws into an image stays with it.
    SetCameraToImage(1, 2, 16, 16, c.mode);
    EXPECT_EQ(image::imageExists(2), 0);
    DeleteCamera(1);
  }
}

TEST_F(CameraRenderTest, AnImageTheDeviceCannotMakeLeavesTheCameraOnTheScreen) {
  MakeCamera(1);
  for (int mode : {0, 1, 2})
    for (auto [width, height] : {std::pair{0, 16}, {-5, 16}, {16, 100000}}) {
      SetCameraToImage(1, 3, width, height, mode);
      const auto* c = static_cast<const CameraData*>(GetLinkTable().camera.GetCameraData(1));
      EXPECT_EQ(c->renderImage, 0) << "mode " << mode << ", " << width << " x " << height;
      EXPECT_EQ(c->activeViewport.width, std::uint32_t(kWidth));
    }
  RefreshScreen();
  // A size it can make still works afterwards.
  SetCameraToImage(1, 3, 16, 16, 2);
  RefreshScreen();
  EXPECT_EQ(imagePixel(3, 8, 8), 0x008000u);
}

TEST_F(CameraRenderTest, CamerasDrawingIntoImagesOfOtherShapesKeepTheirDepth) {
  // One depth surface serves both; it must cover the wide image and the tall one.
  for (int camera : {1, 2}) {
    MakeCamera(camera);
    PositionCamera(camera, 0, 0, -5);
  }
  SetCameraToImage(1, 1, 96, 16, 2);
  SetCameraToImage(2, 2, 16, 96, 2);
  drawing() = [](int camera) {
    if (camera != 0) drawNearThenFar();
  };
  RefreshScreen();
  EXPECT_EQ(imagePixel(1, 48, 8), 0xFF0000u);
  EXPECT_EQ(imagePixel(2, 8, 48), 0xFF0000u);
}

TEST_F(CameraRenderTest, EveryClippingCameraSetsItsOwnPlane) {
  MakeCamera(1);
  MakeCamera(2);
  MakeCamera(3);
  SetCameraClip(1, 1, 0, 2, 0, 0, 1, 0);
  SetCameraClip(2, 2, 0, 0, -1, 0, 0, 1);
  SetCameraClip(3, 2, 0, 0, 4, 0, 0, 1);
  PositionCamera(2, 0, 3, -10);
  PositionCamera(3, 1, 0, -10);
  struct Seen {
    std::uint32_t planes;
    float plane[4];
    gpu::Matrix view;
  };
  std::vector<Seen> seen;
  drawing() = [&](int) {
    Seen s{};
    device().getRenderState(gpu::RenderState::ClipPlaneEnable, &s.planes);
    device().getClipPlane(0, s.plane);
    device().getTransform(gpu::TransformState::View, s.view);
    seen.push_back(s);
  };
  RefreshScreen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].planes & 1u, 0u);
  const float planes[3][4] = {{0, 1, 0, -2}, {0, 0, 1, 1}, {0, 0, 1, -4}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("camera " + std::to_string(i + 1));
    EXPECT_EQ(seen[i + 1].planes & 1u, 1u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(seen[i + 1].plane[k], planes[i][k]);
  }
  // Mode 2 shows the scene mirrored in the plane: the view is the reflection then the
  // camera's own view, for each of the two reflecting cameras.
  for (int camera : {2, 3}) {
    const CameraData& c = *static_cast<const CameraData*>(GetLinkTable().camera.GetCameraData(camera));
    m3::Mat4 view;
    std::memcpy(view.m, c.view, sizeof view.m);
    const m3::Mat4 want = m3::multiply(m3::reflect(c.clipPlane[0], c.clipPlane[1], c.clipPlane[2], c.clipPlane[3]), view);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(seen[camera].view.m[r][k], want.m[r][k], 1e-5f) << camera;
  }
  // After the last camera the plane is off again.
  std::uint32_t planesAfter = 1;
  device().getRenderState(gpu::RenderState::ClipPlaneEnable, &planesAfter);
  EXPECT_EQ(planesAfter & 1u, 0u);
}

TEST_F(CameraRenderTest, ClipModesCutWhereThePlaneIs) {
  // A red square above the floor plane y = 0 on the left, a green one below it on the
  // right, seen from in front; faces are drawn both ways, as a mirror turns them round.
  BackdropOn(0);
  BackdropColor(0, 0xFF000000u);
  PositionCamera(0, 0, 0, -10);
  drawing() = [](int) {
    device().setRenderState(gpu::RenderState::CullMode, std::uint32_t(gpu::Cull::None));
    drawColoured(square(-2, 2, 0, 1, kRed));
    drawColoured(square(2, -2, 0, 1, kGreen));
  };
  // Where the squares' middles land: 2 units off the axis at distance 10.
  const float ys = 1.0f / std::tan(61.962135f * 3.14159265f / 360.0f);
  const int dx = int(std::lround(2 * 0.1f * ys / (float(kWidth) / kHeight) * kWidth / 2));
  const int dy = int(std::lround(2 * 0.1f * ys * kHeight / 2));
  const int left = kWidth / 2 - dx, right = kWidth / 2 + dx, top = kHeight / 2 - dy, bottom = kHeight / 2 + dy;
  struct Case {
    int mode;
    std::uint32_t upperLeft, lowerLeft, lowerRight;
  } cases[] = {
      {0, 0xFF0000u, 0x000000u, 0x00FF00u},
      // What lies below the plane is cut away.
      {1, 0xFF0000u, 0x000000u, 0x000000u},
      // Mirrored in the plane: the red square shows below it, and the green one, below the
      // plane in the world, is still cut.
      {2, 0x000000u, 0xFF0000u, 0x000000u},
  };
  for (const Case& c : cases) {
    SetCameraClip(0, c.mode, 0, 0, 0, 0, 1, 0);
    RefreshScreen();
    EXPECT_EQ(screenPixel(left, top), c.upperLeft) << "mode " << c.mode;
    EXPECT_EQ(screenPixel(left, bottom), c.lowerLeft) << "mode " << c.mode;
    EXPECT_EQ(screenPixel(right, bottom), c.lowerRight) << "mode " << c.mode;
  }
  // The cut follows the plane: raised to y = 2.5 it takes the lower part of the red square
  // too, and leaves its top row.
  SetCameraClip(0, 1, 0, 2.5f, 0, 0, 1, 0);
  RefreshScreen();
  EXPECT_EQ(screenPixel(left, top), 0x000000u);
  EXPECT_EQ(screenPixel(left, top - dy * 3 / 8), 0xFF0000u);  // y = 2.75
}

TEST_F(CameraRenderTest, CamerasKeepWhatTheyWereGivenAcrossANewDisplayMode) {
  PositionCamera(0, 4, 5, 6);
  MakeCamera(1);
  SetCameraView(1, 10, 10, 50, 40);
  PositionCamera(1, 1, 2, 3);
  MakeCamera(2);
  SetCameraToImage(2, 7, 32, 32, 2);
  ASSERT_TRUE(SetDisplayMode(200, 150, 32));
  const auto* zero = static_cast<const CameraData*>(GetLinkTable().camera.GetCameraData(0));
  const auto* one = static_cast<const CameraData*>(GetLinkTable().camera.GetCameraData(1));
  ASSERT_TRUE(zero && one);
  // Camera 0 shows the whole new display; camera 1 keeps the view it was given.
  EXPECT_EQ(zero->activeViewport.width, 200u);
  EXPECT_EQ(zero->activeViewport.height, 150u);
  EXPECT_NEAR(zero->projection[1][1] / zero->projection[0][0], 200.0f / 150.0f, 1e-4f);
  EXPECT_EQ(zero->position.z, 6.0f);
  EXPECT_EQ(one->activeViewport.x, 10u);
  EXPECT_EQ(one->activeViewport.width, 40u);
  EXPECT_EQ(one->position.x, 1.0f);
  // Camera 2 still draws into image 7, made again on the new device.
  RefreshScreen();
  ASSERT_EQ(image::imageExists(7), 1);
  EXPECT_EQ(imagePixel(7, 16, 16), 0x008000u);
  EXPECT_EQ(errorCell, 0);
}

}  // namespace
}  // namespace vexlor::testing
