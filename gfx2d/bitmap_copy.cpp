// Loading image files into bitmaps and copying between bitmaps.
#include <algorithm>
#include <cstring>
#include <string>

#include "gfx2d/bitmap_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/imagefile/image_file.h"
#include "vexlor/bitmap.h"

namespace vexlor {

namespace bitmap {

namespace {

namespace imagefile = platform::imagefile;

// The name as the media hooks leave it: they may replace it in place with a longer path.
std::string resolvedName(const char* file) {
  CoreData* core = state().core;
  std::string name(file);
  if (core && core->ResolveMediaPath) {
    constexpr std::size_t kRoom = 1024;  // more than the longest path the hook builds
    std::string buffer(std::max(name.size() + 1, kRoom), '\0');
    std::memcpy(buffer.data(), name.c_str(), name.size() + 1);
    core->ResolveMediaPath(buffer.data(), unsigned(buffer.size()));
    name.assign(buffer.c_str());
  }
  return name;
}

// Reads the file into a new lockable render target of its own size in `format`; null
// when the file cannot be read in that format.
gpu::Ref<gpu::Surface> loadIntoTarget(const std::string& path, gpu::Format format) {
  CoreData* core = state().core;
  if (core->UnlockMediaFile) core->UnlockMediaFile(path.c_str());
  imagefile::LoadOptions options;
  options.format = format;
  options.filter = imagefile::Filter::None;
  options.colorKey = 0;
  imagefile::Image image;
  std::string error;
  bool loaded = imagefile::loadFile(path, options, image, error);
  if (core->RelockMediaFile) core->RelockMediaFile(path.c_str());
  if (!loaded || image.levels.empty() || image.format != options.format) return nullptr;

  const imagefile::Level& level = image.levels[0];
  gpu::Ref<gpu::Surface> target = makeScratchTarget(int(level.width), int(level.height), format);
  if (!target) return nullptr;
  gpu::LockedRect locked;
  if (gpu::failed(target->lockRect(locked, nullptr, 0))) return nullptr;
  const std::size_t rowBytes = std::min<std::size_t>(level.pitch, gpu::rowBytes(format, level.width));
  for (std::uint32_t y = 0; y < level.height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                level.bytes.data() + std::size_t(y) * level.pitch, rowBytes);
  target->unlockRect();
  return target;
}

// Copies pixels between two locked areas, converting when the formats differ.
void copyPixel(gpu::Format from, const std::uint8_t* src, gpu::Format to, std::uint8_t* dst,
               int bytes) {
  if (from == to)
    std::memcpy(dst, src, std::size_t(bytes));
  else
    gpu::writePixel(to, dst, gpu::readPixel(from, src));
}

}  // namespace

}  // namespace bitmap

using namespace bitmap;

void LoadBitmap(const char* file, int bitmap) {
  BitmapState& s = state();
  if (!s.core || !checkNumber(bitmap)) return;
  if (!file) {
    RaiseRuntimeError(1003);
    return;
  }
  BitmapRecord* record = findRecord(bitmap);
  gpu::Surface* own = record ? surfaceOf(bitmap, *record) : nullptr;
  const gpu::Format format = own ? own->format() : s.format;

  gpu::Ref<gpu::Surface> loaded = loadIntoTarget(resolvedName(file), format);
  if (!loaded) {
    RaiseRuntimeError(1003);
    return;
  }
  const int fileWidth = int(loaded->width()), fileHeight = int(loaded->height());
  if (record) {
    if (own) {
      // The screen's record is the display's size; never reach past its back buffer.
      const int w = std::min({fileWidth, record->width, int(own->width())});
      const int h = std::min({fileHeight, record->height, int(own->height())});
      if (w > 0 && h > 0) {
        gpu::Rect area{0, 0, w, h};
        displayDevice()->stretchRect(loaded.get(), &area, own, &area, gpu::TextureFilter::None);
      }
    }
  } else {
    record = makeRecord(bitmap, fileWidth, fileHeight, format);
    if (!record) return;
    displayDevice()->stretchRect(loaded.get(), nullptr, record->surface.get(), nullptr,
                          gpu::TextureFilter::None);
  }
  makeCurrent(bitmap, record);
}

void LoadBitmap(const char* file) { LoadBitmap(file, 0); }

void CopyBitmap(int from, int to) {
  BitmapState& s = state();
  if (!s.core || !checkNumber(from) || !checkNumber(to)) return;
  if (from == to) {
    RaiseRuntimeError(1001);
    return;
  }
  BitmapRecord* source = existing(from);
  if (!source) return;
  BitmapRecord* dest = existing(to);
  if (!dest) return;
  gpu::Surface* src = surfaceOf(from, *source);
  gpu::Surface* dst = surfaceOf(to, *dest);
  if (!src || !dst || !displayDevice()) return;
  const int w = std::min({source->width, dest->width, int(src->width()), int(dst->width())});
  const int h = std::min({source->height, dest->height, int(src->height()), int(dst->height())});
  if (w <= 0 || h <= 0) return;
  gpu::Rect area{0, 0, w, h};
  displayDevice()->stretchRect(src, &area, dst, &area, gpu::TextureFilter::None);
}

void CopyBitmap(int from, int left, int top, int right, int bottom, int to, int toLeft,
                int toTop, int toRight, int toBottom) {
  BitmapState& s = state();
  if (!s.core || !checkNumber(from) || !checkNumber(to)) return;
  BitmapRecord* source = existing(from);
  if (!source) return;
  BitmapRecord* dest = existing(to);
  if (!dest) return;
  gpu::Surface* src = surfaceOf(from, *source);
  gpu::Surface* dst = surfaceOf(to, *dest);
  if (!src || !dst || !displayDevice()) return;

  // Within one surface the copy reads from a snapshot, so overlapping areas copy whole.
  gpu::Ref<gpu::Surface> snapshot;
  if (src == dst) {
    snapshot = makeScratchTarget(int(src->width()), int(src->height()), src->format());
    if (!snapshot ||
        gpu::failed(displayDevice()->stretchRect(src, nullptr, snapshot.get(), nullptr,
                                          gpu::TextureFilter::None)))
      return;
    src = snapshot.get();
  }

  const gpu::Rect sr{left, top, right, bottom};
  const gpu::Rect dr{toLeft, toTop, toRight, toBottom};
  if (std::int64_t(right) - left == std::int64_t(toRight) - toLeft) {
    // Rectangles outside their surfaces are refused by the device: nothing is copied.
    displayDevice()->stretchRect(src, &sr, dst, &dr, gpu::TextureFilter::None);
    return;
  }

  // Different widths: every destination pixel takes the source pixel its position
  // scales back to. The locks refuse rectangles that leave their surfaces (or are
  // empty), so the scaling below never divides by zero or reads outside.
  gpu::LockedRect in, out;
  if (gpu::failed(src->lockRect(in, &sr, gpu::kLockReadOnly))) return;
  if (gpu::failed(dst->lockRect(out, &dr, 0))) {
    src->unlockRect();
    return;
  }
  const gpu::Format inFormat = src->format(), outFormat = dst->format();
  const int inBytes = gpu::bytesPerPixel(inFormat), outBytes = gpu::bytesPerPixel(outFormat);
  const int sw = sr.width(), sh = sr.height(), dw = dr.width(), dh = dr.height();
  const double sx = double(sw) / double(dw), sy = double(sh) / double(dh);
  if ((inBytes == 2 || inBytes == 4) && (outBytes == 2 || outBytes == 4)) {
    for (int j = 0; j < dh; ++j) {
      const int y = std::min(int(j * sy), sh - 1);
      const std::uint8_t* srcRow = static_cast<const std::uint8_t*>(in.bits) + std::intptr_t(y) * in.pitch;
      std::uint8_t* dstRow = static_cast<std::uint8_t*>(out.bits) + std::intptr_t(j) * out.pitch;
      for (int i = 0; i < dw; ++i) {
        const int x = std::min(int(i * sx), sw - 1);
        copyPixel(inFormat, srcRow + std::size_t(x) * inBytes, outFormat,
                  dstRow + std::size_t(i) * outBytes, outBytes);
      }
    }
  }
  dst->unlockRect();
  src->unlockRect();
}

}  // namespace vexlor
