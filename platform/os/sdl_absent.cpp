// A headless-only build (VEXLOR_SDL off) has no sdl backend. Video never starts, so the
// backend choice always lands on headless, no window gets a native window and isSdl() is
// never true: every other entry below sits behind one of those tests. Reaching one means
// that test was skipped somewhere, and the program stops there rather than draw nowhere.
#include <cstdio>
#include <cstdlib>

#include "platform/os/internal.h"

namespace vexlor::platform::os::detail::sdl {

namespace {
[[noreturn]] void notBuilt(const char* entry) {
  std::fprintf(stderr, "vexlor: %s called in a build without the sdl backend\n", entry);
  std::abort();
}
}  // namespace

bool initVideo() { return false; }

bool createWindow(WindowRecord&) { notBuilt("createWindow"); }
void destroyWindow(WindowRecord&) { notBuilt("destroyWindow"); }
void setTitle(WindowRecord&) { notBuilt("setTitle"); }
void applyStyle(WindowRecord&) { notBuilt("applyStyle"); }
void applyGeometry(WindowRecord&) { notBuilt("applyGeometry"); }
void show(WindowRecord&, int) { notBuilt("show"); }
void raise(WindowRecord&) { notBuilt("raise"); }
void setTopmost(WindowRecord&, bool) { notBuilt("setTopmost"); }
void setIcon(WindowRecord&, IconHandle) { notBuilt("setIcon"); }
Rect outerRect(WindowRecord&) { notBuilt("outerRect"); }
void clientSize(WindowRecord&, int&, int&) { notBuilt("clientSize"); }
void clientPosition(WindowRecord&, int&, int&) { notBuilt("clientPosition"); }
void present(WindowRecord&) { notBuilt("present"); }
void pollEvents() { notBuilt("pollEvents"); }
int screenWidth() { notBuilt("screenWidth"); }
int screenHeight() { notBuilt("screenHeight"); }
Rect workArea() { notBuilt("workArea"); }
Modifiers modifiers() { notBuilt("modifiers"); }
bool textInputActive() { notBuilt("textInputActive"); }
int messageBox(const std::string&, const std::string&, unsigned) { notBuilt("messageBox"); }
void* createCursor(const CursorImage&) { notBuilt("createCursor"); }
void* createSystemCursor(SystemCursor) { notBuilt("createSystemCursor"); }
void freeCursor(void*) { notBuilt("freeCursor"); }
void setCursor(void*) { notBuilt("setCursor"); }
void showCursor(bool) { notBuilt("showCursor"); }
void warpMouse(int, int) { notBuilt("warpMouse"); }
void mousePosition(int&, int&) { notBuilt("mousePosition"); }
void setKeyboardGrab(WindowRecord&, bool) { notBuilt("setKeyboardGrab"); }
bool setClipboardText(const std::string&) { notBuilt("setClipboardText"); }
bool clipboardText(std::string&) { notBuilt("clipboardText"); }

}  // namespace vexlor::platform::os::detail::sdl
