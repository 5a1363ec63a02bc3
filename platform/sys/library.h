// Shared libraries loaded at run time (dlopen) and their functions called with integer
// arguments.
#pragma once

#include <cstdint>
#include <string>

namespace vexlor::platform::sys {

// Loads a library; null when it cannot be loaded. A name with a slash is a path; one
// without is looked for in the current folder first, then where the system keeps
// libraries.
void* openLibrary(const std::string& name);
void closeLibrary(void* library);
// The function of that name, or null.
void* librarySymbol(void* library, const char* name);

// Calls a function taking count pointer-sized integers (0 to kMaxCallArguments) and
// returning one, by the platform's C calling convention; args[0] is the first argument.
// Integer arguments travel where integers do: a float parameter never receives one (on
// x86-64 and ARM64 floats come in registers of their own), so a function meant for this
// takes and returns integers only. count outside the range calls nothing and gives 0.
constexpr int kMaxCallArguments = 16;
std::intptr_t callWithIntegers(void* function, const std::intptr_t* args, int count);

}  // namespace vexlor::platform::sys
