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

void releaseBuffers() {
  for (gpu::VertexBuffer** vb : {&moduleState.lineBuffer, &moduleState.gradientBuffer}) {
    if (*vb) (*vb)->release();
    *vb = nullptr;
  }
}

// The line and gradient buffers belong to the device they were made on: they go at every
// device release and module restart, and are made when a device is there to make them.
// Both are made once and filled again for every line or shaded box.
void makeBuffers() {
  gpu::Device* device = displayDevice();
  if (!device) return;
  gpu::VertexBuffer* vb = nullptr;
  if (!moduleState.lineBuffer &&
      gpu::succeeded(device->createVertexBuffer(kLineBufferBytes, gpu::kUsageWriteOnly,
                                                gpu::kFvfXyzRhw | gpu::kFvfDiffuse, gpu::Pool::Default, &vb)))
    moduleState.lineBuffer = vb;
  vb = nullptr;
  if (!moduleState.gradientBuffer &&
      gpu::succeeded(device->createVertexBuffer(4 * kGradientVertexBytes, 0,
                                                gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1,
                                                gpu::Pool::Default, &vb)))
    moduleState.gradientBuffer = vb;
}

void recomputeBytesPerPixel() {
  CoreData* core = moduleState.core;
  moduleState.bytesPerPixel = core ? formatBitsOf(core->currentSurface) / 8 : 0;
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  releaseLock();
  moduleState.lock = PixelLock{};
  releaseBuffers();
  makeBuffers();
}

void destruct() {
  releaseLock();
  releaseBuffers();
}

void setErrorHandler(int* cell) { moduleState.errorCell = cell; }

void passCoreData(CoreData* data) {
  moduleState.core = data;
  makeBuffers();
  recomputeBytesPerPixel();
}

void refreshD3D(int mode) {
  if (mode == 0) {
    // The surfaces are about to be re-created: a lock left on one would point at
    // memory the device no longer draws into.
    releaseLock();
    releaseBuffers();
  } else if (mode == 1) {
    makeBuffers();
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
