// File maps: small named blocks shared with other processes.
#include <cstdint>
#include <cstring>
#include <string>

#include "files/file_module.h"
#include "files/filesystem_module.h"
#include "vexlor/filesystem.h"

namespace vexlor {

namespace files {

namespace {

// The block of that name, opened on first use and kept (and counted as a user) until the
// module is torn down; null when it cannot be had.
unsigned char* block(const char* name) {
  if (!name || !*name) return nullptr;
  auto& maps = fileSystemState().maps;
  auto it = maps.find(name);
  if (it == maps.end()) {
    auto map = std::make_unique<platform::sys::SharedMap>();
    if (!map->share(name, kFilemapSize)) return nullptr;
    it = maps.emplace(name, std::move(map)).first;
  }
  return static_cast<unsigned char*>(it->second->data());
}

}  // namespace

}  // namespace files

using namespace files;

void WriteFilemapValue(const char* name, int value) {
  if (unsigned char* b = block(name)) std::memcpy(b + kFilemapValueAt, &value, sizeof value);
}

void WriteFilemapString(const char* name, const char* text) {
  if (!text) return;
  const std::size_t length = std::strlen(text);
  if (length > kFilemapLongestText) return;
  unsigned char* b = block(name);
  if (!b) return;
  const std::uint32_t stored = static_cast<std::uint32_t>(length);
  std::memcpy(b + kFilemapLengthAt, &stored, sizeof stored);
  std::memcpy(b + kFilemapTextAt, text, length + 1);
}

int FilemapValue(const char* name) {
  int value = 0;
  if (const unsigned char* b = block(name)) std::memcpy(&value, b + kFilemapValueAt, sizeof value);
  return value;
}

char* FilemapString(char* oldString, const char* name) {
  const unsigned char* b = block(name);
  if (!b) return giveString(oldString, "");
  // Another process may have left the string without its terminator: the block's end is
  // the limit.
  const char* text = reinterpret_cast<const char*>(b + kFilemapTextAt);
  return giveString(oldString, std::string(text, ::strnlen(text, kFilemapSize - kFilemapTextAt)));
}

}  // namespace vexlor
