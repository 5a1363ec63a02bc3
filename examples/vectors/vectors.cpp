// Vectors and matrices: a cube turned by a rotation matrix and projected to the screen
// through a view and a projection matrix. Faces turned towards the eye are drawn bright,
// the others faint, told apart by a dot product. Angles here are radians.
#include <cstdio>
#include <initializer_list>

#include "vexlor.h"

using namespace vexlor;

int errorCell = 0;

// Every vector and matrix is a numbered item.
enum Items {
  kWorld = 1, kView, kProjection, kEye, kAt, kUp, kTurned, kToEye,
  kCorners = 20,  // 8 corners
  kOnScreen = 30,  // their screen positions
  kNormals = 40,   // 6 face normals
};

const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                          {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
const float kFaceNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                  {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
const std::uint32_t kFaceColours[6] = {0xFFFF5050, 0xFF50FF50, 0xFF5080FF,
                                       0xFFFFE050, 0xFFFF50FF, 0xFF50FFFF};

void Edge(int a, int b) {
  Line(int(GetXVector3(kOnScreen + a)), int(GetYVector3(kOnScreen + a)),
       int(GetXVector3(kOnScreen + b)), int(GetYVector3(kOnScreen + b)));
}

int main() {
  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(kWindowNormal, 640, 480, 32, 0, "Vectors") != 0) return 1;

  // Corner i has x, y and z from bits 2, 1 and 0 of i: -1 or +1.
  for (int i = 0; i < 8; ++i) {
    MakeVector3(kCorners + i);
    SetVector3(kCorners + i, i & 4 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 1 ? 1.0f : -1.0f);
    MakeVector3(kOnScreen + i);
  }
  for (int f = 0; f < 6; ++f) {
    MakeVector3(kNormals + f);
    SetVector3(kNormals + f, kFaceNormals[f][0], kFaceNormals[f][1], kFaceNormals[f][2]);
  }
  for (int item : {kEye, kAt, kUp, kTurned, kToEye}) MakeVector3(item);
  SetVector3(kEye, 0.0f, 2.0f, -5.0f);
  SetVector3(kUp, 0.0f, 1.0f, 0.0f);
  for (int item : {kWorld, kView, kProjection}) MakeMatrix4(item);
  BuildLookAtLHMatrix(kView, kEye, kAt, kUp);
  BuildPerspectiveFovLHMatrix(kProjection, 0.8f, 640.0f / 480.0f, 0.1f, 100.0f);

  SetFrameRate(60);
  int frame = 0;
  while (KeepRunning()) {
    const float yaw = float(frame) * 0.02f, pitch = float(frame) * 0.013f;
    RotateYawPitchRollMatrix(kWorld, yaw, pitch, 0.0f);
    for (int i = 0; i < 8; ++i)
      ProjectVector3(kOnScreen + i, kCorners + i, kProjection, kView, kWorld);

    // A face looks towards the eye when its normal, turned with the cube, points the way
    // from the face to the eye. (A unit cube's face centre lies along its normal.)
    bool front[6];
    int facing = 0;
    for (int f = 0; f < 6; ++f) {
      TransformVectorNormalCoordinates3(kTurned, kNormals + f, kWorld);
      SubtractVector3(kToEye, kEye, kTurned);
      front[f] = DotProductVector3(kTurned, kToEye) > 0.0f;
      facing += front[f];
    }

    Cls(Rgb(10, 10, 30));
    // The far faces first and faint, so the near ones cross over them.
    for (int pass = 0; pass < 2; ++pass) {
      for (int f = 0; f < 6; ++f) {
        if (front[f] != (pass == 1)) continue;
        const std::uint32_t c = kFaceColours[f];
        Ink(pass == 1 ? c : Rgb(RgbR(c) / 4, RgbG(c) / 4, RgbB(c) / 4), 0);
        for (int k = 0; k < 4; ++k) Edge(kFaces[f][k], kFaces[f][(k + 1) % 4]);
      }
    }

    char line[80];
    std::snprintf(line, sizeof line, "yaw %.2f  pitch %.2f  faces towards the eye: %d", yaw,
                  pitch, facing);
    Ink(Rgb(200, 200, 200), 0);
    Text(12, 450, line);
    std::snprintf(line, sizeof line, "eye at distance %.3f", GetLengthVector3(kEye));
    Text(12, 12, line);

    ++frame;
    PumpAndRefresh();
  }
  CloseEngine();
  if (errorCell != 0) {
    std::fprintf(stderr, "vectors: runtime error %d\n", errorCell);
    return 1;
  }
  return 0;
}
