// The software device: the graphics device drawn by our own rasterizer into surfaces in
// memory. Draws go fetch -> vertex processing -> clipping -> setup -> rasterization ->
// pixel pipeline, each stage a file of this folder. Only platform/gpu includes this header;
// everything else talks to the Device interface.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/device_backends.h"
#include "platform/gpu/graphics.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/soft/clipping.h"
#include "platform/gpu/soft/device_state.h"
#include "platform/gpu/soft/pixel_pipeline.h"
#include "platform/gpu/soft/primitive_setup.h"
#include "platform/gpu/soft/routine_counts.h"
#include "platform/gpu/soft/shader/shader_draw.h"
#include "platform/gpu/soft/texture_sampler.h"
#include "platform/gpu/soft/vertex_fetch.h"
#include "platform/gpu/soft/vertex_processing.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu::soft {

class SoftwareStateBlock;

// The capabilities of the software device.
Caps softwareCaps();

// Makes a software device and its swap chain (the row of the device table).
Result createSoftwareDevice(const DeviceCreation& how, PresentParameters& params, Device** out);

class SoftwareDevice final : public Device {
 public:
  ~SoftwareDevice() override;

  // ---- Device ------------------------------------------------------------------
  Result testCooperativeLevel() const override;
  void setLostState(LostState state) override { lost_ = state; }
  LostState lostState() const override { return lost_; }
  Result reset(PresentParameters& params) override;
  Result getDeviceCaps(Caps& out) const override;
  Result getDisplayMode(std::uint32_t swapChain, DisplayMode& out) const override;
  const PresentParameters& presentParameters() const override { return params_; }
  std::uint32_t behaviorFlags() const override { return behavior_; }
  Result getGraphics(Graphics** out) override;

