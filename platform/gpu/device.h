// The graphics device: resources, states, clears, copies, drawing and presenting. This is
// the set of calls the engine modules make; an implementation (the software rasterizer in
// platform/gpu/soft/, chosen at start-up by VEXLOR_GPU) stands behind it, and nothing
// outside platform/gpu knows which.
//
// How a caller uses it:
//   Ref<Graphics> g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
//   PresentParameters pp; pp.windowed = true; pp.deviceWindow = window; ...
//   Device* d; g->createDevice(0, DeviceType::Hal, window, kCreateHardwareVertexProcessing,
//                              pp, &d);
//   Surface* back; d->getBackBuffer(0, 0, &back);    // one reference for the caller
//   LockedRect lr; back->lockRect(lr, nullptr, 0); ... back->unlockRect();
//   d->beginScene(); d->clear(...); d->drawPrimitiveUP(...); d->endScene();
//   d->present(nullptr, nullptr, 0);
//   back->release(); d->release();
//
// Every render, sampler and texture stage state is stored by number and reads back as set,
// as do transforms, lights, the material and clip planes. Between beginStateBlock and
// endStateBlock the setters record into the block instead of changing the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/graphics.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

class StateBlock;

// A vertex or pixel shader made from shader-model 1.1 to 3.0 tokens. The device reads the
// tokens once, when the shader is made, and refuses any it cannot run.
enum class ShaderKind : std::uint8_t { Vertex, Pixel };

class Shader : public RefCounted {
 public:
  virtual ShaderKind kind() const = 0;
  // The tokens the shader was made from.
  virtual const std::vector<std::uint32_t>& tokens() const = 0;
  // Instructions as the device runs them (a matrix multiply counts once per row).
  virtual int instructionCount() const = 0;

 protected:
  Shader() = default;
};

// Shader assembly text (vs.1.1 to ps_3_0, with dcl_, def and the rest) to tokens. False,
// with the assembler's messages in `errors`, when the text does not assemble.
bool assembleShader(const char* text, std::size_t length, std::vector<std::uint32_t>& tokens,
                    std::string& errors);

// The constant registers the device keeps for each kind of shader.
constexpr std::uint32_t kMaxVertexShaderConstants = 256;
constexpr std::uint32_t kMaxPixelShaderConstants = 224;
constexpr std::uint32_t kMaxShaderIntConstants = 16;
constexpr std::uint32_t kMaxShaderBoolConstants = 16;

// Injectable device loss, for tests of the recovery path.
enum class LostState { None, Lost, NotReset };

class Device : public RefCounted {
 public:
  // ---- Device ------------------------------------------------------------------
  virtual Result testCooperativeLevel() const = 0;
  virtual void setLostState(LostState state) = 0;
  virtual LostState lostState() const = 0;
  // Recreates the back buffers and automatic depth-stencil surface and resets every state.
  virtual Result reset(PresentParameters& params) = 0;
  virtual Result getDeviceCaps(Caps& out) const = 0;
  virtual Result getDisplayMode(std::uint32_t swapChain, DisplayMode& out) const = 0;
  virtual const PresentParameters& presentParameters() const = 0;
  virtual std::uint32_t behaviorFlags() const = 0;
  // The graphics object that created this device, with a reference for the caller, so
  // modules ask it about formats instead of making one of their own.
  virtual Result getGraphics(Graphics** out) = 0;

