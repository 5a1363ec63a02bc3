/*
 * Implements the device's bookkeeping: building and resetting the swap chain, checking arguments
 * for resource creation, and storing targets, viewport, states, transforms, vertex input and state
 * blocks. createSwapChain, which reset calls, builds every back buffer and the depth surface
 * before changing anything, then rebinds targets and returns states, viewport, scissor and gamma
 * to defaults. Most state setters validate, then write into state_ or, between beginStateBlock and
 * endStateBlock, into recordingBlock_ with a bit marking what was recorded; the state getters read
 * state_ only. Objects handed out carry a reference the caller must release, via handOut for new
 * objects and giveRef for held ones.
 */
#include "platform/gpu/device.h"

#include <algorithm>

#include "platform/gpu/pixel_format.h"
#include "platform/gpu/state_block.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu {

namespace {

// Passes a freshly created object, with the reference it came with, to the caller; a null object
// is taken as a failed allocation and reported as kOutOfVideoMemory, leaving *out as the caller
// set it.
template <class T>
Result handOut(T* object, T** out) {
  if (!object) return kOutOfVideoMemory;
  *out = object;
  return kOk;
}

// Reports a held object with a reference for the caller.
template <class T>
Result giveRef(const Ref<T>& held, T** out) {
  if (!out) return kInvalidCall;
  *out = held.get();
  // An empty slot still leaves null in *out from the line above and reports kNotFound; only a held
  // object gets the added reference, which the caller must release.
  if (!held) return kNotFound;
  held->addRef();
  return kOk;
}

}  // namespace

Device::~Device() = default;

// ---- Creation, reset, loss ------------------------------------------------------------

