// SaveScreenshot: the last presented frame of the main window, written as a PNG file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_module.h"
#include "platform/imagefile/image_file.h"
#include "vexlor/display.h"

namespace vexlor {

// Returns false without output when the name is null or empty. Otherwise it asks the platform for
// the main window's last presented frame as 32-bit pixels. With no core data, no frame or a
// non-positive size, it prints to stderr and returns false. The pixels are copied byte for byte
// into a single-level X8R8G8B8 image, four bytes per pixel (a 640-wide row has a 2560-byte pitch),
// and saved as PNG; a failed save prints the library's error text and returns false.
bool SaveScreenshot(const char* file) {
  namespace os = platform::os;
  namespace imagefile = platform::imagefile;
  if (!file || !*file) return false;
  const CoreData* core = displayState().core;
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  if (!core || !os::lastFrame(core->mainWindow, pixels, width, height) || width <= 0 ||
      height <= 0) {
    std::fprintf(stderr, "vexlor: no frame was presented, so there is no screenshot\n");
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
  if (!imagefile::saveFile(file, imagefile::FileKind::Png, image, error)) {
    std::fprintf(stderr, "vexlor: cannot save %s: %s\n", file, error.c_str());
    return false;
  }
  return true;
}

}  // namespace vexlor
