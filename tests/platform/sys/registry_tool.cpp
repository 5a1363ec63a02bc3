// A second program on the registry store, for the tests: what one process writes another
// must read, and writers running at once must not lose each other's values.
//   registry_tool read-number PATH NAME    prints the number or "missing"
//   registry_tool read-text PATH NAME      prints the text or "missing"
//   registry_tool write-many PATH PREFIX COUNT
//                                          writes PREFIX0..PREFIX<COUNT-1> = 0..COUNT-1
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/registry.h"

using namespace vexlor::platform::sys;

int main(int argc, char** argv) {
  const RegistryRoot root = RegistryRoot::LocalMachine;
  if (argc == 4 && std::strcmp(argv[1], "read-number") == 0) {
    std::uint32_t v = 0;
    if (readRegistryNumber(root, argv[2], argv[3], v))
      std::printf("%u\n", unsigned(v));
    else
      std::printf("missing\n");
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "read-text") == 0) {
    std::string t;
    if (readRegistryText(root, argv[2], argv[3], t))
      std::printf("%s\n", t.c_str());
    else
      std::printf("missing\n");
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "write-many") == 0) {
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i)
      if (!writeRegistryNumber(root, argv[2], std::string(argv[3]) + std::to_string(i),
                               std::uint32_t(i)))
        return 1;
    return 0;
  }
  std::fprintf(stderr, "usage: registry_tool read-number|read-text|write-many ...\n");
  return 2;
}
