// Inside the vector module: the item store and the operand checks every command makes.
#pragma once

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "scene3d/maths/maths3d.h"

namespace vexlor::vectorstore {

// Kind codes of the items.
enum Kind : int { kVector2 = 1, kVector3 = 2, kVector4 = 3, kMatrix = 4 };

inline constexpr int kVectorError = 7801;
inline constexpr int kMatrixError = 7802;

// The kind of an N-component vector.
constexpr int vectorKind(int components) { return components - 1; }

struct Operand {
  int number;
  int kind;
  const char* word;  // how the command's message names it; null: the code alone
  int missingCode;
};

inline Operand vectorOperand(int components, int number, const char* word) {
  return {number, vectorKind(components), word, kVectorError};
}
inline Operand matrixOperand(int number, const char* word, int missingCode = kMatrixError) {
  return {number, kMatrix, word, missingCode};
}

// Checks the operands, given in the order the command's messages name them: first
// every kind (a number of another kind raises 7801, no message), then existence (the
// first missing one raises its code while the module has CoreData, and shows
// "<command> - <word> does not exist"). On success fills blocks[i] with each
// operand's components and returns true; otherwise the command must end.
bool resolveOperands(const char* command, std::initializer_list<Operand> operands,
                     float** blocks);

// Components of a block as a maths value and back. Copies, so a result may be stored
// over one of its own operands.
template <typename T>
T load(const float* block) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0);
  T value;
  std::memcpy(static_cast<void*>(&value), block, sizeof value);
  return value;
}

template <typename T>
void store(float* block, const T& value) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0);
  std::memcpy(block, &value, sizeof value);
}

template <int N>
struct VecOf;
template <>
struct VecOf<2> {
  using Type = maths3d::Vec2;
};
template <>
struct VecOf<3> {
  using Type = maths3d::Vec3;
};
template <>
struct VecOf<4> {
  using Type = maths3d::Vec4;
};

static_assert(sizeof(maths3d::Vec2) == 8 && sizeof(maths3d::Vec3) == 12 &&
              sizeof(maths3d::Vec4) == 16 && sizeof(maths3d::Mat4) == 64);

}  // namespace vexlor::vectorstore
