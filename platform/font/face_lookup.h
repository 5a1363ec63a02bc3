// Choosing an installed face file for a request, through fontconfig.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexlor::platform::font {
struct FontRequest;
}

namespace vexlor::platform::font::detail {

struct FaceMatch {
  std::string file;
  int index = 0;  // face within the file
  std::string family;
  bool fallback = false;
};

// Call with fontLibrary().lock held.
std::optional<FaceMatch> matchFaceLocked(const FontRequest& request);
std::vector<std::string> listFamiliesLocked();

}  // namespace vexlor::platform::font::detail
