// Drawing through the cameras: the frame cycle's entries, what applying a camera sets on
// the device (target, transforms, viewport, clip plane), clearing its view, and the
// targets of cameras that render into images.
#include <algorithm>
#include <cstring>

#include "image/image_module.h"
#include "platform/gpu/pixel_format.h"
#include "scene3d/camera/camera_module.h"

namespace vexlor::camera {

namespace {

// Depth formats tried for the shared depth surface, the first the device takes.
constexpr std::uint32_t kDepthCandidates[] = {75, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                              29, 30, 40, 41, 50, 51, 52, 60, 61, 62,
                                              63, 64, 70, 71, 73, 80, 77, 79};

// The device's current render target 0, taken over by a Ref through adopt, unlike the back buffer
// in backBufferFormat, which is released by hand; a null Ref when the device gives none.
gpu::Ref<gpu::Surface> renderTarget(gpu::Device& d) {
  gpu::Surface* s = nullptr;
  d.getRenderTarget(0, &s);
  return gpu::Ref<gpu::Surface>::adopt(s);
}

// The depth-stencil surface bound now, adopted the same way; clearView reads a null Ref as nothing
// to clear but colour.
gpu::Ref<gpu::Surface> depthSurface(gpu::Device& d) {
  gpu::Surface* s = nullptr;
  d.getDepthStencilSurface(&s);
  return gpu::Ref<gpu::Surface>::adopt(s);
}

// The format render targets are made in: CoreData's back buffer when it has one, else back buffer
// 0 asked from the device, else X8R8G8B8 when even that fails.
gpu::Format backBufferFormat(gpu::Device& d) {
  if (const CoreData* core = state().core; core && core->backBuffer) return core->backBuffer->format();
  gpu::Surface* back = nullptr;
  if (gpu::failed(d.getBackBuffer(0, 0, &back)) || !back) return gpu::Format::X8R8G8B8;
  const gpu::Format f = back->format();
  back->release();
  return f;
}

// Walks the candidates in list order and returns the first that the adapter takes as a
// depth-stencil surface and that matches backFormat. The adapter format comes from the display
// mode, or is backFormat when that query fails. Returns Unknown without a graphics object or when
// no candidate fits.
gpu::Format depthFormatFor(gpu::Device& d, gpu::Format backFormat) {
  gpu::Graphics* g = nullptr;
  if (gpu::failed(d.getGraphics(&g)) || !g) return gpu::Format::Unknown;
  gpu::Ref<gpu::Graphics> graphics = gpu::Ref<gpu::Graphics>::adopt(g);
  gpu::DisplayMode mode;
  const gpu::Format adapter =
      gpu::succeeded(graphics->getAdapterDisplayMode(0, mode)) ? mode.format : backFormat;
  for (std::uint32_t code : kDepthCandidates) {
    const auto f = static_cast<gpu::Format>(code);
    if (gpu::succeeded(graphics->checkDeviceFormat(0, gpu::DeviceType::Hal, adapter,
                                                   gpu::kUsageDepthStencil,
                                                   gpu::ResourceType::Surface, f)) &&
        gpu::succeeded(graphics->checkDepthStencilMatch(0, gpu::DeviceType::Hal, adapter,
                                                        backFormat, f)))
      return f;
  }
  return gpu::Format::Unknown;
}

// One depth surface serves every camera that draws into an image, so it has to cover the
// largest of them in each direction: a surface smaller than its target draws nothing.
void ensureSharedDepth(gpu::Device& d, std::uint32_t width, std::uint32_t height,
                       gpu::Format backFormat) {
  CameraState& s = state();
  // Growing keeps the larger size in each direction: a 512x256 surface asked for 256x512 fails the
  // height test, and is remade as max(256,512) by max(512,256), that is 512x512, which covers both
  // targets.
  if (s.sharedDepth && s.sharedDepthWidth >= width && s.sharedDepthHeight >= height) return;
  const std::uint32_t w = std::max(width, s.sharedDepth ? s.sharedDepthWidth : 0u);
  const std::uint32_t h = std::max(height, s.sharedDepth ? s.sharedDepthHeight : 0u);
  // The old surface goes before the format check, so any failure below leaves no shared depth and
  // both sizes at 0.
  releaseSharedDepth();
  const gpu::Format format = depthFormatFor(d, backFormat);
  if (format == gpu::Format::Unknown) return;
  gpu::Surface* depth = nullptr;
  if (gpu::failed(d.createDepthStencilSurface(w, h, format, gpu::MultiSample::None, 0, false,
                                              &depth)))
    return;
  s.sharedDepth = gpu::Ref<gpu::Surface>::adopt(depth);
  s.sharedDepthWidth = w;
  s.sharedDepthHeight = h;
}

// The top level of a texture's chain; a null texture gives a null Ref.
gpu::Ref<gpu::Surface> levelZero(gpu::Texture* texture) {
  gpu::Surface* s = nullptr;
  if (texture) texture->getSurfaceLevel(0, &s);
  return gpu::Ref<gpu::Surface>::adopt(s);
}

// Puts back CoreData's back buffer and its depth buffer. Without CoreData only the render target
// is reset from the device, and the depth surface stays as it is. Either way targetChanged falls,
// so later cameras drawing to the display skip this.
void restoreBackBuffer(gpu::Device& d) {
  CameraState& s = state();
  if (const CoreData* core = s.core; core && core->backBuffer) {
    d.setRenderTarget(0, core->backBuffer);
    d.setDepthStencilSurface(core->depthBuffer);
  } else {
    gpu::Surface* back = nullptr;
    if (gpu::succeeded(d.getBackBuffer(0, 0, &back)) && back) {
      d.setRenderTarget(0, back);
      back->release();
    }
  }
  s.targetChanged = false;
}

// Mode 1: the image gets what the camera drew last frame, converted to its format.
void copyLastFrame(Camera& c, gpu::Device& d) {
  if (!c.copyPending || !c.renderSurface || !c.copyStaging || !c.copyTexture) return;
  // Cleared before the copy, so a failure below loses this frame's copy rather than retrying;
  // applyTarget sets it again once the camera has drawn into its target.
  c.copyPending = false;
  if (gpu::failed(d.getRenderTargetData(c.renderSurface.get(), c.copyStaging.get()))) return;
  gpu::LockedRect from, to;
  if (gpu::failed(c.copyStaging->lockRect(from, nullptr, gpu::kLockReadOnly))) return;
  if (gpu::succeeded(c.copyTexture->lockRect(0, to, nullptr, 0))) {
    gpu::SurfaceDesc desc;
    c.copyTexture->getLevelDesc(0, desc);
    // The staging surface has the back-buffer format and the image A8R8G8B8, so each pixel is
    // converted. Only the overlap is copied: staging 640x480 into a 512x512 texture copies
    // 512x480.
    const gpu::Format source = c.copyStaging->format(), dest = desc.format;
    const int sourceBytes = gpu::bytesPerPixel(source), destBytes = gpu::bytesPerPixel(dest);
    const std::uint32_t w = std::min(c.copyStaging->width(), desc.width);
    const std::uint32_t h = std::min(c.copyStaging->height(), desc.height);
    for (std::uint32_t y = 0; y < h; ++y) {
      // Rows step by pitch, not width times bytes, since locked rows can be padded.
      const auto* in = static_cast<const std::uint8_t*>(from.bits) + std::size_t(y) * from.pitch;
      auto* out = static_cast<std::uint8_t*>(to.bits) + std::size_t(y) * to.pitch;
      for (std::uint32_t x = 0; x < w; ++x)
        gpu::writePixel(dest, out + std::size_t(x) * destBytes,
                        gpu::readPixel(source, in + std::size_t(x) * sourceBytes));
    }
    c.copyTexture->unlockRect(0);
  }
  c.copyStaging->unlockRect();
}

void applyTarget(Camera& c, gpu::Device& d) {
  CameraState& s = state();
  // A camera drawing to the display restores the back buffer only when an earlier camera moved off
  // it.
  if (c.renderImage == 0) {
    if (s.targetChanged) restoreBackBuffer(d);
    return;
  }
  // An image made as a render target is drawn into directly; one the program has since
  // replaced with an ordinary image no longer can be, so the camera's own target serves.
  gpu::Ref<gpu::Surface> target;
  gpu::Texture* imageTexture = image::imageTexture(c.renderImage);
  if (imageTexture && (imageTexture->usage() & gpu::kUsageRenderTarget))
    target = levelZero(imageTexture);
  if (!target && c.renderSurface) {
    // In mode 1 the image is an ordinary one, so this path serves; copying before the new frame is
    // drawn is why the image is a frame behind.
    if (c.renderMode == 1) copyLastFrame(c, d);
    target = c.renderSurface;
  }
  // Nothing to draw into: the camera falls back to the back buffer.
  if (!target) {
    if (s.targetChanged) restoreBackBuffer(d);
    return;
  }
  d.setRenderTarget(0, target.get());
  // Every image target draws with the one shared depth surface, which ensureSharedDepth made at
  // least as large as each target.
  d.setDepthStencilSurface(s.sharedDepth.get());
  s.targetChanged = true;
  // Only the camera's own surface is marked for copying; a directly drawn image needs no copy.
  if (c.renderMode == 1 && target == c.renderSurface) c.copyPending = true;
}

// The viewport as the target can hold it: the device refuses one that reaches past it.
void applyViewport(const CameraViewport& v, gpu::Device& d) {
  // Clamps against the target bound now, so applyTarget must run first. On a 640x480 target, x 600
  // with width 100 becomes x 600, width 40; the width is never below 1, and maxZ never below minZ.
  gpu::Ref<gpu::Surface> target = renderTarget(d);
  if (!target || target->width() == 0 || target->height() == 0) return;
  gpu::Viewport vp;
  vp.x = std::min(v.x, target->width() - 1);
  vp.y = std::min(v.y, target->height() - 1);
  vp.width = std::clamp(v.width, 1u, target->width() - vp.x);
  vp.height = std::clamp(v.height, 1u, target->height() - vp.y);
  vp.minZ = std::clamp(v.minZ, 0.0f, 1.0f);
  vp.maxZ = std::clamp(v.maxZ, vp.minZ, 1.0f);
  d.setViewport(vp);
}

void setClipPlaneZero(gpu::Device& d, bool on) {
  std::uint32_t planes = 0;
  d.getRenderState(gpu::RenderState::ClipPlaneEnable, &planes);
  // Only plane 0's bit changes; other planes keep their state.
  planes = on ? planes | gpu::clipPlaneBit(0) : planes & ~gpu::clipPlaneBit(0);
  d.setRenderState(gpu::RenderState::ClipPlaneEnable, planes);
}

// A camera that clips sets its own plane every time it is applied: two clipping cameras
// in a row each need their own plane and, when reflecting, their own mirrored view.
void applyClip(Camera& c, gpu::Device& d) {
  CameraState& s = state();
  if (c.clipMode == 0) {
    // lastClipMode holds the mode of the camera applied last, so the plane is switched off only
    // when that one clipped.
    if (s.lastClipMode != 0) setClipPlaneZero(d, false);
  } else {
    d.setClipPlane(0, c.clipPlane);
    setClipPlaneZero(d, true);
    // Mode 2 overwrites the view applyCamera just set with the camera's view combined with the
    // reflection in the clip plane; c.view itself stays unreflected.
    if (c.clipMode == 2) {
      const m3::Mat4 mirrored = m3::multiply(
          m3::reflect(c.clipPlane[0], c.clipPlane[1], c.clipPlane[2], c.clipPlane[3]),
          toMat4(c.view));
      gpu::Matrix m;
      std::memcpy(m.m, mirrored.m, sizeof m.m);
      d.setTransform(gpu::TransformState::View, m);
    }
  }
  s.lastClipMode = c.clipMode;
}

void clearView(const Camera& c, gpu::Device& d, bool colour) {
  // Colour only when asked; depth (to 1.0) only with a depth surface bound, and stencil (to 0)
  // only when its format has stencil bits. With no flags there is no clear call.
  std::uint32_t flags = colour ? gpu::kClearTarget : 0u;
  if (gpu::Ref<gpu::Surface> depth = depthSurface(d)) {
    flags |= gpu::kClearZBuffer;
    if (gpu::stencilBits(depth->format()) > 0) flags |= gpu::kClearStencil;
  }
  if (flags) d.clear(0, nullptr, flags, c.backdropColor, 1.0f, 0);
}

void setRendering(int number) {
  CameraState& s = state();
  s.drawing = number;
  // The number is mirrored into CoreData for other modules when CoreData has arrived.
  if (s.core) s.core->renderingCamera = number;
}

}  // namespace

void applyCamera(Camera& c) {
  gpu::Device* d = displayDevice();
  if (!d) return;
  // Order matters: the viewport is clamped to the target set here, and a reflecting clip replaces
  // the view transform set just before it.
  applyTarget(c, *d);
  gpu::Matrix m;
  std::memcpy(m.m, c.view, sizeof m.m);
  d->setTransform(gpu::TransformState::View, m);
  std::memcpy(m.m, c.projection, sizeof m.m);
  d->setTransform(gpu::TransformState::Projection, m);
  applyViewport(c.activeViewport, *d);
  applyClip(c, *d);
}

void clearCameraView(Camera& c) {
  if (gpu::Device* d = displayDevice()) clearView(c, *d, true);
}

void startCameraScene(int skipClear) {
  Camera* zero = findCamera(0);
  // The frame begins with camera 0; without one drawing stays -1 and nothing is applied. A nonzero
  // skipClear leaves the view uncleared, and the backdrop colour is cleared only when backdropOn.
  setRendering(zero ? 0 : -1);
  if (!zero) return;
  applyCamera(*zero);
  if (!skipClear) {
    if (gpu::Device* d = displayDevice()) clearView(*zero, *d, zero->backdropOn != 0);
  }
}

int finishCameraScene(int prepareNext) {
  CameraState& s = state();
  // upper_bound takes the lowest number above the one drawing, so cameras 0, 3 and 7 are drawn in
  // that order, and from -1 the lowest comes first. Past the last, the back buffer, camera 0's
  // full viewport and an unclipped plane are restored and 1 is returned; otherwise 0.
  auto next = s.cameras.upper_bound(s.drawing);
  if (next == s.cameras.end()) {
    setRendering(-1);
    gpu::Device* d = displayDevice();
    if (!d) return 1;
    if (s.targetChanged) restoreBackBuffer(*d);
    if (const Camera* zero = findCamera(0)) applyViewport(zero->fullViewport, *d);
    if (s.lastClipMode != 0) {
      setClipPlaneZero(*d, false);
      s.lastClipMode = 0;
    }
    return 1;
  }
  setRendering(next->first);
  // Any other value only moves the number on, leaving applying and clearing to the caller.
  if (prepareNext == 1) {
    Camera& c = *next->second;
    applyCamera(c);
    if (gpu::Device* d = displayDevice()) clearView(c, *d, c.backdropOn != 0);
  }
  return 0;
}

// ---- Render targets ------------------------------------------------------------------

void releaseSharedDepth() {
  CameraState& s = state();
  s.sharedDepth.reset();
  // Zero sizes let the next ensureSharedDepth size the surface from its request alone.
  s.sharedDepthWidth = s.sharedDepthHeight = 0;
}

void releaseRenderTarget(Camera& c) {
  // The image number, mode and size stay in the camera, so its target can be made again from them.
  c.renderTexture.reset();
  c.renderSurface.reset();
  c.copyTexture.reset();
  c.copySurface.reset();
  c.copyStaging.reset();
  c.copyPending = false;
}

bool makeRenderTarget(Camera& c, int imageNumber, int width, int height, int mode) {
  gpu::Device* d = displayDevice();
  if (!d) return false;
  // Any image already of that number goes first.
  image::removeImage(imageNumber);
  const gpu::Format back = backBufferFormat(*d);
  gpu::Ref<gpu::Texture> texture, copy;
  gpu::Ref<gpu::Surface> staging;
  // Mode 1 draws into a render-target texture of the back-buffer format, reads it back through a
  // system-memory surface and copies it into an ordinary A8R8G8B8 image. Other modes make the
  // image itself the render target, A8R8G8B8 for mode 2 and the back-buffer format otherwise.
  if (mode == 1) {
    // A full chain, as a texture made to be drawn with; the program reads the image.
    gpu::Texture* t = nullptr;
    if (width <= 0 || height <= 0 ||
        gpu::failed(d->createTexture(std::uint32_t(width), std::uint32_t(height), 0,
                                     gpu::kUsageRenderTarget, back, gpu::Pool::Default, &t)))
      return false;
    texture = gpu::Ref<gpu::Texture>::adopt(t);
    gpu::Surface* s = nullptr;
    if (gpu::failed(d->createOffscreenPlainSurface(std::uint32_t(width), std::uint32_t(height),
                                                   back, gpu::Pool::SystemMem, &s)))
      return false;
    staging = gpu::Ref<gpu::Surface>::adopt(s);
    if (!image::makeImageOfFormat(imageNumber, width, height, gpu::Format::A8R8G8B8)) return false;
    copy = gpu::Ref<gpu::Texture>(image::imageTexture(imageNumber));
  } else {
    const gpu::Format format = mode == 2 ? gpu::Format::A8R8G8B8 : back;
    if (!image::makeRenderTargetImage(imageNumber, width, height, format)) return false;
    texture = gpu::Ref<gpu::Texture>(image::imageTexture(imageNumber));
  }
  gpu::Ref<gpu::Surface> surface = levelZero(texture.get());
  // Each failure returns false before the camera is changed.
  if (!surface) return false;
  ensureSharedDepth(*d, std::uint32_t(width), std::uint32_t(height), back);

  c.renderTexture = texture;
  c.renderSurface = surface;
  c.copyTexture = copy;
  c.copySurface = levelZero(copy.get());
  c.copyStaging = staging;
  c.copyPending = false;
  c.renderImage = imageNumber;
  c.renderMode = mode;
  c.renderWidth = width;
  c.renderHeight = height;
  // The active viewport covers the whole image while fullViewport is kept; the display no longer
  // resizes it.
  c.activeViewport = {0, 0, std::uint32_t(width), std::uint32_t(height), 0.0f, 1.0f};
  c.viewportFollowsDisplay = false;
  return true;
}

}  // namespace vexlor::camera
