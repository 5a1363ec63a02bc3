// Dynamic arrays, lists built on them, and array files.
#include "runtime/arrays.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "platform/sys/paths.h"

namespace vexlor {

namespace {

// Error numbers handed to RaiseRuntimeError by the commands below.
constexpr int kErrIndexRange = 52;
constexpr int kErrBadFileType = 54;
constexpr int kErrNotList = 55;
constexpr int kErrCannotCreate = 104;
constexpr int kErrCannotOpen = 105;
constexpr int kErrNoMemory = 101;

// Counts stay within int so that indexes and ArrayLastIndex never wrap.
constexpr std::uint64_t kMaxCount = INT_MAX;
// Array files carry the type in their header; arrays whose type is above this are refused by both
// ArraySave and ArrayLoad.
constexpr std::uint32_t kMaxFileType = 8;
// Written where a record index would be, to end a binary array file; loadRecords stops reading
// there.
constexpr std::uint32_t kEndOfRecords = 0xFFFFFFFFu;

// The address that calloc returned and that free needs: kArrayPrefixSize (4 + 52 = 56) bytes
// before the table.
char* blockOf(ArrayTable table) { return reinterpret_cast<char*>(table) - kArrayPrefixSize; }
// Flags start right after the count element pointers. Both helpers read count from the header, so
// they give new positions as soon as count changes, which removeElement relies on.
unsigned char* flagsOf(ArrayTable table) {
  return reinterpret_cast<unsigned char*>(table + arrayHeader(table)->count);
}
char* dataOf(ArrayTable table) {
  return reinterpret_cast<char*>(flagsOf(table)) + arrayHeader(table)->count;
}

// A list has a single dimension (no second running product) and an element size within the list
// limit; only lists may grow or shrink.
bool isList(const ArrayHeader* h) {
  return h->products[1] == 0 && h->elementSize <= kMaxListElementSize;
}

// Element size that a code asks for. String elements hold a char*, which needs the
// pointer size whatever size the code names.
std::uint32_t elementSizeOf(int code) {
  // For the string type the size digits are ignored, so code 2 and code 12 both give
  // sizeof(char*).
  if (code % 10 == static_cast<int>(kStringArrayType)) return sizeof(char*);
  return static_cast<std::uint32_t>(code / 10);
}

// A fresh zero-filled block: pointers to the elements in storage order, flags 1.
ArrayTable allocate(std::uint64_t count, std::uint32_t elementSize, std::uint32_t type,
                    const std::uint32_t (&products)[9]) {
  // The count limit also keeps count * elementSize within the uint32 and int arithmetic used
  // elsewhere.
  if (count > kMaxCount) return nullptr;
  const std::uint64_t perElement = sizeof(void*) + 1 + std::uint64_t{elementSize};
  // Rejects sizes that would wrap size_t. Example on 64-bit: elementSize 4 gives perElement 8 + 1
  // + 4 = 13, and count 11 gives 56 + 143 = 199 bytes.
  if (count != 0 && perElement > (SIZE_MAX - kArrayPrefixSize) / count) return nullptr;
  const std::size_t bytes = kArrayPrefixSize + static_cast<std::size_t>(count * perElement);
  char* block = static_cast<char*>(std::calloc(bytes, 1));
  if (!block) return nullptr;
  ArrayTable table = reinterpret_cast<ArrayTable>(block + kArrayPrefixSize);
  ArrayHeader* h = arrayHeader(table);
  std::memcpy(h->products, products, sizeof h->products);
  h->count = static_cast<std::uint32_t>(count);
  h->elementSize = elementSize;
  h->type = type;
  h->currentIndex = 0;
  // calloc already zeroed the data, so new elements read as zero and string elements hold null.
  std::memset(flagsOf(table), 1, count);
  char* data = dataOf(table);
  // Pointers start in storage order, but list operations later permute them, so table order and
  // data order can differ.
  for (std::uint64_t i = 0; i < count; ++i) table[i] = data + i * elementSize;
  return table;
}

// Sizes of the dimensions of an existing array (0 past the last).
void dimensionSizes(const ArrayHeader* h, std::uint64_t (&sizes)[9]) {
  // products are running products, so each size is one product divided by the one before. Example:
  // products {11, 66, 0} give sizes {11, 6, 0, ...}.
  std::uint64_t previous = 1;
  for (int k = 0; k < 9; ++k) {
    const std::uint32_t p = h->products[k];
    sizes[k] = (p == 0 || previous == 0) ? 0 : p / previous;
    previous = p;
  }
  // A list's first dimension is its count, whatever it was made with.
  if (h->products[1] == 0) sizes[0] = h->count;
}

// Copies every element whose indexes lie inside both arrays to its place in the new one.
void copyOverlap(ArrayTable from, ArrayTable to) {
  const ArrayHeader* fh = arrayHeader(from);
  const ArrayHeader* th = arrayHeader(to);
  std::uint64_t fromSizes[9], toSizes[9];
  dimensionSizes(fh, fromSizes);
  dimensionSizes(th, toSizes);
  for (std::uint64_t i = 0; i < fh->count; ++i) {
    // i is decomposed with the first dimension varying fastest, then recomposed with the new
    // sizes. Example: from sizes {11, 6} to {4, 6}, i = 13 gives indexes (2, 1) and target 2 + 1 *
    // 4 = 6; i = 15 gives (4, 1), which lies outside because 4 >= 4.
    std::uint64_t rest = i, target = 0, stride = 1;
    bool inside = true;
    for (int k = 0; k < 9; ++k) {
      std::uint64_t index = 0;
      if (fromSizes[k] != 0) {
        index = rest % fromSizes[k];
        rest /= fromSizes[k];
      }
      // A dimension the new array lacks keeps only index 0 of the old one.
      if (toSizes[k] == 0) {
        if (index != 0) inside = false;
        continue;
      }
      if (index >= toSizes[k]) inside = false;
      target += index * stride;
      stride *= toSizes[k];
    }
    // An element with no storage on either side is skipped rather than dereferenced.
    if (!inside || target >= th->count || !from[i] || !to[target]) continue;
    std::memcpy(to[target], from[i], fh->elementSize);
  }
}

// The list made n elements longer; the old block is freed. The new elements follow the
// old data in storage and sit at the end of the table. Null when there is no memory.
ArrayTable grow(ArrayTable table, std::uint32_t n) {
  // When no memory is left, allocate fails first and the old block stays valid and untouched.
  ArrayHeader* h = arrayHeader(table);
  const std::uint64_t newCount = std::uint64_t{h->count} + n;
  std::uint32_t products[9];
  std::memcpy(products, h->products, sizeof products);
  ArrayTable grown = allocate(newCount, h->elementSize, h->type, products);
  if (!grown) return nullptr;
  ArrayHeader* g = arrayHeader(grown);
  // A list's first dimension follows its count.
  g->products[0] = g->count;
  g->currentIndex = h->currentIndex;
  char* oldData = dataOf(table);
  char* newData = dataOf(grown);
  // The data is copied as one run and each pointer keeps its offset, so any order the old pointers
  // had is kept.
  std::memcpy(newData, oldData, std::size_t{h->count} * h->elementSize);
  for (std::uint32_t i = 0; i < h->count; ++i)
    grown[i] = table[i] ? newData + (static_cast<char*>(table[i]) - oldData) : nullptr;
  std::free(blockOf(table));
  return grown;
}

// Moves the last n table entries to position at, shifting the ones there up.
void moveTailTo(ArrayTable table, std::uint32_t n, std::uint32_t at) {
  const std::uint32_t count = arrayHeader(table)->count;
  // Example: entries [a b c d e] with n 2 and at 0 become [d e a b c].
  std::rotate(table + at, table + (count - n), table + count);
}

// Takes element k out: its storage goes, the later data move down to stay packed, and the
// flags and data follow the shorter table. The block keeps its size.
void removeElement(ArrayTable table, std::uint32_t k) {
  ArrayHeader* h = arrayHeader(table);
  const std::uint32_t count = h->count;
  const std::size_t size = h->elementSize;
  char* oldData = dataOf(table);
  char* removed = static_cast<char*>(table[k]);
  const std::size_t dataBytes = std::size_t{count} * size;
  std::size_t removedOffset = dataBytes;
  // Closes the gap in the data so the kept bytes stay packed; offsets above the removed one fall
  // by size.
  if (removed && size != 0) {
    removedOffset = static_cast<std::size_t>(removed - oldData);
    std::memmove(oldData + removedOffset, oldData + removedOffset + size,
                 dataBytes - removedOffset - size);
  }
  // The table itself closes up over entry k.
  std::memmove(table + k, table + k + 1, (count - k - 1) * sizeof(void*));

  h->count = count - 1;
  // With count one lower, flags start sizeof(void*) bytes earlier and data sizeof(void*) + 1 bytes
  // earlier. The two regions overlap, hence memmove.
  unsigned char* newFlags = flagsOf(table);
  char* newData = dataOf(table);
  const std::size_t keptBytes = removedOffset < dataBytes ? dataBytes - size : dataBytes;
  std::memmove(newData, oldData, std::min(keptBytes, std::size_t{h->count} * size));
  std::memset(newFlags, 1, h->count);
  for (std::uint32_t i = 0; i < h->count; ++i) {
    if (!table[i]) continue;
    std::size_t offset = static_cast<std::size_t>(static_cast<char*>(table[i]) - oldData);
    // Only data that lay above the removed element moved down in the earlier memmove.
    if (offset > removedOffset) offset -= size;
    table[i] = newData + offset;
  }
  // The list's first dimension follows its count.
  if (h->products[1] == 0) h->products[0] = h->count;
}

ArrayHeader* listHeader(ArrayTable table) {
  ArrayHeader* h = arrayHeader(table);
  // Raises the not-a-list error and gives null, which every list command takes as a cue to return
  // the array unchanged.
  if (!isList(h)) {
    RaiseRuntimeError(kErrNotList);
    return nullptr;
  }
  return h;
}

// Little-endian, byte by byte, so files are the same on any host; getU32 reads the same order
// back.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(const std::string& in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

// A string element stores a char* in unaligned data, so it is read with memcpy; null storage reads
// as no text.
char* stringAt(ArrayTable table, std::uint32_t i) {
  char* text = nullptr;
  if (table[i]) std::memcpy(&text, table[i], sizeof text);
  return text;
}

// The name after the media hooks' path resolution, ready for the file layer.
std::string resolvedName(const char* file) {
  // The extra 1024 bytes give the resolve hook room to write a longer path in place; the result
  // ends at the first NUL.
  std::vector<char> name(std::strlen(file) + 1024, '\0');
  std::memcpy(name.data(), file, std::strlen(file));
  if (CoreData* core = GetCoreData(); core && core->ResolveMediaPath)
    core->ResolveMediaPath(name.data(), static_cast<unsigned>(name.size()));
  return std::string(name.data());
}

bool readMediaFile(const std::string& name, std::string& bytes) {
  CoreData* core = GetCoreData();
  // The relock follows the read whether or not the read succeeded.
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.c_str());
  const bool ok = platform::sys::readFile(name, bytes);
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.c_str());
  return ok;
}

