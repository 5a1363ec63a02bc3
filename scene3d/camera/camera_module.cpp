// The camera store, the module's lifecycle and the entries it lends other modules.
#include "scene3d/camera/camera_module.h"

#include <algorithm>

namespace vexlor {
namespace camera {

CameraState& state() {
  static CameraState s;
  return s;
}

Camera* findCamera(int number) {
  auto& cameras = state().cameras;
  auto it = cameras.find(number);
  return it == cameras.end() ? nullptr : it->second.get();
}

Camera* checkedCamera(int number) {
  if (static_cast<std::uint32_t>(number) > 22000000u) {
    RaiseRuntimeError(kCameraNumberIllegal);
    return nullptr;
  }
  Camera* c = findCamera(number);
  if (!c) RaiseRuntimeError(kCameraMissing);
  return c;
}

CameraViewport defaultViewport(int number) {
  CameraViewport v;
  const CoreData* core = state().core;
  if (core && core->displayWidth > 0 && core->displayHeight > 0) {
    v.width = static_cast<std::uint32_t>(core->displayWidth);
    v.height = static_cast<std::uint32_t>(core->displayHeight);
    return v;
  }
  // Before CoreData arrives: camera 0 takes what the device draws to now, the others
  // take camera 0's.
  if (number != 0) {
    if (const Camera* zero = findCamera(0)) return zero->fullViewport;
  }
  if (gpu::Device* device = displayDevice()) {
    gpu::Viewport dv;
    if (gpu::succeeded(device->getViewport(dv))) {
      v.x = dv.x;
      v.y = dv.y;
      v.width = dv.width;
      v.height = dv.height;
      v.minZ = dv.minZ;
      v.maxZ = dv.maxZ;
    }
  }
  return v;
}

namespace {

float aspectOf(const CameraViewport& v) {
  return v.height ? float(v.width) / float(v.height) : 1.0f;
}

}  // namespace

std::unique_ptr<Camera> newCamera(int number) {
  auto c = std::make_unique<Camera>();
  c->fov = kDefaultFov;
  c->nearRange = 1.0f;
  c->farRange = 3000.0f;
  c->rotationOrderXYZ = 1;
  c->fullViewport = c->activeViewport = defaultViewport(number);
  c->aspect = aspectOf(c->activeViewport);
  if (number == 0) {
    c->backdropOn = 0;
    c->backdropColor = kCamera0Backdrop;
  } else {
    c->backdropOn = 1;
    c->backdropColor = kOtherBackdrop;
  }
  updateProjection(*c);
  return c;
}

namespace {

// Lets go of every device resource the cameras hold; the cameras stay.
void releaseDeviceResources() {
  CameraState& s = state();
  for (auto& [number, c] : s.cameras) releaseRenderTarget(*c);
  releaseSharedDepth();
  s.targetChanged = false;
  s.lastClipMode = 0;
}

void makeCameraZero() {
  CameraState& s = state();
  s.cameras.clear();
  s.cameras[0] = newCamera(0);
  updateView(*s.cameras[0]);
}

void cameraConstructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  CameraState& s = state();
  releaseDeviceResources();
  if (!displayDevice()) ShowErrorMessage("Failed to access D3D for camera DLL");
  s.current = 0;
  s.drawing = -1;
  s.autoFraming = true;
  s.autoFramingPending = true;
  makeCameraZero();
}

void cameraDestructor() {
  releaseDeviceResources();
  state() = CameraState{};
}

void cameraSetErrorHandler(int* cell) { state().errorCell = cell; }

void cameraPassCoreData(CoreData* data) {
  CameraState& s = state();
  s.core = data;
  if (!data) return;
  data->currentCamera = s.current;
  // Camera 0 was made before the display size was known: it takes it now.
  if (Camera* zero = findCamera(0); zero && zero->viewportFollowsDisplay) {
    zero->fullViewport = zero->activeViewport = defaultViewport(0);
    zero->aspect = aspectOf(zero->activeViewport);
    updateProjection(*zero);
    updateView(*zero);
  }
}

// A new device (a mode set or a lost one regained) may have another size: cameras that
// show the whole display follow it, and cameras that render into images make their
// targets again (the image module let go of every image with the old device).
void cameraRefreshD3D(int mode) {
  CameraState& s = state();
  if (mode == 0) {
    releaseDeviceResources();
    return;
  }
  if (mode != 1) return;
  if (!displayDevice()) ShowErrorMessage("Failed to access D3D for camera DLL");
  for (auto& [number, c] : s.cameras) {
    if (c->viewportFollowsDisplay) {
      c->fullViewport = c->activeViewport = defaultViewport(number);
      c->aspect = aspectOf(c->activeViewport);
      updateProjection(*c);
    }
    if (c->renderImage != 0) {
      const int image = c->renderImage;
      c->renderImage = 0;
      makeRenderTarget(*c, image, c->renderWidth, c->renderHeight, c->renderMode);
    }
  }
  if (Camera* current = findCamera(s.current)) updateView(*current);
}

int getRenderCameraNumber() { return state().drawing; }

const void* getCameraData(int number) {
  return static_cast<const CameraData*>(findCamera(number));
}

// The first thing made turns the current camera's backdrop on; while auto-framing is on
// every new thing is framed: the camera goes above and behind it and looks at it.
void autoFrameObject(float x, float y, float z, float size) {
  CameraState& s = state();
  Camera* c = findCamera(s.current);
  if (!c) return;
  if (s.autoFramingPending) {
    s.autoFramingPending = false;
    c->backdropOn = 1;
  }
  if (!s.autoFraming) return;
  c->position = {x, y + size * 0.5f, std::min(z - size * 3.0f, -2.0f)};
  pointAt(*c, x, y, z);
}

}  // namespace

}  // namespace camera

void fillCameraLink(CameraLink& link) {
  link.life.Constructor = camera::cameraConstructor;
  link.life.Destructor = camera::cameraDestructor;
  link.life.SetErrorHandler = camera::cameraSetErrorHandler;
  link.life.PassCoreData = camera::cameraPassCoreData;
  link.life.RefreshD3D = camera::cameraRefreshD3D;
  link.StartCameraScene = camera::startCameraScene;
  link.GetRenderCameraNumber = camera::getRenderCameraNumber;
  link.FinishCameraScene = camera::finishCameraScene;
  link.GetCameraData = camera::getCameraData;
  link.AutoFrameObject = camera::autoFrameObject;
}

}  // namespace vexlor
