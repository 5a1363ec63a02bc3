/*
 * Grows CoreData's result list and gives its items texts. Every block comes from the core's
 * AllocString entry when it is set, and from AllocString otherwise. Old blocks go back the same
 * way with size 0.
 */
#include "core/result_list.h"

#include <cstdio>
#include <cstring>

namespace vexlor {

namespace {

void allocate(CoreData& core, char** slot, unsigned size) {
  if (core.AllocString)
    core.AllocString(slot, size);
  else
    AllocString(slot, size);
}

}  // namespace

bool reserveResults(CoreData& core, int count) {
  ResultListData& list = core.ResultList;
  if (count <= list.capacity) return true;
  char* block = nullptr;
  allocate(core, &block, unsigned(sizeof(ResultItem) * std::size_t(count)));
  if (!block) return false;
  auto* items = reinterpret_cast<ResultItem*>(block);
  if (list.items) {
    // Old items are copied across before the old block goes back, so items and their text pointers
    // survive the move.
    std::memcpy(items, list.items, sizeof(ResultItem) * std::size_t(list.capacity));
    char* old = reinterpret_cast<char*>(list.items);
    allocate(core, &old, 0);
  }
  list.items = items;
  list.capacity = count;
  return true;
}

bool setResultText(CoreData& core, ResultItem& item, const char* text, unsigned size) {
  if (item.text) allocate(core, &item.text, 0);
  item.text = nullptr;
  if (size == 0) return true;
  allocate(core, &item.text, size);
  if (!item.text) return false;
  std::snprintf(item.text, size, "%s", text ? text : "");
  return true;
}

}  // namespace vexlor