void loadStrings(ArrayTable table, const std::string& bytes) {
  ArrayHeader* h = arrayHeader(table);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size() && lines.size() < h->count;) {
    // A line ends at a NUL or at CR LF; a lone CR or LF stays in the text. Reading stops once
    // there are count lines. Example: "a\r\nb" gives "a" and "b"; "a\r\n" gives only "a".
    if (bytes[i] == '\0' || (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
      lines.emplace_back(bytes, start, i - start);
      i += bytes[i] == '\0' ? 1 : 2;
      start = i;
    } else {
      ++i;
    }
  }
  // Text after the last line end is a last line; a file that ends with one adds none.
  if (start < bytes.size() && lines.size() < h->count) lines.emplace_back(bytes, start);

  // Every copy is made before any element changes, so no memory leaves the array half-loaded.
  std::vector<char*> copies(lines.size(), nullptr);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only the text bytes are copied; the extra byte asked for is the terminator's room.
    AllocString(&copies[i], static_cast<unsigned>(lines[i].size() + 1));
    if (!copies[i]) {
      for (char* c : copies) std::free(c);
      RaiseRuntimeError(kErrNoMemory);
      return;
    }
    std::memcpy(copies[i], lines[i].data(), lines[i].size());
  }
  // Elements past the last line keep their strings. Copies for elements with no storage are freed
  // unused.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (!table[i]) {
      std::free(copies[i]);
      continue;
    }
    char* old = stringAt(table, static_cast<std::uint32_t>(i));
    // The old string goes back to AllocString with size 0 before the new pointer is stored.
    if (old) AllocString(&old, 0);
    std::memcpy(table[i], &copies[i], sizeof(char*));
  }
}

