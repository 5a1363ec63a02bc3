// The token front end: shader-model 1.1 to 3.0 vertex and pixel shader tokens into the
// device's shader form. Tokens come from programs and files, so the reader trusts nothing:
// every token is read against the count given, every register number against its bank, and
// a stream it cannot run whole (an unknown or unsupported instruction, unbalanced flow
// control, a missing end token) is refused rather than run in part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpu/soft/shader/shader_ir.h"

namespace vexlor::platform::gpu::soft::shader {

// False, with a reason in `error`, when the tokens are refused. `expected` is the kind the
// caller is making.
bool readShaderTokens(const std::uint32_t* tokens, std::size_t count, ShaderKind expected,
                      Program& out, std::string& error);

}  // namespace vexlor::platform::gpu::soft::shader
