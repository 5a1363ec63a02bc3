// Opens the engine's real window on a private X server and checks it from outside: its
// geometry as the server sees it, and that a window manager's close request ends the pump.
// Exits 77 (skipped) with the reason when no X server can be had here.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/window.h"
#include "vexlor.h"
#include "x_client.h"
#include "x_server.h"

namespace {

int errorCell = 0;

int fail(const char* what) {
  std::fprintf(stderr, "xvfb window check: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  using namespace vexlor;
  namespace os = platform::os;
  namespace x = testing::x;
  std::string why;
  switch (x::startPrivateServer(why)) {
    case x::ServerState::Ready: break;
    case x::ServerState::NotInstalled:
      std::printf("skipped: %s\n", why.c_str());
      return 77;
    case x::ServerState::Failed: return fail(why.c_str());
  }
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

  x::Client server;
  if (!server.connected()) return fail("cannot connect to the X server");
  x::WindowId id = 0;
  x::Geometry g;
  // The server may place and map the window a little after the engine asked for it.
  const bool placed = x::waitFor([&] {
    PumpMessages();
    if (!id) id = server.find("VexlorXvfbCheck");
    return id && server.geometry(id, g) && g.viewable && g.x == 640 && g.y == 300;
  });
  std::printf("the X server shows %d,%d %dx%d%s\n", g.x, g.y, g.width, g.height,
              g.viewable ? "" : " (not viewable)");
  if (!placed) return fail("the X server shows no viewable window at 640,300");
  if (g.width != 640 || g.height != 480) return fail("the X server sees another size");

  for (int i = 0; i < 20; ++i) PumpAndRefresh();
  if (PumpMessages() != 0) return fail("quit before close");
  if (!server.requestClose(id)) return fail("could not send the close request");
  if (!x::waitFor([] { return PumpMessages() != 0; })) return fail("close did not end the pump");
  if (PumpMessages() != 1) return fail("pump did not stay at quit");
  std::printf("close ended the pump\n");
  return 0;
}
