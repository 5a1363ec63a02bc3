// Texel access (locks, pixels, translucency, pixel blocks), sampling settings and icons.
#include <algorithm>
#include <cstring>
#include <vector>

#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/os/window.h"
#include "vexlor/image.h"

namespace vexlor {

namespace gpu = platform::gpu;

namespace {

// The texel at (row, column) of a locked 32-bit image, or null when it lies outside the
// locked level: a program's row or column never reaches memory beyond the lock.
std::uint8_t* lockedTexel(const image::ImageRecord& r, int row, int column) {
  // Only 4-byte formats are addressable here. Bounds are checked against the texture level, not
  // the record's width. For example, pitch 1024, row 2 and column 3 give byte offset 2 × 1024 + 3
  // × 4 = 2060.
  const gpu::SurfaceDesc level = image::levelZero(r.texture);
  if (gpu::bytesPerPixel(level.format) != 4 || row < 0 || column < 0 ||
      std::uint32_t(row) >= level.height || std::uint32_t(column) >= level.width)
    return nullptr;
  return r.lockPointer + std::intptr_t(row) * r.lockPitch + std::intptr_t(column) * 4;
}

}  // namespace

// Missing or textureless images are ignored silently. After a successful lock, the cached pointer
// and pitch serve SetImagePixel and GetImagePixel until UnlockImage; removeImage also unlocks a
// locked texture.
void LockImage(int image) {
  image::ImageRecord* r = image::findImage(image);
  if (!r || !r->texture) return;
  if (r->locked) {
    ShowErrorMessage("Failed to lock image for image library as it's already locked");
    return;
  }
  gpu::LockedRect lr;
  if (gpu::failed(r->texture->lockRect(0, lr, nullptr, 0))) {
    ShowErrorMessage("Failed to lock image for image library");
    return;
  }
  r->lockPitch = lr.pitch;
  r->lockPointer = static_cast<std::uint8_t*>(lr.bits);
  r->locked = true;
}

void UnlockImage(int image) {
  image::ImageRecord* r = image::findImage(image);
  // Unlocking an image that is not locked does nothing.
  if (!r || !r->texture || !r->locked) return;
  r->texture->unlockRect(0);
  r->locked = false;
}

void SetImagePixel(int image, int row, int column, int alpha, int red, int green, int blue) {
  image::ImageRecord* r = image::findImage(image);
  if (!r) return;
  if (!r->locked) {
    ShowErrorMessage("Unable to modify texture data for image library as it isn't locked");
    return;
  }
  std::uint8_t* texel = lockedTexel(*r, row, column);
  if (!texel) return;
  // Packs ARGB from the low byte of each argument: alpha 128, red 255, green 0, blue 0 gives
  // 0x80FF0000. memcpy writes the value without needing the texel address to be aligned.
  const std::uint32_t value = std::uint32_t(alpha & 0xFF) << 24 | std::uint32_t(red & 0xFF) << 16 |
                              std::uint32_t(green & 0xFF) << 8 | std::uint32_t(blue & 0xFF);
  std::memcpy(texel, &value, 4);
}

void GetImagePixel(int image, int row, int column, int* red, int* green, int* blue) {
  image::ImageRecord* r = image::findImage(image);
  if (!r) return;
  if (!r->locked) {
    ShowErrorMessage("Unable to get texture data for image library as it isn't locked");
    return;
  }
  // If any output pointer is null, or the texel lies outside the level, the outputs are left
  // unchanged.
  if (!red || !green || !blue) return;
  const std::uint8_t* texel = lockedTexel(*r, row, column);
  if (!texel) return;
  std::uint32_t value;
  std::memcpy(&value, texel, 4);
  *red = int((value >> 16) & 0xFF);
  *green = int((value >> 8) & 0xFF);
  *blue = int(value & 0xFF);
}

// Locks level 0 itself for the whole pass. Only 4-byte formats and 2-byte formats with an alpha
// channel change; every other format is left as it was.
void SetImageTranslucency(int image, int alpha) {
  image::ImageRecord* r = image::findImage(image);
  if (!r || !r->texture) return;
  const gpu::SurfaceDesc level = image::levelZero(r->texture);
  gpu::LockedRect lr;
  if (gpu::failed(r->texture->lockRect(0, lr, nullptr, 0))) {
    ShowErrorMessage("Failed to lock texture in translucency for image library");
    return;
  }
  // Row by row over the used part, so textures wider than the image get every row right.
  const std::uint32_t width = std::min(std::uint32_t(std::max(r->width, 0)), level.width);
  const std::uint32_t height = std::min(std::uint32_t(std::max(r->height, 0)), level.height);
  const int bytes = gpu::bytesPerPixel(level.format);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = row + std::size_t(x) * bytes;
      if (bytes == 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        // A texel that is entirely zero is skipped, so it stays fully transparent instead of
        // becoming visible black.
        if (v == 0) continue;
        // Keeps the colour bits and replaces only the top byte: 0x12345678 with alpha 255 becomes
        // 0xFF345678.
        v = (v & 0x00FFFFFFu) | std::uint32_t(alpha & 0xFF) << 24;
        std::memcpy(p, &v, 4);
      } else if (bytes == 2 && gpu::hasAlpha(level.format)) {
        // 16-bit images keep their colour and get the nearest alpha their format holds.
        std::uint16_t raw;
        std::memcpy(&raw, p, 2);
        if (raw == 0) continue;
        const std::uint32_t argb = gpu::readPixel(level.format, p);
        gpu::writePixel(level.format, p, (argb & 0x00FFFFFFu) | std::uint32_t(alpha & 0xFF) << 24);
      }
    }
  }
  r->texture->unlockRect(0);
}

