// The image module's state, its lifecycle entries and the choice of the image format.
#include "image/image_module.h"

#include "core/link_table.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "vexlor/image.h"

namespace vexlor {
namespace image {

ImageState& imageState() {
  // Created on first call and shared by every file of the module.
  static ImageState state;
  return state;
}

namespace {

// Tried in this order when the preferred format is not accepted as a texture.
constexpr gpu::Format kFallbackFormats[] = {
    gpu::Format::A8R8G8B8, gpu::Format::X8R8G8B8,    gpu::Format::A1R5G5B5,
    gpu::Format::A2B10G10R10, gpu::Format::A4R4G4B4, gpu::Format::A8R3G3B2,
    gpu::Format::R8G8B8,   gpu::Format::R5G6B5,      gpu::Format::X1R5G5B5,
    gpu::Format::R3G3B2,   gpu::Format::X4R4G4B4,    gpu::Format::G16R16,
};

void chooseImageFormat() {
  ImageState& s = imageState();
  gpu::Surface* surface = s.core ? s.core->currentSurface : nullptr;
  // With no surface, 32 bits is assumed.
  const int bits = surface ? gpu::formatBits(surface->format()) : 32;
  gpu::Format preferred = bits == 16 ? gpu::Format::A1R5G5B5 : gpu::Format::A8R8G8B8;
  s.imageFormat = preferred;
  // Without a graphics object, the preferred format is used unchecked.
  if (!s.graphics) return;
  const gpu::Format adapterFormat = surface ? surface->format() : gpu::Format::X8R8G8B8;
  auto accepted = [&](gpu::Format f) {
    return gpu::succeeded(s.graphics->checkDeviceFormat(0, gpu::DeviceType::Hal, adapterFormat,
                                                        0, gpu::ResourceType::Texture, f));
  };
  if (accepted(preferred)) return;
  // G16R16 stays if no entry in the list is accepted.
  s.imageFormat = gpu::Format::G16R16;
  // The first accepted format in list order wins.
  for (gpu::Format f : kFallbackFormats) {
    if (accepted(f)) {
      s.imageFormat = f;
      return;
    }
  }
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  ImageState& s = imageState();
  gpu::Graphics* graphics = nullptr;
  if (gpu::Device* device = displayDevice()) device->getGraphics(&graphics);
  s.graphics = gpu::Ref<gpu::Graphics>::adopt(graphics);
  // The routines are dropped here, so passCoreData and bindSpriteLink must run afterwards to bind
  // them again.
  s.clearTextureRef = nullptr;
  s.pasteImage = nullptr;
  s.refreshImages = nullptr;
}

// The sprite module lends its paste and refresh routines through its link slot.
void bindSpriteLink(ModuleHandle) {
  ImageState& s = imageState();
  const SpriteLink& sprites = GetLinkTable().sprite;
  s.pasteImage = sprites.PasteImage;
  s.refreshImages = sprites.RefreshImages;
}

void setErrorHandler(int* cell) { imageState().errorCell = cell; }

void passCoreData(CoreData* data) {
  ImageState& s = imageState();
  s.core = data;
  s.clearTextureRef = GetLinkTable().object.ClearObjectsOfTextureRef;
  chooseImageFormat();
}

void setColorKey(int red, int green, int blue) { SetImageColorKey(red, green, blue); }

void releaseAll() {
  ImageState& s = imageState();
  while (!s.images.empty()) removeImage(s.images.begin()->first);
  s.pixelBlock.clear();
  // shrink_to_fit frees the block's memory, not just its contents.
  s.pixelBlock.shrink_to_fit();
  s.graphics.reset();
}

void refreshD3D(int mode) {
  // Mode 0 releases everything. Mode 1 rebuilds in the order construct, passCoreData,
  // bindSpriteLink. Other modes do nothing.
  if (mode == 0) {
    releaseAll();
  } else if (mode == 1) {
    ImageState& s = imageState();
    construct(0, 0, 0, 0);
    if (s.core) passCoreData(s.core);
    bindSpriteLink(0);
  }
}

void destruct() { releaseAll(); }

}  // namespace

// image-1 wraps to a huge unsigned value for 0 and negatives, so only 1..22000000 pass. Example: 0
// gives 0xFFFFFFFF.
bool validNumber(int image) { return std::uint32_t(image - 1) <= 21999999u; }

ImageRecord* findImage(int image) {
  ImageState& s = imageState();
  auto it = s.images.find(image);
  // Null when the number has no image.
  return it == s.images.end() ? nullptr : it->second.get();
}

void refreshSprites() {
  if (auto refresh = imageState().refreshImages) refresh();
}

}  // namespace image

void fillImageLink(ImageLink& link) {
  link.life.Constructor = image::construct;
  link.life.Destructor = image::destruct;
  link.life.SetErrorHandler = image::setErrorHandler;
  link.life.PassCoreData = image::passCoreData;
  link.life.RefreshD3D = image::refreshD3D;
  link.SetSpriteLink = image::bindSpriteLink;
  link.SetColorKey = image::setColorKey;
  link.GetImageData = image::imageToPixelBlock;
  link.MakeImageFromData = image::pixelBlockToImage;
}

}  // namespace vexlor
