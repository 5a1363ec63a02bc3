// The vector module: numbered 2-, 3- and 4-vectors and 4x4 matrices (the commands are
// declared in include/vexlor/vectors.h). This header holds what the core and the other
// 3D modules need of it: its lifecycle entries and the entries they bind.
#pragma once

#include "core/core_data.h"
#include "scene3d/maths3d.h"

namespace vexlor {

// Fills the module's lifecycle entries (Constructor, Destructor, SetErrorHandler,
// PassCoreData, RefreshD3D) into its link-table slot.
void fillVectorLink(ModuleLink& link);

// The camera module's camera-data entry: the record of a camera number, whose first 16
// floats are its projection matrix and the next 16 its view matrix (null when the
// camera does not exist). The camera module registers it; the vector module binds it
// when it receives CoreData, as it binds every other module's entry.
using CameraDataEntry = const void* (*)(int camera);
void registerCameraDataEntry(CameraDataEntry entry);

// The viewport ProjectVector3 maps onto.
maths3d::Viewport currentViewport();

// Entries the camera, light, grid and object modules bind. Each fills `out` (2, 3, 4
// or 16 floats) with zeros when the item is missing or of another kind, and raises
// 7801.
float* GetVector2(float* out, int number);
float* GetVector3(float* out, int number);
float* GetVector4(float* out, int number);
float* GetMatrix(float* out, int number);

}  // namespace vexlor
