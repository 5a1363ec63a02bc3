// The programmable stages' reference: the same shader assembly drawn by Mesa's OpenGL
// (llvmpipe, through the shared EGL context of support/gl_reference.h). The shader tokens
// are turned into GLSL by MojoShader; a scene may give its own GLSL for a pixel shader
// MojoShader cannot translate. The device's conventions are kept as the fixed-function
// reference keeps them: y mirrored after the shader's position, half a pixel right and
// down, clockwise front faces, 0xAARRGGBB read back top row first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "support/scene3d_reference.h"

namespace vexlor::platform::gpu::testing {

struct ShaderVertex {
  float position[3];
  float normal[3];
  std::uint32_t color;
  float uv[2];
};

// The declaration of ShaderVertex: position, normal, colour, texture coordinates 0.
extern const VertexElement kShaderVertexDecl[5];

struct ShaderScene {
  int width = 64, height = 64;
  std::string vertexShader, pixelShader;  // assembly text
  std::string pixelGlsl;                  // GL's own fragment shader, when not empty
  std::vector<ShaderVertex> vertices;     // a triangle list
  std::vector<std::array<float, 4>> vertexConstants, pixelConstants;  // from register 0
  std::vector<std::uint32_t> texture;     // sampler 0, 0xAARRGGBB, top row first
  int textureWidth = 0, textureHeight = 0;
  bool linear = false;
  bool cullCcw = false;  // cull counter-clockwise faces
  std::uint32_t clear = 0xFF000000;
};

// Draws the scene on GL; false with a sentence in `error`. With `frames` above 1 the
// frame (clear, draw, read back) is drawn that many times over, and `frameSeconds`, when
// given, gets the wall-clock time of one, set-up left out.
bool renderShaderSceneOnGl(const ShaderScene& scene, reference::Picture& out, std::string& error,
                           int frames = 1, double* frameSeconds = nullptr);

// Draws the scene on a device whose back buffer has the scene's size, and reads it back;
// `frames` and `frameSeconds` as above.
bool renderShaderSceneOnDevice(Device& device, const ShaderScene& scene, reference::Picture& out,
                               std::string& error, int frames = 1, double* frameSeconds = nullptr);

// A sphere of the given stacks and slices as a triangle list, front faces clockwise from
// outside, texture coordinates running once round and top to bottom, colours by height.
std::vector<ShaderVertex> shaderSphere(float radius, int stacks, int slices);

}  // namespace vexlor::platform::gpu::testing
