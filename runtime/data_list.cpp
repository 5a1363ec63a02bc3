// The program's embedded data list, read item by item.
#include <cstdint>
#include <cstring>

#include "core/core_data.h"
#include "vexlor/arrays.h"

namespace vexlor {

namespace {

constexpr std::uintptr_t kItemSize = 10;
constexpr unsigned char kItemNumber = 1;
constexpr unsigned char kItemString = 2;

// Addresses are kept as integers: the cursor walks on past the end of the list, where a
// pointer could not legally go.
struct DataListState {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uintptr_t cursor = 0;
};

DataListState& state() {
  static DataListState s;
  return s;
}

// Copies out the current item and moves on; false when the cursor is outside the list.
bool takeItem(unsigned char (&item)[kItemSize]) {
  DataListState& s = state();
  const std::uintptr_t at = s.cursor;
  s.cursor += kItemSize;
  if (at < s.start || at > s.end || s.end - at < kItemSize) return false;
  std::memcpy(item, reinterpret_cast<const void*>(at), kItemSize);
  return true;
}

double readNumber() {
  unsigned char item[kItemSize];
  if (!takeItem(item) || item[0] != kItemNumber) return 0.0;
  double value;
  std::memcpy(&value, item + 2, sizeof value);
  return value;
}

}  // namespace

void SetDataList(const void* start, const void* end) {
  DataListState& s = state();
  s.start = reinterpret_cast<std::uintptr_t>(start);
  s.end = reinterpret_cast<std::uintptr_t>(end);
  s.cursor = s.start;
}

void DataRestore() { state().cursor = state().start; }

void DataRestoreTo(const void* position) {
  state().cursor = position ? reinterpret_cast<std::uintptr_t>(position) : state().start;
}

int DataReadNumber() { return DoubleToInt(readNumber()); }
double DataReadNumberDouble() { return readNumber(); }
float DataReadNumberFloat() { return DoubleToFloat(readNumber()); }
std::int64_t DataReadNumberInt64() { return DoubleToInt64(readNumber()); }

char* DataReadString(char* oldString) {
  unsigned char item[kItemSize];
  const char* text = nullptr;
  if (takeItem(item) && item[0] == kItemString) std::memcpy(&text, item + 2, sizeof text);
  if (!text) text = "";
  const std::size_t length = std::strlen(text);
  char* result = nullptr;
  AllocString(&result, static_cast<unsigned>(length + 1));
  if (result)
    std::memcpy(result, text, length);
  else
    RaiseRuntimeError(101);
  if (oldString) AllocString(&oldString, 0);
  return result;
}

}  // namespace vexlor
