/*
 * Sends a model file to its format's check; an X file is instead rewritten and its bytes replaced
 * by that text, while MD2, MD3 and MDL checks also fill `facts`.
 */
#include "platform/modelfile/checks.h"

namespace vexlor::platform::modelfile::detail {

bool prepareFile(Format format, Bytes& file, FileFacts& facts, std::string& error) {
  const uint8_t* d = file.data();
  const size_t n = file.size();
  switch (format) {
    case Format::X: {
      std::string text;
      if (!rewriteX(d, n, text, error)) return false;
      // Replaced only after a successful rewrite, so a failed one leaves `file` as it was.
      file.assign(text.begin(), text.end());
      return true;
    }
    case Format::Md2: return checkMd2(d, n, facts, error);
    case Format::Md3: return checkMd3(d, n, facts, error);
    case Format::Mdl: return checkMdl(d, n, facts, error);
    case Format::ThreeDs: return check3ds(d, n, error);
    case Format::Gltf: return checkGltf(d, n, error);
    case Format::Glb: return checkGlb(d, n, error);
    case Format::Obj: return checkObj(d, n, error);
  }
  // Reached only by a Format value that none of the cases above match.
  error = "unknown model format";
  return false;
}

}  // namespace vexlor::platform::modelfile::detail
