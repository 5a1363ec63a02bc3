// Opens the engine's real window under a virtual X server and checks it from outside:
// its geometry as the X server sees it, and that a window-manager close ends the pump.
//   vexlor_xvfb_window_check WM_CLOSE_PROGRAM
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/window.h"
#include "vexlor.h"

namespace {

int errorCell = 0;

int fail(const char* what) {
  std::fprintf(stderr, "xvfb window check: %s\n", what);
  return 1;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlor;
  namespace os = platform::os;
  if (argc != 2) return fail("usage: vexlor_xvfb_window_check WM_CLOSE_PROGRAM");
  ::setenv("VEXLOR_VIDEO", "sdl", 1);

  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(1, 640, 480, 32, 0, "VexlorXvfbCheck") != 0) return fail("StartEngine failed");
  if (os::backend() != os::Backend::Sdl) return fail("not on the sdl backend");
  const WindowHandle w = GetCoreData()->mainWindow;
  const os::Rect outer = os::windowRect(w);
  std::printf("window %d,%d %dx%d; screen %dx%d\n", outer.left, outer.top, outer.width(),
              outer.height(), os::screenWidth(), os::screenHeight());
  if (os::screenWidth() != 1920 || os::screenHeight() != 1080) return fail("screen size");
  if (outer.left != 640 || outer.top != 300) return fail("window not centred");

  const std::string geometry =
      run("xdotool search --name '^VexlorXvfbCheck$' getwindowgeometry 2>&1");
  std::printf("%s", geometry.c_str());
  if (geometry.find("Position: 640,300") == std::string::npos ||
      geometry.find("Geometry: 640x480") == std::string::npos)
    return fail("the X server sees another geometry");

  for (int i = 0; i < 20; ++i) PumpAndRefresh();
  if (PumpMessages() != 0) return fail("quit before close");
  const std::string close = std::string(argv[1]) + " VexlorXvfbCheck";
  if (std::system(close.c_str()) != 0) return fail("could not send the close");
  const std::uint32_t start = os::tickCount();
  while (PumpMessages() == 0) {
    if (os::tickCount() - start > 5000) return fail("close did not end the pump");
    os::sleepMs(5);
  }
  if (PumpMessages() != 1) return fail("pump did not stay at quit");
  std::printf("close ended the pump\n");
  return 0;
}
