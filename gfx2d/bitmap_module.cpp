// The bitmap store, its lifecycle, making and deleting bitmaps, the current bitmap and
// the queries.
#include "gfx2d/bitmap_module.h"

#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/bitmap.h"

namespace vexlor {

namespace bitmap {

namespace {

// Tried in this order for the depth-stencil surface of every bitmap.
constexpr gpu::Format kDepthCandidates[] = {
    gpu::Format::D24S8, gpu::Format::D16Lockable, gpu::Format::D32,    gpu::Format::D15S1,
    gpu::Format::D16,   gpu::Format::D24X8,       gpu::Format::D24X4S4};

// Walks kDepthCandidates in order and returns the first format that passes two checks on adapter 0
// with the hardware device type: the adapter accepts it as a depth-stencil surface with
// backFormat, and it pairs with backFormat as the render target. Returns Unknown when graphics is
// null or no candidate passes, and makeRecord then asks for depth surfaces in Unknown.
gpu::Format chooseDepthFormat(gpu::Graphics* graphics, gpu::Format backFormat) {
  if (!graphics) return gpu::Format::Unknown;
  for (gpu::Format f : kDepthCandidates) {
    if (gpu::succeeded(graphics->checkDeviceFormat(0, gpu::DeviceType::Hal, backFormat,
                                                   gpu::kUsageDepthStencil,
                                                   gpu::ResourceType::Surface, f)) &&
        gpu::succeeded(
            graphics->checkDepthStencilMatch(0, gpu::DeviceType::Hal, backFormat, backFormat, f)))
      return f;
  }
  return gpu::Format::Unknown;
}

// Sets the format for bitmaps made from now on. Bytes per pixel is the bit count divided by 8 in
// whole numbers, so a 32-bit format gives 4 and a 16-bit one gives 2.
void setFormat(gpu::Format format) {
  BitmapState& s = state();
  s.format = format;
  s.bitsPerPixel = gpu::formatBits(format);
  s.bytesPerPixel = s.bitsPerPixel / 8;
}

// Unknown until CoreData with a back buffer has been passed in.
gpu::Format backBufferFormat() {
  CoreData* core = state().core;
  return core && core->backBuffer ? core->backBuffer->format() : gpu::Format::Unknown;
}

// Everything made on the device goes, and the screen is the target again: bitmaps do not
// outlive the device they were made on.
void releaseAll() {
  BitmapState& s = state();
  // Drawing goes back to the screen before the store is cleared, so CoreData's current surface
  // never names a surface that leaves with its record.
  if (s.core && s.core->currentBitmap != 0) makeCurrent(0, nullptr);
  // Drops every record, including the screen's record at key 0.
  s.store.clear();
  s.graphics.reset();
}

// Done whenever CoreData arrives and after every device re-creation.
void setUp() {
  BitmapState& s = state();
  gpu::Graphics* graphics = nullptr;
  // getGraphics runs only when the display has a device; otherwise graphics stays null and the
  // depth format below becomes Unknown.
  if (gpu::Device* device = displayDevice()) device->getGraphics(&graphics);
  s.graphics = gpu::Ref<gpu::Graphics>::adopt(graphics);
  // Every set-up makes the bitmap format follow the back buffer again, replacing any format
  // SetBitmapFormat chose earlier.
  setFormat(backBufferFormat());
  // The depth format is chosen against the bitmap format just set.
  s.depthFormat = chooseDepthFormat(s.graphics.get(), s.format);
  // Record 0 stands for the screen. It has no surface of its own and takes the display's size,
  // plus the depth of the surface being drawn on at set-up, or 0 when that surface or the core is
  // missing.
  BitmapRecord screen;
  if (CoreData* core = s.core) {
    screen.width = core->displayWidth;
    screen.height = core->displayHeight;
    screen.depth = core->currentSurface ? gpu::formatBits(core->currentSurface->format()) : 0;
  }
  // Writing key 0 makes the screen's record exist again after releaseAll, so existing(0) finds it.
  s.store[0] = screen;
  // Points the device and CoreData at the back buffer.
  makeCurrent(0, nullptr);
}

// A fresh store: nothing of an earlier engine's device may be touched here.
void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  BitmapState& s = state();
  // Only the store and graphics are reset; core and errorCell keep what they held.
  s.store.clear();
  s.graphics.reset();
}

void destruct() { releaseAll(); }

void setErrorHandler(int* cell) { state().errorCell = cell; }

// A null pointer only clears core, and the commands that test state().core then do nothing.
void passCoreData(CoreData* data) {
  state().core = data;
  if (data) setUp();
}

// Mode 0 drops every bitmap before the device goes away, and mode 1 rebuilds the screen record and
// depth format once it is back. Other modes do nothing. Bitmaps above 0 are not made again.
void refreshD3D(int mode) {
  if (mode == 0) {
    releaseAll();
  } else if (mode == 1) {
    setUp();
  }
}

}  // namespace

// A function-local static, built on its first call and shared by every file of the module.
BitmapState& state() {
  static BitmapState s;
  return s;
}

// The unsigned cast folds negatives into the upper bound: -1 becomes 4294967295, above 22000000,
// so only 0 to kMaxBitmap pass.
bool checkNumber(int bitmap) {
  if (std::uint32_t(bitmap) > std::uint32_t(kMaxBitmap)) {
    RaiseRuntimeError(1001);
    return false;
  }
  return true;
}

// Subtracting 1 after the cast maps 1 to kMaxBitmap onto 0 to kMaxBitmap-1. 0 becomes 4294967295,
// so 0 and negative numbers fail with 1001 in one compare.
bool checkCreatableNumber(int bitmap) {
  if (std::uint32_t(bitmap) - 1u > std::uint32_t(kMaxBitmap - 1)) {
    RaiseRuntimeError(1001);
    return false;
  }
  return true;
}

// Returns the address of the map's element, which std::map keeps valid until that record is
// erased.
BitmapRecord* findRecord(int bitmap) {
  auto& store = state().store;
  auto it = store.find(bitmap);
  return it == store.end() ? nullptr : &it->second;
}

// The range error 1001 is checked before the existence error 1002, and at most one of them is
// raised.
BitmapRecord* existing(int bitmap) {
  if (!checkNumber(bitmap)) return nullptr;
  BitmapRecord* r = findRecord(bitmap);
  if (!r) RaiseRuntimeError(1002);
  return r;
}

gpu::Surface* surfaceOf(int bitmap, BitmapRecord& record) {
  // Bitmap 0 never uses record.surface; its pixels are the back buffer held in CoreData.
  if (bitmap != 0) return record.surface.get();
  CoreData* core = state().core;
  return core ? core->backBuffer : nullptr;
}

gpu::Ref<gpu::Surface> makeScratchTarget(int width, int height, gpu::Format format) {
  gpu::Device* device = displayDevice();
  gpu::Surface* s = nullptr;
  // Sizes of zero or below fail before the device is asked. The final true asks for a lockable
  // target, which the lock-based effects and the pixel-block copies need.
  if (!device || width <= 0 || height <= 0 ||
      gpu::failed(device->createRenderTarget(std::uint32_t(width), std::uint32_t(height), format,
                                             gpu::MultiSample::None, 0, true, &s)))
    return nullptr;
  return gpu::Ref<gpu::Surface>::adopt(s);
}

void removeRecord(int bitmap) {
  BitmapState& s = state();
  auto it = s.store.find(bitmap);
  // A missing number is ignored without an error; callers raise 1002 themselves when it matters.
  if (it == s.store.end()) return;
  // CoreData must never point at a surface that is about to go.
  if (bitmap != 0 && s.core && s.core->currentBitmap == bitmap) makeCurrent(0, nullptr);
  s.store.erase(it);
}

BitmapRecord* makeRecord(int bitmap, int width, int height, gpu::Format format) {
  BitmapState& s = state();
  // The old record goes first, even if the new surface then fails, so a failed remake leaves that
  // number with no bitmap.
  removeRecord(bitmap);
  gpu::Ref<gpu::Surface> surface = makeScratchTarget(width, height, format);
  if (!surface) {
    ShowErrorMessage("Failed to create new bitmap");
    return nullptr;
  }
  BitmapRecord r;
  r.surface = std::move(surface);
  gpu::Surface* depth = nullptr;
  // A missing depth surface is not an error. The record keeps an empty depthSurface, and
  // makeCurrent then binds null as the depth-stencil surface.
  if (gpu::succeeded(displayDevice()->createDepthStencilSurface(std::uint32_t(width),
                                                         std::uint32_t(height), s.depthFormat,
                                                         gpu::MultiSample::None, 0, true, &depth)))
    r.depthSurface = gpu::Ref<gpu::Surface>::adopt(depth);
  r.width = width;
  r.height = height;
  // The depth comes from the colour format, in bits per pixel.
  r.depth = gpu::formatBits(format);
  // The record is moved into the map, and the pointer returned is to the stored element, not to
  // the local.
  return &(s.store[bitmap] = std::move(r));
}

void makeCurrent(int bitmap, BitmapRecord* record) {
  BitmapState& s = state();
  CoreData* core = s.core;
  if (!core) return;
  gpu::Surface* target = core->backBuffer;
  gpu::Surface* depth = core->depthBuffer;
  // With bitmap 0 or a null record, the back buffer and the core's depth buffer are used and 0 is
  // stored as the current bitmap.
  if (bitmap != 0 && record) {
    target = record->surface.get();
    depth = record->depthSurface.get();
  } else {
    bitmap = 0;
  }
  // Box, Cls and text draw on the device's target; dots and copies on CoreData's surface.
  gpu::Device* device = displayDevice();
  // The device is retargeted only when both it and the target exist, but CoreData below is updated
  // either way.
  if (device && target) {
    device->setRenderTarget(0, target);
    device->setDepthStencilSurface(depth);
  }
  core->currentSurface = target;
  core->currentBitmap = bitmap;
}

}  // namespace bitmap

