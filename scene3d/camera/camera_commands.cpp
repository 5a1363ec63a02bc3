// The camera commands programs call (include/vexlor/camera.h). Every command checks the
// camera number first (7201, 7203); the forms without a number act on the current camera.
#include <cstring>

#include "scene3d/camera/camera_module.h"
#include "scene3d/maths/vector_link.h"
#include "vexlor/camera.h"
#include "vexlor/input.h"

namespace vexlor {

using namespace camera;

namespace {

// The number of the camera that the forms without a number act on.
int current() { return state().current; }

// Copies the camera's projection values into a device matrix and sets it as the projection
// transform; with no display device it does nothing.
void setDeviceProjection(const Camera& c) {
  gpu::Device* device = displayDevice();
  if (!device) return;
  gpu::Matrix m;
  std::memcpy(m.m, c.projection, sizeof m.m);
  device->setTransform(gpu::TransformState::Projection, m);
}

// A new projection reaches the device at once only for the current camera; any other
// takes it there when it is next drawn.
void projectionChanged(int number, Camera& c) {
  updateProjection(c);
  if (number == current()) setDeviceProjection(c);
}

// Shifts the position along one of the camera's axes: with look (0, 0, 1) and distance 10, z grows
// by 10. The view is rebuilt afterwards.
void moveBy(Camera& c, CameraVector axis, float distance) {
  c.position.x += axis.x * distance;
  c.position.y += axis.y * distance;
  c.position.z += axis.z * distance;
  updateView(c);
}

// An invalid number stops at checkedCamera; otherwise turnAbout applies the rotation to the
// camera.
void turn(int number, const m3::Mat4& rotation) {
  if (Camera* c = checkedCamera(number)) turnAbout(*c, rotation);
}

// ---- Vectors, through the vector module's entries --------------------------------------

void writeVector(int vector, CameraVector value) { maths3d::writeVector3(vector, value.x, value.y, value.z); }

template <typename Read>
float query(int number, Read read) {
  // A failed camera check reads as 0.0, so a query on a bad number returns 0.
  const Camera* c = checkedCamera(number);
  return c ? read(*c) : 0.0f;
}

}  // namespace

// ---- Cameras ----------------------------------------------------------------------------

void MakeCamera(int number) {
  CameraState& s = state();
  if (number == 0) {
    // Camera 0 cannot be made here; kCameraZeroFixed is raised instead.
    RaiseRuntimeError(kCameraZeroFixed);
    return;
  }
  // Every other command refuses a number outside 0..22000000, so a camera made with one
  // could never be drawn or deleted.
  if (static_cast<std::uint32_t>(number) > 22000000u) {
    RaiseRuntimeError(kCameraNumberIllegal);
    return;
  }
  // A duplicate number is refused rather than replacing the existing camera.
  if (findCamera(number)) {
    RaiseRuntimeError(kCameraExists);
    return;
  }
  // The camera is stored in the map, and its view is computed at once.
  Camera& c = *(s.cameras[number] = newCamera(number));
  updateView(c);
  // When a core is attached, the core record's current camera becomes the new one.
  if (s.core) s.core->currentCamera = number;
}

void DeleteCamera(int number) {
  // The number check comes first; camera 0 is then refused.
  if (!checkedCamera(number)) return;
  if (number == 0) {
    RaiseRuntimeError(kCameraZeroFixed);
    return;
  }
  CameraState& s = state();
  // The render target is released while the map entry still holds the camera; erasing the entry
  // then drops the camera.
  releaseRenderTarget(*s.cameras[number]);
  s.cameras.erase(number);
}

void SetCurrentCamera(int number) {
  // Camera 0 is accepted without a check; any other number must pass checkedCamera.
  if (number != 0 && !checkedCamera(number)) return;
  CameraState& s = state();
  s.current = number;
  // Keeps the module's own number and the core record in step.
  if (s.core) s.core->currentCamera = number;
}

// ---- Position and orientation -------------------------------------------------------------

void PositionCamera(int number, float x, float y, float z) {
  if (Camera* c = checkedCamera(number)) {
    c->position = {x, y, z};
    updateView(*c);
  }
}
void PositionCamera(float x, float y, float z) { PositionCamera(current(), x, y, z); }

void RotateCamera(int number, float x, float y, float z) {
  if (Camera* c = checkedCamera(number)) {
    // Absolute angles replace the orientation, so useRotationMatrix is cleared before updateView.
    c->angles = {x, y, z};
    c->useRotationMatrix = 0;
    updateView(*c);
  }
}
void RotateCamera(float x, float y, float z) { RotateCamera(current(), x, y, z); }

namespace {
// The pointer to member picks which angle changes, so the X, Y and Z rotations share one body; the
// other two angles keep their values.
template <float CameraVector::*Axis>
void rotateOne(int number, float angle) {
  if (Camera* c = checkedCamera(number)) {
    c->angles.*Axis = angle;
    c->useRotationMatrix = 0;
    updateView(*c);
  }
}
}  // namespace

void XRotateCamera(int number, float angle) { rotateOne<&CameraVector::x>(number, angle); }
void XRotateCamera(float angle) { XRotateCamera(current(), angle); }
void YRotateCamera(int number, float angle) { rotateOne<&CameraVector::y>(number, angle); }
void YRotateCamera(float angle) { YRotateCamera(current(), angle); }
void ZRotateCamera(int number, float angle) { rotateOne<&CameraVector::z>(number, angle); }
void ZRotateCamera(float angle) { ZRotateCamera(current(), angle); }

void PointCamera(int number, float x, float y, float z) {
  if (Camera* c = checkedCamera(number)) pointAt(*c, x, y, z);
}
void PointCamera(float x, float y, float z) { PointCamera(current(), x, y, z); }

void MoveCamera(int number, float distance) {
  if (Camera* c = checkedCamera(number)) moveBy(*c, c->look, distance);
}
void MoveCamera(float distance) { MoveCamera(current(), distance); }
// Up and down move along the camera's up vector, left and right along its right vector, with the
// sign of the distance giving the direction.
void MoveCameraUp(int number, float distance) {
  if (Camera* c = checkedCamera(number)) moveBy(*c, c->up, distance);
}
void MoveCameraUp(float distance) { MoveCameraUp(current(), distance); }
void MoveCameraDown(int number, float distance) {
  if (Camera* c = checkedCamera(number)) moveBy(*c, c->up, -distance);
}
void MoveCameraDown(float distance) { MoveCameraDown(current(), distance); }
void MoveCameraLeft(int number, float distance) {
  if (Camera* c = checkedCamera(number)) moveBy(*c, c->right, -distance);
}
void MoveCameraLeft(float distance) { MoveCameraLeft(current(), distance); }
void MoveCameraRight(int number, float distance) {
  if (Camera* c = checkedCamera(number)) moveBy(*c, c->right, distance);
}
void MoveCameraRight(float distance) { MoveCameraRight(current(), distance); }

// Degrees become radians. Left turns are positive about Y and upward pitches positive about X,
// while rolls run the other way: left is negative about Z.
void TurnCameraLeft(int number, float angle) { turn(number, m3::rotationY(angle * kDegreesToRadians)); }
void TurnCameraLeft(float angle) { TurnCameraLeft(current(), angle); }
void TurnCameraRight(int number, float angle) { turn(number, m3::rotationY(-angle * kDegreesToRadians)); }
void TurnCameraRight(float angle) { TurnCameraRight(current(), angle); }
void PitchCameraUp(int number, float angle) { turn(number, m3::rotationX(angle * kDegreesToRadians)); }
void PitchCameraUp(float angle) { PitchCameraUp(current(), angle); }
void PitchCameraDown(int number, float angle) { turn(number, m3::rotationX(-angle * kDegreesToRadians)); }
void PitchCameraDown(float angle) { PitchCameraDown(current(), angle); }
void RollCameraLeft(int number, float angle) { turn(number, m3::rotationZ(-angle * kDegreesToRadians)); }
void RollCameraLeft(float angle) { RollCameraLeft(current(), angle); }
void RollCameraRight(int number, float angle) { turn(number, m3::rotationZ(angle * kDegreesToRadians)); }
void RollCameraRight(float angle) { RollCameraRight(current(), angle); }

void SetCameraRotationXYZ(int number) {
  if (Camera* c = checkedCamera(number)) {
    // 1 selects the XYZ rotation order and 0 the ZYX order; the view is rebuilt to apply it.
    c->rotationOrderXYZ = 1;
    updateView(*c);
  }
}
void SetCameraRotationXYZ() { SetCameraRotationXYZ(current()); }
void SetCameraRotationZYX(int number) {
  if (Camera* c = checkedCamera(number)) {
    c->rotationOrderXYZ = 0;
    updateView(*c);
  }
}
void SetCameraRotationZYX() { SetCameraRotationZYX(current()); }

void SetCameraToFollow(int number, float x, float y, float z, float angle, float distance,
                       float height, float smooth, int /*collision*/) {
  if (Camera* c = checkedCamera(number)) followStep(*c, x, y, z, angle, distance, height, smooth);
}
void SetCameraToFollow(float x, float y, float z, float angle, float distance, float height,
                       float smooth, int collision) {
  SetCameraToFollow(current(), x, y, z, angle, distance, height, smooth, collision);
}

void SteerCameraWithArrowKeys(int number, float moveSpeed, float turnSpeed) {
  Camera* c = checkedCamera(number);
  if (!c) return;
  // Up and down move along the look vector from the last update, before this call's turn is
  // applied.
  if (UpKey()) {
    c->position.x += c->look.x * moveSpeed;
    c->position.y += c->look.y * moveSpeed;
    c->position.z += c->look.z * moveSpeed;
  }
  if (DownKey()) {
    c->position.x -= c->look.x * moveSpeed;
    c->position.y -= c->look.y * moveSpeed;
    c->position.z -= c->look.z * moveSpeed;
  }
  // Holding both left and right cancels out.
  if (LeftKey()) c->angles.y -= turnSpeed;
  if (RightKey()) c->angles.y += turnSpeed;
  // Pitch and roll are forced to 0, which keeps the camera level while steering.
  c->angles.x = 0.0f;
  c->angles.z = 0.0f;
  c->useRotationMatrix = 0;
  updateView(*c);
}
void SteerCameraWithArrowKeys(float moveSpeed, float turnSpeed) {
  SteerCameraWithArrowKeys(current(), moveSpeed, turnSpeed);
}

void SetCameraToObjectOrientation(int number, int object) {
  // Uses findCamera, so a missing camera raises kCameraMissing here instead of going through
  // checkedCamera.
  Camera* found = findCamera(number);
  if (!found) {
    RaiseRuntimeError(kCameraMissing);
    return;
  }
  Camera& c = *found;
  auto get = GetLinkTable().object.GetObjectOrientation;
  ObjectOrientation o;
  // With no object link entry, or when the object lookup fails, the camera is left unchanged.
  if (!get || !get(object, &o)) return;
  c.look = o.look;
  c.up = o.up;
  c.right = o.right;
  // The look, up and right vectors, the angles and the matrix flag come straight from the object.
  c.angles = o.angles;
  c.useRotationMatrix = o.useRotationMatrix;
  // An object's order code counts the other way round from the camera's flag.
  c.rotationOrderXYZ = o.rotationOrder == 0 ? 1 : 0;
  m3::Mat4 inverse;
  // The camera stores the inverse of the object's rotation; a singular matrix falls back to the
  // identity.
  if (!m3::inverse(toMat4(o.rotation), inverse)) inverse = m3::identity();
  fromMat4(c.rotation, inverse);
  updateView(c);
}
void SetCameraToObjectOrientation(int object) { SetCameraToObjectOrientation(current(), object); }

void PositionCameraToVector(int number, int vector) {
  Camera* c = checkedCamera(number);
  float v[3];
  // A bad camera or an unreadable vector leaves the camera as it was.
  if (!c || !maths3d::readVector3(vector, v)) return;
  c->position = {v[0], v[1], v[2]};
  updateView(*c);
}
void PositionCameraToVector(int vector) { PositionCameraToVector(current(), vector); }

void RotateCameraToVector(int number, int vector) {
  Camera* c = checkedCamera(number);
  float v[3];
  if (!c || !maths3d::readVector3(vector, v)) return;
  c->angles = {v[0], v[1], v[2]};
  c->useRotationMatrix = 0;
  updateView(*c);
}
void RotateCameraToVector(int vector) { RotateCameraToVector(current(), vector); }

void SetVectorToCameraPosition(int vector, int number) {
  // Writes the camera's position into the vector module; nothing happens for a bad camera number.
  if (const Camera* c = checkedCamera(number)) writeVector(vector, c->position);
}
void SetVectorToCameraPosition(int vector) { SetVectorToCameraPosition(vector, current()); }
void SetVectorToCameraRotation(int vector, int number) {
  if (const Camera* c = checkedCamera(number)) writeVector(vector, c->angles);
}
void SetVectorToCameraRotation(int vector) { SetVectorToCameraRotation(vector, current()); }

// ---- Projection, view and backdrop -------------------------------------------------------

void SetCameraRange(int number, float nearRange, float farRange) {
  if (Camera* c = checkedCamera(number)) {
    // Near and far are stored as given; projectionChanged then rebuilds the projection.
    c->nearRange = nearRange;
    c->farRange = farRange;
    projectionChanged(number, *c);
  }
}
void SetCameraRange(float nearRange, float farRange) { SetCameraRange(current(), nearRange, farRange); }

void SetCameraFov(int number, float degrees) {
  if (Camera* c = checkedCamera(number)) {
    c->fov = degrees;
    projectionChanged(number, *c);
  }
}
void SetCameraFov(float degrees) { SetCameraFov(current(), degrees); }

void SetCameraAspect(int number, float ratio) {
  if (Camera* c = checkedCamera(number)) {
    c->aspect = ratio;
    // The ratio is stored both as the current aspect and as aspectOverride.
    c->aspectOverride = ratio;
    projectionChanged(number, *c);
  }
}
void SetCameraAspect(float ratio) { SetCameraAspect(current(), ratio); }

void SetCameraView(int number, int left, int top, int right, int bottom) {
  if (Camera* c = checkedCamera(number)) {
    // The corners become an origin and a size, with depth 0..1: left 10, top 20, right 110 and
    // bottom 80 give x 10, y 20, width 100 and height 60.
    c->activeViewport = {static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                         static_cast<std::uint32_t>(right - left),
                         static_cast<std::uint32_t>(bottom - top), 0.0f, 1.0f};
    // Clears viewportFollowsDisplay; ClearCameraView is the command that handles a set view
    // afterwards.
    c->viewportFollowsDisplay = false;
  }
}
void SetCameraView(int left, int top, int right, int bottom) {
  SetCameraView(current(), left, top, right, bottom);
}

void ClearCameraView(int number) {
  if (Camera* c = checkedCamera(number)) clearCameraView(*c);
}
void ClearCameraView() { ClearCameraView(current()); }

void SetCameraClip(int number, int mode, float pointX, float pointY, float pointZ, float normalX,
                   float normalY, float normalZ) {
  Camera* c = checkedCamera(number);
  if (!c) return;
  gpu::Caps caps;
  gpu::Device* device = displayDevice();
  // With no device, a failed caps query or no user clip planes, clipping is switched off whatever
  // mode asks for.
  if (!device || gpu::failed(device->getDeviceCaps(caps)) || caps.maxUserClipPlanes == 0) {
    c->clipMode = 0;
    return;
  }
  c->clipMode = mode;
  // Mode 0 turns clipping off and leaves the stored plane as it was.
  if (mode != 0) {
    c->clipPlane[0] = normalX;
    c->clipPlane[1] = normalY;
    c->clipPlane[2] = normalZ;
    // The plane is stored as the normal plus an offset d = -(n · p), so points x with n · x + d =
    // 0 lie on it: point (0, 5, 0) and normal (0, 1, 0) give (0, 1, 0, -5).
    c->clipPlane[3] = -(normalX * pointX + normalY * pointY + normalZ * pointZ);
  }
}
void SetCameraClip(int mode, float pointX, float pointY, float pointZ, float normalX,
                   float normalY, float normalZ) {
  SetCameraClip(current(), mode, pointX, pointY, pointZ, normalX, normalY, normalZ);
}

void SetCameraToImage(int number, int image, int width, int height, int mode) {
  Camera* c = checkedCamera(number);
  if (!c) return;
  // Image numbers 1..22000000 pass; the unsigned cast turns 0 and negative numbers into huge
  // values that fail.
  if (static_cast<std::uint32_t>(image - 1) > 21999999u) {
    RaiseRuntimeError(kImageNumberIllegal);
    return;
  }
  // A camera that already renders to a texture keeps it, and the call then does nothing.
  if (c->renderTexture) return;
  makeRenderTarget(*c, image, width, height, mode);
}
void SetCameraToImage(int image, int width, int height) {
  // The short form uses mode 0.
  SetCameraToImage(current(), image, width, height, 0);
}

void BackdropOn(int number) {
  if (Camera* c = checkedCamera(number)) c->backdropOn = 1;
}
void BackdropOn() { BackdropOn(current()); }
void BackdropOff(int number) {
  if (Camera* c = checkedCamera(number)) {
    c->backdropOn = 0;
    // Switching the backdrop off also drops any pending auto-framing.
    state().autoFramingPending = false;
  }
}
void BackdropOff() { BackdropOff(current()); }
void BackdropColor(int number, unsigned colour) {
  if (Camera* c = checkedCamera(number)) {
    c->backdropColor = colour;
    // Camera 0's colour is also mirrored into the core record.
    if (number == 0 && state().core) state().core->camera0BackdropColor = colour;
  }
}
void BackdropColor(unsigned colour) { BackdropColor(current(), colour); }

// Sets a module-wide flag, not a per-camera one.
void AutoFramingOn() { state().autoFraming = true; }
void AutoFramingOff() { state().autoFraming = false; }

// ---- Queries ------------------------------------------------------------------------------

float CameraPositionX(int number) { return query(number, [](const Camera& c) { return c.position.x; }); }
float CameraPositionX() { return CameraPositionX(current()); }
float CameraPositionY(int number) { return query(number, [](const Camera& c) { return c.position.y; }); }
float CameraPositionY() { return CameraPositionY(current()); }
float CameraPositionZ(int number) { return query(number, [](const Camera& c) { return c.position.z; }); }
float CameraPositionZ() { return CameraPositionZ(current()); }
float CameraAngleX(int number) { return query(number, [](const Camera& c) { return c.angles.x; }); }
float CameraAngleX() { return CameraAngleX(current()); }
float CameraAngleY(int number) { return query(number, [](const Camera& c) { return c.angles.y; }); }
float CameraAngleY() { return CameraAngleY(current()); }
float CameraAngleZ(int number) { return query(number, [](const Camera& c) { return c.angles.z; }); }
float CameraAngleZ() { return CameraAngleZ(current()); }
float CameraLookX(int number) { return query(number, [](const Camera& c) { return c.look.x; }); }
float CameraLookX() { return CameraLookX(current()); }
float CameraLookY(int number) { return query(number, [](const Camera& c) { return c.look.y; }); }
float CameraLookY() { return CameraLookY(current()); }
float CameraLookZ(int number) { return query(number, [](const Camera& c) { return c.look.z; }); }
float CameraLookZ() { return CameraLookZ(current()); }

}  // namespace vexlor
