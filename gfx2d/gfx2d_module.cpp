#include "gfx2d/gfx2d_module.h"

#include "core/link_table.h"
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

void releaseLineBuffer() {
  if (moduleState.lineBuffer) moduleState.lineBuffer->release();
  moduleState.lineBuffer = nullptr;
}

// The line buffer belongs to the device it was made on: it goes at every device release
// and module restart, and is made when a device is there to make it.
void makeLineBuffer() {
  gpu::Device* device = displayDevice();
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
  releaseLineBuffer();
  makeLineBuffer();
}

void destruct() {
  releaseLock();
  releaseLineBuffer();
}

void setErrorHandler(int* cell) { moduleState.errorCell = cell; }

void passCoreData(CoreData* data) {
  moduleState.core = data;
  makeLineBuffer();
  recomputeBytesPerPixel();
}

void refreshD3D(int mode) {
  if (mode == 0) {
    // The surfaces are about to be re-created: a lock left on one would point at
    // memory the device no longer draws into.
    releaseLock();
    releaseLineBuffer();
  } else if (mode == 1) {
    makeLineBuffer();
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
