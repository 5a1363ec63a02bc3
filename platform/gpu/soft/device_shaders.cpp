// The software device's shader calls: making shaders from tokens, setting them, and their
// constant registers.
#include <cstring>
#include <new>

#include "platform/gpu/soft/shader/bytecode_reader.h"
#include "platform/gpu/soft/shader/shader_object.h"
#include "platform/gpu/soft/software_device.h"

namespace vexlor::platform::gpu::soft {

namespace {

// Shaders are made by reading tokens into a Program and keeping a copy of the tokens up to the end
// token beside it. Setting a shader checks its kind and marks state dirty, so the next draw's
// preparePipeline rebuilds vertex processing, texture routing or the pixel routine. The constant
// registers are copied in and out of vertexConstants_ and pixelConstants_ with a range check.
// bindShaders, called by preparePipeline on each draw that has a shader, binds each program to its
// own registers.
Result makeShader(const std::uint32_t* tokens, std::size_t count, ShaderKind kind, Shader** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!tokens || count == 0) return kInvalidCall;
  shader::Program program;
  std::string error;
  if (!shader::readShaderTokens(tokens, count, kind, program, error)) return kInvalidCall;
  // The tokens kept are those up to the end token, which the reader found.
  std::size_t used = 1;
  // A token whose low 16 bits are 0xFFFE is stepped over together with the count of words in its
  // bits 16 to 30, so an end value inside them isn't taken for the end. For example, 0x0003FFFE
  // moves used on by 4. For [x, y, 0x0000FFFF], used goes 1, 2, 3 and stops there, keeping 3
  // tokens.
  while (used < count && tokens[used - 1] != 0x0000FFFFu) {
    const std::uint32_t t = tokens[used];
    if ((t & 0xFFFF) == 0xFFFE) used += 1 + ((t >> 16) & 0x7FFF);
    else ++used;
  }
  // Stepping over a block can pass count, so the copy stops at count.
  std::vector<std::uint32_t> kept(tokens, tokens + std::min(used, count));
  *out = new (std::nothrow) shader::SoftwareShader(std::move(kept), std::move(program));
  // A failed allocation is reported as out of memory.
  return *out ? kOk : kOutOfVideoMemory;
}

// Copies `count` registers of `width` values between the device's registers and the
// caller's, refusing a range past the last register.
template <class T>
Result copyRegisters(T* to, const T* from, std::uint32_t start, std::uint32_t count, std::uint32_t limit,
                     std::uint32_t width, bool intoDevice) {
  if (!from || !to) return kInvalidCall;
  // Written so it can't overflow. With limit 256 and start 250, a count of 6 passes and 7 is
  // refused.
  if (start > limit || count > limit - start) return kInvalidCall;
  // width is 4 for float and integer registers and 1 for boolean ones.
  if (intoDevice) std::memcpy(to + std::size_t(start) * width, from, sizeof(T) * width * count);
  else std::memcpy(to, from + std::size_t(start) * width, sizeof(T) * width * count);
  return kOk;
}

}  // namespace

Result SoftwareDevice::createVertexShader(const std::uint32_t* tokens, std::size_t count, Shader** out) {
  return makeShader(tokens, count, ShaderKind::Vertex, out);
}

Result SoftwareDevice::createPixelShader(const std::uint32_t* tokens, std::size_t count, Shader** out) {
  return makeShader(tokens, count, ShaderKind::Pixel, out);
}

Result SoftwareDevice::setVertexShader(Shader* s) {
  if (s && s->kind() != ShaderKind::Vertex) return kInvalidCall;
  // Setting the same shader again marks nothing dirty.
  if (vertexShader_.get() == s) return kOk;
  vertexShader_ = Ref<Shader>(s);
  // Vertex processing and the routes of texture coordinates differ with a shader.
  vertexDirty_ = kDirtyAll;
  dirty_ |= kDirtyStages;
  return kOk;
}

