// Textures from image files (LoadImage and the load services) and SaveImage.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "platform/imagefile/image_file.h"
#include "vexlor/image.h"

namespace vexlor {
namespace image {

namespace imf = platform::imagefile;

namespace {

// The divide value for which loadTexture makes a one-texel texture without decoding the file.
constexpr int kOneTexelDivide = 16384;

// The last four characters of a name, lower-cased.
std::string ending(const char* name) {
  const std::size_t n = std::strlen(name);
  // Names shorter than four characters are returned whole. Example: "a.PNG" gives ".png".
  std::string e(name + (n >= 4 ? n - 4 : 0));
  // The char is cast to unsigned char before tolower, which the standard requires for negative
  // values.
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// These kinds carry their own alpha, so the colour key leaves them alone.
bool hasOwnAlpha(const std::string& end) {
  return end == ".dds" || end == ".png" || end == ".tga";
}

gpu::Format textureFormatFor(gpu::Format format) {
  // Formats that gpu::isTextureFormat rejects are replaced by A8R8G8B8.
  return gpu::isTextureFormat(format) ? format : gpu::Format::A8R8G8B8;
}

// Copies decoded levels into a texture (one face). False when the shapes disagree.
bool uploadLevels(gpu::Texture* texture, const std::vector<imf::Level>& levels,
                  gpu::CubeFace face) {
  const gpu::Format format = texture->format();
  // The decoded level count must match the texture's, and each level size must match below.
  if (levels.size() != texture->levelCount()) return false;
  for (std::uint32_t i = 0; i < levels.size(); ++i) {
    const imf::Level& level = levels[i];
    gpu::SurfaceDesc desc;
    texture->getLevelDesc(i, desc);
    if (desc.width != level.width || desc.height != level.height) return false;
    // rowBytes and storedRows depend on the format. The decoded data must supply a pitch of at
    // least one row and bytes for every stored row.
    const std::size_t rowBytes = gpu::rowBytes(format, level.width);
    const std::uint32_t rows = gpu::storedRows(format, level.height);
    if (level.pitch < rowBytes || level.bytes.size() < std::size_t(rows) * level.pitch)
      return false;
    gpu::LockedRect lr;
    const bool cube = texture->isCube();
    // Cube textures are locked face by face. The face argument is ignored for plain textures.
    if (gpu::failed(cube ? texture->lockRect(face, i, lr, nullptr, 0)
                         : texture->lockRect(i, lr, nullptr, 0)))
      return false;
    auto* dst = static_cast<std::uint8_t*>(lr.bits);
    // Only rowBytes per row are copied, so the file pitch and the lock pitch may differ.
    for (std::uint32_t y = 0; y < rows; ++y)
      std::memcpy(dst + std::size_t(y) * lr.pitch, level.bytes.data() + std::size_t(y) * level.pitch,
                  rowBytes);
    if (cube) texture->unlockRect(face, i);
    else texture->unlockRect(i);
  }
  return true;
}

// The caller owns the one reference. Null is returned when the device refuses.
gpu::Texture* plainTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                           gpu::Format format) {
  gpu::Texture* texture = nullptr;
  if (gpu::failed(displayDevice()->createTexture(width, height, levels, 0, format,
                                                     gpu::Pool::Managed, &texture)))
    return nullptr;
  return texture;
}

// A texture from a decoded image, with the decoded levels.
gpu::Texture* textureOf(const imf::Image& decoded) {
  const gpu::Format format = decoded.format;
  gpu::Texture* texture =
      plainTexture(decoded.width, decoded.height, std::uint32_t(decoded.levels.size()), format);
  // On a failed upload the texture is released, so null is returned without a leftover reference.
  if (texture && !uploadLevels(texture, decoded.levels, gpu::CubeFace::PositiveX)) {
    texture->release();
    texture = nullptr;
  }
  return texture;
}

// The file is readable here (hooks already run).
gpu::Texture* loadTexture(const std::string& path, const std::string& end, int textureFlag,
                          int divide, int* width, int* height, int* fileWidth,
                          int* fileHeight) {
  ImageState& s = imageState();
  std::string error;
  imf::ImageInfo info;
  // Only the header is read here, which gives the file's size and format before any decode.
  if (!imf::readInfoFile(path, info, error)) return nullptr;
  *fileWidth = int(info.width);
  *fileHeight = int(info.height);

  std::uint32_t w = info.width, h = info.height;
  // Divide 0 or below keeps the file size. Example: 300x200 with divide 4 gives 75x50.
  if (divide == kOneTexelDivide) {
    w = h = 1;
  } else if (divide > 0) {
    // A side divided below one texel keeps one texel.
    w = std::max(1u, w / std::uint32_t(divide));
    h = std::max(1u, h / std::uint32_t(divide));
  }
  const bool scaled = w != info.width || h != info.height;
  *width = int(w);
  *height = int(h);

  imf::LoadOptions options;
  imf::Image decoded;
  gpu::Texture* texture = nullptr;

  // Texture flag 2 makes a cube map. Its faces are w x w, box filtered, with a full mip chain.
  // Anything other than six faces fails.
  if (textureFlag == 2 && divide != kOneTexelDivide) {
    options.cube = true;
    options.format = textureFormatFor(info.format);
    options.width = options.height = w;
    options.filter = imf::Filter::Box;
    options.mipLevels = 0;
    if (!imf::loadFile(path, options, decoded, error) || decoded.faces.size() != 6) return nullptr;
    const gpu::Format format = decoded.format;
    // The cube edge is the decoded width, and the level count comes from face 0.
    if (gpu::failed(displayDevice()->createCubeTexture(decoded.width,
                                                std::uint32_t(decoded.faces[0].size()), 0, format,
                                                gpu::Pool::Managed, &texture)))
      return nullptr;
    for (std::uint32_t f = 0; f < 6; ++f) {
      if (!uploadLevels(texture, decoded.faces[f], gpu::CubeFace(f))) {
        // A partly filled cube is released before failing.
        texture->release();
        return nullptr;
      }
    }
    *width = *height = int(decoded.width);
    return texture;
  }

  // The one-texel texture is left unfilled.
  if (divide == kOneTexelDivide) return plainTexture(1, 1, 1, s.imageFormat);

  if (textureFlag == 1) {
    // Kinds with their own alpha are loaded without a key. Keyed loads use the module's image
    // format; unkeyed ones keep the file's format where it is usable.
    const std::uint32_t key = hasOwnAlpha(end) ? 0 : s.colorKey;
    const gpu::Format format = key ? s.imageFormat : textureFormatFor(info.format);
    texture = plainTexture(w, h, 1, format);
    if (!texture) return nullptr;
    // The device may give less than asked; the image keeps what it got.
    const gpu::SurfaceDesc desc = levelZero(texture);
    w = std::min(w, desc.width);
    h = std::min(h, desc.height);
    *width = int(w);
    *height = int(h);
    options.format = format;
    // The file is point-sampled to exactly the level the device gave. uploadLevels demands
    // matching sizes.
    options.width = desc.width;
    options.height = desc.height;
    options.filter = imf::Filter::Point;
    options.colorKey = key;
    options.mipLevels = 1;
    if (!imf::loadFile(path, options, decoded, error) ||
        !uploadLevels(texture, decoded.levels, gpu::CubeFace::PositiveX)) {
      texture->release();
      return nullptr;
    }
    return texture;
  }

  // Other texture flags get a full mip chain.
  if (!hasOwnAlpha(end)) {
    // Keyed: every level in the image format; level 0 point-sampled so exact sizes stay
    // exact, the smaller levels reduced from it.
    options.format = s.imageFormat;
    options.width = w;
    options.height = h;
    options.filter = imf::Filter::Point;
    options.colorKey = s.colorKey;
    options.mipLevels = 0;
  } else {
    // Own-alpha kinds keep their format. They are resized with a box filter only when divide
    // changed the size.
    options.format = textureFormatFor(info.format);
    if (scaled) {
      options.width = w;
      options.height = h;
      options.filter = imf::Filter::Box;
    }
    options.mipLevels = 0;
  }
  if (!imf::loadFile(path, options, decoded, error)) return nullptr;
  return textureOf(decoded);
}

}  // namespace

gpu::Texture* textureFromFile(const char* file, int textureFlag, int divide, int* width,
                              int* height, int* fileWidth, int* fileHeight) {
  ImageState& s = imageState();
  // A null file or no device returns null without the message.
  if (!file || !displayDevice()) return nullptr;
  // Room for the media folder's path in front of the name.
  std::vector<char> name(std::max<std::size_t>(std::strlen(file) + 1, 1024));
  std::memcpy(name.data(), file, std::strlen(file) + 1);
  CoreData* core = s.core;
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  // The ending is taken from the name as given, not the resolved path.
  gpu::Texture* texture = loadTexture(name.data(), ending(file), textureFlag, divide, width,
                                      height, fileWidth, fileHeight);
  // The file is relocked whether or not the load succeeded.
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  if (!texture) ShowErrorMessage("Failed to load texture for image library");
  return texture;
}

bool loadIntoImage(const char* file, int image, int textureFlag, int divide) {
  // The old image is removed first, so a failed load leaves no image under this number.
  removeImage(image);
  if (!file) return false;
  int width = 0, height = 0, fileWidth = 0, fileHeight = 0;
  gpu::Texture* texture =
      textureFromFile(file, textureFlag, divide, &width, &height, &fileWidth, &fileHeight);
  if (!texture) return false;
  auto record = std::make_unique<ImageRecord>();
  record->texture = texture;
  // The stored name is cut to 255 characters.
  record->fileName.assign(file, std::min<std::size_t>(std::strlen(file), 255));
  const gpu::SurfaceDesc desc = levelZero(texture);
  // With flag 1 the logical size is what was loaded, and the scales give its share of the level.
  // Example: 300 in 512 gives 0.5859. Other flags keep the file size and scales 1.
  if (textureFlag == 1) {
    record->width = width;
    record->height = height;
    record->uScale = std::min(1.0f, float(width) / float(desc.width));
    record->vScale = std::min(1.0f, float(height) / float(desc.height));
  } else {
    record->width = fileWidth;
    record->height = fileHeight;
  }
  // Depth is the bit count of the texture format.
  record->depth = gpu::formatBits(desc.format);
  insertImage(image, std::move(record));
  refreshSprites();
  return true;
}

}  // namespace image

void LoadImage(const char* file, int image, int textureFlag, int divide) {
  if (!image::validNumber(image)) {
    // Counts as a failed load: the cell ends up holding the load's code.
    RaiseRuntimeError(501);
    RaiseRuntimeError(506);
    return;
  }
  // Any load failure raises 506.
  if (!image::loadIntoImage(file, image, textureFlag, divide)) RaiseRuntimeError(506);
}

void SaveImage(const char* file, int image, int compression) {
  namespace gpu = platform::gpu;
  namespace imf = platform::imagefile;
  if (!image::validNumber(image)) return RaiseRuntimeError(501);
  image::ImageRecord* r = image::findImage(image);
  if (!r) return RaiseRuntimeError(502);
  if (!file || !r->texture) return RaiseRuntimeError(500);

  const std::string end = image::ending(file);
  // Unrecognised endings save as BMP.
  imf::FileKind kind = imf::FileKind::Bmp;
  if (end == ".dds") kind = imf::FileKind::Dds;
  else if (end == ".dib") kind = imf::FileKind::Dib;
  else if (end == ".jpg") kind = imf::FileKind::Jpeg;
  else if (end == ".png") kind = imf::FileKind::Png;

  const gpu::SurfaceDesc desc = image::levelZero(r->texture);
  std::uint32_t width = desc.width, height = desc.height;
  imf::SaveOptions options;
  if (kind == imf::FileKind::Dds) {
    // The whole level, converted.
    static constexpr imf::PixelFormat kCompressed[] = {imf::PixelFormat::Dxt1,
        imf::PixelFormat::Dxt2, imf::PixelFormat::Dxt3, imf::PixelFormat::Dxt4,
        imf::PixelFormat::Dxt5};
    // Compression 1..5 picks the DXT format at index compression-1. Any other value saves
    // A8R8G8B8.
    options.ddsFormat = compression >= 1 && compression <= 5 ? kCompressed[compression - 1]
                                                             : imf::PixelFormat::A8R8G8B8;
  } else {
    // The used part of the level.
    width = std::uint32_t(r->uScale * float(desc.width));
    height = std::uint32_t(r->vScale * float(desc.height));
  }
  // A zero side raises 500.
  if (width == 0 || height == 0) return RaiseRuntimeError(500);

  // Decoded whole (compressed levels lock only on block edges), then cropped.
  gpu::LockedRect lr;
  if (gpu::failed(r->texture->lockRect(0, lr, nullptr, gpu::kLockReadOnly)))
    return RaiseRuntimeError(500);
  std::vector<std::uint32_t> texels(std::size_t(desc.width) * desc.height);
  gpu::decodeToArgb(desc.format, static_cast<const std::uint8_t*>(lr.bits), std::size_t(lr.pitch),
                    desc.width, desc.height, texels.data());
  r->texture->unlockRect(0);

  imf::Image out;
  out.format = imf::PixelFormat::A8R8G8B8;
  out.width = width;
  out.height = height;
  imf::Level level;
  level.width = width;
  level.height = height;
  // Rows are packed at width*4 bytes and read with a stride of desc.width. This keeps the top-left
  // width x height texels.
  level.pitch = width * 4;
  level.bytes.resize(std::size_t(level.pitch) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    std::memcpy(level.bytes.data() + std::size_t(y) * level.pitch,
                texels.data() + std::size_t(y) * desc.width, level.pitch);
  out.levels.push_back(std::move(level));
  std::string error;
  // A failed save raises 500.
  if (!imf::saveFile(file, kind, out, error, options)) RaiseRuntimeError(500);
}

}  // namespace vexlor
