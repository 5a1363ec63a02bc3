// Dorvalo's program entry: fill CoreData, give the engine its error cell, open the
// 640 x 480 window and play.
//
//   dorvalo [--headless] [--screenshot FILE]
#include <cstdio>
#include <cstring>

#include "dorvalo.h"
#include "vexlor.h"

namespace {

int errorCell = 0;  // alive for the whole run, as the engine expects

void usage() { std::fprintf(stderr, "usage: dorvalo [--headless] [--screenshot FILE]\n"); }

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlor;
  const char* screenshot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      SetWindowBackend("headless");
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else {
      usage();
      return 2;
    }
  }

  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(1, 640, 480, 32, 0, "") != 0) {
    // Running the game against modules that never started would only fail later and
    // less clearly; say why and stop.
    if (errorCell != 0)
      std::fprintf(stderr, "dorvalo: the engine could not start (runtime error %d)\n",
                   errorCell);
    else
      std::fprintf(stderr, "dorvalo: the engine could not start\n");
    return 1;
  }
  dorvalo::playGame();
  if (screenshot && !SaveScreenshot(screenshot)) return 1;
  return 0;
}
