/*
 * Covers the software device's creation, swap-chain set-up, reset and loss reporting, scene
 * bracketing, gamma ramp, resource creation and target binding. createSoftwareDevice stores what
 * the creator gives, then calls createSwapChain, which checks and completes the PresentParameters,
 * allocates back buffers and the optional depth surface, and only after every allocation succeeds
 * commits them and resets the device state; reset goes through the same path after checking
 * full-screen modes. Resource creators check their arguments, null *out, and pass the new object
 * on through handOut; getters pass held surfaces out with a reference through giveRef. Target
 * setters set dirty_ bits so the next draw prepares its set-up again.
 */
#include "platform/gpu/soft/software_device.h"

#include <algorithm>

#include "platform/gpu/pixel_format.h"
#include "platform/gpu/soft/software_state_block.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu::soft {

namespace {

// Passes a freshly created object to the caller without adding a reference; a null object means
// creation failed and is reported as kOutOfVideoMemory.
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
  if (!held) return kNotFound;
  held->addRef();
  return kOk;
}

}  // namespace

Caps softwareCaps() {
  Caps c;
  c.deviceType = DeviceType::Hal;
  c.devCaps = kDevCapsHwTransformAndLight;
  c.primitiveMiscCaps = kPrimitiveMiscCapsColorWriteEnable | kPrimitiveMiscCapsBlendOp |
                        kPrimitiveMiscCapsSeparateAlphaBlend | kPrimitiveMiscCapsClipPlaneScaledPoints;
  c.rasterCaps = kRasterCapsScissorTest | kRasterCapsMipMapLodBias | kRasterCapsFogVertex |
                 kRasterCapsFogTable | kRasterCapsFogRange | kRasterCapsWFog | kRasterCapsColorPerspective |
                 kRasterCapsDepthBias | kRasterCapsSlopeScaleDepthBias;
  c.zCmpCaps = c.alphaCmpCaps = 0xFF;       // every compare function
  c.srcBlendCaps = c.destBlendCaps = 0x3FFF;  // every blend factor
  c.shadeCaps = 0x4208;                     // Gouraud colour, specular and alpha
  c.textureCaps = 0x4 | 0x2 | 0x800 | 0x4000 | kTextureCapsProjected;  // alpha, pow2-free, cube map, mip map
  c.textureFilterCaps = c.cubeTextureFilterCaps = 0x03030300;  // point and linear min/mag/mip
  c.textureAddressCaps = 0x3F;              // wrap, mirror, clamp, border, independent, mirror once
  c.lineCaps = 0x1F;
  // Matches the 16384 limit that the texture, cube, render-target, depth and offscreen creators
  // below enforce.
  c.maxTextureWidth = c.maxTextureHeight = 16384;
  c.maxTextureRepeat = 8192;
  c.maxTextureAspectRatio = 16384;
  c.stencilCaps = 0x1FF;
  c.fvfCaps = kMaxTextureCoordSets | kFvfCapsPSize;
  c.textureOpCaps = 0x03FFFFFF;
  c.maxTextureBlendStages = kMaxTextureStages;
  c.maxSimultaneousTextures = kMaxTextureStages;
  c.vertexProcessingCaps = kVertexProcessingCapsTexGen | kVertexProcessingCapsMaterialSource7 |
                           kVertexProcessingCapsDirectionalLights | kVertexProcessingCapsPositionalLights |
                           kVertexProcessingCapsLocalViewer | kVertexProcessingCapsTexGenSphereMap;
  c.maxActiveLights = kMaxActiveLights;
  c.maxUserClipPlanes = kMaxUserClipPlanes;
  // Skinned meshes are blended by the object module before they reach the device.
  c.maxVertexBlendMatrices = 0;
  c.maxVertexBlendMatrixIndex = 0;
  c.maxPointSize = 64.0f;
  c.maxPrimitiveCount = 0xFFFFFF;
  c.maxVertexIndex = 0xFFFFFF;
  c.maxStreams = kMaxStreams;
  c.maxStreamStride = 508;
  c.presentationIntervals = kPresentIntervalOne | kPresentIntervalTwo | kPresentIntervalThree |
                            kPresentIntervalFour | kPresentIntervalImmediate;
  c.numSimultaneousRts = 1;
  return c;
}

