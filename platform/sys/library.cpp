#include "platform/sys/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <utility>

namespace vexlor::platform::sys {

namespace {

template <std::size_t... I>
std::intptr_t callWith(void* function, const std::intptr_t* args, std::index_sequence<I...>) {
  using Function = std::intptr_t (*)(decltype(I, std::intptr_t{})...);
  return reinterpret_cast<Function>(function)(args[I]...);
}

template <std::size_t... N>
std::intptr_t dispatch(void* function, const std::intptr_t* args, int count,
                       std::index_sequence<N...>) {
  std::intptr_t result = 0;
  // One instantiation per argument count; the one matching count runs.
  ((count == int(N) ? (result = callWith(function, args, std::make_index_sequence<N>{}), 0) : 0),
   ...);
  return result;
}

}  // namespace

void* openLibrary(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string path = name;
  // dlopen looks for a bare name only in the system's library folders; programs expect
  // the library beside them to be found first.
  struct stat st;
  if (path.find('/') == std::string::npos && ::stat(path.c_str(), &st) == 0) path = "./" + path;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void closeLibrary(void* library) {
  if (library) ::dlclose(library);
}

void* librarySymbol(void* library, const char* name) {
  if (!library || !name) return nullptr;
  return ::dlsym(library, name);
}

std::intptr_t callWithIntegers(void* function, const std::intptr_t* args, int count) {
  if (!function || count < 0 || count > kMaxCallArguments || (count > 0 && !args)) return 0;
  return dispatch(function, args, count, std::make_index_sequence<kMaxCallArguments + 1>{});
}

}  // namespace vexlor::platform::sys
