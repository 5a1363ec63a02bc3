// Keyboard commands: named keys, any key by scan code, and the entry buffer.
#include <cstring>

#include "input/input_state.h"
#include "vexlor/input.h"

namespace vexlor {

namespace {

// Each call reads the keyboard anew, so a key answers as it is at that moment.
int held(int scanCode) {
  input::readKeyboard();
  return input::keyHeld(scanCode) ? 1 : 0;
}

// Both keys come from the same read, so the left and right variants are tested against one
// snapshot.
int heldEither(int first, int second) {
  input::readKeyboard();
  return (input::keyHeld(first) || input::keyHeld(second)) ? 1 : 0;
}

}  // namespace

int UpKey() { return held(scan::kUp); }
int DownKey() { return held(scan::kDown); }
int LeftKey() { return held(scan::kLeft); }
int RightKey() { return held(scan::kRight); }
int ControlKey() { return heldEither(scan::kLeftControl, scan::kRightControl); }
int ShiftKey() { return heldEither(scan::kLeftShift, scan::kRightShift); }
int EscapeKey() { return held(scan::kEscape); }
int ReturnKey() { return held(scan::kReturn); }

// Space is tested for any bit of its byte rather than the held bit alone.
int SpaceKey() {
  input::readKeyboard();
  return input::inputState().keys[scan::kSpace] != 0 ? 1 : 0;
}

int KeyState(int scanCode) { return held(scanCode); }

// Returns the lowest scan code whose byte has any bit set, or 0 when none does, so 0 also stands
// for no key.
int ScanCode() {
  input::readKeyboard();
  const auto& keys = input::inputState().keys;
  for (int i = 0; i < platform::input::kKeyCount; ++i)
    if (keys[i]) return i;
  return 0;
}

// The old string is freed with a size-0 allocate call; without core data or a buffer the result is
// an empty string.
char* EntryBuffer(char* oldString) {
  const CoreData* cd = input::inputState().core;
  void (*alloc)(char**, unsigned) = cd && cd->AllocString ? cd->AllocString : AllocString;
  if (oldString) alloc(&oldString, 0);
  const char* buffer = cd ? cd->entryBuffer : nullptr;
  const std::size_t length = buffer ? std::strlen(buffer) : 0;
  char* result = nullptr;
  alloc(&result, static_cast<unsigned>(length + 1));
  if (!result) {
    // 101 is the same no-memory code that the controller commands raise.
    RaiseRuntimeError(101);
    return nullptr;
  }
  if (length) std::memcpy(result, buffer, length);
  result[length] = 0;
  return result;
}

void ClearEntryBuffer() {
  const CoreData* cd = input::inputState().core;
  // Writing the terminator at index 0 empties the buffer in place.
  if (cd && cd->entryBuffer) cd->entryBuffer[0] = 0;
}

}  // namespace vexlor