Result Device::createSwapChain(PresentParameters& params) {
  // These checks run before any allocation, but the defaults filled in below are written back into
  // the caller's params even when a later check fails.
  if (params.backBufferCount > 3) return kInvalidCall;
  if (params.swapEffect != SwapEffect::Discard && params.swapEffect != SwapEffect::Flip &&
      params.swapEffect != SwapEffect::Copy)
    return kInvalidCall;
  if (params.swapEffect == SwapEffect::Copy && params.backBufferCount > 1) return kInvalidCall;
  // A zero deviceWindow falls back to the focus window, whose client area sizes a windowed back
  // buffer.
  std::uintptr_t window = params.deviceWindow ? params.deviceWindow : focusWindow_;
  if (params.windowed) {
    os::Rect client = os::clientRect(window);
    // Zero sizes take the client area, clamped to at least 1, so an empty client area still yields
    // a 1-pixel dimension.
    if (params.backBufferWidth == 0) params.backBufferWidth = std::uint32_t(std::max(client.width(), 1));
    if (params.backBufferHeight == 0) params.backBufferHeight = std::uint32_t(std::max(client.height(), 1));
    if (params.backBufferFormat == Format::Unknown) params.backBufferFormat = desktop_.format;
  }
  // Zero means one; this runs after the count and Copy checks, so a Copy chain asking for 0
  // buffers passes and gets one.
  if (params.backBufferCount == 0) params.backBufferCount = 1;
  // R8G8B8 is refused as a back buffer format whatever isRenderTargetFormat says.
  if (!isRenderTargetFormat(params.backBufferFormat) || params.backBufferFormat == Format::R8G8B8)
    return kInvalidCall;
  if (params.backBufferWidth == 0 || params.backBufferHeight == 0) return kInvalidCall;
  if (params.enableAutoDepthStencil && !isDepthFormat(params.autoDepthStencilFormat))
    return kInvalidCall;
  std::uint32_t interval = params.presentationInterval;
  if (interval != kPresentIntervalDefault && interval != kPresentIntervalOne &&
      interval != kPresentIntervalTwo && interval != kPresentIntervalThree &&
      interval != kPresentIntervalFour && interval != kPresentIntervalImmediate)
    return kInvalidCall;

  // All surfaces are built into locals first, so an allocation failure returns before any member
  // changes and the previous swap chain and states stay in use.
  std::vector<Ref<Surface>> buffers;
  for (std::uint32_t i = 0; i < params.backBufferCount; ++i) {
    SurfaceDesc d;
    d.format = params.backBufferFormat;
    d.usage = kUsageRenderTarget;
    d.width = params.backBufferWidth;
    d.height = params.backBufferHeight;
    // Back buffers are lockable only when the caller set kPresentFlagLockableBackBuffer.
    Surface* s = Surface::create(d, (params.flags & kPresentFlagLockableBackBuffer) != 0);
    if (!s) return kOutOfVideoMemory;
    buffers.push_back(Ref<Surface>::adopt(s));
  }
  Ref<Surface> depth;
  if (params.enableAutoDepthStencil) {
    SurfaceDesc d;
    d.format = params.autoDepthStencilFormat;
    d.usage = kUsageDepthStencil;
    d.width = params.backBufferWidth;
    d.height = params.backBufferHeight;
    // Only the D16Lockable format makes a lockable depth surface.
    Surface* s = Surface::create(d, d.format == Format::D16Lockable);
    if (!s) return kOutOfVideoMemory;
    depth = Ref<Surface>::adopt(s);
  }
  // Nothing below can fail. Extra render targets are dropped, target 0 and the depth surface are
  // rebound to the new buffers, and the states return to defaults.
  params_ = params;
  backBuffers_ = std::move(buffers);
  autoDepth_ = depth;
  for (auto& rt : renderTargets_) rt.reset();
  renderTargets_[0] = backBuffers_[0];
  depthStencil_ = autoDepth_;
  resetDeviceState(state_, params.enableAutoDepthStencil);
  // Viewport and scissor cover the whole back buffer, e.g. 640 by 480 gives a 0, 0, 640, 480
  // scissor and a depth range of 0 to 1.
  state_.viewport = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
  state_.scissor = Rect{0, 0, std::int32_t(params.backBufferWidth), std::int32_t(params.backBufferHeight)};
  // Identity gamma ramp: i times 257 spreads 0 to 255 over the full 16-bit range (128 becomes
  // 32896, 255 becomes 65535), and each entry's high byte is i, which is what setGammaRamp tests.
  for (int i = 0; i < 256; ++i) {
    std::uint16_t v = std::uint16_t(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = v;
  }
  gammaIdentity_ = true;
  // Rebuilding the swap chain also ends any open scene.
  inScene_ = false;
  nextPresentMs_ = -1.0;
  return kOk;
}

Result Device::testCooperativeLevel() const {
  // reset refuses only Lost, so NotReset is the state from which reset can recover the device.
  switch (lost_) {
    case LostState::Lost: return kDeviceLost;
    case LostState::NotReset: return kDeviceNotReset;
    default: return kOk;
  }
}

Result Device::getGraphics(Graphics** out) {
  if (!out) return kInvalidCall;
  *out = Ref<Graphics>(graphics_).detach();
  return *out ? kOk : kInvalidCall;
}

Result Device::reset(PresentParameters& params) {
  // A device still Lost cannot be reset, while NotReset and None both proceed; resetting is also
  // refused while a state block is recording.
  if (lost_ == LostState::Lost) return kDeviceLost;
  if (recordingBlock_) return kInvalidCall;
  // Full-screen sizes must match an adapter 0 mode: first among modes of the requested format,
  // then among X8R8G8B8, R5G6B5 and X1R5G5B5 modes whose formatBits equals the requested format's,
  // so a format with no modes listed under it can still match.
  if (!params.windowed) {
    const Ref<Graphics>& g = graphics_;
    bool listed = false;
    for (std::uint32_t i = 0, n = g->getAdapterModeCount(0, params.backBufferFormat); i < n; ++i) {
      DisplayMode m;
      g->enumAdapterModes(0, params.backBufferFormat, i, m);
      listed = listed || (m.width == params.backBufferWidth && m.height == params.backBufferHeight);
    }
    if (!listed) {
      for (Format f : {Format::X8R8G8B8, Format::R5G6B5, Format::X1R5G5B5}) {
        for (std::uint32_t i = 0, n = g->getAdapterModeCount(0, f); i < n; ++i) {
          DisplayMode m;
          g->enumAdapterModes(0, f, i, m);
          listed = listed || (m.width == params.backBufferWidth && m.height == params.backBufferHeight &&
                              formatBits(f) == formatBits(params.backBufferFormat));
        }
      }
    }
    if (!listed) return kInvalidCall;
  }
  // lost_ is cleared only when the swap chain is rebuilt; on failure lost_ keeps its value and the
  // old buffers remain.
  Result r = createSwapChain(params);
  if (failed(r)) return r;
  lost_ = LostState::None;
  return kOk;
}

Result Device::getDeviceCaps(Caps& out) const {
  // Always Graphics::softwareCaps(), not anything stored per device.
  out = Graphics::softwareCaps();
  return kOk;
}

Result Device::getDisplayMode(std::uint32_t swapChain, DisplayMode& out) const {
  if (swapChain != 0) return kInvalidCall;
  // Windowed devices report the desktop mode; full-screen ones report the back buffer size, a
  // refresh of 60 when fullScreenRefreshRate is 0, and X8R8G8B8 in place of an A8R8G8B8 back
  // buffer format.
  if (params_.windowed) {
    out = desktop_;
  } else {
    out = DisplayMode{params_.backBufferWidth, params_.backBufferHeight,
                      params_.fullScreenRefreshRate ? params_.fullScreenRefreshRate : 60,
                      params_.backBufferFormat == Format::A8R8G8B8 ? Format::X8R8G8B8
                                                                   : params_.backBufferFormat};
  }
  return kOk;
}

// ---- Scene ------------------------------------------------------------------------------

Result Device::beginScene() {
  // Scenes do not nest: a second beginScene fails until endScene, and endScene without beginScene
  // fails.
  if (inScene_) return kInvalidCall;
  inScene_ = true;
  return kOk;
}

Result Device::endScene() {
  if (!inScene_) return kInvalidCall;
  inScene_ = false;
  return kOk;
}

Result Device::getBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** out) {
  // Only swap chain 0 exists, and index must be below the back buffer count set by
  // createSwapChain.
  if (!out || swapChain != 0 || index >= backBuffers_.size()) return kInvalidCall;
  return giveRef(backBuffers_[index], out);
}

