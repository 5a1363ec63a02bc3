// 3D objects: loading and saving models, deleting objects, and the commands that place,
// colour, texture, animate, copy and take apart existing objects. An object is a tree of
// limbs carrying meshes, numbered from 1 to 22000000 (7006 outside that range, 7008 when
// there is no object of that number).
//
// Models are read by their extension. VXO, the engine's own format, is read and written
// here. X, MD2, MD3, 3DS, MDL, glTF and OBJ files are converted into the same records, so
// they play, copy and save (as VXO) like a VXO object. A load that fails leaves the number
// free, and ObjectLoadError says why.
//
// Instances (InstanceObject) are drawn in their source's shape. The placement commands,
// DeleteObject and those marked "instances too" act on them; the other commands leave an
// instance alone without an error.
//
// Texture-coordinate modes of a texture stage: 0 the vertex's own first set, 1 a sphere map
// made from the camera-space normal, 2 the camera-space reflection vector (cube maps), 3 the
// vertex's second coordinate set (the first when it has only one).
#pragma once

namespace vexlor {

// Loads a model into a free object number (7007 when taken). A file that does not exist
// raises 105 (except for ".md3", which is not looked for first); one that cannot be read
// 7018. Each mesh's textures are loaded from the model's folder as images; textureFlag
// divides their size (0 or 1: full size); textureMode is kept for the object commands.
void LoadObject(const char* file, int object, int textureMode = 0, int textureFlag = 0);
// Why the last LoadObject failed, as a sentence the model reader gives (for instance
// "3DS file has a face material for a face that does not exist"); "" after a load that
// succeeded. `previous` is the string this returned last time, freed here.
char* ObjectLoadError(char* previous);
// Writes an existing object (7008 when missing) as a VXO file. The name must end in
// ".vxo" (7030) and the file must not exist yet (106).
void SaveObject(const char* file, int object);
// Deletes an object (7008 when missing) and everything it owns; instances made from it go
// with it.
void DeleteObject(int object);
// 1 when the object (or instance) exists, else 0.
int ObjectExist(int object);

// ---- Placement (instances too) ----

// Puts the object at a place; the place it left is kept as its previous position.
void PositionObject(int object, float x, float y, float z);
// Scales the object by percentages per axis (100: unchanged).
void ScaleObject(int object, float x, float y, float z);
// Sets the three angles in degrees, leaving free rotation.
void RotateObject(int object, float x, float y, float z);
// Sets one angle in degrees, leaving free rotation.
void XRotateObject(int object, float angle);
void YRotateObject(int object, float angle);
void ZRotateObject(int object, float angle);
// Turns the object to look from its position at the point (its z angle becomes 0).
void PointObject(int object, float x, float y, float z);
// Moves the object along its own look vector.
void MoveObject(int object, float distance);
// Moves the object along its own right or up vector.
void MoveObjectLeft(int object, float distance);
void MoveObjectRight(int object, float distance);
void MoveObjectUp(int object, float distance);
void MoveObjectDown(int object, float distance);
// Turns the object about its own axes (degrees): the turn is applied before the rotation
// it has, so it acts about the axes as the object sees them. The object is in free rotation
// afterwards and its angles are read back from the result.
void TurnObjectLeft(int object, float angle);
void TurnObjectRight(int object, float angle);
void PitchObjectUp(int object, float angle);
void PitchObjectDown(int object, float angle);
void RollObjectLeft(int object, float angle);
void RollObjectRight(int object, float angle);
// The object's position; for an attached object, where the attachment puts it in the world.
float ObjectPositionX(int object);
float ObjectPositionY(int object);
float ObjectPositionZ(int object);
// The object's angles in degrees.
float ObjectAngleX(int object);
float ObjectAngleY(int object);
float ObjectAngleZ(int object);
// The order the three angles turn the object in: x, then y, then z (the default), or the
// reverse.
void SetObjectRotationXYZ(int object);
void SetObjectRotationZYX(int object);
// Makes the current rotation part of the object's shape: the angles become 0 and later
// rotations turn the object as it looks now.
void FixObjectPivot(int object);
// Makes the object follow a limb of another object (7006, 7008, 7021, 7023 for the target's
// limb). Mode 0 follows the limb's position and rotation; 1 only its position; 2 as 0 and
// puts the object's own position at 0, 0, 0 first. An object cannot follow itself, nor an
// object that follows it (7023).
void AttachObjectToLimb(int object, int target, int limb, int mode = 0);
// Stops following: the object stays where the limb had it.
void DetachObject(int object);
// Turns the object as another object is turned; withPivot 1 copies its fixed pivot too.
void SetObjectToObjectOrientation(int object, int source, int withPivot = 0);
// Turns the object as a limb of another object is turned (7021, 7023 for the limb).
void SetObjectToLimbOrientation(int object, int source, int limb);
// Turns the object as the current camera is turned.
void SetObjectToCameraOrientation(int object);

// ---- Visibility and render flags ----

// Hides or shows the object.
void HideObject(int object);
void ShowObject(int object);
// Wireframe (1) or solid drawing of every mesh.
void SetObjectWireframe(int object, int flag);
// Transparency: 0 off; 1 blended by alpha; 2 and 3 as 1 drawn in the sorted pass; 4 alpha
// tested at 207 of 255; 5 a water plane, drawn first among the sorted objects; 6 as 4 in
// the sorted pass.
void SetObjectTransparency(int object, int mode);
// Culling: 0 or less off; 1 the default; 2 counter-clockwise triangles culled; 3 clockwise.
void SetObjectCull(int object, int mode);
// Lighting, fog or the scene's ambient light on (1) or off for every mesh.
void SetObjectLight(int object, int flag);
void SetObjectFog(int object, int flag);
void SetObjectAmbient(int object, int flag);
// Texture filter of stage 0, or of a stage: 0 point, 1 linear, 2 anisotropic.
void SetObjectFilter(int object, int value);
void SetObjectFilter(int object, int stage, int value);
// Several flags at once: solid (0 wireframe), transparency as SetObjectTransparency, cull 1
// on and anything else off, and optionally the stage-0 filter.
void SetObject(int object, int solid, int transparency, int cull);
void SetObject(int object, int solid, int transparency, int cull, int filter);
// Ghosts the object (instances too): drawn after the solid objects, added to what is
// behind it. Mode 0 to 5 chooses the blend; -1 keeps each mesh's own.
void GhostObjectOn(int object, int mode = -1);
void GhostObjectOff(int object);
// Locks the object to the screen (instances too): drawn last, from an unmoved camera, so
// its position is relative to the camera.
void LockObjectOn(int object);
void LockObjectOff(int object);
// Draws the object over everything (instances too): the depth drawn before it is cleared.
void DisableObjectZDepth(int object);
void EnableObjectZDepth(int object);
// Depth test on or off for every mesh.
void DisableObjectZRead(int object);
void EnableObjectZRead(int object);
// Depth write on or off for every mesh.
void DisableObjectZWrite(int object);
void EnableObjectZWrite(int object);
// Depth bias off, or on with a slope-scale and a constant bias (pulls coplanar faces
// forward).
void DisableObjectZBias(int object);
void EnableObjectZBias(int object, float slope = 0, float bias = 0);
// The cameras that draw the object: bit n for camera n (modulo 32).
void SetObjectMask(int object, unsigned mask);
// A field of view of the object's own when it is locked to the screen (0: the default).
void SetObjectFov(int object, float degrees);

// ---- Colour and texture ----

// Gives every mesh a plain material of the colour and drops its textures.
void ColorObject(int object, unsigned color);
// Fades the object: 100 full brightness, 0 black (vertex colours, else the material).
void FadeObject(int object, float percent);
// Material colours of every mesh (instances too for the diffuse colour, which tints an
// instance as a whole).
void SetObjectDiffuse(int object, unsigned color);
void SetObjectAmbience(int object, unsigned color);
void SetObjectSpecular(int object, unsigned color);
void SetObjectEmissive(int object, unsigned color);
void SetObjectSpecularPower(int object, float power);
// Makes the object see-through by a percentage of opacity (instances too); 100 or more
// switches it off again.
void SetAlphaMappingOn(int object, float percent);
// Textures every mesh with an image on stage 0, or on a stage (the stages below it kept).
void TextureObject(int object, int image);
void TextureObject(int object, int stage, int image);
// Adds to (scroll) or multiplies (scale) the texture coordinates of every vertex, of the
// first set or of a set.
void ScrollObjectTexture(int object, float du, float dv);
void ScrollObjectTexture(int object, int stage, float du, float dv);
void ScaleObjectTexture(int object, float su, float sv);
void ScaleObjectTexture(int object, int stage, float su, float sv);
// A second texture stage over the first: a sphere map (environment), a detail map on the
// second coordinate set, a light map added on the second set.
void SetSphereMappingOn(int object, int image);
void SetDetailMappingOn(int object, int image);
void SetLightMappingOn(int object, int image);
// A stage with an image, a texture-coordinate mode and a colour operation; the short form
// uses stage 1 and the second coordinate set.
void SetBlendMappingOn(int object, int stage, int image, int mode, int operation);
void SetBlendMappingOn(int object, int image, int operation);
// A cube map made of six images of one square size (right, left, up, down, front, back)
// on stage 1, looked up by the reflection vector. Images missing or of unlike sizes leave
// the object as it is.
void SetCubeMappingOn(int object, int right, int left, int up, int down, int front, int back);
// The built-in bump, cartoon and rainbow effects. This build has no effects yet: the
// object is left as it is and a message says so.
void SetBumpMappingOn(int object, int image, int flag = 0);
void SetCartoonShadingOn(int object, int image, int edgeImage);
void SetRainbowShadingOn(int object, int image);
// Puts a loaded effect on every mesh (7721 outside 1 to 65535, 7722 when none is loaded
// under the number); 0 takes effects off.
void SetObjectEffect(int object, int effect);
// Smooths the normals of every mesh: faces meeting at less than the angle percent x 180
// degrees share averaged normals at their common corners (0 to 100).
void SetObjectSmoothing(int object, float percent);
// Recomputes every mesh's normals from its faces.
void SetObjectNormals(int object);

// ---- Animation ----

// Plays the animation once: from frame 0, from a frame, or from a frame to a frame.
void PlayObject(int object);
void PlayObject(int object, float start);
void PlayObject(int object, float start, float end);
// Plays the animation round and round: all of it, from a frame, or between two frames.
void LoopObject(int object);
void LoopObject(int object, float start);
void LoopObject(int object, float start, float end);
void StopObject(int object);
// Frames advanced per update, in percent (100: one frame per update).
void SetObjectSpeed(int object, float percent);
// Shows a frame; while stopped with an interpolation below 100 percent it is reached
// gradually.
void SetObjectFrame(int object, float frame);
// The share of the way to a frame set by SetObjectFrame covered per update, in percent.
void SetObjectInterpolation(int object, float percent);
// The current frame, the frame count of the animation, 1 while playing (or looping), the
// speed and interpolation in percent.
float ObjectFrame(int object);
int TotalObjectFrames(int object);
int ObjectPlaying(int object);
int ObjectLooping(int object);
float ObjectSpeed(int object);
float ObjectInterpolation(int object);

// ---- Copies ----

// A deep copy of an object (of an instance's source) under a free number, placed as the
// source. With share 1 the copy plays the source's animation keys instead of its own
// copy of them; they stay alive as long as anything plays them.
void CloneObject(int object, int source, int share = 0);
// An instance of an object: drawn in the source's shape, placed on its own. It goes when
// the source is deleted.
void InstanceObject(int object, int source);
// Reduced meshes for level 1 or 2 of detail (level argument 0 or 1), taken from the limbs of
// the same names in another object; the level is drawn from that camera distance on.
void AddLodToObject(int object, int source, int level, float distance);

// ---- Limbs ----

// Hides or shows a limb's mesh (for an instance, the limb in its source's shape).
void HideLimb(int object, int limb);
void ShowLimb(int object, int limb);
// A limb's own offset, rotation (degrees) or scale (percent) relative to its parent;
// bounds 1 recomputes the object's bounds.
void OffsetLimb(int object, int limb, float x, float y, float z, int bounds = 0);
void RotateLimb(int object, int limb, float x, float y, float z, int bounds = 0);
void ScaleLimb(int object, int limb, float x, float y, float z, int bounds = 0);
// The object commands of the same names on one limb's mesh.
void TextureLimb(int object, int limb, int image);
void TextureLimb(int object, int limb, int stage, int image);
void ColorLimb(int object, int limb, unsigned color);
void ScrollLimbTexture(int object, int limb, float du, float dv);
void ScrollLimbTexture(int object, int limb, int stage, float du, float dv);
void ScaleLimbTexture(int object, int limb, float su, float sv);
void ScaleLimbTexture(int object, int limb, int stage, float su, float sv);
void SetLimbSmoothing(int object, int limb, float percent);
void SetLimbNormals(int object, int limb);
// Adds a copy of a stored mesh as a new limb named "new limb", under the root. The limb
// number must be the object's limb count (7026); the mesh must exist (7001, 7003).
void AddLimb(int object, int limb, int mesh);
// Removes a limb and the limbs below it (limb 0: 7021).
void RemoveLimb(int object, int limb);
// Moves a limb (with the limbs below it) under another. Parent and child must differ and
// the parent must not be 0 (7021); a limb cannot go under one of its own (7023).
void LinkLimb(int object, int parent, int child);
// Shows a box around every limb's mesh, or one limb's; hides them again.
void ShowObjectBounds(int object);
void ShowObjectBounds(int object, int limb);
void HideObjectBounds(int object);
// 1 when the object has the limb, else 0 (no error for a missing limb).
int LimbExist(int object, int limb);
// The number of limbs.
int ObjectLimbCount(int object);
// A limb's offset, angles and scale (percent) as set for it.
float LimbOffsetX(int object, int limb);
float LimbOffsetY(int object, int limb);
float LimbOffsetZ(int object, int limb);
float LimbAngleX(int object, int limb);
float LimbAngleY(int object, int limb);
float LimbAngleZ(int object, int limb);
float LimbScaleX(int object, int limb);
float LimbScaleY(int object, int limb);
float LimbScaleZ(int object, int limb);
// Where a limb is in the world, as last drawn or updated.
float LimbPositionX(int object, int limb);
float LimbPositionY(int object, int limb);
float LimbPositionZ(int object, int limb);
// 1 when the limb's mesh is shown (a limb without a mesh counts as shown).
int LimbVisible(int object, int limb);
// The image on stage 0 of the limb's mesh, 0 for none.
int LimbTexture(int object, int limb);
// The limb's name (the engine's string convention: the previous string is freed).
char* LimbName(char* previous, int object, int limb);

}  // namespace vexlor
