// ---- Language runtime -----------------------------------------------------------------
// Arrays, data lists, value helpers, maths, random numbers, time and string commands
// (include/vexlor/arrays.h, maths.h, strings.h). No module-table row: the runtime holds
// no device resources and needs no set-up.
// CoreData    reads  ResolveMediaPath, UnlockMediaFile, RelockMediaFile (array files)
//             writes nothing
// Calls       the core's AllocString (returned strings) and PumpAndRefresh (Wait); no link
//             entries
// Offers      commands only
// -------------------------------------------------------------------------------------
//
// The array block as the array commands lay it out. The program holds the address of
// the element-pointer table; this header lies just before it:
//
//   [4 bytes padding][ArrayHeader][table: count pointers][count flag bytes][data]
//
// The padding keeps the pointer table pointer-aligned on 64-bit builds. Element data
// follows the flag bytes, so it is unaligned: reach it with memcpy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexlor/arrays.h"

namespace vexlor {

struct ArrayHeader {
  std::uint32_t products[9];  // running products of the dimension sizes, 0 past the last
  std::uint32_t count;
  std::uint32_t elementSize;
  std::uint32_t type;
  std::int32_t currentIndex;
};
static_assert(sizeof(ArrayHeader) == 52);

inline constexpr std::size_t kArrayPrefixSize = 4 + sizeof(ArrayHeader);
inline constexpr std::uint32_t kMaxListElementSize = 1024000;
inline constexpr std::uint32_t kStringArrayType = 2;

inline ArrayHeader* arrayHeader(ArrayTable table) {
  return reinterpret_cast<ArrayHeader*>(reinterpret_cast<char*>(table) - sizeof(ArrayHeader));
}

}  // namespace vexlor