void Device::setGammaRamp(std::uint32_t, std::uint32_t, const GammaRamp& ramp) {
  // The ramp is stored as given and swapChain and flags are ignored. It counts as identity only if
  // every entry's high byte equals its index, so 0x80FF at entry 128 passes while 0x7FFF fails.
  gamma_ = ramp;
  gammaIdentity_ = true;
  for (int i = 0; i < 256 && gammaIdentity_; ++i) {
    gammaIdentity_ = (ramp.red[i] >> 8) == i && (ramp.green[i] >> 8) == i && (ramp.blue[i] >> 8) == i;
  }
}

void Device::getGammaRamp(std::uint32_t, GammaRamp& out) const { out = gamma_; }

// ---- Resources ------------------------------------------------------------------------

Result Device::createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t usage, Format format, Pool pool, Texture** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Depth formats are accepted only with kUsageDepthStencil; any other format must be a texture
  // format.
  if (!isTextureFormat(format) && !((usage & kUsageDepthStencil) && isDepthFormat(format)))
    return kInvalidCall;
  // Render-target textures must live in Pool::Default and use a render-target format.
  if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !isRenderTargetFormat(format)))
    return kInvalidCall;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return kInvalidCall;
  // Automatic mipmaps keep a single stored level, whatever count was asked for.
  if (usage & kUsageAutoGenMipMap) levels = 1;
  // false here and true in createCubeTexture, which passes edge as both width and height, tell the
  // two kinds apart.
  return handOut(Texture::create(width, height, levels, usage, format, pool, false), out);
}

