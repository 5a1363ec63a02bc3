// The graphics device: resources, states, clears, copies, drawing and presenting, with
// the software rasterizer behind it.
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
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/clipping.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/graphics.h"
#include "platform/gpu/pixel_pipeline.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/texture_sampler.h"
#include "platform/gpu/types.h"
#include "platform/gpu/vertex_fetch.h"

namespace vexlor::platform::gpu {

class StateBlock;

// Injectable device loss, for tests of the recovery path.
enum class LostState { None, Lost, NotReset };

class Device final : public RefCounted {
 public:
  ~Device() override;

  // ---- Device ------------------------------------------------------------------
  Result testCooperativeLevel() const;
  void setLostState(LostState state) { lost_ = state; }
  LostState lostState() const { return lost_; }
  // Recreates the back buffers and automatic depth-stencil surface and resets every state.
  Result reset(PresentParameters& params);
  Result getDeviceCaps(Caps& out) const;
  Result getDisplayMode(std::uint32_t swapChain, DisplayMode& out) const;
  const PresentParameters& presentParameters() const { return params_; }
  std::uint32_t behaviorFlags() const { return behavior_; }
  // The graphics object that created this device, with a reference for the caller, so
  // modules ask it about formats instead of making one of their own.
  Result getGraphics(Graphics** out);

  // ---- Frame -------------------------------------------------------------------
  Result beginScene();
  Result endScene();
  bool inScene() const { return inScene_; }
  // Shows the source rectangle of back buffer 0 in the destination rectangle of the
  // window (null: whole back buffer, whole client area; window 0: the device window).
  Result present(const Rect* source, const Rect* dest, std::uintptr_t windowOverride);
  Result getBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** out);
  void setGammaRamp(std::uint32_t swapChain, std::uint32_t flags, const GammaRamp& ramp);
  void getGammaRamp(std::uint32_t swapChain, GammaRamp& out) const;

