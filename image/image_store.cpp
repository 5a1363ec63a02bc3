// The image store: records by number, the readers and makers other modules call, the
// module's own negative numbers, and deletion.
#include <cstring>
#include <strings.h>

#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/image.h"

namespace vexlor {
namespace image {

gpu::SurfaceDesc levelZero(const gpu::Texture* texture) {
  gpu::SurfaceDesc desc;
  if (texture) texture->getLevelDesc(0, desc);
  return desc;
}

// Does nothing for an unknown number. A locked texture is unlocked before it is released, and the
// record leaves the map only after its texture is gone, so no record is ever left holding a
// released texture.
void removeImage(int image) {
  ImageState& s = imageState();
  auto it = s.images.find(image);
  if (it == s.images.end()) return;
  ImageRecord& r = *it->second;
  if (r.texture) {
    if (r.locked) r.texture->unlockRect(0);
    // Objects drop the texture before it goes, so none keeps a pointer to freed texels.
    if (s.clearTextureRef) s.clearTextureRef(r.texture);
    r.texture->release();
    r.texture = nullptr;
  }
  s.images.erase(it);
}

// Any record already under this number is removed first, so its texture is released and cleared
// from objects before the new record replaces it. The returned pointer is owned by the map and
// stays valid until this number is removed or replaced.
ImageRecord* insertImage(int image, std::unique_ptr<ImageRecord> record) {
  removeImage(image);
  ImageRecord* r = record.get();
  imageState().images[image] = std::move(record);
  return r;
}

namespace {

// Width and height must both be positive and a display device must exist. On any failure the
// number is emptied, even if it held a working image before, so a failed make never leaves a stale
// image behind.
bool makeWith(int image, int width, int height, std::uint32_t usage, gpu::Format format,
              gpu::Pool pool) {
  gpu::Texture* texture = nullptr;
  gpu::Device* device = displayDevice();
  if (!device || width <= 0 || height <= 0 ||
      gpu::failed(device->createTexture(std::uint32_t(width), std::uint32_t(height), 1, usage,
                                          format, pool, &texture))) {
    removeImage(image);
    ShowErrorMessage("Failed to create new image");
    return false;
  }
  auto record = std::make_unique<ImageRecord>();
  record->texture = texture;
  // Depth is read back from the created level's format rather than the requested one. Width and
  // height keep the requested values, even if the texture level is larger.
  const gpu::SurfaceDesc desc = levelZero(texture);
  record->width = width;
  record->height = height;
  record->depth = gpu::formatBits(desc.format);
  insertImage(image, std::move(record));
  refreshSprites();
  return true;
}

}  // namespace

bool makeImage(int image, int width, int height) {
  // Uses the module's current image format in the managed pool.
  return makeWith(image, width, height, 0, imageState().imageFormat, gpu::Pool::Managed);
}

bool makeImageOfFormat(int image, int width, int height, gpu::Format format) {
  return makeWith(image, width, height, 0, format, gpu::Pool::Managed);
}

bool makeImageWithUsage(int image, int width, int height, std::uint32_t usage) {
  // Plain images (usage 0) go to the managed pool. Any usage flag, such as a render target, moves
  // the texture to the default pool.
  return makeWith(image, width, height, usage, imageState().imageFormat,
                  usage == 0 ? gpu::Pool::Managed : gpu::Pool::Default);
}

bool makeRenderTargetImage(int image, int width, int height, gpu::Format format) {
  return makeWith(image, width, height, gpu::kUsageRenderTarget, format, gpu::Pool::Default);
}

gpu::Texture* imageTexture(int image) {
  ImageRecord* r = findImage(image);
  return r ? r->texture : nullptr;
}

// Missing images read as width and height -1, scales 1.0 and file name "", so callers can test
// without a separate existence check.
int imageWidth(int image) {
  ImageRecord* r = findImage(image);
  return r ? r->width : -1;
}

int imageHeight(int image) {
  ImageRecord* r = findImage(image);
  return r ? r->height : -1;
}

float imageUScale(int image) {
  ImageRecord* r = findImage(image);
  return r ? r->uScale : 1.0f;
}

float imageVScale(int image) {
  ImageRecord* r = findImage(image);
  return r ? r->vScale : 1.0f;
}

const char* imageFileName(int image) {
  ImageRecord* r = findImage(image);
  // The pointer aims into the record's string and lasts only while the record does.
  return r ? r->fileName.c_str() : "";
}

int imageExists(int image) { return findImage(image) ? 1 : 0; }

bool loadImageForModule(const char* file, int image, int textureFlag, int divide) {
  return loadIntoImage(file, image, textureFlag, divide);
}

// Returns the number of an image already loaded from this file, with the name compared ignoring
// case. Otherwise it takes the first free negative number: with -1 and -2 in use, it loads into
// -3. It returns 0 when the file is null or the load fails.
int loadInternalImage(const char* file, int divide) {
  if (!file) return 0;
  ImageState& s = imageState();
  for (const auto& [number, record] : s.images)
    if (record->texture && strcasecmp(record->fileName.c_str(), file) == 0) return number;
  int number = -1;
  while (s.images.count(number)) --number;
  return loadIntoImage(file, number, 0, divide) ? number : 0;
}

void attachToImage(int image, std::uintptr_t pointer, int value) {
  if (ImageRecord* r = findImage(image)) {
    r->userPointer = pointer;
    r->userValue = value;
  }
}

bool readImageAttachment(int image, std::uintptr_t* pointer, int* value) {
  ImageRecord* r = findImage(image);
  if (!r) return false;
  if (pointer) *pointer = r->userPointer;
  if (value) *value = r->userValue;
  return true;
}

}  // namespace image

// Error 501 is raised for a number outside the valid range and 502 for a valid number with no
// image.
void DeleteImage(int image) {
  if (!image::validNumber(image)) return RaiseRuntimeError(501);
  if (!image::findImage(image)) return RaiseRuntimeError(502);
  image::removeImage(image);
}

// Returns 0 after raising 501, so the result is still usable.
int ImageExist(int image) {
  if (!image::validNumber(image)) {
    RaiseRuntimeError(501);
    return 0;
  }
  return image::imageExists(image);
}

// Packs an opaque ARGB key, keeping only the low 8 bits of each channel: red 255, green 0, blue
// 128 gives 0xFFFF0080, and 256 becomes 0.
void SetImageColorKey(int red, int green, int blue) {
  image::imageState().colorKey =
      0xFF000000u | std::uint32_t(red & 0xFF) << 16 | std::uint32_t(green & 0xFF) << 8 |
      std::uint32_t(blue & 0xFF);
}

void SetImageMemoryMode(int mode) {
  // An out-of-range mode is reported but still stored.
  if (mode < 0 || mode > 2) ShowErrorMessage("Invalid memory mode specified");
  image::imageState().memoryMode = mode;
}

void ReservedImageCommand() { RaiseRuntimeError(116); }

}  // namespace vexlor
