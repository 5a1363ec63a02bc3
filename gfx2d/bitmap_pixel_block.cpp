// Bitmaps to and from packed pixel blocks, the exchange format of memory blocks.
#include <algorithm>
#include <cstring>
#include <new>

#include "gfx2d/bitmap_module.h"
#include "platform/gpu/pixel_format.h"

namespace vexlor {

using namespace bitmap;

namespace {

// Rows are copied as they are when the depths agree, else pixel by pixel through
// 0xAARRGGBB; 16-bit block pixels are R5G6B5, as the engine stores every 16-bit colour.
void copyRow(const std::uint8_t* src, int srcBytes, gpu::Format srcFormat, std::uint8_t* dst,
             int dstBytes, gpu::Format dstFormat, int width) {
  // Equal byte widths copy the row whole. When bit counts match, blockFormat hands back the
  // surface format itself, so no conversion is needed.
  if (srcBytes == dstBytes) {
    std::memcpy(dst, src, std::size_t(width) * std::size_t(srcBytes));
    return;
  }
  // Otherwise each pixel is read in the block's format and written in the surface's, for example
  // from a 16-bit R5G6B5 block into a 32-bit surface.
  for (int x = 0; x < width; ++x)
    gpu::writePixel(dstFormat, dst + std::size_t(x) * dstBytes,
                    gpu::readPixel(srcFormat, src + std::size_t(x) * srcBytes));
}

// A block whose depth matches the surface is read in the surface's own format. Otherwise 16 means
// R5G6B5 and anything else means A8R8G8B8, so a 16-bit block on an X8R8G8B8 surface is read as
// R5G6B5.
gpu::Format blockFormat(int depth, gpu::Format surfaceFormat) {
  if (gpu::formatBits(surfaceFormat) == depth) return surfaceFormat;
  return depth == 16 ? gpu::Format::R5G6B5 : gpu::Format::A8R8G8B8;
}

}  // namespace

bool GetBitmapData(int bitmap, int release, int& width, int& height, int& depth,
                   std::uint8_t*& data, std::uint32_t& size) {
  // Any release value other than 1 only frees. The buffer must come from an earlier call because
  // delete[] is used, and width, height, depth and size stay as they were.
  if (release != 1) {
    delete[] data;
    data = nullptr;
    return false;
  }
  data = nullptr;
  size = 0;
  // The range is checked here without raising errors.
  if (!state().core || std::uint32_t(bitmap) > std::uint32_t(kMaxBitmap)) return false;
  BitmapRecord* r = findRecord(bitmap);
  if (!r) return false;
  gpu::Surface* s = surfaceOf(bitmap, *r);
  if (!s) return false;
  const int bytes = gpu::bytesPerPixel(s->format());
  // The record's size is cut to the surface, as in the effects' lock.
  const int w = std::max(0, std::min(r->width, int(s->width())));
  const int h = std::max(0, std::min(r->height, int(s->height())));
  // Computed in 64 bits, so 640 x 480 x 4 = 1228800 and larger products cannot wrap before the
  // cap, which keeps size within 32 bits.
  const std::uint64_t total = std::uint64_t(w) * std::uint64_t(h) * std::uint64_t(bytes);
  if (bytes == 0 || total == 0 || total > 0xFFFFFFF0u) return false;
  gpu::LockedRect locked;
  if (gpu::failed(s->lockRect(locked, nullptr, gpu::kLockReadOnly))) return false;
  // The buffer is allocated while the surface is locked, and the surface is unlocked whether or
  // not the allocation worked.
  std::uint8_t* buffer = new (std::nothrow) std::uint8_t[std::size_t(total)];
  if (buffer) {
    const std::size_t rowBytes = std::size_t(w) * std::size_t(bytes);
    // Rows are packed: the surface pitch may be wider than rowBytes, but the block's rows are not.
    for (int y = 0; y < h; ++y)
      std::memcpy(buffer + rowBytes * std::size_t(y),
                  static_cast<const std::uint8_t*>(locked.bits) + std::intptr_t(y) * locked.pitch,
                  rowBytes);
  }
  s->unlockRect();
  if (!buffer) return false;
  width = w;
  height = h;
  // The depth comes from the surface's bytes per pixel, not from the record's depth.
  depth = bytes * 8;
  data = buffer;
  size = std::uint32_t(total);
  return true;
}

void MakeBitmapFromData(int depth, int bitmap, int width, int height, const std::uint8_t* data,
                        std::uint32_t size) {
  BitmapState& s = state();
  if (!s.core || !data || std::uint32_t(bitmap) > std::uint32_t(kMaxBitmap)) return;
  if (width <= 0 || height <= 0 || (depth != 16 && depth != 32)) return;
  const int blockBytes = depth / 8;
  // The header comes from a program's memory block: it must not promise more than is there.
  if (std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(blockBytes) > size) return;

  // Bitmap 0 is never made again: it keeps the screen's record, and its surface is the back
  // buffer.
  BitmapRecord* r = findRecord(bitmap);
  if (bitmap > 0 && (!r || r->width != width || r->height != height || r->depth != depth)) {
    gpu::Format format = s.format;
    // For example, when the bitmap format is R5G6B5 and the block is 32-bit, the bitmap is remade
    // as X8R8G8B8.
    if (gpu::formatBits(format) != depth) format = depth == 16 ? gpu::Format::R5G6B5 : gpu::Format::X8R8G8B8;
    r = makeRecord(bitmap, width, height, format);
  }
  if (!r) return;
  gpu::Surface* surface = surfaceOf(bitmap, *r);
  if (!surface) return;
  const gpu::Format format = surface->format();
  const int bytes = gpu::bytesPerPixel(format);
  // Only 2- and 4-byte surfaces are written to.
  if (bytes != 2 && bytes != 4) return;
  gpu::LockedRect locked;
  if (gpu::failed(surface->lockRect(locked, nullptr, 0))) return;
  // The screen keeps its size: only the part of the block that fits lands on it.
  const int w = std::min(width, int(surface->width()));
  const int h = std::min(height, int(surface->height()));
  const gpu::Format source = blockFormat(depth, format);
  // Block rows stay width x bytes apart even when fewer columns fit, so each row's left part is
  // taken.
  const std::size_t blockPitch = std::size_t(width) * std::size_t(blockBytes);
  for (int y = 0; y < h; ++y)
    copyRow(data + blockPitch * std::size_t(y), blockBytes, source,
            static_cast<std::uint8_t*>(locked.bits) + std::intptr_t(y) * locked.pitch, bytes,
            format, w);
  surface->unlockRect();
}

}  // namespace vexlor
