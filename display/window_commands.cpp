// Window commands: caption, place, size, style, show state, icon and z-order of the
// main window, other windows by title, and switching between windowed and full screen.
#include <cstring>
#include <string>

#include "display/display_module.h"
#include "vexlor/display.h"

namespace vexlor {

namespace os = platform::os;

namespace {

constexpr std::uint32_t kNormalWindowStyle = 0x00CF0000;
constexpr std::uint32_t kFullScreenStyle = 0x800A0000;
constexpr std::size_t kMaxTitle = 255;

// True only when core data exists and names a parent window; the commands below still record their
// state then, but leave the window itself alone.
bool hosted() {
  const CoreData* cd = displayState().core;
  return cd && cd->parentWindow != 0;
}

// The command is stored first so that a later full apply repeats it; passing false changes only
// the show state, not the caption, style or place.
void showWith(int command) {
  displayState().showCommand = command;
  display::applyWindow(false);
}

// A null title gives 0, so every by-title command then does nothing; the search passes an empty
// class name.
os::WindowHandle windowTitled(const char* title) {
  return title ? os::findWindow("", title) : 0;
}

}  // namespace

namespace display {

// With full set, it reapplies the title (only a non-empty one), style, position (0,0 without core
// data) and an outer size of client plus frame, e.g. a 640 client with a 16 frame gives 656.
// Otherwise only the stored show command is applied. Both ways, every top-level window is
// invalidated and the main window updated.
void applyWindow(bool full) {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  const os::WindowHandle w = s.mainWindow;
  if (hosted() || !os::isWindow(w)) return;
  if (full) {
    if (!s.title.empty()) os::setWindowText(w, s.title);
    os::setWindowStyle(w, s.style);
    const int x = cd ? cd->windowX : 0, y = cd ? cd->windowY : 0;
    os::moveWindow(w, x, y, s.clientWidth + s.frameWidth, s.clientHeight + s.frameHeight, true);
    os::showWindow(w, os::show::kShow);
    os::showWindow(w, s.showCommand);
    os::setWindowIcon(w, s.icon);
  } else {
    os::showWindow(w, s.showCommand);
  }
  for (os::WindowHandle other : os::topLevelWindows()) os::invalidate(other, false);
  os::updateWindow(w);
}

}  // namespace display

void SetWindowTitle(const char* title) {
  DisplayState& s = displayState();
  // A title is cut to kMaxTitle (255) characters by strnlen; null stores an empty title, which a
  // full apply skips.
  s.title = title ? std::string(title, strnlen(title, kMaxTitle)) : std::string();
  if (!hosted() && os::isWindow(s.mainWindow)) os::setWindowText(s.mainWindow, s.title);
}

void SetWindowPosition(int x, int y) {
  // Without core data the position is not kept, so the window goes to 0,0.
  if (CoreData* cd = displayState().core) {
    cd->windowX = x;
    cd->windowY = y;
  }
  display::applyWindow(true);
}

void SetWindowSize(int width, int height) {
  DisplayState& s = displayState();
  s.clientWidth = width;
  s.clientHeight = height;
  display::applyWindow(true);
}

void SetWindowLayout(int style, int caption, int icon) {
  DisplayState& s = displayState();
  // The frame is reset so that only style 1 keeps the measured frame.
  s.frameWidth = 0;
  s.frameHeight = 0;
  switch (style) {
    case 1:
      s.style = kNormalWindowStyle;
      s.frameWidth = s.measuredFrameWidth;
      s.frameHeight = s.measuredFrameHeight;
      break;
    case 2:
      s.style = 0x80CD0000;
      break;
    case 3:
      s.style = 0x80CB0000;
      break;
    case 4:
      s.style = 0x80CE0000;
      break;
    default:
      s.style = os::style::kPopup;
      break;
  }
  // A caption then sets the frame to the measured size less 2 in each direction, overriding style
  // 1's frame: a measured 16 gives 14.
  if (caption == 1) {
    s.style |= os::style::kCaption;
    s.frameWidth = s.measuredFrameWidth - 2;
    s.frameHeight = s.measuredFrameHeight - 2;
  }
  s.icon = icon == 1 ? s.rememberedIcon : 0;
  display::applyWindow(true);
}

void SetWindowIcon(const char* file) {
  DisplayState& s = displayState();
  const os::IconHandle loaded = file ? os::loadIconFile(file) : 0;
  // A file that fails to load leaves the window, the icons and the state unchanged.
  if (!loaded) return;
  if (os::isWindow(s.mainWindow) && !hosted()) os::setWindowIcon(s.mainWindow, loaded);
  // The old icon is destroyed only after the new one is on the window. The new one also becomes
  // the remembered icon, so SetWindowLayout and SetFullScreen can restore it.
  if (s.loadedIcon) os::destroyIcon(s.loadedIcon);
  s.loadedIcon = loaded;
  s.icon = s.rememberedIcon = loaded;
}

void HideMainWindow() { showWith(os::show::kHide); }
void ShowMainWindow() { showWith(os::show::kShow); }
void MinimiseWindow() { showWith(os::show::kMinimize); }
void MaximiseWindow() { showWith(os::show::kMaximize); }
void RestoreWindow() { showWith(os::show::kNormal); }

void WindowToFront() {
  const os::WindowHandle w = displayState().mainWindow;
  if (os::isWindow(w)) os::setForegroundWindow(w);
}

void WindowToFront(const char* title) {
  if (const os::WindowHandle w = windowTitled(title)) os::setForegroundWindow(w);
}

void WindowToBack() {
  const os::WindowHandle w = displayState().mainWindow;
  if (os::isWindow(w)) os::setZOrder(w, os::ZOrder::Bottom);
}

void WindowToBack(const char* title) {
  if (const os::WindowHandle w = windowTitled(title)) os::setZOrder(w, os::ZOrder::Bottom);
}

int WindowExists(const char* title) { return windowTitled(title) ? 1 : 0; }

int WindowWasActivated() {
  CoreData* cd = displayState().core;
  if (!cd) return 0;
  // The flag is cleared as it is read, so each activation is reported once.
  const int was = cd->windowActivated ? 1 : 0;
  cd->windowActivated = 0;
  return was;
}

void SetWindowed() {
  DisplayState& s = displayState();
  // The mode is changed only when switching back from full screen; the window then takes the
  // display size with the measured frame.
  if (!s.windowed) {
    s.windowed = 1;
    display::ChangeMode(s.displayWidth, s.displayHeight, s.displayDepth);
  }
  if (s.core) s.core->windowMode = 1;
  s.clientWidth = s.displayWidth;
  s.clientHeight = s.displayHeight;
  s.frameWidth = s.measuredFrameWidth;
  s.frameHeight = s.measuredFrameHeight;
  s.showCommand = os::show::kDefault;
  s.style = kNormalWindowStyle;
  display::applyWindow(true);
}

void SetFullScreen() {
  DisplayState& s = displayState();
  s.style = kFullScreenStyle;
  s.clientWidth = os::screenWidth();
  s.clientHeight = os::screenHeight();
  s.frameWidth = 0;
  s.frameHeight = 0;
  s.icon = s.rememberedIcon;
  s.showCommand = os::show::kDefault;
  // The window is applied before the mode changes; ChangeMode and windowMode 3 happen only when it
  // was windowed.
  display::applyWindow(true);
  if (s.windowed) {
    if (s.core) s.core->windowMode = 3;
    s.windowed = 0;
    display::ChangeMode(s.displayWidth, s.displayHeight, s.displayDepth);
  }
}

}  // namespace vexlor