  // ---- Resources ---------------------------------------------------------------
  Result createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                       std::uint32_t usage, Format format, Pool pool, Texture** out);
  Result createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                           Format format, Pool pool, Texture** out);
  Result createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                            Pool pool, VertexBuffer** out);
  Result createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                           IndexBuffer** out);
  Result createRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                            MultiSample multiSample, std::uint32_t quality, bool lockable,
                            Surface** out);
  Result createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                   MultiSample multiSample, std::uint32_t quality, bool discard,
                                   Surface** out);
  Result createOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, Format format,
                                     Pool pool, Surface** out);
  Result createVertexDeclaration(const VertexElement* elements, VertexDeclaration** out);

  // ---- Copies ------------------------------------------------------------------
  // System-memory surface to a default-pool surface of the same format, unscaled.
  Result updateSurface(Surface* source, const Rect* sourceRect, Surface* dest,
                       const Point* destPoint);
  // Every level of a system-memory texture to a default-pool one of the same shape.
  Result updateTexture(Texture* source, Texture* dest);
  // Render target to a system-memory surface of the same size and format.
  Result getRenderTargetData(Surface* renderTarget, Surface* dest);
  Result stretchRect(Surface* source, const Rect* sourceRect, Surface* dest,
                     const Rect* destRect, TextureFilter filter);
  Result colorFill(Surface* surface, const Rect* rect, std::uint32_t color);

  // ---- Targets, viewport, clear ------------------------------------------------
  Result setRenderTarget(std::uint32_t index, Surface* surface);
  Result getRenderTarget(std::uint32_t index, Surface** out);
  Result setDepthStencilSurface(Surface* surface);
  Result getDepthStencilSurface(Surface** out);
  Result setViewport(const Viewport& viewport);
  Result getViewport(Viewport& out) const;
  Result setScissorRect(const Rect& rect);
  Result getScissorRect(Rect& out) const;
  // rects may be null (count 0): the whole viewport. Everything is clipped to it.
  Result clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
               float z, std::uint32_t stencil);

  // ---- States ------------------------------------------------------------------
  Result setRenderState(RenderState state, std::uint32_t value);
  Result getRenderState(RenderState state, std::uint32_t* value) const;
  Result setSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value);
  Result getSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t* value) const;
  Result setTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value);
  Result getTextureStageState(std::uint32_t stage, TextureStageState state,
                              std::uint32_t* value) const;
  Result setTexture(std::uint32_t sampler, Texture* texture);
  Result getTexture(std::uint32_t sampler, Texture** out) const;
  Result setTransform(TransformState state, const Matrix& m);
  Result getTransform(TransformState state, Matrix& out) const;

  Result setFVF(std::uint32_t fvf);
  Result getFVF(std::uint32_t* fvf) const;
  Result setVertexDeclaration(VertexDeclaration* declaration);
  Result getVertexDeclaration(VertexDeclaration** out) const;
  Result setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                         std::uint32_t stride);
  Result getStreamSource(std::uint32_t stream, VertexBuffer** out, std::uint32_t* offset,
                         std::uint32_t* stride) const;
  Result setIndices(IndexBuffer* indices);
  Result getIndices(IndexBuffer** out) const;

  Result createStateBlock(StateBlockType type, StateBlock** out);
  Result beginStateBlock();
  Result endStateBlock(StateBlock** out);

  // ---- Drawing -----------------------------------------------------------------
  Result drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                       std::uint32_t primitiveCount);
  Result drawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex,
                              std::uint32_t minVertexIndex, std::uint32_t numVertices,
                              std::uint32_t startIndex, std::uint32_t primitiveCount);
  // From the caller's memory; stream 0 and the index buffer are unset afterwards.
  Result drawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                         std::uint32_t stride);
  Result drawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minVertexIndex,
                                std::uint32_t numVertices, std::uint32_t primitiveCount,
                                const void* indices, Format indexFormat, const void* vertices,
                                std::uint32_t stride);

  // ---- Statistics and testing --------------------------------------------------
  const DrawStatistics& statistics() const { return stats_; }
  void resetStatistics() { stats_ = DrawStatistics{}; }
  // Sends every draw through the general pixel routine (to check the fast ones).
  void setForceGenericPipeline(bool on) { forceGeneric_ = on; }

  // The state as it is now (state blocks read and write it).
  DeviceState& state() { return state_; }

 private:
  friend class Graphics;
  friend class StateBlock;
  Device() = default;
  Result createSwapChain(PresentParameters& params);
  Result draw(PrimitiveType type, std::uint32_t primitiveCount, const void* indices,
              Format indexFormat, std::int64_t baseVertex, std::uint32_t minIndex,
              std::uint32_t numVertices, std::uint32_t firstVertex, const StreamView* streams);
  void drawPrimitives(PrimitiveType type, std::uint32_t count, const void* indices,
                      Format indexFormat, std::uint32_t vertexCount);
  void drawTriangle(const TransformedVertex& a, const TransformedVertex& b,
                    const TransformedVertex& c, const TransformedVertex& provoking);
  void drawLine(const TransformedVertex& a, const TransformedVertex& b);
  void drawPoint(const TransformedVertex& v);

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
  StateBlock* recordingBlock_ = nullptr;
  bool inScene_ = false;
  LostState lost_ = LostState::None;
  GammaRamp gamma_{};
  bool gammaIdentity_ = true;
  std::vector<std::uint32_t> presentScratch_;
  double nextPresentMs_ = -1.0;
  DrawStatistics stats_;
  bool forceGeneric_ = false;

  // Per-draw working storage, kept to avoid allocating on every draw.
  std::vector<TransformedVertex> vertices_;
  std::array<SamplerView, kMaxTextureStages> samplers_;
  PixelContext pixel_;
  SetupOptions setup_;
  ClipRect clip_;
  Cull cull_ = Cull::None;
  std::uint32_t minIndex_ = 0;
  FillMode fill_ = FillMode::Solid;
  float pointSize_ = 1.0f;
};

}  // namespace vexlor::platform::gpu
