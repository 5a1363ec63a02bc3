#include "game/dorvalo.h"

#include "vexlor.h"

namespace dorvalo {

int playGame() {
  // The game's rounds arrive with the drawing, text and console commands.
  return 0;
}

}  // namespace dorvalo
