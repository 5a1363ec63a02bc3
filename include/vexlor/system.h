// Libraries and their functions, memory figures, the Escape and system keys, the exit
// prompt, the result list, and the address of CoreData.
//
// 64-bit: library handles, call arguments and results, and the address of CoreData are
// pointer-sized here (std::intptr_t), where they were 32-bit integers when the engine was
// laid out for 32-bit Windows, so no address is ever cut short.
//
// Errors: 9001 result index outside the items, 9002 index past the count, 9003 no strings
// in the list, 9004 no values in it, 9005 the list is not filled; 9702 library slot empty,
// 9703 slot in use, 9704 no such function, 9705 library number outside 1 to 255.
// Warning 9701: the library cannot be loaded.
#pragma once

#include <cstdint>
#include <type_traits>

namespace vexlor {

// ---- Libraries ------------------------------------------------------------------------

// Loads a shared library into slot n (1 to 255). "name.dll" that does not load is tried
// as "name.so"; a name without a folder is looked for in the current folder first, then
// where the system keeps libraries.
void LoadDll(const char* file, int n);
void DeleteDll(int n);
int DllExist(int n);                           // 1 when slot n holds a library
int DllCallExist(int n, const char* function);  // 1 when it has that function

// Calls a library function with 0 to 16 pointer-sized integer arguments (args[0] is the
// first) and gives its pointer-sized integer result. 0, and error 9704, when the
// function is missing; a count outside 0 to 16 calls nothing and gives 0.
//
// Integers only: on 64-bit Linux floats travel in registers of their own, so a float
// cannot reach a float parameter through an integer argument (nor a float result come
// back as one). Call functions that take and return integers, and pass strings and
// other data by address.
std::intptr_t CallDllArray(int n, const char* function, const std::intptr_t* args, int count);

// CallDll(n, "name", a1, ... a10): up to 10 integer, enumeration or pointer arguments.
// A float argument does not compile, for the reason above.
template <typename... Args>
  requires(sizeof...(Args) <= 10 &&
           ((std::is_integral_v<Args> || std::is_enum_v<Args> || std::is_pointer_v<Args> ||
             std::is_null_pointer_v<Args>) && ...))
std::intptr_t CallDll(int n, const char* function, Args... args) {
  const std::intptr_t values[] = {
      [](auto a) {
        if constexpr (std::is_pointer_v<decltype(a)>)
          return reinterpret_cast<std::intptr_t>(a);
        else if constexpr (std::is_null_pointer_v<decltype(a)>)
          return std::intptr_t{0};
        else
          return static_cast<std::intptr_t>(a);
      }(args)...,
      0};
  return CallDllArray(n, function, values, int(sizeof...(Args)));
}

// ---- Memory ---------------------------------------------------------------------------

// Megabytes (1024 x 1024 bytes), a part of one counting as one.
int TotalPhysicalMemory();
// What a new program could have without pushing others out to swap: free memory and the
// caches the system would give back.
int AvailablePhysicalMemory();
// The graphics adapter's memory: the software renderer draws in system memory, so this
// is the physical memory.
int DisplayMemory();

// ---- Keys and exit --------------------------------------------------------------------

// Whether Escape in the main window quits (on at start; CoreData's escapeKeyEnabled).
void DisableEscapeKey();
void EnableEscapeKey();
// While disabled, the desktop's own key combinations (task switching and the window
// manager's shortcuts) go to the engine's window whenever it has the keyboard focus,
// instead of the desktop. Enabled again when the engine is torn down.
void DisableSystemKeys();
void EnableSystemKeys();
// Keeps copies of the texts in CoreData (exitPromptText, exitPromptCaption) for the
// program and its libraries; a null text leaves its field as it was.
void ExitPrompt(const char* text, const char* caption);

// ---- The result list ------------------------------------------------------------------

// What enumeration commands (ListDisplayModes, ListFonts, ListFiles, ListDrives,
// ListControlDevices, ...) leave, read by index from 1.
void ClearResultList();  // after it, every query but ResultCount is error 9005
int ResultCount();
// A copy of the item's text; null after an error and for an item without text.
char* ResultString(char* oldString, int index);
int ResultValueA(int index);
int ResultValueB(int index);
int ResultValueC(int index);
int ResultValueD(int index);
float ResultFloatA(int index);
float ResultFloatB(int index);
float ResultFloatC(int index);
float ResultFloatD(int index);

// The address of CoreData, for library functions called through CallDll.
std::intptr_t GetCoreDataAddress();

}  // namespace vexlor