// The device is held by an adopted Ref, so if createSwapChain fails it is released here and *out
// is never written; on success detach hands the caller that sole reference. The fields are set
// first because createSwapChain reads focusWindow_ and desktop_.
Result createSoftwareDevice(const DeviceCreation& how, PresentParameters& params, Device** out) {
  auto device = Ref<SoftwareDevice>::adopt(new SoftwareDevice());
  device->graphics_ = Ref<Graphics>(how.graphics);
  device->focusWindow_ = how.focusWindow;
  device->behavior_ = how.behaviorFlags;
  device->desktop_ = how.desktop;
  Result r = device->createSwapChain(params);
  if (failed(r)) return r;
  *out = device.detach();
  return kOk;
}

SoftwareDevice::~SoftwareDevice() = default;

// ---- Creation, reset, loss ------------------------------------------------------------

Result SoftwareDevice::createSwapChain(PresentParameters& params) {
  // At most three back buffers, and the Copy effect allows only one (checked below).
  if (params.backBufferCount > 3) return kInvalidCall;
  if (params.swapEffect != SwapEffect::Discard && params.swapEffect != SwapEffect::Flip &&
      params.swapEffect != SwapEffect::Copy)
    return kInvalidCall;
  if (params.swapEffect == SwapEffect::Copy && params.backBufferCount > 1) return kInvalidCall;
  // A zero device window falls back to the focus window.
  std::uintptr_t window = params.deviceWindow ? params.deviceWindow : focusWindow_;
  if (params.windowed) {
    os::Rect client = os::clientRect(window);
    // A zero size in windowed mode comes from the window's client area, at least 1: a 0x0 client
    // area gives a 1x1 back buffer.
    if (params.backBufferWidth == 0) params.backBufferWidth = std::uint32_t(std::max(client.width(), 1));
    if (params.backBufferHeight == 0) params.backBufferHeight = std::uint32_t(std::max(client.height(), 1));
    if (params.backBufferFormat == Format::Unknown) params.backBufferFormat = desktop_.format;
  }
  // Zero back buffers is taken as one; this follows the range check, so 0 passes it.
  if (params.backBufferCount == 0) params.backBufferCount = 1;
  // R8G8B8 is refused even though it passes isRenderTargetFormat.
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

  // Buffers are built into locals so that a failed allocation returns before any device member
  // changes; the device keeps its previous swap chain and state.
  std::vector<Ref<Surface>> buffers;
  for (std::uint32_t i = 0; i < params.backBufferCount; ++i) {
    SurfaceDesc d;
    d.format = params.backBufferFormat;
    d.usage = kUsageRenderTarget;
    d.width = params.backBufferWidth;
    d.height = params.backBufferHeight;
    // Back buffers are lockable only when the lockable-back-buffer flag is set.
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
    Surface* s = Surface::create(d, d.format == Format::D16Lockable);
    if (!s) return kOutOfVideoMemory;
    depth = Ref<Surface>::adopt(s);
  }
  params_ = params;
  backBuffers_ = std::move(buffers);
  autoDepth_ = depth;
  // Every render-target slot is cleared, slot 0 takes the first back buffer, and the depth binding
  // becomes the auto surface, null when auto depth is off.
  for (auto& rt : renderTargets_) rt.reset();
  renderTargets_[0] = backBuffers_[0];
  depthStencil_ = autoDepth_;
  resetDeviceState(state_, params.enableAutoDepthStencil);
  // Both the draw set-up and vertex processing are marked wholly stale, since resetDeviceState
  // replaced all state.
  dirty_ = vertexDirty_ = kDirtyAll;
  state_.viewport = Viewport{0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
  state_.scissor = Rect{0, 0, std::int32_t(params.backBufferWidth), std::int32_t(params.backBufferHeight)};
  for (int i = 0; i < 256; ++i) {
    // i * 257 puts i in both bytes: 1 gives 0x0101, 255 gives 0xFFFF, so the high byte equals the
    // index, which is what setGammaRamp tests for identity.
    std::uint16_t v = std::uint16_t(i * 257);
    gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = v;
  }
  gammaIdentity_ = true;
  inScene_ = false;
  nextPresentMs_ = -1.0;
  return kOk;
}

// Maps the lost state to the result: Lost, NotReset, anything else kOk.
Result SoftwareDevice::testCooperativeLevel() const {
  switch (lost_) {
    case LostState::Lost: return kDeviceLost;
    case LostState::NotReset: return kDeviceNotReset;
    default: return kOk;
  }
}

Result SoftwareDevice::getGraphics(Graphics** out) {
  if (!out) return kInvalidCall;
  *out = Ref<Graphics>(graphics_).detach();
  return *out ? kOk : kInvalidCall;
}

Result SoftwareDevice::reset(PresentParameters& params) {
  // A device still Lost cannot be reset (NotReset or None can), nor can one while a state block
  // records.
  if (lost_ == LostState::Lost) return kDeviceLost;
  if (recordingBlock_) return kInvalidCall;
  // Full screen needs the back-buffer size among adapter 0's modes for its format; failing that,
  // among the modes of X8R8G8B8, R5G6B5 or X1R5G5B5 whose formatBits equal the back-buffer
  // format's.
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
  Result r = createSwapChain(params);
  if (failed(r)) return r;
  // The lost state is cleared only once the swap chain is made; a failed reset leaves it as it
  // was.
  lost_ = LostState::None;
  return kOk;
}

Result SoftwareDevice::getDeviceCaps(Caps& out) const {
  out = softwareCaps();
  return kOk;
}

Result SoftwareDevice::getDisplayMode(std::uint32_t swapChain, DisplayMode& out) const {
  if (swapChain != 0) return kInvalidCall;
  // Windowed reports the desktop mode; full screen builds one from the back buffer, a zero refresh
  // rate reported as 60 and A8R8G8B8 reported as X8R8G8B8.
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

Result SoftwareDevice::beginScene() {
  // Scenes do not nest; endScene likewise fails outside a scene.
  if (inScene_) return kInvalidCall;
  inScene_ = true;
  return kOk;
}

Result SoftwareDevice::endScene() {
  if (!inScene_) return kInvalidCall;
  inScene_ = false;
  return kOk;
}

Result SoftwareDevice::getBackBuffer(std::uint32_t swapChain, std::uint32_t index, Surface** out) {
  // Only swap chain 0 exists; index is bound by the number of back buffers made.
  if (!out || swapChain != 0 || index >= backBuffers_.size()) return kInvalidCall;
  return giveRef(backBuffers_[index], out);
}

void SoftwareDevice::setGammaRamp(std::uint32_t, std::uint32_t, const GammaRamp& ramp) {
  // The ramp is stored as given; swapChain and flags are ignored.
  gamma_ = ramp;
  gammaIdentity_ = true;
  // Identity holds only if each entry's high byte equals its index in all three channels; low
  // bytes are ignored, so red[10] = 0x0A37 still counts. The loop stops at the first mismatch.
  for (int i = 0; i < 256 && gammaIdentity_; ++i) {
    gammaIdentity_ = (ramp.red[i] >> 8) == i && (ramp.green[i] >> 8) == i && (ramp.blue[i] >> 8) == i;
  }
}

void SoftwareDevice::getGammaRamp(std::uint32_t, GammaRamp& out) const { out = gamma_; }

// ---- Resources ------------------------------------------------------------------------

Result SoftwareDevice::createTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t usage, Format format, Pool pool, Texture** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // A depth format is accepted only with depth-stencil usage.
  if (!isTextureFormat(format) && !((usage & kUsageDepthStencil) && isDepthFormat(format)))
    return kInvalidCall;
  // Render-target textures must live in the Default pool and use a render-target format.
  if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !isRenderTargetFormat(format)))
    return kInvalidCall;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return kInvalidCall;
  // With automatic mipmap generation the requested level count is replaced by 1.
  if (usage & kUsageAutoGenMipMap) levels = 1;
  return handOut(Texture::create(width, height, levels, usage, format, pool, false), out);
}