void loadRecords(ArrayTable table, const std::string& bytes) {
  ArrayHeader* h = arrayHeader(table);
  // The file must have been saved from an array with the same type and count. Layout: type, count,
  // then per record a 4-byte index and elementSize bytes, then kEndOfRecords.
  if (bytes.size() < 8 || getU32(bytes, 0) != h->type || getU32(bytes, 4) != h->count) {
    RaiseRuntimeError(kErrCannotOpen);
    return;
  }
  // Check the whole file before touching the array.
  struct Record {
    std::uint32_t index;
    std::size_t at;
  };
  std::vector<Record> records;
  const std::size_t size = h->elementSize;
  std::size_t at = 8;
  for (;;) {
    // at never exceeds the size, so the subtraction cannot wrap.
    if (bytes.size() - at < 4) {
      RaiseRuntimeError(kErrCannotOpen);
      return;
    }
    const std::uint32_t index = getU32(bytes, at);
    at += 4;
    if (index == kEndOfRecords) break;
    if (index >= h->count) {
      RaiseRuntimeError(kErrIndexRange);
      return;
    }
    if (bytes.size() - at < size) {
      RaiseRuntimeError(kErrCannotOpen);
      return;
    }
    records.push_back({index, at});
    at += size;
  }
  // Elements that have no record in the file come back as zero.
  std::memset(dataOf(table), 0, std::size_t{h->count} * size);
  for (const Record& r : records)
    if (table[r.index]) std::memcpy(table[r.index], bytes.data() + r.at, size);
}

}  // namespace

