// The SPIR-V front end: shaders written in the high-level language, compiled to SPIR-V,
// read into the same shader form the token reader makes. Inputs and outputs are bound by
// their semantics (POSITION, NORMAL, TEXCOORDn, COLORn, ...), so a SPIR-V vertex shader
// takes the same vertex declarations and feeds the same pixel shaders as a token one;
// uniforms land in constant registers by their place in the constant block, and the names
// are kept so callers can set them by name; samplers are bound to stages.
//
// The words come from files and programs, so the reader trusts nothing: every word is read
// against the count, every id against the bound, every type against what the operation
// needs. What it cannot run whole (branches and loops, more than one function, relative
// indexing into uniforms, integer arithmetic, unknown instructions) is refused, not run in
// part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/soft/shader/shader_ir.h"

namespace vexlor::platform::gpu::soft::shader {

// What a SPIR-V shader asks of its caller: the constant registers its uniforms occupy and
// the stages its samplers read.
struct ShaderInterface {
  struct Constant {
    std::string name;
    int reg = 0;        // first constant register
    int component = 0;  // first component within it (packed scalars and short vectors)
    int registers = 1;  // registers taken (matrices and arrays take several)
  };
  struct Sampler {
    std::string name;
    int stage = 0;
  };
  std::vector<Constant> constants;
  std::vector<Sampler> samplers;
  // The constant with this name, or null.
  const Constant* constant(const std::string& name) const;
  // The sampler's stage, or -1.
  int samplerStage(const std::string& name) const;
};

// False, with a reason in `error`, when the words are refused.
bool readSpirv(const std::uint32_t* words, std::size_t count, ShaderKind expected, Program& out,
               ShaderInterface& iface, std::string& error);

// High-level shader text to SPIR-V the reader takes: `entry` is the entry function, `profile`
// a shader-model profile ("vs_2_0", "ps_3_0", ...; vs_* and ps_* pick the kind). The text is
// compiled in the older models' compatible mode, with semantics kept, and the result made
// legal and flattened (calls inlined, locals into values). False with the compiler's
// messages in `errors`.
bool compileHlsl(const std::string& text, const std::string& entry, const std::string& profile,
                 std::vector<std::uint32_t>& spirv, std::string& errors);

// A device shader made from SPIR-V words, for the software device's setVertexShader and
// setPixelShader. Its tokens() are the SPIR-V words. kInvalidCall when the words are refused
// (the reason in `error` when given).
Result createSpirvShader(const std::uint32_t* words, std::size_t count, ShaderKind kind, Shader** out,
                         ShaderInterface* iface = nullptr, std::string* error = nullptr);

}  // namespace vexlor::platform::gpu::soft::shader
