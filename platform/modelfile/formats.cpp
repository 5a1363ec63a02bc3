// The one table of model formats: how a name selects each and what each brings.
#include <strings.h>

#include "platform/modelfile/model_file.h"

namespace vexlor::platform::modelfile {

namespace {

// Whole-extension formats come first so that no prefix can claim them.
constexpr FormatInfo kFormats[] = {
    //  format          name    ext     prefix mustExist keyframed skins
    {Format::Gltf, "glTF", "gltf", false, true, false, false},
    {Format::Glb, "GLB", "glb", false, true, false, false},
    {Format::Obj, "OBJ", "obj", false, true, false, false},
    {Format::X, "X", "x", true, true, false, false},
    {Format::Md2, "MD2", "md2", true, true, true, false},
    {Format::Md3, "MD3", "md3", true, false, true, false},
    {Format::ThreeDs, "3DS", "3ds", true, true, false, false},
    {Format::Mdl, "MDL", "mdl", true, true, true, true},
};

}  // namespace

const FormatInfo& formatInfo(Format format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return info;
  return kFormats[0];
}

std::optional<Format> formatOfName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::string extension = name.substr(dot + 1);
  if (extension.find_first_of("/\\") != std::string::npos) return std::nullopt;  // a folder's dot
  for (const FormatInfo& info : kFormats) {
    const size_t length = std::char_traits<char>::length(info.extension);
    const bool match = info.byPrefix
                           ? extension.size() >= length && ::strncasecmp(extension.c_str(), info.extension, length) == 0
                           : ::strcasecmp(extension.c_str(), info.extension) == 0;
    if (match) return info.format;
  }
  return std::nullopt;
}

}  // namespace vexlor::platform::modelfile
