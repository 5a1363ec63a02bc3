// Arbitrary bytes as SPIR-V words, for both kinds: the reader must refuse what it cannot run
// without reading past the words, and what it accepts must run over a batch of lanes
// touching only its registers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/soft/shader/executor.h"
#include "platform/gpu/soft/shader/spirv_reader.h"

using namespace vexlor::platform::gpu;
using namespace vexlor::platform::gpu::soft::shader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The words in a buffer of their own size, so reading one past them is caught.
  std::vector<std::uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  static float f[kMaxVertexShaderConstants][4];
  static std::int32_t ints[kMaxShaderIntConstants][4];
  static std::int32_t bools[kMaxShaderBoolConstants];
  for (ShaderKind kind : {ShaderKind::Vertex, ShaderKind::Pixel}) {
    Program program;
    ShaderInterface iface;
    std::string error;
    if (!readSpirv(words.data(), words.size(), kind, program, iface, error)) {
      if (error.empty()) __builtin_trap();
      continue;
    }
    auto bound = std::make_unique<Bound>();
    bindProgram(program, &f[0][0], kMaxVertexShaderConstants, &ints[0][0], bools, *bound);
    auto regs = std::make_unique<Registers>();
    std::memset(regs.get(), 0, sizeof(Registers));
    std::uint32_t killed = 0;
    execute(*bound, *regs, killed);
  }
  return 0;
}
