// ---- 3D object module ------------------------------------------------------------------
// Lifecycle   Constructor (empty tables and the object manager), Destructor (every object
//             and mesh freed, buffers released), SetErrorHandler (nothing: errors go
//             through RaiseRuntimeError), PassCoreData, RefreshD3D (0 releases the
//             manager's buffers, 1 has them made again at the next draw). Module table row
//             "object": set-up 20, tear-down 5, refresh 11.
// CoreData    reads  renderingCamera, currentCamera, fogEnabled, mediaFolder,
//             ResolveMediaPath, UnlockMediaFile, RelockMediaFile
//             writes cameraPosition (the rendering camera's, at each pass), polygonsDrawn
//             and drawCalls (each draw), objectCounters (0: objects, 1: objects drawn,
//             2: meshes drawn; counts 1 and 2 restart at each Update)
// Calls       display.GetDevice (through displayDevice()); the image module's services
//             (loadInternalImage, imageTexture, imageFileName, imageWidth, imageHeight,
//             imageToPixelBlock) for mesh textures and cube maps; camera.AutoFrameObject
//             after each object's set-up, once the camera's slot offers it;
//             camera.GetCameraData (SetObjectToCameraOrientation)
// Offers      ObjectLink: Update (playback moved on a frame, world and limb matrices with
//             attachments, animation keys at the current frame, skinned meshes re-skinned
//             on the CPU: the device has no vertex blending), DrawOpaque, DrawSorted
//             (ghosted and transparent objects, farthest first), DrawOverlay (objects
//             locked to the screen, then those drawn without depth); ClearObjectsOfTextureRef, lent to the image module; meshData
//             (GetMeshData, MakeMeshFromData), lent to the memory block module.
//             PrepareReflection and DrawStencil stay empty: no object is a reflection
//             plane or a shadow caster yet.
// -------------------------------------------------------------------------------------
//
// The 3D object module: objects loaded from models or made from primitives, the commands
// that place, colour, animate, copy and take them apart (object_placement.cpp,
// object_looks.cpp, object_animation.cpp, object_copies.cpp, object_limbs.cpp), the VXO
// model format and the object manager that draws them. The commands programs call are in
// include/vexlor/object.h and include/vexlor/primitives.h. Its filler, fillObjectLink, is
// named in core/link_table.h.
//
// 64-bit: GetMeshData hands out a real pointer to the buffer it allocates.
#pragma once

#include <cstdint>

#include "core/link_table.h"

namespace vexlor {

// Mode 1: for an existing mesh (7001 outside 1 to 22000000, 7003 when missing) fills the
// format, bytes per vertex and vertex count of the mesh as a plain triangle list, and
// *data with a new buffer of its vertices (*size bytes). Any other mode frees *data (a
// buffer this entry handed out) and sets it to null.
void GetMeshData(int mesh, std::uint32_t* format, int* vertexSize, int* vertexCount,
                 unsigned char** data, int* size, int release);
// Makes mesh n (replacing any mesh of that number; 7001 outside 1 to 22000000) from
// vertexCount vertices of vertexSize bytes, each consecutive three a triangle.
void MakeMeshFromData(int mesh, std::uint32_t format, int vertexSize,
                      const unsigned char* vertices, int vertexCount);

// Drops every reference of every mesh to the texture (called before an image releases it).
void ClearObjectsOfTextureRef(platform::gpu::Texture* texture);

}  // namespace vexlor
