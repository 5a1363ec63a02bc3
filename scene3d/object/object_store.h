// Inside the object module: the object and mesh tables, the number checks every object
// command runs first, the common set-up of a new object, and deletion.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "scene3d/object/object_manager.h"
#include "scene3d/object/object_records.h"

namespace vexlor::object {

inline constexpr int kMaxNumber = 22000000;

// Runtime error codes of the object commands.
enum : int {
  kFileNotWritten = 104,
  kFileMissing = 105,
  kFileExists = 106,
  kMeshNumberIllegal = 7001,
  kMeshMemoryFailed = 7002,
  kMeshMissing = 7003,
  kObjectNumberIllegal = 7006,
  kObjectExists = 7007,
  kObjectMissing = 7008,
  kLoadFailed = 7018,
  kLimbNumberIllegal = 7021,
  kLimbMissing = 7023,
  kSphereMemoryFailed = 7029,
  kSaveNameNotVxo = 7030,
  kTableAllocationFailed = 9706,
};

struct ObjectState {
  CoreData* core = nullptr;
  // Indexed by object number; grows by 50 slots, or to number + 5 beyond that.
  std::vector<std::unique_ptr<Object>> objects;
  // Every existing object's number in creation order.
  std::vector<int> drawList;
  // Indexed by mesh number; grows to number + 5.
  std::vector<std::unique_ptr<Mesh>> meshes;
  // Lets the commands that refuse instances act on them too.
  bool admitInstances = false;
  int shadowCasters = 0, reflectionPlanes = 0;
  // Cube textures SetCubeMappingOn made: meshes borrow them, the module keeps them.
  std::vector<gpu::Ref<gpu::Texture>> cubeTextures;
  // Why the last LoadObject failed; empty after one that succeeded.
  std::string loadError;
  Manager manager;
};

ObjectState& objectState();

// 1 to 22000000, tested as (number - 1) unsigned.
inline bool validNumber(int n) { return static_cast<unsigned>(n) - 1u <= unsigned(kMaxNumber - 1); }

// The object of a number, null when outside the table or empty.
Object* findObject(int n);
Mesh* findMesh(int n);

// The checks. Each raises its code and returns null (or false) when it fails.
// Existing object: 7006 outside the range; 7008 for an empty slot or an object without a
// root frame that is not an instance. An instance passes only while instances are
// admitted, and otherwise fails without an error.
Object* objectMustExist(int n);
// The same, but instances always pass (placement commands).
Object* objectOrInstanceMustExist(int n);
// A number for a new object: 7006 outside the range, 7007 when taken.
bool objectMustNotExist(int n);
// The limb of an existing object: the object checks, then 7021 for a limb above
// 22000000; an instance takes any limb (null frame returned with *object set); otherwise
// the limb must be below the limb count, else 7023.
Frame* limbMustExist(int n, int limb, Object** object);
// 7001 outside 1..22000000, 7003 when missing.
Mesh* meshMustExist(int n);

// Grows the object table so that slot n exists: to size + 50, or to n + 5 when n is at
// least size + 50. False (after 9706) when the memory cannot be had.
bool growObjectTable(int n);
std::size_t objectTableSize();
// Puts a new object under a free number and adds it to the draw list.
Object* storeObject(int n, std::unique_ptr<Object> object);
// Puts a mesh under a number (replacing one there). False after 7002 when the table
// cannot grow.
bool storeMesh(int n, std::unique_ptr<Mesh> mesh);

// The set-up every new object goes through: mesh and limb lists, bones bound by name
// (when there is no animation set or its first animation is keyframed), an empty
// animation set dropped, rest vertex copies, placement at the origin unrotated at full
// scale, bounds, the manager told, and the camera asked to frame it. `size` is the size
// the object was made with; none for loaded and copied objects, which take their bounding
// radius.
void setUpObject(Object& object, std::optional<float> size);

// Takes the records a model reader built (a VXO image or a converter) under a free
// number: the set-up, or 7018 (and nothing stored) when there is no root frame.
// The object under the number, or null.
Object* installLoadedObject(int n, std::unique_ptr<Object> object);

// The folder a model's textures come from: the file's own folder, or the temporary media
// folder for ".mdl" files.
std::string textureFolder(const std::string& file);
// The engine's temporary media folder: its media unpack folder when it has one, else
// "vxldata" in the user's temporary folder, private to the user and made when missing;
// with a trailing slash (empty when no private folder can be had).
std::string temporaryMediaFolder();
// Every texture of every mesh loaded from the folder (as internal images, divided by
// `divide`); textures that do not load stay empty.
void loadTextures(Object& object, const std::string& folder, int divide);

// Destroy callbacks, the manager's buffers, instances made from it, the counts, the record
// and its slot and draw-list entry. Nothing for an empty slot.
void destroyObject(int n);

// Every object and mesh freed, the tables emptied.
void clearAll();

// A deep copy through a VXO image, as copies in memory are made. Null when it fails.
std::unique_ptr<Object> copyObject(const Object& object);

}  // namespace vexlor::object