Result Device::createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                 Format format, Pool pool, Texture** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Unlike createTexture, depth formats are refused outright and auto-mipmap usage leaves levels
  // unchanged.
  if (!isTextureFormat(format) || edge == 0 || edge > 16384) return kInvalidCall;
  if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !isRenderTargetFormat(format)))
    return kInvalidCall;
  return handOut(Texture::create(edge, edge, levels, usage, format, pool, true), out);
}

Result Device::createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  Pool pool, VertexBuffer** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // fvf 0 makes a buffer with no vertex format; a nonzero fvf must describe a vertex of nonzero
  // size.
  if (length == 0 || (fvf != 0 && fvfVertexSize(fvf) == 0)) return kInvalidCall;
  return handOut(VertexBuffer::create(length, usage, fvf, pool), out);
}

Result Device::createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                 Pool pool, IndexBuffer** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Only the 16- and 32-bit index formats are accepted.
  if (length == 0 || (format != Format::Index16 && format != Format::Index32)) return kInvalidCall;
  return handOut(IndexBuffer::create(length, usage, format, pool), out);
}

Result Device::createRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                  MultiSample, std::uint32_t, bool lockable, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Multisample type and quality are accepted but never passed on to the surface.
  if (!isRenderTargetFormat(format) || width == 0 || height == 0 || width > 16384 || height > 16384)
    return kInvalidCall;
  SurfaceDesc d;
  d.format = format;
  d.usage = kUsageRenderTarget;
  d.width = width;
  d.height = height;
  return handOut(Surface::create(d, lockable), out);
}

Result Device::createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                         MultiSample, std::uint32_t, bool, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // The discard flag is ignored too; only D16Lockable gives a lockable depth surface.
  if (!isDepthFormat(format) || width == 0 || height == 0 || width > 16384 || height > 16384)
    return kInvalidCall;
  SurfaceDesc d;
  d.format = format;
  d.usage = kUsageDepthStencil;
  d.width = width;
  d.height = height;
  return handOut(Surface::create(d, format == Format::D16Lockable), out);
}

Result Device::createOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                           Format format, Pool pool, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // The managed pool is refused; any texture or render-target format is allowed.
  if (pool == Pool::Managed || (!isTextureFormat(format) && !isRenderTargetFormat(format)) ||
      width == 0 || height == 0 || width > 16384 || height > 16384)
    return kInvalidCall;
  SurfaceDesc d;
  d.format = format;
  d.pool = pool;
  d.width = width;
  d.height = height;
  // Plain surfaces are always lockable, and d.usage is left at its default.
  return handOut(Surface::create(d, true), out);
}

Result Device::createVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
  if (!out || !elements) return kInvalidCall;
  *out = VertexDeclaration::create(elements);
  return *out ? kOk : kInvalidCall;
}

// ---- Targets and viewport ---------------------------------------------------------------

