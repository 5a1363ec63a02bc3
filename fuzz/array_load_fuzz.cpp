// Loads arbitrary bytes as an array file into integer, wide-element and string arrays.
// The input goes through a real file because loading takes a file name. Array shapes
// follow the file's own header so that most inputs reach the record reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core_data.h"
#include "vexlor/arrays.h"

namespace {

std::string& inputPath() {
  static std::string path = [] {
    char pattern[] = "/tmp/vexlor_array_fuzz_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) std::abort();
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

// Reads every element so that a wrong pointer shows up under AddressSanitizer.
unsigned touch(vexlor::ArrayTable a, std::size_t elementSize) {
  unsigned sum = 0;
  for (int i = 0; i <= vexlor::ArrayLastIndex(a); ++i) {
    unsigned char byte;
    for (std::size_t k = 0; k < elementSize; ++k) {
      std::memcpy(&byte, static_cast<unsigned char*>(a[i]) + k, 1);
      sum += byte;
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int errorCell = 0;
  vexlor::SetErrorHandler(&errorCell);

  std::FILE* f = std::fopen(inputPath().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const char* file = inputPath().c_str();

  // The type and count the file claims, kept small so allocations stay cheap.
  std::uint32_t type = 1, count = 3;
  if (size >= 8) {
    std::memcpy(&type, data, 4);
    std::memcpy(&count, data + 4, 4);
  }
  type %= 10;
  if (type == 2) type = 1;
  count = count % 257;
  const int bound = static_cast<int>(count) - 1;

  for (int elementSize : {4, 1, 13}) {
    vexlor::ArrayTable a = vexlor::ArrayCreate(nullptr, elementSize * 10 + static_cast<int>(type), bound);
    if (!a) continue;
    a = vexlor::ArrayLoad(file, a);
    volatile unsigned sink = touch(a, static_cast<std::size_t>(elementSize));
    (void)sink;
    vexlor::ArrayFree(a);
  }

  vexlor::ArrayTable strings = vexlor::ArrayCreate(nullptr, 42, 7);
  strings = vexlor::ArrayLoad(file, strings);
  for (int i = 0; i <= vexlor::ArrayLastIndex(strings); ++i) {
    char* text;
    std::memcpy(&text, strings[i], sizeof text);
    if (text) {
      volatile std::size_t length = std::strlen(text);
      (void)length;
      std::free(text);
    }
  }
  vexlor::ArrayFree(strings);
  return 0;
}
