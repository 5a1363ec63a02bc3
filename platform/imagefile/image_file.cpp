/*
 * Loads image files into Images of a chosen pixel format and size, and saves Images back to files,
 * leaving container parsing and pixel conversion to the detail helpers. Loading reads the header
 * first, settles a Plan from it and the LoadOptions, decodes the stored faces, then builds each
 * mip chain through makeChain. makeChain keeps stored levels when nothing alters the image;
 * otherwise it crops, keys and scales level 0 and halves it for every later level. Saving and mip
 * generation first check the caller's Image with imageValid, which walks its chains through
 * chainsOf.
 */
#include "platform/imagefile/image_file.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/imagefile/containers.h"
#include "platform/imagefile/pixel_codec.h"
#include "platform/sys/paths.h"

namespace vexlor::platform::imagefile {

using detail::Argb;

namespace {

// A format counts as supported exactly when bitsPerPixel gives it a nonzero size, which it does
// only for formats an image can hold.
bool supported(PixelFormat format) { return bitsPerPixel(format) != 0; }

// DDS is recognised by its own check; everything else goes to the stb probe, which takes any
// unrecognised signature for TGA.
bool readInfo(const uint8_t* d, size_t size, ImageInfo& info, std::string& error) {
  if (detail::isDds(d, size)) return detail::readDdsInfo(d, size, info, error);
  return detail::stbInfo(d, size, info, error);
}

// What the loader makes of every face.
struct Plan {
  // Destination format: the requested one, or the file's own when the request is Unknown.
  PixelFormat format;
  // Source rectangle, already checked to be non-empty and inside the file's image.
  Rect rect;
  // Destination size of level 0, and the chain length chainLength gives for that size.
  uint32_t width, height, levels;
  Filter filter;
  uint32_t colorKey;
  // True only without a rect option, without a colour key and at the file's own size.
  bool untouched;  // the stored levels can be taken as they are
};

// Builds level 0 in ARGB in the order crop, colour key, scale, so the key is compared with
// unscaled pixels. A crop is needed only when the rectangle's size differs from the decoded
// level's, because a rectangle as large as the image can only start at the origin. Example: rect
// {2, 1, 6, 3} on an 8 x 4 image copies 4 pixels from offsets 10 and 18.
Argb prepareTop(const Level& stored, PixelFormat storedFormat, const Plan& plan) {
  Argb src = detail::decodeLevel(storedFormat, stored);
  const uint32_t rw = uint32_t(plan.rect.right - plan.rect.left);
  const uint32_t rh = uint32_t(plan.rect.bottom - plan.rect.top);
  if (rw != src.width || rh != src.height) {
    Argb part{rw, rh, std::vector<uint32_t>(size_t(rw) * rh)};
    for (uint32_t y = 0; y < rh; ++y)
      std::copy_n(src.px.begin() + ptrdiff_t(size_t(plan.rect.top + y) * src.width + plan.rect.left), rw,
                  part.px.begin() + ptrdiff_t(size_t(y) * rw));
    src = std::move(part);
  }
  // Zero means no key; matching pixels become transparent black, compared with alpha included.
  if (plan.colorKey)
    for (uint32_t& px : src.px)
      if (px == plan.colorKey) px = 0;
  // Scaling is skipped at the same size, so an unscaled image stays exact whatever the filter.
  if (plan.width == src.width && plan.height == src.height) return src;
  return detail::scale(src, plan.width, plan.height, plan.filter);
}

// Next mip level by box filter, each side halved and floored but never below 1: 5 x 1 gives 2 x 1.
Argb halve(const Argb& image) {
  return detail::scale(image, std::max(1u, image.width / 2), std::max(1u, image.height / 2), Filter::Box);
}

// Builds one face's chain of plan.levels levels in plan.format. When the plan is untouched, each
// stored level is kept and converted only if the format differs; levels past the stored ones are
// halved from the previous level. Otherwise level 0 comes from prepareTop and each later level
// halves the one before, so the whole chain follows the crop, key and scale.
std::vector<Level> makeChain(const std::vector<Level>& stored, PixelFormat storedFormat, const Plan& plan) {
  std::vector<Level> out;
  std::optional<Argb> last;  // the previous level in ARGB, when it was made here
  for (uint32_t i = 0; i < plan.levels; ++i) {
    if (plan.untouched && i < stored.size()) {
      out.push_back(storedFormat == plan.format
                        ? stored[i]
                        : detail::encodeLevel(detail::decodeLevel(storedFormat, stored[i]), plan.format));
      // A stored level was taken, so a level generated next must start from stored[i - 1] decoded,
      // not from an older ARGB image.
      last.reset();
      continue;
    }
    // When the plan is not untouched, i == 0 always runs first, so last is set for every later
    // level.
    if (i == 0)
      last = prepareTop(stored[0], storedFormat, plan);
    else
      last = halve(last ? *last : detail::decodeLevel(storedFormat, stored[i - 1]));
    out.push_back(detail::encodeLevel(*last, plan.format));
  }
  return out;
}

// Zero asks for the full chain; other counts are capped by it. Example: 256 x 64 has a full chain
// of 9, so 12 gives 9 and 3 gives 3.
uint32_t chainLength(uint32_t wanted, uint32_t width, uint32_t height) {
  const uint32_t full = detail::fullChainLength(width, height);
  return wanted == 0 ? full : std::min(wanted, full);
}

// A caller's level must hold every row its size and pitch promise.
bool levelValid(PixelFormat format, const Level& level) {
  // rowBytes is the tight size of one row of pixels or of 4 x 4 blocks; the pitch may exceed it
  // but not fall short.
  const uint32_t rowBytes = detail::levelPitch(format, level.width);
  if (level.width == 0 || level.height == 0 || level.pitch < rowBytes) return false;
  // The last row needs only rowBytes, not a whole pitch. Example: width 10 in A8R8G8B8 gives
  // rowBytes 40, so with pitch 48 and 3 rows the level needs 48 * 2 + 40 = 136 bytes.
  const uint64_t rows = isCompressed(format) ? (level.height + 3) / 4 : level.height;
  return uint64_t(level.pitch) * (rows - 1) + rowBytes <= level.bytes.size();
}

// An image with faces is treated as a cube and its levels are ignored; otherwise levels is the
// single chain. The pointers refer into image and hold only while it is unchanged.
std::vector<const std::vector<Level>*> chainsOf(const Image& image) {
  std::vector<const std::vector<Level>*> chains;
  if (image.faces.empty())
    chains.push_back(&image.levels);
  else
    for (const auto& face : image.faces) chains.push_back(&face);
  return chains;
}

// Checks what decodeLevel relies on before any level is read: a supported format, no empty chain,
// and enough bytes in every level for its size and pitch.
bool imageValid(const Image& image, std::string& error) {
  if (!supported(image.format)) {
    error = "unsupported pixel format";
    return false;
  }
  for (const auto* chain : chainsOf(image)) {
    if (chain->empty()) {
      error = "image without pixels";
      return false;
    }
    for (const Level& level : *chain)
      if (!levelValid(image.format, level)) {
        error = "image level smaller than its size";
        return false;
      }
  }
  return true;
}

}  // namespace

bool readInfoMemory(const void* data, size_t size, ImageInfo& info, std::string& error) {
  return readInfo(static_cast<const uint8_t*>(data), size, info, error);
}

bool readInfoFile(const std::string& path, ImageInfo& info, std::string& error) {
  std::string bytes;
  if (!sys::readFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  return readInfoMemory(bytes.data(), bytes.size(), info, error);
}

// The image is built locally and moved into out only at the end, so out is left as it was on every
// failure.
bool loadMemory(const void* data, size_t size, const LoadOptions& options, Image& out,
                std::string& error) {
  const auto* d = static_cast<const uint8_t*>(data);
  ImageInfo info;
  if (!readInfo(d, size, info, error)) return false;

  Plan plan{};
  plan.format = options.format == PixelFormat::Unknown ? info.format : options.format;
  if (!supported(plan.format)) {
    error = "unsupported pixel format";
    return false;
  }
  plan.rect = options.rect.value_or(Rect{0, 0, int32_t(info.width), int32_t(info.height)});
  const Rect& r = plan.rect;
  // Right and bottom are exclusive, so on an image 4 pixels wide right may be at most 4 and left
  // at most 3.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > info.width ||
      uint32_t(r.bottom) > info.height) {
    error = "source rectangle outside the image";
    return false;
  }
  // A zero destination side takes the rectangle's size for that side.
  plan.width = options.width ? options.width : uint32_t(r.right - r.left);
  plan.height = options.height ? options.height : uint32_t(r.bottom - r.top);
  if (plan.width > kMaxDimension || plan.height > kMaxDimension) {
    error = "requested size is too large";
    return false;
  }
  // The chain length follows the destination size, not the file's.
  plan.levels = chainLength(options.mipLevels, plan.width, plan.height);
  plan.filter = options.filter;
  plan.colorKey = options.colorKey;
  // Any rect option, even one covering the whole image, rules out keeping stored levels.
  plan.untouched = !options.rect && plan.width == info.width && plan.height == info.height && !plan.colorKey;

  detail::Decoded src;
  // Non-DDS files become one face holding one A8R8G8B8 level from stbLoad.
  if (info.kind == FileKind::Dds) {
    if (!detail::readDds(d, size, src, error)) return false;
  } else {
    src.format = PixelFormat::A8R8G8B8;
    src.faces.resize(1);
    src.faces[0].resize(1);
    if (!detail::stbLoad(d, size, info.kind, src.faces[0][0], error)) return false;
  }

  Image image;
  image.format = plan.format;
  image.width = plan.width;
  image.height = plan.height;
  // A cube always gets six chains; faces the file lacks repeat the last face built. Without the
  // cube option only the first face is loaded.
  if (options.cube) {
    for (size_t f = 0; f < 6; ++f) {
      if (f < src.faces.size())
        image.faces.push_back(makeChain(src.faces[f], src.format, plan));
      else
        image.faces.push_back(image.faces.back());  // a flat image serves every face
    }
  } else {
    image.levels = makeChain(src.faces[0], src.format, plan);
  }
  out = std::move(image);
  return true;
}

bool loadFile(const std::string& path, const LoadOptions& options, Image& out, std::string& error) {
  std::string bytes;
  if (!sys::readFile(path, bytes)) {
    error = "cannot read " + path;
    return false;
  }
  return loadMemory(bytes.data(), bytes.size(), options, out, error);
}

bool saveMemory(FileKind kind, const Image& image, std::vector<uint8_t>& out, std::string& error,
                const SaveOptions& options) {
  if (!imageValid(image, error)) return false;
  const auto chains = chainsOf(image);
  if (kind == FileKind::Dds) {
    const PixelFormat format = options.ddsFormat == PixelFormat::Unknown ? image.format : options.ddsFormat;
    if (!supported(format)) {
      error = "unsupported pixel format";
      return false;
    }
    // Readers derive every level's size from the first, so the chains must follow that rule.
    const Level& top = chains[0]->front();
    // Example: a top of 8 x 2 needs level 2 at 2 x 1 and level 3 at 1 x 1, and every face needs as
    // many levels as the first.
    for (const auto* chain : chains) {
      bool ok = chain->size() == chains[0]->size();
      for (size_t i = 0; ok && i < chain->size(); ++i)
        ok = (*chain)[i].width == std::max(1u, top.width >> i) && (*chain)[i].height == std::max(1u, top.height >> i);
      if (!ok) {
        error = "mip levels or cube faces of mismatched sizes";
        return false;
      }
    }
    std::vector<std::vector<Level>> packed;
    for (const auto* chain : chains) {
      packed.emplace_back();
      for (const Level& level : *chain) {
        // A level is copied only when it is already in the file's format with tight rows;
        // otherwise it is decoded and re-encoded, which also drops row padding.
        const bool asIs = format == image.format && level.pitch == detail::levelPitch(format, level.width);
        packed.back().push_back(asIs ? level
                                     : detail::encodeLevel(detail::decodeLevel(image.format, level), format));
        // A caller's level may carry bytes past its last row; the file must not.
        packed.back().back().bytes.resize(size_t(detail::levelSize(format, level.width, level.height)));
      }
    }
    detail::writeDds(packed, format, out);
    return true;
  }
  // The other kinds hold one picture: level 0 of the first chain, converted through ARGB.
  const Argb top = detail::decodeLevel(image.format, chains[0]->front());
  if (kind == FileKind::Dib) {
    detail::writeDib(top, gpu::hasAlpha(image.format), out);
    return true;
  }
  return detail::stbWrite(kind, top, gpu::hasAlpha(image.format), options.jpegQuality, out, error);
}

bool saveFile(const std::string& path, FileKind kind, const Image& image, std::string& error,
              const SaveOptions& options) {
  std::vector<uint8_t> bytes;
  if (!saveMemory(kind, image, bytes, error, options)) return false;
  // The file is replaced only after the whole image has been encoded in memory.
  if (!sys::writeFileReplacing(path, std::string(bytes.begin(), bytes.end()))) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool generateMipChain(Image& image, uint32_t levels, std::string& error) {
  if (!imageValid(image, error)) return false;
  auto rebuild = [&](std::vector<Level>& chain) {
    Argb last = detail::decodeLevel(image.format, chain[0]);
    chain.resize(1);
    const uint32_t count = chainLength(levels, chain[0].width, chain[0].height);
    for (uint32_t i = 1; i < count; ++i) {
      last = halve(last);
      chain.push_back(detail::encodeLevel(last, image.format));
    }
  };
  if (image.faces.empty())
    rebuild(image.levels);
  else
    for (auto& face : image.faces) rebuild(face);
  return true;
}

// Takes the text after the last dot, provided no path separator follows that dot, and compares it
// without case. Example: "Photo.JPEG" gives Jpeg, while "dir.v2/readme" gives none.
std::optional<FileKind> fileKindFromName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "bmp") return FileKind::Bmp;
  if (ext == "dib") return FileKind::Dib;
  if (ext == "jpg" || ext == "jpeg") return FileKind::Jpeg;
  if (ext == "png") return FileKind::Png;
  if (ext == "tga") return FileKind::Tga;
  if (ext == "dds") return FileKind::Dds;
  return std::nullopt;
}

}  // namespace vexlor::platform::imagefile
