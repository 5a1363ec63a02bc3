/*
 * Keeps numbered 2-, 3- and 4-component vectors and 4x4 matrices in one map keyed by number, each
 * item a heap block of floats tagged with its kind, and lends lookups of them to other modules
 * through the link table. All state sits in one function-local VectorState. PassCoreData stores
 * the core pointer, binds the camera entry and switches missing operands from message-only to
 * raising runtime errors. The destructor resets the state to its defaults. Make commands replace
 * whatever item holds a number and delete commands erase it whatever its kind; the Get entries and
 * resolveOperands check kind before existence.
 */
#include "scene3d/maths/vector_module.h"

#include "platform/gpu/device.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "scene3d/maths/vector_store.h"
#include "vexlor/vectors.h"

namespace vexlor {

using namespace vectorstore;

namespace {

// One stored item: its kind code and a zero-initialised block of componentCount(kind) floats,
// owned by the item, so erasing or replacing the map entry frees it.
struct Item {
  int kind = 0;
  std::unique_ptr<float[]> data;
};

// Everything the module keeps between calls; vectorDestructor assigns a default-constructed one,
// so these defaults are also the state after tear-down.
struct VectorState {
  // Set by PassCoreData; currentViewport reads the display size from it when the device gives no
  // viewport.
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  // The camera module's GetCameraData entry, bound with CoreData.
  decltype(CameraLink::GetCameraData) cameraData = nullptr;
  // Missing operands raise their code only once the module has CoreData.
  bool raiseOnMissing = false;
  // Any int is a valid number; one number names at most one item of any kind.
  std::map<int, Item> items;
};

// A function-local static, so the store exists on first use whatever order the module entries are
// called in.
VectorState& state() {
  static VectorState s;
  return s;
}

// Floats per item: 2, 3 or 4 for the vector kinds, and 16 for kMatrix or any other code.
int componentCount(int kind) {
  switch (kind) {
    case kVector2: return 2;
    case kVector3: return 3;
    case kVector4: return 4;
    default: return 16;
  }
}

// Returns a pointer into the map that stays valid until that number is erased or the state is
// reset, since std::map nodes do not move when other numbers are inserted.
Item* findItem(int number) {
  auto& items = state().items;
  auto it = items.find(number);
  return it == items.end() ? nullptr : &it->second;
}

// Before CoreData arrives only the message is shown; afterwards the code is raised first, then the
// message if the operand has a word.
void raiseMissing(const char* command, const char* word, int code) {
  if (state().raiseOnMissing) RaiseRuntimeError(code);
  if (word) ShowErrorMessage((std::string(command) + " - " + word + " does not exist").c_str());
}

// Erases any item under the number first, of any kind, so a failed make leaves none. Nothrow new
// returns null instead of throwing, and a bad_alloc from the map insertion is caught, so both
// failures take the same path. Returns 1 on success, 0 after the error.
int makeItem(int number, int kind, int failCode, const char* failMessage) {
  auto& items = state().items;
  items.erase(number);
  std::unique_ptr<float[]> block(new (std::nothrow) float[componentCount(kind)]());
  bool stored = false;
  if (block) {
    try {
      items[number] = Item{kind, std::move(block)};
      stored = true;
    } catch (const std::bad_alloc&) {
    }
  }
  // The failure code is raised only once CoreData is known, but the message is always shown.
  if (!stored) {
    if (state().raiseOnMissing) RaiseRuntimeError(failCode);
    ShowErrorMessage(failMessage);
    return 0;
  }
  return 1;
}

// Binds the other modules' entries, as when CoreData arrives.
void bindEntries() { state().cameraData = GetLinkTable().camera.GetCameraData; }

void vectorConstructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {}

// The stores are the module's resources: a program that closes the engine and starts
// it again begins with none, and with the module as it was before its first set-up.
void vectorDestructor() { state() = VectorState{}; }

void vectorSetErrorHandler(int* cell) { state().errorCell = cell; }

// The camera entry is bound and raiseOnMissing set only here, so before this call missing operands
// only show messages and the camera commands leave matrices as they are.
void vectorPassCoreData(CoreData* data) {
  state().core = data;
  state().raiseOnMissing = true;
  bindEntries();
}

// Mode 1 reads the camera entry from the link table again; any other mode changes nothing.
void vectorRefreshD3D(int mode) {
  if (mode == 1) bindEntries();
}

// Zeroes out first, so every failing path returns N zeros. Another kind raises kVectorError with
// no message, even before CoreData; a missing number raises only after CoreData but always shows
// the message. Example: GetVector3 on a kVector2 item: vectorKind(3) is 2, the item's kind is 1,
// so it raises and returns three zeros.
template <int N>
float* getVectorEntry(float* out, int number, const char* message) {
  std::memset(out, 0, N * sizeof(float));
  const Item* item = findItem(number);
  if (item && item->kind != vectorKind(N)) {
    RaiseRuntimeError(kVectorError);
  } else if (!item) {
    if (state().raiseOnMissing) RaiseRuntimeError(kVectorError);
    ShowErrorMessage(message);
  } else {
    std::memcpy(out, item->data.get(), N * sizeof(float));
  }
  return out;
}

}  // namespace

// Fills the module's VectorLink slot with the five lifecycle entries and the six entries lent to
// other modules.
void fillVectorLink(VectorLink& link) {
  link.life.Constructor = vectorConstructor;
  link.life.Destructor = vectorDestructor;
  link.life.SetErrorHandler = vectorSetErrorHandler;
  link.life.PassCoreData = vectorPassCoreData;
  link.life.RefreshD3D = vectorRefreshD3D;
  link.GetVector2 = GetVector2;
  link.GetVector3 = GetVector3;
  link.GetVector4 = GetVector4;
  link.GetMatrix = GetMatrix;
  link.SetVector3 = SetVector3;
  link.MathItemExist = MathItemExist;
}

// The device's current viewport; before a display exists, the whole display with depth
// 0 to 1 (the device's default).
maths3d::Viewport currentViewport() {
  // Starts from the default-constructed viewport; the device's viewport replaces it field by field
  // only when a device exists and getViewport succeeds.
  maths3d::Viewport viewport;
  if (platform::gpu::Device* device = displayDevice()) {
    platform::gpu::Viewport v;
    if (platform::gpu::succeeded(device->getViewport(v))) {
      viewport.x = v.x;
      viewport.y = v.y;
      viewport.width = v.width;
      viewport.height = v.height;
      viewport.minZ = v.minZ;
      viewport.maxZ = v.maxZ;
      return viewport;
    }
  }
  // Without a device viewport only width and height come from CoreData, with zero or negative
  // sizes stored as 0; without CoreData the defaults stay.
  if (const CoreData* core = state().core) {
    viewport.width = core->displayWidth > 0 ? static_cast<std::uint32_t>(core->displayWidth) : 0;
    viewport.height =
        core->displayHeight > 0 ? static_cast<std::uint32_t>(core->displayHeight) : 0;
  }
  return viewport;
}

namespace vectorstore {

// Two passes: every kind is checked before any existence check. Example: operands 5 as a vector3
// and 9 as a matrix, with 5 missing and 9 a vector3: the first pass raises on 9 and returns false
// before 5 is reported. blocks needs one slot per operand.
bool resolveOperands(const char* command, std::initializer_list<Operand> operands,
                     float** blocks) {
  for (const Operand& op : operands) {
    const Item* item = findItem(op.number);
    if (item && item->kind != op.kind) {
      RaiseRuntimeError(kVectorError);
      return false;
    }
  }
  int i = 0;
  for (const Operand& op : operands) {
    Item* item = findItem(op.number);
    if (!item) {
      raiseMissing(command, op.word, op.missingCode);
      return false;
    }
    // A pointer into the stored item's own block, so a command writing through it changes the
    // item.
    blocks[i++] = item->data.get();
  }
  return true;
}

}  // namespace vectorstore

// ---- Store commands -------------------------------------------------------------------

int MakeVector2(int number) { return makeItem(number, kVector2, kVectorError, "Failed to create vector"); }
int MakeVector3(int number) { return makeItem(number, kVector3, kVectorError, "Failed to create vector"); }
int MakeVector4(int number) { return makeItem(number, kVector4, kVectorError, "Failed to create vector"); }
// Matrices report a failed make with kMatrixError rather than kVectorError.
int MakeMatrix4(int number) { return makeItem(number, kMatrix, kMatrixError, "Failed to create matrix"); }

// Deleting removes whatever item has the number, whichever kind the command names.
int DeleteVector2(int number) {
  // Erasing an absent number does nothing, so deleting a missing or already deleted number still
  // returns 1 and raises nothing.
  state().items.erase(number);
  return 1;
}
int DeleteVector3(int number) { return DeleteVector2(number); }
int DeleteVector4(int number) { return DeleteVector2(number); }
int DeleteMatrix4(int number) { return DeleteVector2(number); }

// An item of any kind counts, vector or matrix.
int MathItemExist(int number) { return findItem(number) ? 1 : 0; }

// ---- Entries for other modules ----------------------------------------------------------

float* GetVector2(float* out, int number) {
  return getVectorEntry<2>(out, number, "GetVector2 - vector does not exist");
}
float* GetVector3(float* out, int number) {
  return getVectorEntry<3>(out, number, "GetVector3 - vector does not exist");
}
float* GetVector4(float* out, int number) {
  return getVectorEntry<4>(out, number, "GetVector4 - vector does not exist");
}

// Shows no message, unlike the vector entries: an item of another kind raises kVectorError, and a
// missing number raises only once CoreData has arrived; either way out holds 16 zeros.
float* GetMatrix(float* out, int number) {
  std::memset(out, 0, 16 * sizeof(float));
  const Item* item = findItem(number);
  if (item && item->kind == kMatrix) {
    std::memcpy(out, item->data.get(), 16 * sizeof(float));
  } else if (item || state().raiseOnMissing) {
    RaiseRuntimeError(kVectorError);
  }
  return out;
}

// ---- Camera matrices --------------------------------------------------------------------

namespace {

// Copies 16 floats starting at `offset` floats into camera 0's record.
void copyCameraMatrix(const char* command, int matrix, int offset) {
  float* block[1];
  // Here a missing matrix raises kVectorError rather than kMatrixError, and the message names it
  // "matrix".
  if (!resolveOperands(command, {matrixOperand(matrix, "matrix", kVectorError)}, block)) return;
  // The command leaves the matrix item unchanged when the camera entry is not yet bound or camera
  // 0 has no record.
  if (!state().cameraData) return;
  const void* record = state().cameraData(0);
  if (!record) return;
  // The record is read as floats: the projection from offset 0 and the view from offset 16, so the
  // view copy reads floats 16 to 31.
  std::memcpy(block[0], static_cast<const float*>(record) + offset, 16 * sizeof(float));
}

}  // namespace

void GetViewMatrix(int matrix) { copyCameraMatrix("GetViewMatrix", matrix, 16); }
void GetProjectionMatrix(int matrix) { copyCameraMatrix("GetProjectionMatrix", matrix, 0); }

}  // namespace vexlor
