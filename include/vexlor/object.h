// 3D objects: loading and saving models, and deleting objects. An object is a tree of
// limbs carrying meshes, numbered from 1 to 22000000 (7006 outside that range).
//
// Models are read by their extension. VXO, the engine's own format, is read and written
// here. X, MD2, MD3, 3DS, MDL, glTF and OBJ files need a model converter that this build
// does not have yet: loading one fails with 7018. A load that fails leaves the number free.
#pragma once

namespace vexlor {

// Loads a model into a free object number (7007 when taken). A file that does not exist
// raises 105 (except for ".md3", which is not looked for first); one that cannot be read
// 7018. Each mesh's textures are loaded from the model's folder as images; textureFlag
// divides their size (0 or 1: full size); textureMode is kept for the object commands.
void LoadObject(const char* file, int object, int textureMode = 0, int textureFlag = 0);
// Writes an existing object (7008 when missing) as a VXO file. The name must end in
// ".vxo" (7030) and the file must not exist yet (106).
void SaveObject(const char* file, int object);
// Deletes an object (7008 when missing) and everything it owns; instances made from it go
// with it.
void DeleteObject(int object);
// 1 when the object (or instance) exists, else 0.
int ObjectExist(int object);

}  // namespace vexlor
