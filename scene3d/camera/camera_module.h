// ---- Camera module ---------------------------------------------------------------------
// Lifecycle   Constructor (takes the device, makes camera 0), Destructor, SetErrorHandler,
//             PassCoreData, RefreshD3D (0 lets go of render targets and the shared depth
//             surface, 1 makes them again; the cameras themselves are kept). Module table
//             row "camera": set-up 17, tear-down 2, refresh 12.
// CoreData    reads  displayWidth, displayHeight, backBuffer, depthBuffer
//             writes currentCamera, renderingCamera, camera0BackdropColor
// Calls       display.GetDevice (through displayDevice()); the image module's services
//             (image/image_module.h) for render-target images; vector.GetVector3,
//             vector.SetVector3, vector.MathItemExist; object.GetObjectOrientation; the
//             input module's arrow keys (SteerCameraWithArrowKeys)
// Offers      CameraLink: StartCameraScene, GetRenderCameraNumber, FinishCameraScene (the
//             frame cycle); GetCameraData (vector and object modules); AutoFrameObject
//             (object and tiled grid modules)
// -------------------------------------------------------------------------------------
//
// The camera module: numbered cameras, each a view of the one scene with its own position,
// orientation, projection, viewport, backdrop and optional image to render into. Camera 0
// always exists. Every frame the frame cycle draws the scene once per camera, in ascending
// number. The commands programs call are in include/vexlor/camera.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/link_table.h"
#include "platform/gpu/device.h"
#include "platform/gpu/resources.h"
#include "scene3d/maths/maths3d.h"

namespace vexlor::camera {

namespace gpu = platform::gpu;
namespace m3 = maths3d;

// Runtime errors.
constexpr int kImageNumberIllegal = 501;
constexpr int kCameraNumberIllegal = 7201;
constexpr int kCameraExists = 7202;
constexpr int kCameraMissing = 7203;
constexpr int kCameraZeroFixed = 7205;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.2957763671875f;
constexpr float kDefaultFov = 61.962135f;
constexpr std::uint32_t kCamera0Backdrop = 0xFF000080u;  // opaque, blue 128
constexpr std::uint32_t kOtherBackdrop = 0xFF008000u;    // opaque, green 128

// A camera: what other modules read (CameraData) and the device resources it renders
// through, which live from SetCameraToImage to a device refresh or its deletion.
struct Camera : CameraData {
  gpu::Ref<gpu::Texture> renderTexture;
  gpu::Ref<gpu::Surface> renderSurface;
  gpu::Ref<gpu::Texture> copyTexture;   // mode 1: the image's own texture, a frame behind
  gpu::Ref<gpu::Surface> copySurface;
  gpu::Ref<gpu::Surface> copyStaging;   // mode 1: system memory, for reading the target back
  bool copyPending = false;             // mode 1: the target holds a frame not yet copied
  int renderWidth = 0, renderHeight = 0;
  // The viewport still follows the display (it was never set by SetCameraView or an
  // image), so a new display size carries it along.
  bool viewportFollowsDisplay = true;
};

struct CameraState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  // Kept sorted by number, so the frame cycle walks it in ascending order.
  std::map<int, std::unique_ptr<Camera>> cameras;
  int current = 0;       // the camera the commands without a camera number address
  int drawing = -1;      // the camera the frame cycle is drawing, -1 when none
  bool autoFraming = true;
  bool autoFramingPending = true;
  bool targetChanged = false;  // a camera drew into an image since the back buffer was last set
  int lastClipMode = 0;
  gpu::Ref<gpu::Surface> sharedDepth;  // depth-stencil for every camera that draws into an image
  std::uint32_t sharedDepthWidth = 0, sharedDepthHeight = 0;
};

CameraState& state();

// ---- Shared by the module's files --------------------------------------------------

// The camera of that number after the checks every command makes (7201 for a number
// above 22000000 taken as unsigned, 7203 for a missing one); null after the error.
Camera* checkedCamera(int number);
Camera* findCamera(int number);

// Brings degrees into [0, 360) with at most 100 steps of 360; what is still outside
// becomes 0.
float wrapAngle(float degrees);

// Rebuilds the orientation, the axes and the view matrix from the angles (or the rotation
// matrix), then sets the device's view and projection from the camera.
void updateView(Camera& camera);
// Rebuilds the projection matrix from the field of view, aspect and range.
void updateProjection(Camera& camera);
// Points the camera at a place: the x and y angles, z angle 0.
void pointAt(Camera& camera, float x, float y, float z);
// Turns the camera about one of its own axes (rotation matrix times the turn).
void turnAbout(Camera& camera, const m3::Mat4& turn);
// One step of the follow camera.
void followStep(Camera& camera, float x, float y, float z, float angle, float distance,
                float height, float smooth);

// A camera with the defaults of a new one, its viewport taken from the display.
std::unique_ptr<Camera> newCamera(int number);
// The viewport a new camera starts with.
CameraViewport defaultViewport(int number);

m3::Mat4 toMat4(const float (&m)[4][4]);
void fromMat4(float (&out)[4][4], const m3::Mat4& m);

// Render targets: SetCameraToImage's work, and letting go of a camera's resources.
bool makeRenderTarget(Camera& camera, int image, int width, int height, int mode);
void releaseRenderTarget(Camera& camera);
void releaseSharedDepth();
// The frame-cycle side: applying a camera to the device and clearing its view, and the
// entries the frame cycle calls.
void applyCamera(Camera& camera);
void clearCameraView(Camera& camera);
void startCameraScene(int skipClear);
int finishCameraScene(int prepareNext);

}  // namespace vexlor::camera
