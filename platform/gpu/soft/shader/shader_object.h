// A shader the software device made: its tokens, and the program the reader made of them.
#pragma once

#include <utility>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/soft/shader/shader_ir.h"

namespace vexlor::platform::gpu::soft::shader {

class SoftwareShader final : public Shader {
 public:
  SoftwareShader(std::vector<std::uint32_t> tokens, Program program)
      : tokens_(std::move(tokens)), program_(std::move(program)) {}
  ShaderKind kind() const override { return program_.kind; }
  const std::vector<std::uint32_t>& tokens() const override { return tokens_; }
  int instructionCount() const override { return program_.instructionCount; }
  const Program& program() const { return program_; }

 private:
  std::vector<std::uint32_t> tokens_;
  Program program_;
};

}  // namespace vexlor::platform::gpu::soft::shader