Result SoftwareDevice::createCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                 Format format, Pool pool, Texture** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Unlike createTexture, cube textures have no depth-format exception.
  if (!isTextureFormat(format) || edge == 0 || edge > 16384) return kInvalidCall;
  if ((usage & kUsageRenderTarget) && (pool != Pool::Default || !isRenderTargetFormat(format)))
    return kInvalidCall;
  return handOut(Texture::create(edge, edge, levels, usage, format, pool, true), out);
}

Result SoftwareDevice::createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  Pool pool, VertexBuffer** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // An fvf of zero means no fixed format; a nonzero one must give a nonzero vertex size.
  if (length == 0 || (fvf != 0 && fvfVertexSize(fvf) == 0)) return kInvalidCall;
  return handOut(VertexBuffer::create(length, usage, fvf, pool), out);
}

Result SoftwareDevice::createIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format,
                                 Pool pool, IndexBuffer** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // Only 16- and 32-bit index formats are accepted.
  if (length == 0 || (format != Format::Index16 && format != Format::Index32)) return kInvalidCall;
  return handOut(IndexBuffer::create(length, usage, format, pool), out);
}

Result SoftwareDevice::createRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                  MultiSample, std::uint32_t, bool lockable, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!isRenderTargetFormat(format) || width == 0 || height == 0 || width > 16384 || height > 16384)
    return kInvalidCall;
  SurfaceDesc d;
  d.format = format;
  d.usage = kUsageRenderTarget;
  d.width = width;
  d.height = height;
  return handOut(Surface::create(d, lockable), out);
}

