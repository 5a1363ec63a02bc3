// Shader assembly text to tokens, through MojoShader's assembler.
#include <mojoshader/mojoshader.h>

#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <utility>

#include "platform/gpu/device.h"

namespace vexlor::platform::gpu {

namespace {

// #include in shader text is refused: left to the assembler's own handler, a line of the
// file could open any file the process can read.
int refuseInclude(MOJOSHADER_includeType, const char*, const char*, const char**, unsigned int*,
                  MOJOSHADER_malloc, MOJOSHADER_free, void*) {
  return 0;
}
void closeNothing(const char*, MOJOSHADER_malloc, MOJOSHADER_free, void*) {}

// The assembler writes usage 0 into every input declaration of a ps_3_0 shader, whatever
// the text says; the usages are taken from the text's dcl_ lines and put right.
void mendPixelInputUsages(const char* text, std::size_t length, std::vector<std::uint32_t>& tokens) {
  if (tokens.empty() || tokens[0] != 0xFFFF0300u) return;
  static const char* const kUsages[] = {"position", "blendweight", "blendindices", "normal", "psize",
                                        "texcoord", "tangent", "binormal", "tessfactor", "positiont",
                                        "color", "fog", "depth", "sample"};
  std::map<unsigned, std::uint32_t> declared;  // v register -> usage token
  const std::regex line(R"(^\s*dcl_([a-z]+?)(\d*)\s+v(\d+))", std::regex::icase);
  std::string all(text, length);
  std::size_t at = 0;
  while (at <= all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string l = all.substr(at, end - at);
    for (char& c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::smatch m;
    if (std::regex_search(l, m, line)) {
      for (std::uint32_t u = 0; u < std::size(kUsages); ++u) {
        if (m[1].str() != kUsages[u]) continue;
        const std::uint32_t index = m[2].length() ? std::uint32_t(std::stoul(m[2].str()) & 15) : 0;
        declared[unsigned(std::stoul(m[3].str()))] = 0x80000000u | u | index << 16;
      }
    }
    at = end + 1;
  }
  for (std::size_t i = 1; i < tokens.size();) {
    const std::uint32_t t = tokens[i];
    const std::uint32_t op = t & 0xFFFF;
    if (op == 0xFFFF) break;
    const std::size_t len = op == 0xFFFE ? (t >> 16) & 0x7FFF : (t >> 24) & 0xF;
    if (op == 31 && len == 2 && i + 2 < tokens.size()) {
      const std::uint32_t reg = tokens[i + 2];
      const int type = int(((reg >> 28) & 7) | ((reg >> 8) & 0x18));
      auto found = declared.find(reg & 0x7FF);
      if (type == 1 && found != declared.end()) tokens[i + 1] = found->second;
    }
    i += 1 + len;
  }
}

}  // namespace

bool assembleShader(const char* text, std::size_t length, std::vector<std::uint32_t>& tokens,
                    std::string& errors) {
  tokens.clear();
  errors.clear();
  if (!text || length > 0x7FFFFFFF) {
    errors = "no text";
    return false;
  }
  // No defines, no includes: the text is taken as it is.
  const MOJOSHADER_parseData* pd = MOJOSHADER_assemble(
      "shader", text, static_cast<unsigned int>(length), nullptr, 0, nullptr, 0, nullptr, 0,
      refuseInclude, closeNothing, nullptr, nullptr, nullptr);
  if (!pd) {
    errors = "out of memory";
    return false;
  }
  bool ok = pd->error_count == 0 && pd->output && pd->output_len > 0 && pd->output_len % 4 == 0;
  for (int i = 0; i < pd->error_count; ++i) {
    if (!errors.empty()) errors += '\n';
    errors += std::to_string(pd->errors[i].error_position) + ": ";
    errors += pd->errors[i].error ? pd->errors[i].error : "error";
  }
  if (ok) {
    tokens.resize(std::size_t(pd->output_len) / 4);
    std::memcpy(tokens.data(), pd->output, std::size_t(pd->output_len));
    mendPixelInputUsages(text, length, tokens);
  } else if (errors.empty()) {
    errors = "nothing assembled";
  }
  MOJOSHADER_freeParseData(pd);
  return ok;
}

}  // namespace vexlor::platform::gpu
