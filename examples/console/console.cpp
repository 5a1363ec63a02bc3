// Text and the console: a guessing game. Print writes lines at the print cursor and
// scrolls like a terminal; Input reads a typed line; Text draws in any installed font.
#include <cstdio>
#include <cstdlib>

#include "vexlor.h"

using namespace vexlor;

int errorCell = 0;

int main() {
  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(kWindowNormal, 640, 480, 32, 0, "Console") != 0) return 1;
  Cls(Rgb(0, 0, 60));

  // A heading in a large serif face, with a shadow. Text does not move the print cursor.
  SetTextFont("DejaVu Serif");
  SetTextSize(40);
  SetTextToBold();
  Ink(Rgb(0, 0, 0), 0);
  CenterText(322, 12, "Guess my number");
  Ink(Rgb(255, 200, 60), 0);
  CenterText(320, 10, "Guess my number");

  // The console's own face for everything else.
  SetTextFont("Fixedsys");
  SetTextToNormal();
  Ink(Rgb(220, 220, 220), Rgb(0, 0, 60));
  SetPrintCursor(0, 70);
  PrintNoNewline("What is your name? ");
  char* name = Input(nullptr);
  char* greeting = ConcatString(nullptr, "Hello, ", name);
  Print(greeting);
  Print("I am thinking of a number from 1 to 100.");

  Randomize(Timer());
  const int secret = Rnd(99) + 1;
  int tries = 0;
  for (;;) {
    PrintNoNewline("Your guess: ");
    const std::int64_t guess = InputInteger();
    if (!KeepRunning()) break;  // the window was closed while we waited
    ++tries;
    if (guess < secret) {
      Print("  Higher!");
    } else if (guess > secret) {
      Print("  Lower!");
    } else {
      PrintNoNewline("  Right, in ");
      PrintIntegerNoNewline(tries);
      Print(" tries.");
      break;
    }
  }

  // A line drawn with an opaque background, and its size in pixels.
  SetTextFont("DejaVu Sans");
  SetTextSize(18);
  SetTextOpaque();
  Ink(Rgb(0, 0, 60), Rgb(120, 220, 140));
  const char* bye = " Thank you for playing. Press a key. ";
  Text(320 - TextWidth(bye) / 2, 440, bye);

  WaitKey();
  FreeString(greeting);
  FreeString(name);
  CloseEngine();
  if (errorCell != 0) {
    std::fprintf(stderr, "console: runtime error %d\n", errorCell);
    return 1;
  }
  return 0;
}
