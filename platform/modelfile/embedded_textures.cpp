// Images a model carries inside itself, as image files the engine can write out and load
// like any texture: encoded ones (a PNG in a .glb) as they are, raw texels (an MDL skin,
// which Assimp turns from palette indices into colours) as an uncompressed 32-bit TGA,
// which needs no codec and keeps every texel exactly.
#include <assimp/scene.h>

#include <cctype>
#include <cstring>

#include "platform/modelfile/import.h"

namespace vexlor::platform::modelfile::detail {

namespace {

// The kind of an encoded image by its first bytes, for files that do not say.
std::string sniff(const uint8_t* d, size_t n) {
  if (n >= 8 && std::memcmp(d, "\x89PNG", 4) == 0) return "png";
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return "jpg";
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return "bmp";
  if (n >= 4 && std::memcmp(d, "DDS ", 4) == 0) return "dds";
  return "";
}

constexpr uint32_t kMaxSide = 16384;

// aiTexel is b, g, r, a in memory, the order TGA stores.
std::vector<uint8_t> tga(const aiTexture& texture) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = uint8_t(texture.mWidth);
  out[13] = uint8_t(texture.mWidth >> 8);
  out[14] = uint8_t(texture.mHeight);
  out[15] = uint8_t(texture.mHeight >> 8);
  out[16] = 32;
  out[17] = 0x28;  // eight alpha bits, rows from the top
  const auto* texels = reinterpret_cast<const uint8_t*>(texture.pcData);
  out.insert(out.end(), texels, texels + size_t(texture.mWidth) * texture.mHeight * 4);
  return out;
}

}  // namespace

bool convertTextures(const aiScene& scene, Model& out, std::string& error) {
  if (scene.mNumTextures && !scene.mTextures) {
    error = "model file has no embedded textures where it says it has";
    return false;
  }
  for (unsigned t = 0; t < scene.mNumTextures; ++t) {
    const aiTexture* texture = scene.mTextures[t];
    if (!texture || !texture->pcData) {
      error = "model file has an embedded texture without its data";
      return false;
    }
    EmbeddedTexture embedded;
    embedded.name.assign(texture->mFilename.data, std::min<size_t>(texture->mFilename.length, MAXLEN - 1));
    if (texture->mHeight == 0) {  // an encoded file of mWidth bytes
      if (texture->mWidth > kMaxFileBytes) {
        error = "model file has an embedded texture that is too large";
        return false;
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(texture->pcData);
      embedded.bytes.assign(bytes, bytes + texture->mWidth);
      const size_t hintLength = strnlen(texture->achFormatHint, sizeof texture->achFormatHint);
      for (size_t i = 0; i < hintLength; ++i) {
        const char c = texture->achFormatHint[i];
        if (std::isalnum(static_cast<unsigned char>(c))) embedded.formatHint += char(std::tolower(static_cast<unsigned char>(c)));
      }
      if (embedded.formatHint.empty()) embedded.formatHint = sniff(bytes, embedded.bytes.size());
    } else {
      if (texture->mWidth > kMaxSide || texture->mHeight > kMaxSide) {
        error = "model file has an embedded texture that is too large";
        return false;
      }
      embedded.bytes = tga(*texture);
      embedded.formatHint = "tga";
    }
    out.embeddedTextures.push_back(std::move(embedded));
  }
  return true;
}

}  // namespace vexlor::platform::modelfile::detail
