// The result list that enumeration commands fill, read back by index (from 1).
#include "system/system_module.h"
#include "vexlor/system.h"

namespace vexlor {

namespace system {

namespace {

enum class Wants { Values, Strings };

// The item at index, or null after the first check that fails, in this order: a filled
// list, an index within the items there are room for, the kind of content asked for,
// an index within the count.
const ResultItem* item(int index, Wants wants) {
  const CoreData* core = state().core;
  if (!core || !core->ResultList.filled) {
    RaiseRuntimeError(kErrResultEmpty);
    return nullptr;
  }
  const ResultListData& list = core->ResultList;
  if (index < 1 || index > list.capacity || !list.items) {
    RaiseRuntimeError(kErrResultIndex);
    return nullptr;
  }
  if (wants == Wants::Values && !list.hasValues) {
    RaiseRuntimeError(kErrResultNoValues);
    return nullptr;
  }
  if (wants == Wants::Strings && !list.hasStrings) {
    RaiseRuntimeError(kErrResultNoStrings);
    return nullptr;
  }
  if (index > list.count) {
    RaiseRuntimeError(kErrResultPastCount);
    return nullptr;
  }
  return &list.items[index - 1];
}

int value(int index, int which) {
  const ResultItem* i = item(index, Wants::Values);
  return i ? i->values[which] : 0;
}

float floatValue(int index, int which) {
  const ResultItem* i = item(index, Wants::Values);
  return i ? i->floats[which] : 0.0f;
}

}  // namespace

}  // namespace system

using namespace system;

void ClearResultList() {
  CoreData* core = state().core;
  if (!core) return;
  ResultListData& list = core->ResultList;
  list.filled = list.hasValues = list.hasStrings = false;
  list.count = 0;
  if (!list.items) return;
  // Texts keep their buffers (their producers chose the widths); floats are left.
  for (int i = 0; i < list.capacity; ++i) {
    ResultItem& it = list.items[i];
    for (int& v : it.values) v = -1;
    if (it.text) it.text[0] = '\0';
  }
}

int ResultCount() {
  const CoreData* core = state().core;
  return core ? core->ResultList.count : 0;
}

char* ResultString(char* oldString, int index) {
  const ResultItem* i = item(index, Wants::Strings);
  return giveString(oldString, i ? i->text : nullptr);
}

int ResultValueA(int index) { return value(index, 0); }
int ResultValueB(int index) { return value(index, 1); }
int ResultValueC(int index) { return value(index, 2); }
int ResultValueD(int index) { return value(index, 3); }
float ResultFloatA(int index) { return floatValue(index, 0); }
float ResultFloatB(int index) { return floatValue(index, 1); }
float ResultFloatC(int index) { return floatValue(index, 2); }
float ResultFloatD(int index) { return floatValue(index, 3); }

}  // namespace vexlor
