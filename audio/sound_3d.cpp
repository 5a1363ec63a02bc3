// 3D sounds and the listener. Engine units are a hundred device units; what the program
// sets is stored at once and reaches the layer as a deferred change, sent by Update.
#include <cmath>

#include "audio/sound_state.h"
#include "vexlor/sound.h"

namespace vexlor {

using namespace sound;

namespace {

// Degrees to radians: 180 degrees gives 3.14159, which is pi.
constexpr float kDegreesToRadians = 0.017453292f;

struct Matrix3 {
  float m[3][3];
};

// The plain product a times b; r starts zeroed so each cell is only the sum of its three terms.
Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// Rotations for row vectors (v' = v M).
Matrix3 rotationX(float a) {
  // Each matrix is laid out for v' = v M, so a vector's image is read from the rows.
  const float c = std::cos(a), s = std::sin(a);
  return Matrix3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
Matrix3 rotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Matrix3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
Matrix3 rotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  return Matrix3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// Scales a stored device-unit coordinate back to engine units; null yields 0 after usableSound has
// already raised its code.
float stored(const SoundEntry* e, int axis, float scale) { return e ? e->position[axis] * scale : 0.0f; }

// Unlike SoundPositionX, this does no number check, reports a missing sound through
// ShowErrorMessage, and returns device units unscaled.
float getSoundPosition(int n, int axis, const char* message) {
  if (!soundState().ready) return 0.0f;
  const SoundEntry* e = findSound(n);
  if (!e) {
    ShowErrorMessage(message);
    return 0.0f;
  }
  return e->position[axis];
}

}  // namespace

void PositionSound(int n, float x, float y, float z) {
  SoundEntry* e = usableSound(n);
  if (!e || !e->is3D) return;
  // Engine units become device units here: 250 is stored as 2.5.
  e->position[0] = x / 100.0f;
  e->position[1] = y / 100.0f;
  e->position[2] = z / 100.0f;
  // The move is measured against the last position sent to the buffer, not against the last
  // position set.
  const float dx = e->position[0] - e->committedPosition[0];
  const float dy = e->position[1] - e->committedPosition[1];
  const float dz = e->position[2] - e->committedPosition[2];
  // Small moves are kept but not sent: a sound creeping along is heard where it was until
  // it has gone nine engine units.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) <= 0.09f) return;
  // The committed position changes only when it is sent, so many small moves still add up and
  // eventually pass the threshold.
  e->buffer->setPosition(pa::Vector3{e->position[0], e->position[1], e->position[2]});
  for (int i = 0; i < 3; ++i) e->committedPosition[i] = e->position[i];
}

void PositionListener(float x, float y, float z) {
  SoundState& s = soundState();
  if (!s.ready) return;
  s.listenerPosition[0] = x / 100.0f;
  s.listenerPosition[1] = y / 100.0f;
  s.listenerPosition[2] = z / 100.0f;
  // The listener has no threshold: every call sends the new position.
  pa::setListenerPosition(pa::Vector3{s.listenerPosition[0], s.listenerPosition[1], s.listenerPosition[2]});
}

void RotateListener(float ax, float ay, float az) {
  SoundState& s = soundState();
  if (!s.ready) return;
  s.listenerAngle[0] = ax;
  s.listenerAngle[1] = ay;
  s.listenerAngle[2] = az;
  Matrix3 m = rotationX(ax * kDegreesToRadians);
  m = multiply(rotationY(ay * kDegreesToRadians), m);
  // M = Z·Y·X, so for row vectors the Z rotation applies first, then Y, then X. With only ay = 90,
  // M is rotationY(pi/2), whose third row is (1, 0, 0): the listener faces +x and its top stays
  // (0, 1, 0).
  m = multiply(rotationZ(az * kDegreesToRadians), m);
  // The images of (0, 0, 1) and (0, 1, 0): the third and second rows.
  pa::setListenerOrientation(pa::Vector3{m.m[2][0], m.m[2][1], m.m[2][2]},
                             pa::Vector3{m.m[1][0], m.m[1][1], m.m[1][2]});
}

// Only 3D sounds already loaded are changed, and the scale is not stored, so a sound loaded later
// keeps its own distances. Scale 2 gives a minimum of 2 and a maximum of 6000.
void ScaleListener(float scale) {
  SoundState& s = soundState();
  if (!s.ready) return;
  for (auto& [number, e] : s.sounds) {
    if (!e->is3D) continue;
    e->buffer->setMinDistance(scale);
    e->buffer->setMaxDistance(scale * 3000.0f);
  }
}

// A stored 2.5 comes back as 250.
float SoundPositionX(int n) { return stored(usableSound(n), 0, 100.0f); }
float SoundPositionY(int n) { return stored(usableSound(n), 1, 100.0f); }
float SoundPositionZ(int n) { return stored(usableSound(n), 2, 100.0f); }

// Without a device the listener reads as 0 on every axis.
float ListenerPositionX() { return soundState().ready ? soundState().listenerPosition[0] * 100.0f : 0.0f; }
float ListenerPositionY() { return soundState().ready ? soundState().listenerPosition[1] * 100.0f : 0.0f; }
float ListenerPositionZ() { return soundState().ready ? soundState().listenerPosition[2] * 100.0f : 0.0f; }
float ListenerAngleX() { return soundState().ready ? soundState().listenerAngle[0] : 0.0f; }
float ListenerAngleY() { return soundState().ready ? soundState().listenerAngle[1] : 0.0f; }
float ListenerAngleZ() { return soundState().ready ? soundState().listenerAngle[2] : 0.0f; }

// These return device units, so a sound placed at 250 reads 2.5.
float GetSoundPositionX(int n) { return getSoundPosition(n, 0, "GetSoundPositionX - sound does not exist"); }
float GetSoundPositionY(int n) { return getSoundPosition(n, 1, "GetSoundPositionY - sound does not exist"); }
float GetSoundPositionZ(int n) { return getSoundPosition(n, 2, "GetSoundPositionZ - sound does not exist"); }

}  // namespace vexlor