ArrayTable ArrayCreate(ArrayTable old, int code, int d1, int d2, int d3, int d4, int d5,
                       int d6, int d7, int d8, int d9) {
  // A code holds the element size in its tens and above and the type in its last digit. Example:
  // 41 gives size 4 and type 1.
  if (code < 0) return nullptr;
  const std::uint32_t elementSize = elementSizeOf(code);
  const std::uint32_t type = static_cast<std::uint32_t>(code % 10);

  const int bounds[9] = {d1, d2, d3, d4, d5, d6, d7, d8, d9};
  std::uint32_t products[9] = {};
  std::uint64_t count = 1;
  bool fits = true;
  for (int k = 0; k < 9; ++k) {
    // d1 is always used; a zero bound after it ends the dimensions. Each bound b gives b + 1
    // elements, so bounds (10, 5) give products {11, 66}.
    if (k > 0 && bounds[k] == 0) break;
    const std::int64_t size = std::int64_t{bounds[k]} + 1;
    // A bound of -1 gives an empty dimension; a lower bound makes creation fail.
    if (size < 0) {
      fits = false;
      break;
    }
    count *= static_cast<std::uint64_t>(size);
    if (count > kMaxCount) {
      fits = false;
      break;
    }
    products[k] = static_cast<std::uint32_t>(count);
  }

  // For an old array within the list size limit, a different element size or type leaves it as it
  // is and returns it.
  if (old) {
    const ArrayHeader* h = arrayHeader(old);
    if (h->elementSize <= kMaxListElementSize &&
        (h->elementSize != elementSize || h->type != type))
      return old;
  }
  // On failure null is returned and the old block is still freed, so the caller's array is gone.
  ArrayTable fresh = fits ? allocate(count, elementSize, type, products) : nullptr;
  if (old) {
    // The caller replaces its address with ours, so the old block goes either way.
    if (fresh && arrayHeader(old)->elementSize <= kMaxListElementSize) copyOverlap(old, fresh);
    std::free(blockOf(old));
  }
  return fresh;
}

ArrayTable ArrayFree(ArrayTable array) {
  if (array) std::free(blockOf(array));
  return nullptr;
}

