#include "core/link_table.h"

#include "display/display_module.h"
#include "gfx2d/bitmap_module.h"
#include "gfx2d/gfx2d_module.h"
#include "image/image_module.h"
#include "image/sprite_module.h"
#include "input/input_module.h"
#include "net/multiplayer_module.h"
#include "scene3d/vector_module.h"
#include "text/text_module.h"

namespace vexlor {

// Every module this build links registers its entries here; an entry left null is
// skipped by the core at set-up, in the frame cycle and at tear-down.
void fillLinkTable(LinkTable& table) {
  fillDisplayLink(table.display);
  fillGfx2DLink(table.gfx2d);
  fillBitmapLink(table.bitmap);
  fillImageLink(table.image);
  fillSpriteLink(table.sprite);
  fillInputLink(table.input);
  fillMultiplayerLink(table.multiplayer);
  fillVectorLink(table.vector);
  fillTextLink(table.text);
}

}  // namespace vexlor