Result SoftwareDevice::getVertexShader(Shader** out) const {
  if (!out) return kInvalidCall;
  *out = vertexShader_.get();
  if (*out) (*out)->addRef();
  return kOk;
}

Result SoftwareDevice::setPixelShader(Shader* s) {
  if (s && s->kind() != ShaderKind::Pixel) return kInvalidCall;
  if (pixelShader_.get() == s) return kOk;
  pixelShader_ = Ref<Shader>(s);
  // A pixel shader replaces the stages and the pixel routine, so both are rebuilt.
  dirty_ |= kDirtyStages | kDirtyRoutine;
  return kOk;
}

Result SoftwareDevice::getPixelShader(Shader** out) const {
  if (!out) return kInvalidCall;
  *out = pixelShader_.get();
  if (*out) (*out)->addRef();
  return kOk;
}

Result SoftwareDevice::setVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
  // Each set and get pair shares one register file and one limit; only the direction of the copy
  // differs.
  return copyRegisters(&vertexConstants_.f[0][0], data, start, count, kMaxVertexShaderConstants, 4, true);
}
Result SoftwareDevice::getVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const {
  return copyRegisters(data, &vertexConstants_.f[0][0], start, count, kMaxVertexShaderConstants, 4, false);
}
Result SoftwareDevice::setVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
  return copyRegisters(&vertexConstants_.i[0][0], data, start, count, kMaxShaderIntConstants, 4, true);
}
Result SoftwareDevice::getVertexShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count) const {
  return copyRegisters(data, &vertexConstants_.i[0][0], start, count, kMaxShaderIntConstants, 4, false);
}
Result SoftwareDevice::setVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
  return copyRegisters(vertexConstants_.b, data, start, count, kMaxShaderBoolConstants, 1, true);
}
Result SoftwareDevice::getVertexShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count) const {
  return copyRegisters(data, vertexConstants_.b, start, count, kMaxShaderBoolConstants, 1, false);
}
Result SoftwareDevice::setPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) {
  return copyRegisters(&pixelConstants_.f[0][0], data, start, count, kMaxPixelShaderConstants, 4, true);
}
Result SoftwareDevice::getPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const {
  return copyRegisters(data, &pixelConstants_.f[0][0], start, count, kMaxPixelShaderConstants, 4, false);
}
Result SoftwareDevice::setPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
  return copyRegisters(&pixelConstants_.i[0][0], data, start, count, kMaxShaderIntConstants, 4, true);
}
Result SoftwareDevice::getPixelShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count) const {
  return copyRegisters(data, &pixelConstants_.i[0][0], start, count, kMaxShaderIntConstants, 4, false);
}
Result SoftwareDevice::setPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) {
  return copyRegisters(pixelConstants_.b, data, start, count, kMaxShaderBoolConstants, 1, true);
}
Result SoftwareDevice::getPixelShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count) const {
  return copyRegisters(data, pixelConstants_.b, start, count, kMaxShaderBoolConstants, 1, false);
}

// Binds the vertex program into vertexBound_, which shadeVertices uses. Binds the pixel program
// into pixelBound_, which the pixel context points to whenever a pixel shader is set.
void SoftwareDevice::bindShaders() {
  if (vertexShader_) {
    const auto& program = static_cast<const shader::SoftwareShader&>(*vertexShader_).program();
    shader::bindProgram(program, &vertexConstants_.f[0][0], kMaxVertexShaderConstants, &vertexConstants_.i[0][0],
                        vertexConstants_.b, vertexBound_);
  }
  if (pixelShader_) {
    const auto& program = static_cast<const shader::SoftwareShader&>(*pixelShader_).program();
    shader::bindProgram(program, &pixelConstants_.f[0][0], kMaxPixelShaderConstants, &pixelConstants_.i[0][0],
                        pixelConstants_.b, pixelBound_);
  }
}

}  // namespace vexlor::platform::gpu::soft
