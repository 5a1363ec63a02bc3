#include "dorvalo.h"

#include "vexlor.h"

namespace dorvalo {

using namespace vexlor;

namespace {
const char* const kPrizes[] = {"A Brand New Car", "A trip to Hawaii",
                               "A Zonk: Nacho Cheese Hot Tub"};
}

int playGame() {
  SetWindowTitle("Dorvalo");

  const std::uint32_t green = Rgb(0, 255, 0);
  const std::uint32_t white = Rgb(255, 255, 255);
  const std::uint32_t black = Rgb(0, 0, 0);
  const std::uint32_t red = Rgb(255, 0, 0);
  const std::uint32_t blue = Rgb(0, 0, 255);

  Cls(green);

  // Three doors, each with a white knob.
  Ink(red, green);
  Box(200, 100, 275, 200);
  Ink(white, green);
  Circle(210, 150, 5);

  Ink(blue, green);
  Box(300, 100, 375, 200);
  Ink(white, green);
  Circle(310, 150, 5);

  Ink(black, green);
  Box(400, 100, 475, 200);
  Ink(white, green);
  Circle(410, 150, 5);

  CenterText(319, 275, "Dorvalo Random Door Prize:");
  Print("Enter Door Choice 1-red 2-blue 3-black: ");

  // Any answer will do: the prize does not depend on the door.
  FreeString(Input(nullptr));

  Randomize(Timer());
  const int draw = Rnd(2);
  Text(319, 300, kPrizes[draw]);
  return WaitKey();
}

}  // namespace dorvalo