void SetImageFilter(int on) {
  gpu::Device* device = displayDevice();
  if (!device) return;
  // Magnification, minification and mip filtering on stage 0 are all switched together, to either
  // linear or none.
  const std::uint32_t filter = on ? std::uint32_t(gpu::TextureFilter::Linear)
                                  : std::uint32_t(gpu::TextureFilter::None);
  device->setSamplerState(0, gpu::SamplerState::MagFilter, filter);
  device->setSamplerState(0, gpu::SamplerState::MinFilter, filter);
  device->setSamplerState(0, gpu::SamplerState::MipFilter, filter);
}

void SetImageFilterMode(int mode) {
  gpu::Device* device = displayDevice();
  // Modes 0 to 2 are passed straight through as the filter value for all three states; any other
  // mode is ignored without an error.
  if (!device || mode < 0 || mode > 2) return;
  for (auto state : {gpu::SamplerState::MagFilter, gpu::SamplerState::MinFilter,
                     gpu::SamplerState::MipFilter})
    device->setSamplerState(0, state, std::uint32_t(mode));
}

void SetImageMipmapBias(float bias) {
  gpu::Device* device = displayDevice();
  if (!device) return;
  std::uint32_t bits;
  // The sampler state takes a 32-bit integer, so the float's bit pattern is copied in unchanged
  // instead of being converted to a number.
  std::memcpy(&bits, &bias, 4);
  device->setSamplerState(0, gpu::SamplerState::MipMapLodBias, bits);
}

std::uintptr_t LoadIcon(const char* file) {
  if (!file) return 0;
  CoreData* core = image::imageState().core;
  // The buffer is at least 1024 bytes and its size is passed along, so the resolved path can be
  // written over the name in place.
  std::vector<char> name(std::max<std::size_t>(std::strlen(file) + 1, 1024));
  std::memcpy(name.data(), file, std::strlen(file) + 1);
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  // The file is unlocked only around the load and relocked afterwards, with the same resolved name
  // in both calls.
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  const std::uintptr_t icon = platform::os::loadIconFile(name.data());
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  return icon;
}

void FreeIcon(std::uintptr_t icon) {
  if (icon) platform::os::destroyIcon(icon);
}

namespace image {

// Any releaseFlag other than 1 frees the module's one shared buffer and returns null. Otherwise
// level 0 is copied into that buffer as tightly packed rows, and the returned pointer lasts until
// the next call. Outputs: a missing image gives size 0 and all dimensions 0; an image that cannot
// be read gives size 1 and a null block.
std::uint8_t* imageToPixelBlock(int image, int releaseFlag, std::uint32_t* size, int* width,
                                int* height, int* depth) {
  ImageState& s = imageState();
  if (releaseFlag != 1) {
    std::vector<std::uint8_t>().swap(s.pixelBlock);
    return nullptr;
  }
  std::uint32_t bytes = 0;
  int w = 0, h = 0, d = 0;
  std::uint8_t* block = nullptr;
  ImageRecord* r = findImage(image);
  if (r && r->texture) {
    const gpu::SurfaceDesc level = levelZero(r->texture);
    w = std::min(r->width, int(level.width));
    h = std::min(r->height, int(level.height));
    d = r->depth;
    // Row size is depth / 8 × width: a 32-bit image 100 wide gives 400 bytes a row, and 100 × 50
    // gives 20000 bytes, with the pitch padding dropped.
    const std::size_t rowBytes = std::size_t(d / 8) * std::size_t(std::max(w, 0));
    const gpu::Rect rect{0, 0, w, h};
    gpu::LockedRect lr;
    // Compressed levels have no texel rows to hand out.
    if (w <= 0 || h <= 0 || gpu::isCompressed(level.format) ||
        rowBytes > gpu::rowBytes(level.format, std::uint32_t(w)) ||
        gpu::failed(r->texture->lockRect(0, lr, &rect, gpu::kLockReadOnly))) {
      bytes = 1;
    } else {
      s.pixelBlock.assign(rowBytes * std::size_t(h), 0);
      for (int y = 0; y < h; ++y)
        std::memcpy(s.pixelBlock.data() + std::size_t(y) * rowBytes,
                    static_cast<const std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch, rowBytes);
      r->texture->unlockRect(0);
      bytes = std::uint32_t(s.pixelBlock.size());
      block = s.pixelBlock.data();
    }
  }
  if (size) *size = bytes;
  if (width) *width = w;
  if (height) *height = h;
  if (depth) *depth = d;
  return block;
}

// A number whose record has no texture is ignored. Only 16 or 32 bits are accepted, and data must
// hold width × height × depth / 8 packed bytes. A missing image, or one that differs in size or
// depth, is remade as A1R5G5B5 or A8R8G8B8, which replaces the old one.
void pixelBlockToImage(int image, int width, int height, int depth, const void* data) {
  ImageRecord* r = findImage(image);
  if (r && !r->texture) return;
  if ((depth != 16 && depth != 32) || width <= 0 || height <= 0 || !data) return;
  if (!r || r->width != width || r->height != height || r->depth != depth) {
    const gpu::Format format = depth == 16 ? gpu::Format::A1R5G5B5 : gpu::Format::A8R8G8B8;
    if (!makeImageOfFormat(image, width, height, format)) return;
    r = findImage(image);
  }
  const gpu::Rect rect{0, 0, width, height};
  gpu::LockedRect lr;
  if (gpu::failed(r->texture->lockRect(0, lr, &rect, 0))) return;
  const std::size_t rowBytes = std::size_t(width) * std::size_t(depth / 8);
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * lr.pitch,
                static_cast<const std::uint8_t*>(data) + std::size_t(y) * rowBytes, rowBytes);
  r->texture->unlockRect(0);
  refreshSprites();
}

}  // namespace image
}  // namespace vexlor