Result Device::setRenderTarget(std::uint32_t index, Surface* surface) {
  // Render target changes are never recorded into a state block, even while one is recording.
  if (index >= renderTargets_.size()) return kInvalidCall;
  // Target 0 cannot be unset, which keeps renderTargets_[0] non-null for setViewport; higher slots
  // accept null to unbind.
  if (index == 0 && !surface) return kInvalidCall;
  // The surface must carry render-target usage, as back buffers and createRenderTarget surfaces
  // do.
  if (surface && !(surface->desc().usage & kUsageRenderTarget)) return kInvalidCall;
  renderTargets_[index] = Ref<Surface>(surface);
  if (index == 0) {
    // A new first target resets the viewport and scissor to cover it.
    state_.viewport = Viewport{0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
    state_.scissor = Rect{0, 0, std::int32_t(surface->width()), std::int32_t(surface->height())};
  }
  return kOk;
}

Result Device::getRenderTarget(std::uint32_t index, Surface** out) {
  if (!out || index >= renderTargets_.size()) return kInvalidCall;
  return giveRef(renderTargets_[index], out);
}

Result Device::setDepthStencilSurface(Surface* surface) {
  // Null unbinds depth; otherwise only the format is checked, not the usage flag.
  if (surface && !isDepthFormat(surface->format())) return kInvalidCall;
  depthStencil_ = Ref<Surface>(surface);
  return kOk;
}

Result Device::getDepthStencilSurface(Surface** out) { return giveRef(depthStencil_, out); }

Result Device::setViewport(const Viewport& vp) {
  Surface* rt = renderTargets_[0].get();
  // Bounds are summed in 64 bits so a large x plus width cannot wrap round to a small, passing
  // value. The depth range must satisfy 0 at most minZ, minZ at most maxZ, maxZ at most 1, which a
  // NaN fails.
  if (std::uint64_t(vp.x) + vp.width > rt->width() || std::uint64_t(vp.y) + vp.height > rt->height() ||
      vp.width == 0 || vp.height == 0 || !(vp.minZ >= 0.0f && vp.maxZ <= 1.0f && vp.minZ <= vp.maxZ))
    return kInvalidCall;
  // Checks run before recording, so a block never holds a viewport that was invalid for target 0
  // when recorded; the device's own viewport is left alone while recording.
  if (recordingBlock_) {
    recordingBlock_->values_.viewport = vp;
    recordingBlock_->viewport_ = true;
    return kOk;
  }
  state_.viewport = vp;
  return kOk;
}

Result Device::getViewport(Viewport& out) const {
  out = state_.viewport;
  return kOk;
}

Result Device::setScissorRect(const Rect& rect) {
  // The scissor rectangle is not checked against the target, so negative or empty ones are stored
  // as given.
  if (recordingBlock_) {
    recordingBlock_->values_.scissor = rect;
    recordingBlock_->scissor_ = true;
    return kOk;
  }
  state_.scissor = rect;
  return kOk;
}

Result Device::getScissorRect(Rect& out) const {
  out = state_.scissor;
  return kOk;
}

// ---- States ---------------------------------------------------------------------------

Result Device::setRenderState(RenderState state, std::uint32_t value) {
  // States are stored by number in a flat array; only numbers from kRenderStateCount up are
  // refused, so any value below it is kept and read back as set.
  std::uint32_t n = std::uint32_t(state);
  if (n >= kRenderStateCount) return kInvalidCall;
  // While recording, the value goes to the block and its bit marks the state as recorded; the
  // device keeps its current value.
  if (recordingBlock_) {
    recordingBlock_->values_.renderStates[n] = value;
    recordingBlock_->renderStates_.set(n);
    return kOk;
  }
  state_.renderStates[n] = value;
  return kOk;
}

Result Device::getRenderState(RenderState state, std::uint32_t* value) const {
  std::uint32_t n = std::uint32_t(state);
  // Getters read the device's state, never a block being recorded, so during recording they still
  // return the values from before beginStateBlock.
  if (!value || n >= kRenderStateCount) return kInvalidCall;
  *value = state_.renderStates[n];
  return kOk;
}

Result Device::setSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
  std::uint32_t n = std::uint32_t(state);
  // Both the sampler and the state number are bounds-checked; the block tracks recorded states per
  // sampler.
  if (sampler >= kMaxSamplers || n >= kSamplerStateCount) return kInvalidCall;
  if (recordingBlock_) {
    recordingBlock_->values_.samplerStates[sampler][n] = value;
    recordingBlock_->samplerStates_[sampler].set(n);
    return kOk;
  }
  state_.samplerStates[sampler][n] = value;
  return kOk;
}

Result Device::getSamplerState(std::uint32_t sampler, SamplerState state,
                               std::uint32_t* value) const {
  std::uint32_t n = std::uint32_t(state);
  if (!value || sampler >= kMaxSamplers || n >= kSamplerStateCount) return kInvalidCall;
  *value = state_.samplerStates[sampler][n];
  return kOk;
}

