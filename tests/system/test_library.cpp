// A library the tests load at run time and call through the library commands.
#include <cstdint>
#include <cstring>

#include "vexlor/core_data.h"

using Int = std::intptr_t;

namespace {
Int gReceived[3] = {};
Int gCalls = 0;
}  // namespace

extern "C" {

Int answer() { return ++gCalls, 42; }

Int ordered3(Int a, Int b, Int c) {
  ++gCalls;
  gReceived[0] = a;
  gReceived[1] = b;
  gReceived[2] = c;
  return 42;
}

Int received(Int i) { return i >= 0 && i < 3 ? gReceived[i] : -1; }

Int calls() { return gCalls; }

// Each argument weighted by its place, so a swapped or lost argument shows.
Int weighted10(Int a1, Int a2, Int a3, Int a4, Int a5, Int a6, Int a7, Int a8, Int a9, Int a10) {
  ++gCalls;
  return a1 * 1 + a2 * 2 + a3 * 3 + a4 * 4 + a5 * 5 + a6 * 6 + a7 * 7 + a8 * 8 + a9 * 9 + a10 * 10;
}

Int weighted16(Int a1, Int a2, Int a3, Int a4, Int a5, Int a6, Int a7, Int a8, Int a9, Int a10,
               Int a11, Int a12, Int a13, Int a14, Int a15, Int a16) {
  return weighted10(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10) + a11 * 11 + a12 * 12 + a13 * 13 +
         a14 * 14 + a15 * 15 + a16 * 16;
}

Int echo(Int value) { return value; }

Int textLength(const char* text) { return text ? Int(std::strlen(text)) : -1; }

// Reads the engine's shared block through the address the engine gave.
Int escapeKeyEnabled(Int core) {
  return reinterpret_cast<const vexlor::CoreData*>(core)->escapeKeyEnabled;
}

}  // extern "C"
