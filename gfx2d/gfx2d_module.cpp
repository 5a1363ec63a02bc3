#include "gfx2d/gfx2d_module.h"

#include "gfx2d/gfx2d_state.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/gfx2d.h"

namespace vexlor {

namespace gfx2d {

namespace gpu = platform::gpu;

// Constant-initialised so that Dot's hot path reads it with no guard.
constinit Gfx2DState moduleState{};

namespace {

constexpr std::uint32_t kLineBufferBytes = 4 * 20;

gpu::Device* queryDevice() {
  auto get = GetLinkTable().display.GetDevice;
  return get ? get() : nullptr;
}

void releaseLineBuffer() {
  if (moduleState.lineBuffer) moduleState.lineBuffer->release();
  moduleState.lineBuffer = nullptr;
}

// The line buffer belongs to one device: made again whenever the device changes.
void refreshDevice() {
  gpu::Device* device = queryDevice();
  if (device != moduleState.device) releaseLineBuffer();
  moduleState.device = device;
  if (device && !moduleState.lineBuffer) {
    gpu::VertexBuffer* vb = nullptr;
    if (gpu::succeeded(device->createVertexBuffer(kLineBufferBytes, gpu::kUsageWriteOnly,
                                                  gpu::kFvfXyzRhw | gpu::kFvfDiffuse,
                                                  gpu::Pool::Default, &vb)))
      moduleState.lineBuffer = vb;
  }
}

void recomputeBytesPerPixel() {
  CoreData* core = moduleState.core;
  moduleState.bytesPerPixel = core ? formatBitsOf(core->currentSurface) / 8 : 0;
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  releaseLock();
  moduleState.lock = PixelLock{};
  refreshDevice();
}

void destruct() {
  releaseLock();
  releaseLineBuffer();
  moduleState.device = nullptr;
}

void setErrorHandler(int* cell) { moduleState.errorCell = cell; }

void passCoreData(CoreData* data) {
  moduleState.core = data;
  refreshDevice();
  recomputeBytesPerPixel();
}

void refreshD3D(int mode) {
  if (mode == 0) {
    // The surfaces are about to be re-created: a lock left on one would point at
    // memory the device no longer draws into.
    releaseLock();
    releaseLineBuffer();
    moduleState.device = nullptr;
  } else if (mode == 1) {
    refreshDevice();
    recomputeBytesPerPixel();
  }
}

}  // namespace

int formatBitsOf(gpu::Surface* surface) {
  return surface ? gpu::formatBits(surface->format()) : 0;
}

}  // namespace gfx2d

void fillGfx2DLink(Gfx2DLink& link) {
  link.life.Constructor = gfx2d::construct;
  link.life.Destructor = gfx2d::destruct;
  link.life.SetErrorHandler = gfx2d::setErrorHandler;
  link.life.PassCoreData = gfx2d::passCoreData;
  link.life.RefreshD3D = gfx2d::refreshD3D;
  link.Box = Box;
  link.Ink = Ink;
  link.Circle = Circle;
  link.CopyArea = CopyArea;
}

}  // namespace vexlor
