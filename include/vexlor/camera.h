// Cameras: numbered views of the 3D scene. Each has a position, an orientation (three
// angles, or free rotation once it has been turned, pitched or rolled about its own axes),
// a perspective projection, a rectangle of the screen it draws into (or an image) and a
// backdrop colour it clears to. Every frame the scene is drawn once per camera, in
// ascending camera number.
//
// Camera 0 always exists and shows the whole screen; it clears only depth until its
// backdrop is switched on (the first 3D object made does that). Other cameras are made
// with MakeCamera and clear to green. Space is left-handed: x right, y up, z into the
// screen. Angles are degrees.
//
// Camera numbers run from 0 to 22000000. Each command comes in two forms: with a camera
// number first, and without, acting on the current camera (SetCurrentCamera; 0 at start).
// Errors: 7201 bad camera number, 7203 camera missing, 7205 camera 0 cannot be made or
// deleted, 7801 vector missing; queries that fail return 0.
#pragma once

namespace vexlor {

// ---- Cameras ----------------------------------------------------------------------------

// A new camera showing the whole screen from (0, 0, 0) along z (7202 when it exists).
void MakeCamera(int camera);
// Lets go of the camera and anything it rendered through (the image it drew into stays).
void DeleteCamera(int camera);
// The camera the commands without a camera number address (0 is always accepted).
void SetCurrentCamera(int camera);

// ---- Position and orientation -------------------------------------------------------------

void PositionCamera(int camera, float x, float y, float z);
void PositionCamera(float x, float y, float z);
// The three angles; turning about x, then y, then z unless SetCameraRotationZYX.
void RotateCamera(int camera, float x, float y, float z);
void RotateCamera(float x, float y, float z);
void XRotateCamera(int camera, float angle);
void XRotateCamera(float angle);
void YRotateCamera(int camera, float angle);
void YRotateCamera(float angle);
void ZRotateCamera(int camera, float angle);
void ZRotateCamera(float angle);
// Turns the camera to look at a point (x and y angles; z angle 0).
void PointCamera(int camera, float x, float y, float z);
void PointCamera(float x, float y, float z);
// Moves along the camera's own axes: forward (back when negative), up, down, left, right.
void MoveCamera(int camera, float distance);
void MoveCamera(float distance);
void MoveCameraUp(int camera, float distance);
void MoveCameraUp(float distance);
void MoveCameraDown(int camera, float distance);
void MoveCameraDown(float distance);
void MoveCameraLeft(int camera, float distance);
void MoveCameraLeft(float distance);
void MoveCameraRight(int camera, float distance);
void MoveCameraRight(float distance);
// Turns (about the camera's up axis), pitches (its right axis) and rolls (its look axis)
// from wherever it points now; the camera then keeps a free rotation, and its angles are
// read back from it, until one of the commands that set angles.
void TurnCameraLeft(int camera, float angle);
void TurnCameraLeft(float angle);
void TurnCameraRight(int camera, float angle);
void TurnCameraRight(float angle);
void PitchCameraUp(int camera, float angle);
void PitchCameraUp(float angle);
void PitchCameraDown(int camera, float angle);
void PitchCameraDown(float angle);
void RollCameraLeft(int camera, float angle);
void RollCameraLeft(float angle);
void RollCameraRight(int camera, float angle);
void RollCameraRight(float angle);
// The order the angles turn in: x, then y, then z (the start), or z, then y, then x.
void SetCameraRotationXYZ(int camera);
void SetCameraRotationXYZ();
void SetCameraRotationZYX(int camera);
void SetCameraRotationZYX();
// One step of a camera following a target at (x, y, z) facing `angle`: it heads for the
// spot `distance` behind and `height` above the target, covering 1 / smooth of the way
// (smooth below 1 goes the whole way), and turns towards the target. Call it every frame.
// `collision` is not used.
void SetCameraToFollow(int camera, float x, float y, float z, float angle, float distance,
                       float height, float smooth, int collision);
void SetCameraToFollow(float x, float y, float z, float angle, float distance, float height,
                       float smooth, int collision);
// Up and down arrows move forward and back by moveSpeed, left and right turn by turnSpeed;
// the camera is then levelled (x and z angles 0), keys or no keys.
void SteerCameraWithArrowKeys(int camera, float moveSpeed, float turnSpeed);
void SteerCameraWithArrowKeys(float moveSpeed, float turnSpeed);
// Takes on a 3D object's orientation (a missing object changes nothing).
void SetCameraToObjectOrientation(int camera, int object);
void SetCameraToObjectOrientation(int object);
// Position or angles from a 3-vector, and into one (7801 when it does not exist).
void PositionCameraToVector(int camera, int vector);
void PositionCameraToVector(int vector);
void RotateCameraToVector(int camera, int vector);
void RotateCameraToVector(int vector);
void SetVectorToCameraPosition(int vector, int camera);
void SetVectorToCameraPosition(int vector);
void SetVectorToCameraRotation(int vector, int camera);
void SetVectorToCameraRotation(int vector);

// ---- Projection, view and backdrop -------------------------------------------------------

// Near and far distances (1 and 3000 at start).
void SetCameraRange(int camera, float nearRange, float farRange);
void SetCameraRange(float nearRange, float farRange);
// Vertical field of view (61.96 at start).
void SetCameraFov(int camera, float degrees);
void SetCameraFov(float degrees);
// Width / height of the picture (the view's own at start).
void SetCameraAspect(int camera, float ratio);
void SetCameraAspect(float ratio);
// The rectangle the camera draws into, in pixels of its target (right and bottom
// excluded).
void SetCameraView(int camera, int left, int top, int right, int bottom);
void SetCameraView(int left, int top, int right, int bottom);
// Clears the colour and depth of what is drawn into now to the camera's backdrop colour.
void ClearCameraView(int camera);
void ClearCameraView();
// Mode 0 draws everything; 1 cuts away what lies behind the plane through the point with
// that normal; 2 also shows the scene mirrored in the plane (for reflections).
void SetCameraClip(int camera, int mode, float pointX, float pointY, float pointZ,
                   float normalX, float normalY, float normalZ);
void SetCameraClip(int mode, float pointX, float pointY, float pointZ, float normalX,
                   float normalY, float normalZ);
// The camera draws into the image (made anew at width x height; 501 for an image number
// outside 1..22000000) instead of the screen. Mode 0 renders into the image in the
// screen's format, 2 in 32-bit ARGB; mode 1 renders into a texture of its own and copies
// each frame into the image (32-bit ARGB) at the next, so the image can be read. A camera
// that already draws into an image is left as it is.
void SetCameraToImage(int camera, int image, int width, int height, int mode = 0);
void SetCameraToImage(int image, int width, int height);
// Whether the camera clears its view to its backdrop colour before drawing. BackdropOff
// also keeps the first 3D object from switching camera 0's backdrop on.
void BackdropOn(int camera);
void BackdropOn();
void BackdropOff(int camera);
void BackdropOff();
void BackdropColor(int camera, unsigned colour);
void BackdropColor(unsigned colour);
// While on (the start), every 3D object made moves the current camera to frame it.
void AutoFramingOn();
void AutoFramingOff();

// ---- Queries ------------------------------------------------------------------------------

float CameraPositionX(int camera);
float CameraPositionX();
float CameraPositionY(int camera);
float CameraPositionY();
float CameraPositionZ(int camera);
float CameraPositionZ();
float CameraAngleX(int camera);
float CameraAngleX();
float CameraAngleY(int camera);
float CameraAngleY();
float CameraAngleZ(int camera);
float CameraAngleZ();
// The direction the camera looks in, a unit vector.
float CameraLookX(int camera);
float CameraLookX();
float CameraLookY(int camera);
float CameraLookY();
float CameraLookZ(int camera);
float CameraLookZ();

}  // namespace vexlor