using namespace bitmap;

void fillBitmapLink(BitmapLink& link) {
  link.life.Constructor = construct;
  link.life.Destructor = destruct;
  link.life.SetErrorHandler = setErrorHandler;
  link.life.PassCoreData = passCoreData;
  link.life.RefreshD3D = refreshD3D;
  link.GetBitmapData = GetBitmapData;
  link.MakeBitmapFromData = MakeBitmapFromData;
}

// ---- Commands ------------------------------------------------------------------------

void CreateBitmap(int bitmap, int width, int height) {
  // The range is checked before anything is made, and the bitmap takes the current bitmap format.
  if (!state().core || !checkCreatableNumber(bitmap)) return;
  BitmapRecord* r = makeRecord(bitmap, width, height, state().format);
  if (!r) return;
  // The new bitmap becomes current so that the clear below reaches it, and it stays the drawing
  // target afterwards.
  makeCurrent(bitmap, r);
  std::uint32_t flags = gpu::kClearTarget;
  // Colour is always cleared. Depth is cleared only when a depth surface was made, and stencil
  // only when that format has stencil bits.
  if (r->depthSurface) {
    flags |= gpu::kClearZBuffer;
    if (gpu::stencilBits(r->depthSurface->format()) > 0) flags |= gpu::kClearStencil;
  }
  // Clears the whole target, with no rectangles, to colour 0, depth 1.0 and stencil 0.
  displayDevice()->clear(0, nullptr, flags, 0, 1.0f, 0);
}