Result Device::setTextureStageState(std::uint32_t stage, TextureStageState state,
                                    std::uint32_t value) {
  std::uint32_t n = std::uint32_t(state);
  // Same layout as samplers: the block keeps one bit per state for each stage.
  if (stage >= kMaxTextureStages || n >= kTextureStageStateCount) return kInvalidCall;
  if (recordingBlock_) {
    recordingBlock_->values_.stageStates[stage][n] = value;
    recordingBlock_->stageStates_[stage].set(n);
    return kOk;
  }
  state_.stageStates[stage][n] = value;
  return kOk;
}

Result Device::getTextureStageState(std::uint32_t stage, TextureStageState state,
                                    std::uint32_t* value) const {
  std::uint32_t n = std::uint32_t(state);
  if (!value || stage >= kMaxTextureStages || n >= kTextureStageStateCount) return kInvalidCall;
  *value = state_.stageStates[stage][n];
  return kOk;
}

Result Device::setTexture(std::uint32_t sampler, Texture* texture) {
  if (sampler >= kMaxSamplers) return kInvalidCall;
  if (recordingBlock_) {
    // The block holds its own reference to the texture.
    recordingBlock_->values_.textures[sampler] = Ref<Texture>(texture);
    recordingBlock_->textures_.set(sampler);
    return kOk;
  }
  state_.textures[sampler] = Ref<Texture>(texture);
  return kOk;
}

Result Device::getTexture(std::uint32_t sampler, Texture** out) const {
  if (!out || sampler >= kMaxSamplers) return kInvalidCall;
  *out = state_.textures[sampler].get();
  // An empty sampler returns null with kOk, unlike getRenderTarget, whose empty slot gives
  // kNotFound.
  if (*out) (*out)->addRef();
  return kOk;
}

namespace {
// Maps a transform to its matrix in s and to its bit in the block's transforms_: world 0, view 1,
// projection 2, texture stage n at 3 plus n, so Texture2 gives 5. Other values are taken relative
// to Texture0 in unsigned arithmetic, so one below it wraps to a huge number and is refused.
Matrix* transformSlot(DeviceState& s, TransformState t, int& index) {
  switch (t) {
    case TransformState::World: index = 0; return &s.world;
    case TransformState::View: index = 1; return &s.view;
    case TransformState::Projection: index = 2; return &s.projection;
    default: {
      std::uint32_t n = std::uint32_t(t) - std::uint32_t(TransformState::Texture0);
      if (n >= kMaxTextureStages) return nullptr;
      index = 3 + int(n);
      return &s.textureTransforms[n];
    }
  }
}
}  // namespace

Result Device::setTransform(TransformState t, const Matrix& m) {
  int index = 0;
  // The target is chosen before the lookup, so a recorded transform never touches the device
  // state.
  DeviceState& target = recordingBlock_ ? recordingBlock_->values_ : state_;
  Matrix* slot = transformSlot(target, t, index);
  if (!slot) return kInvalidCall;
  *slot = m;
  if (recordingBlock_) recordingBlock_->transforms_.set(std::size_t(index));
  return kOk;
}

Result Device::getTransform(TransformState t, Matrix& out) const {
  int index = 0;
  // The const_cast only lets the shared lookup run; the matrix is only read.
  Matrix* slot = transformSlot(const_cast<DeviceState&>(state_), t, index);
  if (!slot) return kInvalidCall;
  out = *slot;
  return kOk;
}

Result Device::setFVF(std::uint32_t fvf) {
  Ref<VertexDeclaration> decl;
  // fvf 0 clears the declaration; a nonzero fvf must yield a declaration from
  // VertexDeclaration::fromFvf, adopted so the Ref takes over the reference it comes with.
  if (fvf != 0) {
    decl = Ref<VertexDeclaration>::adopt(VertexDeclaration::fromFvf(fvf));
    if (!decl) return kInvalidCall;
  }
  DeviceState& target = recordingBlock_ ? recordingBlock_->values_ : state_;
  // fvf and declaration are always set together and recorded under one flag, so the pair stays
  // consistent.
  target.fvf = fvf;
  target.declaration = decl;
  if (recordingBlock_) recordingBlock_->declaration_ = true;
  return kOk;
}

