// The programmable stages in a draw: vertices fetched for a vertex shader's declared inputs
// and run through it 8 at a time into the records clipping and setup take, and the pixel
// routine that runs a pixel shader over 4 x 2 blocks of a primitive's rows.
#pragma once

#include <cstdint>

#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/soft/pixel_pipeline.h"
#include "platform/gpu/soft/shader/executor.h"
#include "platform/gpu/soft/vertex_fetch.h"
#include "platform/gpu/soft/vertex_processing.h"

namespace vexlor::platform::gpu::soft::shader {

// A vertex shader's inputs found in the declaration and the streams, once per draw.
struct VertexShaderInput {
  VertexInput::Element element[kMaxVertexInputs];
  std::uint64_t vertexLimit = 0;
};

// False when an input the shader declares has no element in the declaration, or its stream
// is not bound.
bool compileVertexShaderInput(const VertexDeclaration& decl, const StreamView* streams, const Program& program,
                              VertexShaderInput& out);

// Runs vertices first .. first + count - 1 through the shader; `vp` gives the viewport and
// the point size limits.
void shadeVertices(const Bound& shader, const VertexShaderInput& in, const VertexProcessing& vp,
                   std::uint32_t first, std::uint32_t count, TransformedVertex* out);

// The user clip planes a vertex shader's draws are cut at: the enabled planes as they are
// set, in the clip space the shader's positions are in.
void useClipSpacePlanes(const DeviceState& state, VertexProcessing& vp);

// The pixel routines of a draw with a pixel shader (PixelContext::pixelShader set).
void shaderSpan(const PixelContext& c, const Gradients& g, int y, int x0, int x1);
void shaderRows(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1);

}  // namespace vexlor::platform::gpu::soft::shader
