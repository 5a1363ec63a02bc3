// Choice of backend and the layer's shared state.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/internal.h"

namespace vexlor::platform::os {

namespace {

enum class Choice { Undecided, Sdl, Headless };
Choice gChoice = Choice::Undecided;

bool displayVariableSet() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Falls back to headless (with a note) when SDL cannot open the display.
Choice trySdl(bool explicitRequest) {
  if (detail::sdl::initVideo()) return Choice::Sdl;
  if (explicitRequest)
    std::fprintf(stderr, "vexlor: no display for the sdl video backend; running headless\n");
  return Choice::Headless;
}

void decide() {
  if (gChoice != Choice::Undecided) return;
  const char* video = std::getenv("VEXLOR_VIDEO");
  if (video && std::strcmp(video, "headless") == 0) {
    gChoice = Choice::Headless;
  } else if (video && std::strcmp(video, "sdl") == 0) {
    gChoice = trySdl(true);
  } else {
    gChoice = displayVariableSet() ? trySdl(false) : Choice::Headless;
  }
}

}  // namespace

Backend backend() {
  decide();
  return gChoice == Choice::Sdl ? Backend::Sdl : Backend::Headless;
}

void forceBackend(Backend b) {
  // Switching under live windows would orphan them; the first choice stands then.
  if (gChoice != Choice::Undecided && !detail::state().windows.empty()) return;
  gChoice = b == Backend::Sdl ? trySdl(true) : Choice::Headless;
}

bool displayAvailable() {
  if (gChoice == Choice::Sdl) return true;
  return displayVariableSet() && detail::sdl::initVideo();
}

namespace detail {

State& state() {
  // Never destroyed: windows and cursors may be touched from exit handlers.
  static State* s = new State;
  return *s;
}

WindowRecord* find(WindowHandle window) {
  State& s = state();
  auto it = s.windows.find(window);
  return it == s.windows.end() ? nullptr : it->second.get();
}

bool isSdl() { return backend() == Backend::Sdl; }

}  // namespace detail

}  // namespace vexlor::platform::os