Result Device::getFVF(std::uint32_t* fvf) const {
  if (!fvf) return kInvalidCall;
  *fvf = state_.fvf;
  return kOk;
}

Result Device::setVertexDeclaration(VertexDeclaration* declaration) {
  DeviceState& target = recordingBlock_ ? recordingBlock_->values_ : state_;
  target.declaration = Ref<VertexDeclaration>(declaration);
  // The fvf is taken from the declaration, 0 for null, so getFVF reflects whichever of setFVF or
  // setVertexDeclaration ran last.
  target.fvf = declaration ? declaration->fvf() : 0;
  if (recordingBlock_) recordingBlock_->declaration_ = true;
  return kOk;
}

Result Device::getVertexDeclaration(VertexDeclaration** out) const {
  if (!out) return kInvalidCall;
  *out = state_.declaration.get();
  if (*out) (*out)->addRef();
  return kOk;
}

Result Device::setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                               std::uint32_t stride) {
  if (stream >= kMaxStreams) return kInvalidCall;
  // An offset equal to the buffer size is allowed; stride is not checked.
  if (buffer && offset > buffer->size()) return kInvalidCall;
  DeviceState& target = recordingBlock_ ? recordingBlock_->values_ : state_;
  target.streams[stream] = StreamSource{Ref<VertexBuffer>(buffer), offset, stride};
  if (recordingBlock_) recordingBlock_->streams_.set(stream);
  return kOk;
}

Result Device::getStreamSource(std::uint32_t stream, VertexBuffer** out, std::uint32_t* offset,
                               std::uint32_t* stride) const {
  // All three outputs are required; an empty stream gives null with kOk.
  if (!out || !offset || !stride || stream >= kMaxStreams) return kInvalidCall;
  const StreamSource& s = state_.streams[stream];
  *out = s.buffer.get();
  if (*out) (*out)->addRef();
  *offset = s.offset;
  *stride = s.stride;
  return kOk;
}

Result Device::setIndices(IndexBuffer* indices) {
  DeviceState& target = recordingBlock_ ? recordingBlock_->values_ : state_;
  target.indices = Ref<IndexBuffer>(indices);
  if (recordingBlock_) recordingBlock_->indices_ = true;
  return kOk;
}

Result Device::getIndices(IndexBuffer** out) const {
  if (!out) return kInvalidCall;
  *out = state_.indices.get();
  if (*out) (*out)->addRef();
  return kOk;
}

// ---- State blocks -----------------------------------------------------------------------

Result Device::createStateBlock(StateBlockType type, StateBlock** out) {
  // No block can be made while one is recording.
  if (!out || recordingBlock_) return kInvalidCall;
  auto* block = new StateBlock(this);
  switch (type) {
    case StateBlockType::All: block->selectAll(); break;
    case StateBlockType::PixelState: block->selectPixel(); break;
    case StateBlockType::VertexState: block->selectVertex(); break;
    // An unknown type releases the new block before it reaches the caller.
    default: block->release(); return kInvalidCall;
  }
  // Captures the current device values for the parts the type selected.
  block->copy(state_, block->values_);
  *out = block;
  return kOk;
}

Result Device::beginStateBlock() {
  if (recordingBlock_) return kInvalidCall;
  // Setters now write into this block and mark what they touched, until endStateBlock.
  recordingBlock_ = new StateBlock(this);
  return kOk;
}

Result Device::endStateBlock(StateBlock** out) {
  if (!out || !recordingBlock_) return kInvalidCall;
  *out = recordingBlock_;
  recordingBlock_ = nullptr;
  return kOk;
}

}  // namespace vexlor::platform::gpu
