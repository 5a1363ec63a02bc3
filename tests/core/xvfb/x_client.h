// A client of the X server named by DISPLAY that looks at top-level windows from outside
// the engine, the way a user or a window manager sees them: found by title, read back as
// pixels from the server, asked to close with the window manager's close request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace vexlor::testing::x {

struct Geometry {
  int x = 0, y = 0;  // on the screen
  int width = 0, height = 0;
  bool viewable = false;  // mapped, as are its parents
};

// What the server shows in a window, 0xRRGGBB per pixel, rows top to bottom.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

using WindowId = unsigned long;

class Client {
 public:
  Client();  // connects to DISPLAY; check connected()
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return display_ != nullptr; }
  // The first window with exactly this title, or 0.
  WindowId find(const std::string& title);
  // False when the window is gone.
  bool geometry(WindowId window, Geometry& out);
  // The window's pixels; false when it is gone or not viewable.
  bool read(WindowId window, Image& out);
  // Gives the window the keyboard focus; true once it has it.
  bool focus(WindowId window);
  // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close button sends it.
  bool requestClose(WindowId window);

 private:
  _XDisplay* display_ = nullptr;
};

// Polls `done` until it holds or `timeoutMs` pass. Tests wait on what they can see, never on
// a fixed delay alone: a loaded machine may take seconds where an idle one takes
// milliseconds.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000);

}  // namespace vexlor::testing::x
