/*
 * Holds one lazily built FontLibrary per process; freetypeLocked starts FreeType on first call and
 * retries after a failed start.
 */
#include "platform/font/font_library.h"

namespace vexlor::platform::font::detail {

FontLibrary& fontLibrary() {
  static FontLibrary library;
  return library;
}

FT_Library freetypeLocked() {
  FontLibrary& library = fontLibrary();
  if (library.freetype == nullptr && FT_Init_FreeType(&library.freetype) != 0) {
    library.freetype = nullptr;
  }
  return library.freetype;
}

}  // namespace vexlor::platform::font::detail