  // ---- Frame -------------------------------------------------------------------
  Result beginScene() override;
  Result endScene() override;
  bool inScene() const override { return inScene_; }
  Result present(const Rect* source, const Rect* dest, std::uintptr_t windowOverride) override;
  Result getBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** out) override;
  void setGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const GammaRamp& ramp) override;
  void getGammaRamp(std::uint32_t swapChain, GammaRamp& out) const override;

  // ---- Resources ---------------------------------------------------------------
  Result createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t usage, Format format, Pool pool, Texture** out) override;
  Result createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                           Format format, Pool pool, Texture** out) override;
  Result createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                            Pool pool, VertexBuffer** out) override;
  Result createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                           IndexBuffer** out) override;
  Result createRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                            MultiSample multiSample, std::uint32_t quality, bool lockable,
                            Surface** out) override;
  Result createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                   MultiSample multiSample, std::uint32_t quality, bool discard,
                                   Surface** out) override;
  Result createOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                     Format format, Pool pool, Surface** out) override;
  Result createVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;

  // ---- Copies ------------------------------------------------------------------
  Result updateSurface(Surface* source, const Rect* sourceRect, Surface* dest,
                       const Point* destPoint) override;
  Result updateTexture(Texture* source, Texture* dest) override;
  Result getRenderTargetData(Surface* renderTarget, Surface* dest) override;
  Result stretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                     const Rect* destRect, TextureFilter filter) override;
  Result colorFill(Surface* surface, const Rect* rect, std::uint32_t color) override;

  // ---- Targets, viewport, clear ------------------------------------------------
  Result setRenderTarget(std::uint32_t index, Surface* surface) override;
  Result getRenderTarget(std::uint32_t index, Surface** out) override;
  Result setDepthStencilSurface(Surface* surface) override;
  Result getDepthStencilSurface(Surface** out) override;
  Result setViewport(const Viewport& viewport) override;
  Result getViewport(Viewport& out) const override;
  Result setScissorRect(const Rect& rect) override;
  Result getScissorRect(Rect& out) const override;
  Result clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
               float z, std::uint32_t stencil) override;

  // ---- States ------------------------------------------------------------------
  Result setRenderState(RenderState state, std::uint32_t value) override;
  Result getRenderState(RenderState state, std::uint32_t* value) const override;
  Result setSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) override;
  Result getSamplerState(std::uint32_t sampler, SamplerState state,
                         std::uint32_t* value) const override;
  Result setTextureStageState(std::uint32_t stage, TextureStageState state,
                              std::uint32_t value) override;
  Result getTextureStageState(std::uint32_t stage, TextureStageState state,
                              std::uint32_t* value) const override;
  Result setTexture(std::uint32_t sampler, Texture* texture) override;
  Result getTexture(std::uint32_t sampler, Texture** out) const override;
  Result setTransform(TransformState state, const Matrix& m) override;
  Result getTransform(TransformState state, Matrix& out) const override;
  Result setLight(std::uint32_t index, const Light& light) override;
  Result getLight(std::uint32_t index, Light& out) const override;
  Result lightEnable(std::uint32_t index, bool enable) override;
  Result getLightEnable(std::uint32_t index, bool* enabled) const override;
  Result setMaterial(const Material& material) override;
  Result getMaterial(Material& out) const override;
  Result setClipPlane(std::uint32_t index, const float plane[4]) override;
  Result getClipPlane(std::uint32_t index, float plane[4]) const override;

  Result setFVF(std::uint32_t fvf) override;
  Result getFVF(std::uint32_t* fvf) const override;
  Result setVertexDeclaration(VertexDeclaration* declaration) override;
  Result getVertexDeclaration(VertexDeclaration** out) const override;
  Result setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                         std::uint32_t stride) override;
  Result getStreamSource(std::uint32_t stream, VertexBuffer** out, std::uint32_t* offset,
                         std::uint32_t* stride) const override;
  Result setIndices(IndexBuffer* indices) override;
  Result getIndices(IndexBuffer** out) const override;

  // ---- Shaders (device_shaders.cpp) ---------------------------------------------
  Result createVertexShader(const std::uint32_t* tokens, std::size_t count, Shader** out) override;
  Result createPixelShader(const std::uint32_t* tokens, std::size_t count, Shader** out) override;
  Result setVertexShader(Shader* shader) override;
  Result getVertexShader(Shader** out) const override;
  Result setPixelShader(Shader* shader) override;
  Result getPixelShader(Shader** out) const override;
  Result setVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
  Result getVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const override;
  Result setVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
  Result getVertexShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count) const override;
  Result setVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
  Result getVertexShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count) const override;
  Result setPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count) override;
  Result getPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const override;
  Result setPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
  Result getPixelShaderConstantI(std::uint32_t start, std::int32_t* data, std::uint32_t count) const override;
  Result setPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count) override;
  Result getPixelShaderConstantB(std::uint32_t start, std::int32_t* data, std::uint32_t count) const override;

  Result createStateBlock(StateBlockType type, StateBlock** out) override;
  Result beginStateBlock() override;
  Result endStateBlock(StateBlock** out) override;

  // ---- Drawing -----------------------------------------------------------------
  Result drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                       std::uint32_t primitiveCount) override;
  Result drawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex,
                              std::uint32_t minVertexIndex, std::uint32_t numVertices,
                              std::uint32_t startIndex, std::uint32_t primitiveCount) override;
  Result drawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                         std::uint32_t stride) override;
  Result drawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minVertexIndex,
                                std::uint32_t numVertices, std::uint32_t primitiveCount,
                                const void* indices, Format indexFormat, const void* vertices,
                                std::uint32_t stride) override;

  // ---- Statistics and testing --------------------------------------------------
  const DrawStatistics& statistics() const override { return stats_; }
  void resetStatistics() override { stats_ = DrawStatistics{}; }
  // Sends every draw through the general pixel routine (to check the fast ones).
  void setForceGenericPipeline(bool on) {
    forceGeneric_ = on;
    dirty_ |= kDirtyRoutine;
  }
  // The pixel routine the last draw took (a row of pixelRoutines()).
  int lastRoutine() const { return pixel_.routine; }
  // How many draws the row `routine` of pixelRoutines() shaded.
  std::uint64_t routineDraws(int routine) const { return routineCounts_.draws(routine); }

 private:
  friend Result createSoftwareDevice(const DeviceCreation&, PresentParameters&, Device**);
  friend class SoftwareStateBlock;
  SoftwareDevice() = default;
  Result createSwapChain(PresentParameters& params);

  // What changed since the last draw, of what a draw prepares: its samplers, its pixel
  // routine and vertex transform are made again only when something they read changed.
  enum : std::uint32_t {
    kDirtyTargets = 0x1,       // render target or depth-stencil surface
    kDirtyRenderStates = 0x2,
    kDirtyStages = 0x4,        // texture stage states
    kDirtySamplers = 0x8,      // sampler states
    kDirtyTextures = 0x10,     // bound textures
    kDirtyTransforms = 0x20,
    kDirtyViewport = 0x40,
    kDirtyRoutine = 0x80,      // the general routine forced or released
    kDirtyLighting = 0x100,    // lights, their enables, the material
    kDirtyClipPlanes = 0x200,
    kDirtyAll = 0xFFFFFFFF,
  };
  static std::uint32_t dirtyBits(StatePiece::Kind kind);

  // The one way a setter changes state: while a block records, into the block (which then
  // holds that piece of state); otherwise into the device, marking what a change there
  // makes stale.
  template <class Write>
  Result change(StatePiece piece, Write write);
  // Brings the draw's prepared set-up up to date with the state.
  void preparePipeline(Surface* target, bool pretransformed);

  Result draw(PrimitiveType type, std::uint32_t primitiveCount, const void* indices,
              Format indexFormat, std::int64_t baseVertex, std::uint32_t minIndex,
              std::uint32_t numVertices, std::uint32_t firstVertex, const StreamView* streams);
  void drawPrimitives(PrimitiveType type, std::uint32_t count, const void* indices,
                      Format indexFormat, std::uint32_t vertexCount);
  void drawTriangle(const TransformedVertex& a, const TransformedVertex& b,
                    const TransformedVertex& c, const TransformedVertex& provoking);
  // A triangle inside the clip planes, projected; `facing` decided already for the pieces
  // of a clipped one (null: from the triangle itself).
  void drawProjectedTriangle(const TransformedVertex& a, const TransformedVertex& b,
                             const TransformedVertex& c, const TransformedVertex& provoking,
                             const Facing* facing);
  static double polygonArea(const TransformedVertex* poly, int n);  // twice, clockwise positive
  void drawLine(const TransformedVertex& a, const TransformedVertex& b);
  void drawPoint(const TransformedVertex& v);
  // Pairs of pre-transformed triangles that make unscaled quads, read from the streams and
  // copied texel for pixel; the other triangles of the draw are fetched and drawn as usual
  // (texel_copy.cpp). False, having drawn nothing, when the draw does not begin with such a
  // quad.
  bool drawCopiedQuads(PrimitiveType type, std::uint32_t count, const VertexInput& input,
                       std::uint32_t first);

  Ref<Graphics> graphics_;  // the creator (it holds no reference back)
  std::uintptr_t focusWindow_ = 0;
  std::uint32_t behavior_ = 0;
  PresentParameters params_;
  DisplayMode desktop_;
  std::vector<Ref<Surface>> backBuffers_;
  Ref<Surface> autoDepth_;
  std::array<Ref<Surface>, 4> renderTargets_;
  Ref<Surface> depthStencil_;
  DeviceState state_;
  SoftwareStateBlock* recordingBlock_ = nullptr;
  bool inScene_ = false;
  LostState lost_ = LostState::None;
  GammaRamp gamma_{};
  bool gammaIdentity_ = true;
  std::vector<std::uint32_t> presentScratch_;
  double nextPresentMs_ = -1.0;
  DrawStatistics stats_;
  bool forceGeneric_ = false;

  // The prepared set-up, valid for the state as it is except for the dirty parts. Vertex
  // processing keeps its own record: pre-transformed draws leave it stale.
  std::uint32_t dirty_ = kDirtyAll;
  std::uint32_t vertexDirty_ = kDirtyAll;
  int preparedSamplers_ = 0;  // samplers_[0 .. n - 1] belong to the stages that run
  std::array<SamplerView, kMaxTextureStages> samplers_;
  PixelContext pixel_;
  VertexProcessing vertexProcessing_;
  RoutineCounts routineCounts_;

  // Per-draw working storage, kept to avoid allocating on every draw.
  std::vector<TransformedVertex> vertices_;
  SetupOptions setup_;
  // A triangle's gradients, kept between triangles rather than cleared for each (setup fills
  // every plane the draw's pixel routine reads).
  Gradients triangleGradients_;
  ClipRect clip_;
  Cull cull_ = Cull::None;
  std::uint32_t minIndex_ = 0;
  FillMode fill_ = FillMode::Solid;
  // Which routines the draw in progress took: the texel copy, the state's own routine.
  bool copied_ = false, shaded_ = false;
  Gradients copyGradients_;  // a copied quad's planes

  // The programmable stages: the shaders set, their constant registers, and per draw the
  // programs bound with those constants and the samplers a pixel shader reads.
  struct ShaderRegisters {
    float f[kMaxVertexShaderConstants][4] = {};
    std::int32_t i[kMaxShaderIntConstants][4] = {};
    std::int32_t b[kMaxShaderBoolConstants] = {};
  };
  Ref<Shader> vertexShader_, pixelShader_;
  ShaderRegisters vertexConstants_, pixelConstants_;
  shader::Bound vertexBound_, pixelBound_;
  shader::VertexShaderInput vertexShaderInput_;
  std::array<SamplerView, kMaxSamplers> shaderSamplers_;
  // Binds the shaders set for a draw (after preparePipeline).
  void bindShaders();
};

}  // namespace vexlor::platform::gpu::soft
