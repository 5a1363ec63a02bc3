// Arbitrary bytes as a memory block turned into a bitmap, the screen, an image, a sound,
// a mesh and an array. Bitmaps and images are real (on a device of the fuzzer's own, as the
// display module would hand it over, with no window); the sound and
// mesh sides are stand-ins that read every byte they are given, so a header that
// promises more than its block holds shows up under AddressSanitizer. A block with a
// good pixel header that made a bitmap or an image must come back from it byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core_data.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/bitmap.h"
#include "vexlor/image.h"
#include "vexlor/memblock.h"

namespace {

int errorCell = 0;
volatile unsigned sink = 0;

void touch(const unsigned char* data, std::size_t size) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += data[i];
  sink = sink + sum;
}

void makeSound(int, int, int, int, const unsigned char* data, int size, vexlor::WaveFormat) {
  if (size < 0) __builtin_trap();
  touch(data, std::size_t(size));
}

void makeMesh(int, std::uint32_t, int vertexSize, const unsigned char* vertices, int count) {
  if (vertexSize <= 0 || count < 0) __builtin_trap();
  touch(vertices, std::size_t(vertexSize) * std::size_t(count));
}

bool samePrefix(int a, int b, std::size_t bytes) {
  if (std::size_t(vexlor::GetMemoryBlockSize(b)) != bytes) return false;
  return std::memcmp(reinterpret_cast<const void*>(vexlor::GetMemoryBlockPtr(a)),
                     reinterpret_cast<const void*>(vexlor::GetMemoryBlockPtr(b)), bytes) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace gpu = vexlor::platform::gpu;
  static gpu::Device* device = nullptr;
  static gpu::Surface* back = nullptr;
  gpu::Graphics* graphics = gpu::Graphics::create(gpu::kSdkVersion);
  gpu::PresentParameters pp;
  pp.backBufferWidth = 64;
  pp.backBufferHeight = 48;
  pp.backBufferFormat = gpu::Format::X8R8G8B8;
  pp.backBufferCount = 1;
  pp.windowed = true;
  pp.flags = gpu::kPresentFlagLockableBackBuffer;
  pp.presentationInterval = gpu::kPresentIntervalImmediate;
  if (!graphics ||
      graphics->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateHardwareVertexProcessing, pp,
                             &device) != gpu::kOk ||
      device->getBackBuffer(0, 0, &back) != gpu::kOk)
    std::abort();

  vexlor::FillCoreData();
  vexlor::SetErrorHandler(&errorCell);
  vexlor::CoreData* core = vexlor::GetCoreData();
  core->currentSurface = core->backBuffer = back;
  core->displayWidth = 64;
  core->displayHeight = 48;
  core->displayDepth = 32;
  vexlor::LinkTable& t = vexlor::GetLinkTable();
  t.display.GetDevice = [] { return device; };
  t.sound.MakeSoundFromData = makeSound;
  t.object.meshData.MakeMeshFromData = makeMesh;
  for (vexlor::ModuleLink* m : {&t.image.life, &t.bitmap.life, &t.memblock.life}) {
    m->Constructor(0, 0, 0, 0);
    m->SetErrorHandler(&errorCell);
    m->PassCoreData(core);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vexlor;
  if (size == 0 || size > (1u << 20)) return 0;
  if (MemoryBlockExist(1)) DeleteMemoryBlock(1);
  MakeMemoryBlock(1, int(size));
  std::memcpy(reinterpret_cast<void*>(GetMemoryBlockPtr(1)), data, size);

  // What a good pixel header promises: the header and its rows.
  std::uint32_t header[3] = {0, 0, 0};
  if (size >= 12) std::memcpy(header, data, 12);
  const std::uint64_t rows = std::uint64_t(header[0]) * header[1] * (header[2] / 8);
  const bool pixels = size >= 12 && std::int32_t(header[0]) > 0 && std::int32_t(header[1]) > 0 &&
                      (header[2] == 16 || header[2] == 32) && rows <= size - 12;

  MakeBitmapFromMemoryBlock(1, 1);
  if (pixels && BitmapExist(1)) {
    MakeMemoryBlockFromBitmap(2, 1);
    if (!samePrefix(1, 2, std::size_t(12 + rows))) __builtin_trap();
  }
  if (BitmapExist(1)) DeleteBitmap(1);
  MakeBitmapFromMemoryBlock(0, 1);

  MakeImageFromMemoryBlock(1, 1);
  if (pixels && ImageExist(1)) {
    MakeMemoryBlockFromImage(2, 1);
    if (!samePrefix(1, 2, std::size_t(12 + rows))) __builtin_trap();
  }
  if (ImageExist(1)) DeleteImage(1);

  MakeSoundFromMemoryBlock(1, 1);
  MakeMeshFromMemoryBlock(1, 1);

  ArrayTable a = ArrayCreate(nullptr, 131, 4);  // five 13-byte elements
  a = ArrayPrepend(a);
  MakeArrayFromMemoryBlock(a, 1);
  MakeMemoryBlockFromArray(3, a);
  ArrayFree(a);

  errorCell = 0;
  return 0;
}