ArrayTable ArrayCursorFirst(ArrayTable array) {
  // The cursor ranges from -1 to count, one step off either end.
  if (array) arrayHeader(array)->currentIndex = 0;
  return array;
}

ArrayTable ArrayCursorLast(ArrayTable array) {
  // On an empty array this sets -1.
  if (array) arrayHeader(array)->currentIndex = static_cast<int>(arrayHeader(array)->count) - 1;
  return array;
}

ArrayTable ArrayCursorNext(ArrayTable array) {
  if (!array) return array;
  ArrayHeader* h = arrayHeader(array);
  if (h->currentIndex < static_cast<int>(h->count)) ++h->currentIndex;
  return array;
}

ArrayTable ArrayCursorPrevious(ArrayTable array) {
  if (!array) return array;
  ArrayHeader* h = arrayHeader(array);
  if (h->currentIndex > -1) --h->currentIndex;
  return array;
}

int ArrayCursorValid(ArrayTable array) {
  if (!array) return 0;
  const ArrayHeader* h = arrayHeader(array);
  // The unsigned cast turns -1 into a huge value, so one compare rejects both ends.
  return static_cast<std::uint32_t>(h->currentIndex) < h->count ? 1 : 0;
}

int ArrayLastIndex(ArrayTable array) {
  // An empty array gives -1 and a null one gives 0.
  return array ? static_cast<int>(arrayHeader(array)->count) - 1 : 0;
}

ArrayTable ArrayAppendMany(ArrayTable array, int n) {
  if (!array || !listHeader(array)) return array;
  const std::uint32_t first = arrayHeader(array)->count;
  // An n below 1 counts as 1. grow frees the old block, so callers must use the returned address;
  // on failure the old one comes back intact.
  ArrayTable grown = grow(array, static_cast<std::uint32_t>(std::max(n, 1)));
  if (!grown) return array;
  // The cursor lands on the first new element.
  arrayHeader(grown)->currentIndex = static_cast<int>(first);
  return grown;
}

ArrayTable ArrayAppend(ArrayTable array) { return ArrayAppendMany(array, 1); }

ArrayTable ArrayPrependMany(ArrayTable array, int n) {
  if (!array || !listHeader(array)) return array;
  const std::uint32_t added = static_cast<std::uint32_t>(std::max(n, 1));
  ArrayTable grown = grow(array, added);
  if (!grown) return array;
  // The new elements are rotated from the end to the front.
  moveTailTo(grown, added, 0);
  arrayHeader(grown)->currentIndex = 0;
  return grown;
}

ArrayTable ArrayPrepend(ArrayTable array) { return ArrayPrependMany(array, 1); }

ArrayTable ArrayInsertAt(ArrayTable array, int index) {
  if (!array) return array;
  ArrayHeader* h = listHeader(array);
  if (!h) return array;
  // The index must name an existing element; the new one takes its place and the rest move up one.
  if (index < 0 || static_cast<std::uint32_t>(index) >= h->count) {
    RaiseRuntimeError(kErrIndexRange);
    return array;
  }
  ArrayTable grown = grow(array, 1);
  if (!grown) return array;
  moveTailTo(grown, 1, static_cast<std::uint32_t>(index));
  arrayHeader(grown)->currentIndex = index;
  return grown;
}

ArrayTable ArrayRemoveAt(ArrayTable array, int index) {
  if (!array) return array;
  ArrayHeader* h = listHeader(array);
  if (!h || h->count == 0) return array;
  if (index < 0 || static_cast<std::uint32_t>(index) >= h->count) {
    RaiseRuntimeError(kErrIndexRange);
    return array;
  }
  // The block keeps its size; only count shrinks.
  removeElement(array, static_cast<std::uint32_t>(index));
  const int last = static_cast<int>(h->count) - 1;
  // Keeps the cursor within the shorter list; an emptied list leaves it at -1.
  if (h->currentIndex > last) h->currentIndex = last;
  return array;
}

ArrayTable ArrayRemoveCurrent(ArrayTable array) {
  if (!array) return array;
  ArrayHeader* h = listHeader(array);
  if (!h || h->count == 0) return array;
  // A cursor off either end gets the index-range error from ArrayRemoveAt.
  return ArrayRemoveAt(array, h->currentIndex);
}