void DeleteBitmap(int bitmap) {
  if (!state().core || !checkCreatableNumber(bitmap)) return;
  // The range error 1001 comes first, so bitmap 0 can never be deleted; a missing bitmap then
  // raises 1002.
  if (!findRecord(bitmap)) {
    RaiseRuntimeError(1002);
    return;
  }
  removeRecord(bitmap);
  // Deleting always leaves the screen as the drawing target, even if another bitmap was current.
  makeCurrent(0, nullptr);
}

void SetCurrentBitmap(int bitmap) {
  if (!state().core) return;
  if (BitmapRecord* r = existing(bitmap)) makeCurrent(bitmap, r);
}

int CurrentBitmap() {
  CoreData* core = state().core;
  return core ? core->currentBitmap : 0;
}

// An out-of-range number raises 1001, but a missing bitmap only returns 0 and never raises 1002.
int BitmapExist(int bitmap) {
  if (!checkNumber(bitmap)) return 0;
  return findRecord(bitmap) ? 1 : 0;
}

namespace {

// Field is a pointer to an int member of BitmapRecord. A missing or out-of-range bitmap gives 0
// after existing has raised its error.
template <class Field>
int recordField(int bitmap, Field field) {
  BitmapRecord* r = existing(bitmap);
  return r ? r->*field : 0;
}

// Looks up the record without raising errors. With no core, CurrentBitmap is 0, so the screen
// record is read while it exists.
template <class Field>
int currentField(Field field) {
  BitmapRecord* r = findRecord(CurrentBitmap());
  return r ? r->*field : 0;
}

}  // namespace

// For bitmap 0 these read the screen record built from the display's size, not the back buffer's
// size.
int BitmapWidth(int bitmap) { return recordField(bitmap, &BitmapRecord::width); }
int BitmapHeight(int bitmap) { return recordField(bitmap, &BitmapRecord::height); }
int BitmapDepth(int bitmap) { return recordField(bitmap, &BitmapRecord::depth); }
int BitmapMirrored(int bitmap) { return recordField(bitmap, &BitmapRecord::mirrored); }
int BitmapFlipped(int bitmap) { return recordField(bitmap, &BitmapRecord::flipped); }
int CurrentBitmapWidth() { return currentField(&BitmapRecord::width); }
int CurrentBitmapHeight() { return currentField(&BitmapRecord::height); }
int CurrentBitmapDepth() { return currentField(&BitmapRecord::depth); }
int CurrentBitmapMirrored() { return currentField(&BitmapRecord::mirrored); }
int CurrentBitmapFlipped() { return currentField(&BitmapRecord::flipped); }

void SetBitmapFormat(int format) {
  // -1 selects the back buffer's format. Any other value is taken as a format value as it stands,
  // and bits and bytes per pixel follow from formatBits.
  bitmap::setFormat(format == -1 ? bitmap::backBufferFormat() : static_cast<gpu::Format>(format));
}

}  // namespace vexlor