  // ---- Frame -------------------------------------------------------------------
  virtual Result beginScene() = 0;
  virtual Result endScene() = 0;
  virtual bool inScene() const = 0;
  // Shows the source rectangle of back buffer 0 in the destination rectangle of the
  // window (null: whole back buffer, whole client area; window 0: the device window).
  virtual Result present(const Rect* source, const Rect* dest, std::uintptr_t windowOverride) = 0;
  virtual Result getBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** out) = 0;
  virtual void setGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const GammaRamp& ramp) = 0;
  virtual void getGammaRamp(std::uint32_t swapChain, GammaRamp& out) const = 0;

  // ---- Resources ---------------------------------------------------------------
  virtual Result createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                               std::uint32_t usage, Format format, Pool pool, Texture** out) = 0;
  virtual Result createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                   Format format, Pool pool, Texture** out) = 0;
  virtual Result createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                    Pool pool, VertexBuffer** out) = 0;
  virtual Result createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                   Pool pool, IndexBuffer** out) = 0;
  virtual Result createRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                    MultiSample multiSample, std::uint32_t quality, bool lockable,
                                    Surface** out) = 0;
  virtual Result createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                           MultiSample multiSample, std::uint32_t quality,
                                           bool discard, Surface** out) = 0;
  virtual Result createOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                             Format format, Pool pool, Surface** out) = 0;
  virtual Result createVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) = 0;

  // ---- Copies ------------------------------------------------------------------
  // System-memory surface to a default-pool surface of the same format, unscaled.
  virtual Result updateSurface(Surface* source, const Rect* sourceRect, Surface* dest,
                               const Point* destPoint) = 0;
  // Every level of a system-memory texture to a default-pool one of the same shape.
  virtual Result updateTexture(Texture* source, Texture* dest) = 0;
  // Render target to a system-memory surface of the same size and format.
  virtual Result getRenderTargetData(Surface* renderTarget, Surface* dest) = 0;
  virtual Result stretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                             const Rect* destRect, TextureFilter filter) = 0;
  virtual Result colorFill(Surface* surface, const Rect* rect, std::uint32_t color) = 0;

  // ---- Targets, viewport, clear ------------------------------------------------
  virtual Result setRenderTarget(std::uint32_t index, Surface* surface) = 0;
  virtual Result getRenderTarget(std::uint32_t index, Surface** out) = 0;
  virtual Result setDepthStencilSurface(Surface* surface) = 0;
  virtual Result getDepthStencilSurface(Surface** out) = 0;
  virtual Result setViewport(const Viewport& viewport) = 0;
  virtual Result getViewport(Viewport& out) const = 0;
  virtual Result setScissorRect(const Rect& rect) = 0;
  virtual Result getScissorRect(Rect& out) const = 0;
  // rects may be null (count 0): the whole viewport. Everything is clipped to it.
  virtual Result clear(std::uint32_t count, const Rect* rects, std::uint32_t flags,
                       std::uint32_t color, float z, std::uint32_t stencil) = 0;

  // ---- States ------------------------------------------------------------------
  virtual Result setRenderState(RenderState state, std::uint32_t value) = 0;
  virtual Result getRenderState(RenderState state, std::uint32_t* value) const = 0;
  virtual Result setSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) = 0;
  virtual Result getSamplerState(std::uint32_t sampler, SamplerState state,
                                 std::uint32_t* value) const = 0;
  virtual Result setTextureStageState(std::uint32_t stage, TextureStageState state,
                                      std::uint32_t value) = 0;
  virtual Result getTextureStageState(std::uint32_t stage, TextureStageState state,
                                      std::uint32_t* value) const = 0;
  virtual Result setTexture(std::uint32_t sampler, Texture* texture) = 0;
  virtual Result getTexture(std::uint32_t sampler, Texture** out) const = 0;
  // World, view, projection, and the texture transforms of stages 0-7 (applied to the
  // stage's coordinates as TextureTransformFlags says).
  virtual Result setTransform(TransformState state, const Matrix& m) = 0;
  virtual Result getTransform(TransformState state, Matrix& out) const = 0;

  // ---- Lighting and clip planes --------------------------------------------------
  // Lights are kept by any 32-bit index, however sparse. Enabling an index never set
  // first sets it to kDefaultLight. Of the enabled lights, the caps' maxActiveLights with
  // the lowest indices light a draw. Reading an index never set or enabled is an invalid
  // call.
  virtual Result setLight(std::uint32_t index, const Light& light) = 0;
  virtual Result getLight(std::uint32_t index, Light& out) const = 0;
  virtual Result lightEnable(std::uint32_t index, bool enable) = 0;
  virtual Result getLightEnable(std::uint32_t index, bool* enabled) const = 0;
  virtual Result setMaterial(const Material& material) = 0;
  virtual Result getMaterial(Material& out) const = 0;
  // Plane i (below the caps' maxUserClipPlanes) as a, b, c, d in world space: points where
  // a x + b y + c z + d < 0 are cut away while ClipPlaneEnable has bit i.
  virtual Result setClipPlane(std::uint32_t index, const float plane[4]) = 0;
  virtual Result getClipPlane(std::uint32_t index, float plane[4]) const = 0;

  virtual Result setFVF(std::uint32_t fvf) = 0;
  virtual Result getFVF(std::uint32_t* fvf) const = 0;
  virtual Result setVertexDeclaration(VertexDeclaration* declaration) = 0;
  virtual Result getVertexDeclaration(VertexDeclaration** out) const = 0;
  virtual Result setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                 std::uint32_t stride) = 0;
  virtual Result getStreamSource(std::uint32_t stream, VertexBuffer** out, std::uint32_t* offset,
                                 std::uint32_t* stride) const = 0;
  virtual Result setIndices(IndexBuffer* indices) = 0;
  virtual Result getIndices(IndexBuffer** out) const = 0;

  // ---- Shaders -------------------------------------------------------------------
  // From `count` tokens, which must hold the whole shader up to its end token: a token
  // stream the device cannot run is refused with kInvalidCall.
  virtual Result createVertexShader(const std::uint32_t* tokens, std::size_t count, Shader** out) = 0;
  virtual Result createPixelShader(const std::uint32_t* tokens, std::size_t count, Shader** out) = 0;
  // Null returns to the fixed-function stage. A shader of the other kind is refused.
  virtual Result setVertexShader(Shader* shader) = 0;
  virtual Result getVertexShader(Shader** out) const = 0;
  virtual Result setPixelShader(Shader* shader) = 0;
  virtual Result getPixelShader(Shader** out) const = 0;
  // Constant registers: `count` registers from `start` (four floats or four ints each, one
  // int per bool); a range past the last register is refused and writes nothing.
  virtual Result setVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) = 0;
  virtual Result getVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const = 0;
  virtual Result setVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
  virtual Result getVertexShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count) const = 0;
  virtual Result setVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
  virtual Result getVertexShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count) const = 0;
  virtual Result setPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) = 0;
  virtual Result getPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const = 0;
  virtual Result setPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
  virtual Result getPixelShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count) const = 0;
  virtual Result setPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) = 0;
  virtual Result getPixelShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count) const = 0;

  virtual Result createStateBlock(StateBlockType type, StateBlock** out) = 0;
  virtual Result beginStateBlock() = 0;
  virtual Result endStateBlock(StateBlock** out) = 0;

  // ---- Drawing -----------------------------------------------------------------
  virtual Result drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                               std::uint32_t primitiveCount) = 0;
  virtual Result drawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex,
                                      std::uint32_t minVertexIndex, std::uint32_t numVertices,
                                      std::uint32_t startIndex, std::uint32_t primitiveCount) = 0;
  // From the caller's memory; stream 0 and the index buffer are unset afterwards.
  virtual Result drawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                                 const void* vertices, std::uint32_t stride) = 0;
  virtual Result drawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minVertexIndex,
                                        std::uint32_t numVertices, std::uint32_t primitiveCount,
                                        const void* indices, Format indexFormat,
                                        const void* vertices, std::uint32_t stride) = 0;

  // ---- Statistics --------------------------------------------------------------
  virtual const DrawStatistics& statistics() const = 0;
  virtual void resetStatistics() = 0;

 protected:
  Device() = default;
};

}  // namespace vexlor::platform::gpu
