// The hooks every media loader passes its file name through: the media folder look-up,
// and unlocking / relocking of scrambled media around the read.
#pragma once

namespace vexlor {

// capacity is the size of the caller's name buffer, terminator included.
void ResolveMediaPath(char* name, unsigned capacity);
void UnlockMediaFile(const char* name);
void RelockMediaFile(const char* name);

}  // namespace vexlor
