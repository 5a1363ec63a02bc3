// A camera's orientation, view and projection, and the moves that are worked out rather
// than set: pointing, turning about its own axes, following.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene3d/camera/camera_module.h"

namespace vexlor::camera {

m3::Mat4 toMat4(const float (&m)[4][4]) {
  m3::Mat4 r;
  std::memcpy(r.m, m, sizeof r.m);
  return r;
}

void fromMat4(float (&out)[4][4], const m3::Mat4& m) { std::memcpy(out, m.m, sizeof out); }

float wrapAngle(float degrees) {
  auto inRange = [](float d) { return d >= 0.0f && d < 360.0f; };
  for (int step = 0; step < 100 && !inRange(degrees); ++step)
    degrees += degrees < 0.0f ? 360.0f : -360.0f;
  return inRange(degrees) ? degrees : 0.0f;
}

void updateProjection(Camera& c) {
  const float aspect = c.aspectOverride != 0.0f ? c.aspectOverride : c.aspect;
  fromMat4(c.projection,
           m3::perspectiveFovLH(c.fov * kDegreesToRadians, aspect, c.nearRange, c.farRange));
}

namespace {

m3::Vec3 toVec3(CameraVector v) { return {v.x, v.y, v.z}; }
CameraVector fromVec3(m3::Vec3 v) { return {v.x, v.y, v.z}; }

}  // namespace

void updateView(Camera& c) {
  m3::Mat4 orientation;
  const m3::Mat4 rotation = toMat4(c.rotation);
  if (c.useRotationMatrix) {
    // The rotation matrix turns the world into the camera's frame; the camera's own
    // orientation is its inverse, and the angles are read back from that.
    if (!m3::inverse(rotation, orientation)) orientation = m3::identity();
    const m3::Vec3 a = m3::anglesXYZ(orientation);
    c.angles = {a.x * kRadiansToDegrees, a.y * kRadiansToDegrees, a.z * kRadiansToDegrees};
  } else {
    const m3::Mat4 x = m3::rotationX(c.angles.x * kDegreesToRadians);
    const m3::Mat4 y = m3::rotationY(c.angles.y * kDegreesToRadians);
    const m3::Mat4 z = m3::rotationZ(c.angles.z * kDegreesToRadians);
    orientation = c.rotationOrderXYZ ? m3::multiply(m3::multiply(x, y), z)
                                     : m3::multiply(m3::multiply(z, y), x);
  }
  const m3::Vec3 look = m3::transformNormal({0, 0, 1}, orientation);
  const m3::Vec3 up = m3::transformNormal({0, 1, 0}, orientation);
  const m3::Vec3 right = m3::transformNormal({1, 0, 0}, orientation);
  c.look = fromVec3(look);
  c.up = fromVec3(up);
  c.right = fromVec3(right);

  const m3::Vec3 p = toVec3(c.position);
  m3::Mat4 view;
  if (c.useRotationMatrix) {
    view = m3::multiply(m3::translation(-p.x, -p.y, -p.z), rotation);
  } else {
    // The axes are the view's columns: a point's camera-space x is its distance along
    // the right vector from the camera, and so on.
    const m3::Vec3 axes[3] = {right, up, look};
    for (int col = 0; col < 3; ++col) {
      view.m[0][col] = axes[col].x;
      view.m[1][col] = axes[col].y;
      view.m[2][col] = axes[col].z;
      view.m[3][col] = -m3::dot(p, axes[col]);
    }
    view.m[3][3] = 1.0f;
  }
  fromMat4(c.view, view);

  if (gpu::Device* device = displayDevice()) {
    gpu::Matrix m;
    std::memcpy(m.m, c.view, sizeof m.m);
    device->setTransform(gpu::TransformState::View, m);
    std::memcpy(m.m, c.projection, sizeof m.m);
    device->setTransform(gpu::TransformState::Projection, m);
  }
}

void pointAt(Camera& c, float x, float y, float z) {
  constexpr float kTurn = 6.283185258507729f;
  const m3::Vec3 d{x - c.position.x, y - c.position.y, z - c.position.z};
  float yaw = std::atan2(d.x, d.z);
  if (yaw < 0.0f) yaw += kTurn;
  if (yaw >= kTurn) yaw -= kTurn;
  // Turned back by the yaw, the direction lies in the y-z plane, where its pitch shows.
  const m3::Vec3 level = m3::transformNormal(d, m3::rotationY(-yaw));
  float pitch = -std::atan2(level.y, level.z);
  if (pitch < 0.0f) pitch += kTurn;
  if (pitch >= kTurn) pitch -= kTurn;
  c.angles = {wrapAngle(pitch * kRadiansToDegrees), wrapAngle(yaw * kRadiansToDegrees), 0.0f};
  c.useRotationMatrix = 0;
  updateView(c);
}

void turnAbout(Camera& c, const m3::Mat4& turn) {
  if (!c.useRotationMatrix) {
    // Start from the orientation the angles give now: the view without its move.
    m3::Mat4 start = toMat4(c.view);
    start.m[3][0] = start.m[3][1] = start.m[3][2] = 0.0f;
    fromMat4(c.rotation, start);
  }
  fromMat4(c.rotation, m3::multiply(toMat4(c.rotation), turn));
  c.useRotationMatrix = 1;
  updateView(c);
}

void followStep(Camera& c, float x, float y, float z, float angle, float distance, float height,
                float smooth) {
  // The step is a share 1 / smooth of the way; below 1 it would overshoot (and 0 would
  // divide by zero), so the camera then goes the whole way at once.
  smooth = std::max(smooth, 1.0f);
  const float a = angle * kDegreesToRadians;
  const float idealX = x - std::sin(a) * distance;
  const float idealY = y + height;
  const float idealZ = z - std::cos(a) * distance;
  const float dx = idealX - c.position.x, dz = idealZ - c.position.z;
  const float heading = std::atan2(dx, dz);
  const float step = std::sqrt(dx * dx + dz * dz) / smooth;
  c.position.x += std::sin(heading) * step;
  c.position.z += std::cos(heading) * step;
  c.position.y += (idealY - c.position.y) / smooth;

  const float wanted = std::atan2(x - c.position.x, z - c.position.z) * kRadiansToDegrees;
  float diff = wanted - c.angles.y;
  if (diff < -180.0f) diff += 360.0f;
  if (diff > 180.0f) diff -= 360.0f;
  c.angles.y = wrapAngle(c.angles.y + diff / 1.5f);
  updateView(c);
}

}  // namespace vexlor::camera
