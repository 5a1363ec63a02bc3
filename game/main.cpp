// Dorvalo's program entry: fill CoreData, give the engine its error cell, open the
// 640 x 480 window and play.
//
//   dorvalo [--headless] [--screenshot FILE]
#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

#include "game/dorvalo.h"
#include "platform/imagefile/image_file.h"
#include "platform/os/window.h"
#include "vexlor.h"

namespace {

int errorCell = 0;  // alive for the whole run, as the engine expects

void usage() { std::fprintf(stderr, "usage: dorvalo [--headless] [--screenshot FILE]\n"); }

// Saves what the window shows now as a PNG file.
bool saveScreenshot(const char* path) {
  namespace os = vexlor::platform::os;
  namespace imagefile = vexlor::platform::imagefile;
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  if (!os::lastFrame(vexlor::GetCoreData()->mainWindow, pixels, width, height) || width <= 0 ||
      height <= 0) {
    std::fprintf(stderr, "dorvalo: no frame was presented, so there is no screenshot\n");
    return false;
  }
  imagefile::Image image;
  image.format = imagefile::PixelFormat::X8R8G8B8;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  imagefile::Level level;
  level.width = image.width;
  level.height = image.height;
  level.pitch = image.width * 4;
  level.bytes.resize(pixels.size() * 4);
  std::memcpy(level.bytes.data(), pixels.data(), level.bytes.size());
  image.levels.push_back(std::move(level));
  std::string error;
  if (!imagefile::saveFile(path, imagefile::FileKind::Png, image, error)) {
    std::fprintf(stderr, "dorvalo: cannot save %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlor;
  const char* screenshot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      platform::os::forceBackend(platform::os::Backend::Headless);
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
  if (screenshot && !saveScreenshot(screenshot)) return 1;
  return 0;
}