Result SoftwareDevice::createDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                         MultiSample, std::uint32_t, bool, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (!isDepthFormat(format) || width == 0 || height == 0 || width > 16384 || height > 16384)
    return kInvalidCall;
  SurfaceDesc d;
  d.format = format;
  d.usage = kUsageDepthStencil;
  d.width = width;
  d.height = height;
  // The discard flag is ignored; the surface is lockable only for D16Lockable.
  return handOut(Surface::create(d, format == Format::D16Lockable), out);
}

Result SoftwareDevice::createOffscreenPlainSurface(std::uint32_t width, std::uint32_t height,
                                           Format format, Pool pool, Surface** out) {
  if (!out) return kInvalidCall;
  *out = nullptr;
  // The Managed pool is refused; either a texture or a render-target format will do, and the
  // surface is always made lockable.
  if (pool == Pool::Managed || (!isTextureFormat(format) && !isRenderTargetFormat(format)) ||
      width == 0 || height == 0 || width > 16384 || height > 16384)
    return kInvalidCall;
  SurfaceDesc d;
  d.format = format;
  d.pool = pool;
  d.width = width;
  d.height = height;
  return handOut(Surface::create(d, true), out);
}

Result SoftwareDevice::createVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
  if (!out || !elements) return kInvalidCall;
  *out = VertexDeclaration::create(elements);
  // A declaration that VertexDeclaration::create refuses (null) is reported as kInvalidCall.
  return *out ? kOk : kInvalidCall;
}

// ---- Targets and viewport ---------------------------------------------------------------

Result SoftwareDevice::setRenderTarget(std::uint32_t index, Surface* surface) {
  // The index is bound by the four render-target slots.
  if (index >= renderTargets_.size()) return kInvalidCall;
  // Slot 0 can never be unbound; other slots take null to unbind.
  if (index == 0 && !surface) return kInvalidCall;
  // Only surfaces made with render-target usage can be bound.
  if (surface && !(surface->desc().usage & kUsageRenderTarget)) return kInvalidCall;
  renderTargets_[index] = Ref<Surface>(surface);
  dirty_ |= kDirtyTargets;
  // Only the first target resets viewport and scissor; surface is known non-null here because slot
  // 0 rejects null above.
  if (index == 0) {
    dirty_ |= kDirtyViewport;
    vertexDirty_ |= kDirtyViewport;
    // A new first target resets the viewport and scissor to cover it.
    state_.viewport = Viewport{0, 0, surface->width(), surface->height(), 0.0f, 1.0f};
    state_.scissor = Rect{0, 0, std::int32_t(surface->width()), std::int32_t(surface->height())};
  }
  return kOk;
}

Result SoftwareDevice::getRenderTarget(std::uint32_t index, Surface** out) {
  if (!out || index >= renderTargets_.size()) return kInvalidCall;
  return giveRef(renderTargets_[index], out);
}

Result SoftwareDevice::setDepthStencilSurface(Surface* surface) {
  // A null surface unbinds depth-stencil; a bound one must have a depth format.
  if (surface && !isDepthFormat(surface->format())) return kInvalidCall;
  depthStencil_ = Ref<Surface>(surface);
  dirty_ |= kDirtyTargets;
  return kOk;
}

// giveRef rejects a null out, and with no surface bound returns kNotFound with *out null.
Result SoftwareDevice::getDepthStencilSurface(Surface** out) { return giveRef(depthStencil_, out); }

}  // namespace vexlor::platform::gpu::soft