ArrayTable ArrayPushBack(ArrayTable array) {
  array = ArrayAppend(array);
  if (array && isList(arrayHeader(array)))
    arrayHeader(array)->currentIndex = static_cast<int>(arrayHeader(array)->count) - 1;
  return array;
}

ArrayTable ArrayPopBack(ArrayTable array) {
  if (!array) return array;
  ArrayHeader* h = listHeader(array);
  if (!h || h->count == 0) return array;
  removeElement(array, h->count - 1);
  h->currentIndex = static_cast<int>(h->count) - 1;
  return array;
}

ArrayTable ArrayPopFront(ArrayTable array) {
  if (!array) return array;
  ArrayHeader* h = listHeader(array);
  if (!h || h->count == 0) return array;
  removeElement(array, 0);
  h->currentIndex = 0;
  return array;
}

ArrayTable ArrayClear(ArrayTable array) {
  if (!array) return array;
  ArrayHeader* h = arrayHeader(array);
  // From the table start this span covers every pointer, flag and data byte. The block keeps its
  // size.
  std::memset(array, 0, std::size_t{h->count} * (sizeof(void*) + 1 + h->elementSize));
  h->count = 0;
  h->currentIndex = 0;
  if (h->products[1] == 0) h->products[0] = 0;
  return array;
}

ArrayTable ArrayZeroRange(ArrayTable array, int first, int count) {
  if (!array) return array;
  const ArrayHeader* h = arrayHeader(array);
  // An empty range, a bad first index or an element with no storage changes nothing.
  if (first < 0 || static_cast<std::uint32_t>(first) >= h->count || count <= 0 || !array[first])
    return array;
  char* data = dataOf(array);
  const std::size_t end = std::size_t{h->count} * h->elementSize;
  const std::size_t start = static_cast<std::size_t>(static_cast<char*>(array[first]) - data);
  // Zeroes count elements' worth of data in storage order from where element first lies, cut at
  // the end of the data. Example: 10 elements of 4 bytes, first at offset 32, count 5: min(20, 8)
  // = 8 bytes.
  const std::size_t bytes = std::min<std::size_t>(std::size_t(count) * h->elementSize, end - start);
  std::memset(data + start, 0, bytes);
  return array;
}

ArrayTable ArraySave(const char* file, ArrayTable array) {
  if (!array) return array;
  const ArrayHeader* h = arrayHeader(array);
  if (h->type > kMaxFileType) {
    RaiseRuntimeError(kErrBadFileType);
    return array;
  }
  std::string out;
  if (h->type == kStringArrayType) {
    // String arrays are saved as text lines ending in CR LF (no text gives an empty line), which
    // loadStrings splits back.
    for (std::uint32_t i = 0; i < h->count; ++i) {
      if (const char* text = stringAt(array, i)) out += text;
      out += "\r\n";
    }
  } else {
    putU32(out, h->type);
    putU32(out, h->count);
    for (std::uint32_t i = 0; i < h->count; ++i) {
      // Elements with no storage have no record; loading then leaves them zero.
      if (!array[i]) continue;
      putU32(out, i);
      out.append(static_cast<const char*>(array[i]), h->elementSize);
    }
    putU32(out, kEndOfRecords);
  }
  // An empty or null name and a failed write both raise the cannot-create error; the array comes
  // back either way.
  if (!file || !*file || !platform::sys::writeFileReplacing(file, out))
    RaiseRuntimeError(kErrCannotCreate);
  return array;
}

ArrayTable ArrayLoad(const char* file, ArrayTable array) {
  if (!array) return array;
  const ArrayHeader* h = arrayHeader(array);
  if (h->type > kMaxFileType) {
    RaiseRuntimeError(kErrBadFileType);
    return array;
  }
  std::string bytes;
  if (!file || !*file || !readMediaFile(resolvedName(file), bytes)) {
    RaiseRuntimeError(kErrCannotOpen);
    return array;
  }
  // Loads into the existing array; it is never resized, so the file has to fit it.
  if (h->type == kStringArrayType)
    loadStrings(array, bytes);
  else
    loadRecords(array, bytes);
  return array;
}

}  // namespace vexlor
