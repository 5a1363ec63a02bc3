// ---- Vector module --------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D (1 binds
//             again). Module table row "vector": set-up 22, tear-down 1, refresh 16.
// CoreData    reads  displayWidth, displayHeight
//             writes nothing
// Calls       display.GetDevice (through displayDevice(), for the viewport);
//             camera.GetCameraData (bound with CoreData)
// Offers      VectorLink: GetVector2, GetVector3, GetVector4, GetMatrix, SetVector3,
//             MathItemExist (lent to the camera, light, matrix and object modules)
// -------------------------------------------------------------------------------------
//
// The vector module: numbered 2-, 3- and 4-vectors and 4x4 matrices (the commands are
// declared in include/vexlor/vectors.h). This header holds what the core and the other
// 3D modules need of it: its lifecycle entries and the entries they bind.
#pragma once

#include "core/link_table.h"
#include "scene3d/maths/maths3d.h"

namespace vexlor {

// The viewport ProjectVector3 maps onto.
maths3d::Viewport currentViewport();

// The entries the module lends the camera, light, grid and object modules (its VectorLink
// slot). Each fills `out` (2, 3, 4 or 16 floats) with zeros when the item is missing or of
// another kind, and raises 7801.
float* GetVector2(float* out, int number);
float* GetVector3(float* out, int number);
float* GetVector4(float* out, int number);
float* GetMatrix(float* out, int number);

}  // namespace vexlor
