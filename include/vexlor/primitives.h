// Primitive meshes: objects made from nothing, each one limb carrying one mesh. Sizes are
// full extents: a box of width 10 spans -5 to 5. The number must be free (7006 outside
// 1 to 22000000, 7007 when taken). Meshes have positions, normals and one set of texture
// coordinates; the pyramid has a white diffuse colour as well.
#pragma once

namespace vexlor {

// One triangle through three points, drawn from both sides.
void MakeObjectTriangle(int object, float x1, float y1, float z1, float x2, float y2, float z2,
                        float x3, float y3, float z3);
// A rectangle in the x-y plane, drawn from both sides and turned to face -z.
void MakeObjectPlane(int object, float width, float height);
void MakeObjectBox(int object, float width, float height, float depth);
// A square pyramid of that base and height, its apex up.
void MakeObjectPyramid(int object, float size);
// A sphere of that diameter from rings x segments faces (1 to any count whose vertex count,
// (segments + 1) x (rings + 1), stays within 65536; 7029 otherwise).
void MakeObjectSphere(int object, float size, int rings = 12, int segments = 12);
// An open tube of that diameter and height, 30 sides, no caps.
void MakeObjectCylinder(int object, float size);
// An open cone of that diameter and height, 11 sides, no base.
void MakeObjectCone(int object, float size);
// An object whose mesh is a copy of a stored mesh (7001, 7003), textured with the image
// (0: none).
void MakeObjectFromMesh(int object, int mesh, int image);
// An object made from another object's limb (7008, 7021, 7023). Mode 0: the limb's mesh
// placed as the limb and the source's scale and rotation place it; mode 1: the limb and
// the limbs below it, with their meshes and the animation that drives them.
void MakeObjectFromLimb(int object, int sourceObject, int limb, int mode = 0);
// Replaces an existing object's limbs (7008 when it does not exist) with one limb whose
// mesh has the vertex format (a flexible-vertex-format code) and the counts, filled with
// zeros, drawn as a triangle list. A format or count no mesh can have raises 7002.
void MakeObjectNewMesh(int object, int vertexFormat, int vertexCount, int indexCount);

}  // namespace vexlor
