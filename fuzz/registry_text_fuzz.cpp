// Parses arbitrary bytes as a registry file. Whatever parses must write out as text that
// parses again to the same keys and values, or a store would change a file it rewrites.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sys/registry_text.h"

using namespace vexlor::platform::sys;

namespace {

bool same(const RegistryDocument& a, const RegistryDocument& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (std::size_t k = 0; k < a.keys.size(); ++k) {
    const RegistryKey& x = a.keys[k];
    const RegistryKey& y = b.keys[k];
    if (x.path != y.path || x.values.size() != y.values.size()) return false;
    for (std::size_t v = 0; v < x.values.size(); ++v) {
      const RegistryValue& p = x.values[v];
      const RegistryValue& q = y.values[v];
      if (p.name != q.name || p.type != q.type || p.number != q.number || p.text != q.text)
        return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegistryDocument doc;
  if (!parseRegistryText(text, "HKEY_LOCAL_MACHINE", doc)) return 0;
  RegistryDocument again;
  if (!parseRegistryText(formatRegistryText(doc), "HKEY_LOCAL_MACHINE", again)) std::abort();
  if (!same(doc, again)) std::abort();
  return 0;
}
