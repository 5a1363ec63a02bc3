// Numbers and texts that outlive the program, by key path ("Software\MyGame") and value
// name, under the local-machine root. They are kept in a text file under the user's
// config folder ($XDG_CONFIG_HOME/vexlor/registry/local_machine.reg, see the README).
//
// Paths and names of 255 characters or more are refused: writes do nothing and reads find
// nothing. Names match without regard to letter case. A value of the other type reads as
// missing: GetRegistry of a text gives 0, GetRegistryString of a number an empty string.
// Failures are silent.
#pragma once

namespace vexlor {

void WriteToRegistry(const char* path, const char* name, int value);
void WriteToRegistryString(const char* path, const char* name, const char* text);
// 0 when missing.
int GetRegistry(const char* path, const char* name);
// The whole text, empty when missing. Frees oldString.
char* GetRegistryString(char* oldString, const char* path, const char* name);

}  // namespace vexlor
