// The colour format and the ink pair.
#include "gfx2d/gfx2d_state.h"
#include "vexlor/gfx2d.h"

namespace vexlor {

// Alpha is always 0xFF, and each part keeps only its low 8 bits. Rgb(255, 128, 0) gives
// 0xFFFF8000, and 256 as red gives 0.
std::uint32_t Rgb(int red, int green, int blue) {
  return 0xFF000000u | (std::uint32_t(red) & 0xFF) << 16 | (std::uint32_t(green) & 0xFF) << 8 |
         (std::uint32_t(blue) & 0xFF);
}

int RgbR(std::uint32_t color) { return int((color >> 16) & 0xFF); }
int RgbG(std::uint32_t color) { return int((color >> 8) & 0xFF); }
int RgbB(std::uint32_t color) { return int(color & 0xFF); }

void Ink(std::uint32_t foreground, std::uint32_t background) {
  CoreData* core = gfx2d::moduleState.core;
  // Nothing is stored until CoreData has arrived.
  if (!core) return;
  core->inkForeground = foreground;
  core->inkBackground = background;
}

}  // namespace vexlor
