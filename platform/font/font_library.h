// The process-wide font library state: one FreeType library, created on first use, and the
// lock that guards it and fontconfig.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace vexlor::platform::font::detail {

struct FontLibrary {
  std::mutex lock;
  FT_Library freetype = nullptr;  // null until first use or after shutdown
  int liveFaces = 0;              // faces of live Fonts; the library cannot be released under them
};

FontLibrary& fontLibrary();

// The FreeType library, created if needed; call with fontLibrary().lock held. Null when
// FreeType cannot start.
FT_Library freetypeLocked();

}  // namespace vexlor::platform::font::detail
