// Reading and writing numbered 3-vectors from another 3D module (camera, light), through
// the vector module's entries in the link table, with the error those commands give for a
// vector that is not there.
#pragma once

#include "core/link_table.h"

namespace vexlor::maths3d {

constexpr int kVectorMissing = 7801;

// The 3-vector's values; false after 7801 when there is none of that number (or the number
// names another kind of item, which GetVector3 reports itself), so the caller can leave its
// record as it was.
inline bool readVector3(int vector, float (&out)[3]) {
  const VectorLink& v = GetLinkTable().vector;
  if (!v.MathItemExist || !v.GetVector3 || !v.MathItemExist(vector)) {
    RaiseRuntimeError(kVectorMissing);
    return false;
  }
  // GetVector3 answers zeros for an item of another kind and raises the code itself; the
  // cell tells the two apart.
  int* cell = GetErrorCell();
  const int before = cell ? *cell : 0;
  if (cell) *cell = 0;
  v.GetVector3(out, vector);
  const bool refused = cell && *cell != 0;
  if (cell && !refused) *cell = before;
  return !refused;
}

// Writes the 3-vector; 7801 when there is none of that number.
inline void writeVector3(int vector, float x, float y, float z) {
  const VectorLink& v = GetLinkTable().vector;
  if (!v.MathItemExist || !v.SetVector3 || !v.MathItemExist(vector)) {
    RaiseRuntimeError(kVectorMissing);
    return;
  }
  v.SetVector3(vector, x, y, z);
}

}  // namespace vexlor::maths3d
