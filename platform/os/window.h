// Windows, their message queue, the clock, sleep, message boxes and cursors.
//
// Two backends, chosen once at start-up (VEXLOR_VIDEO=sdl|headless; default sdl when a
// display is available, else headless):
//   sdl       a real desktop window through SDL2; SDL events become messages.
//   headless  an in-memory window on a virtual screen; tests inject messages and read
//             the presented frame. With terminal mode on, standard input becomes typed
//             keys and printed console text is echoed to standard output.
//
// Windows are named by handles: non-zero pointer-sized integers that stay valid until
// the window is destroyed (and are never reused within a process). Handles, wparam and
// lparam are pointer-sized where the original platform had 32-bit values, so a message
// can carry a pointer on 64-bit builds (set text and get text do).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/messages.h"

namespace vexlor::platform::os {

using WindowHandle = std::uintptr_t;
using CursorHandle = std::uintptr_t;
using IconHandle = std::uintptr_t;

using WindowProc = std::intptr_t (*)(WindowHandle window, std::uint32_t message,
                                     std::uintptr_t wparam, std::intptr_t lparam);

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Message {
  WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  std::uint32_t time = 0;
};

enum class Backend { Sdl, Headless };

// Chooses the backend from VEXLOR_VIDEO (or the display's presence) on first use.
// forceBackend() before any other call overrides that choice (Dorvalo's --headless).
Backend backend();
void forceBackend(Backend b);
bool displayAvailable();

// ---- Window classes and windows -------------------------------------------------

struct WindowClass {
  std::string name;
  WindowProc proc = nullptr;
  IconHandle icon = 0;
  CursorHandle cursor = 0;
};
bool registerClass(const WindowClass& cls);  // false when the name is taken
bool unregisterClass(const std::string& name);

// Creates a window of a registered class. x, y, width, height is the outer rectangle
// (frame and caption included). Sends create (and, when visible, show) messages; a
// procedure that answers create with -1 refuses the window (0 is returned).
// A parent with style::kChild makes a child window; other windows are top-level.
WindowHandle createWindow(const std::string& className, const std::string& title,
                          std::uint32_t style, int x, int y, int width, int height,
                          WindowHandle parent);
// Sends destroy, destroys child and owned windows, and drops messages still queued for
// the window.
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
std::vector<WindowHandle> topLevelWindows();     // in z-order, top first
std::vector<WindowHandle> childWindows(WindowHandle parent);
// First top-level window with this exact title (className empty = any class).
WindowHandle findWindow(const std::string& className, const std::string& title);

// Replaces the window procedure; returns the previous one.
WindowProc setWindowProc(WindowHandle window, WindowProc proc);
WindowProc windowProc(WindowHandle window);

// The default handling of a message: set text stores the title (lparam: the text) and
// returns 1; get text copies the title into the buffer at lparam of wparam bytes
// (terminated) and returns the length copied; close destroys the window; paint
// validates; everything else returns 0.
std::intptr_t defWindowProc(WindowHandle window, std::uint32_t message,
                            std::uintptr_t wparam, std::intptr_t lparam);
// Calls the window's procedure directly and returns its result.
std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                          std::intptr_t lparam);

// ---- The thread's message queue ------------------------------------------------

bool postMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                 std::intptr_t lparam);
void postQuitMessage(int exitCode);
// Takes the next message, in order, after first gathering backend events (SDL events,
// or standard input in headless terminal mode). False when none is waiting. With the
// queue empty, an invalid window yields a paint message; taking it (remove) validates
// the window, so a procedure that does not validate cannot keep the pump busy forever.
bool peekMessage(Message& out, bool remove = true);
// A key down / system key down of a key that types a character (printable keys,
// Return, Escape, Backspace, Tab) posts the character message (system character for a
// system key), to be taken next. Shift, Ctrl and Caps Lock count as they were when the
// key message was taken. A character already queued behind its key (injected typing,
// SDL text input) is not produced again. True when it posted one.
bool translateMessage(const Message& m);
std::intptr_t dispatchMessage(const Message& m);

// ---- Geometry, text, style and state -------------------------------------------

Rect windowRect(WindowHandle window);  // outer rectangle, screen coordinates
Rect clientRect(WindowHandle window);  // (0, 0, client width, client height)
// Outer minus client size for a style: 16 x 38 for an overlapped window with a frame
// and caption, 0 x 0 for a popup.
void frameSize(std::uint32_t style, int& extraWidth, int& extraHeight);
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
bool setWindowPosition(WindowHandle window, int x, int y);
bool setWindowSize(WindowHandle window, int width, int height);

// Sends set text; returns the procedure's answer (the default procedure stores the text
// and answers 1).
bool setWindowText(WindowHandle window, const std::string& text);
std::string windowText(WindowHandle window);

std::uint32_t windowStyle(WindowHandle window);
bool setWindowStyle(WindowHandle window, std::uint32_t style);

bool showWindow(WindowHandle window, int showCommand);  // returns previous visibility
bool isVisible(WindowHandle window);
bool isMinimized(WindowHandle window);
bool isMaximized(WindowHandle window);

bool setForegroundWindow(WindowHandle window);
WindowHandle foregroundWindow();
WindowHandle setFocus(WindowHandle window);  // returns the previous focus window
WindowHandle focusWindow();
// Z-order: topmost on or off, or bring to the top / bottom of its band.
enum class ZOrder { Top, Bottom, Topmost, NoTopmost };
bool setZOrder(WindowHandle window, ZOrder order);
bool isTopmost(WindowHandle window);

void setWindowIcon(WindowHandle window, IconHandle icon);
IconHandle windowIcon(WindowHandle window);
// Loads a ".ico" or image file as an icon; 0 when missing or invalid.
IconHandle loadIconFile(const std::string& path);
void destroyIcon(IconHandle icon);

// Invalidation and painting: a window with an invalid area receives one paint message
// when the queue is otherwise empty; updateWindow sends it at once.
void invalidate(WindowHandle window, bool erase);
void validate(WindowHandle window);
void updateWindow(WindowHandle window);

// ---- Screen -------------------------------------------------------------------

int screenWidth();
int screenHeight();
Rect workArea();  // the screen less the desktop's panels

// ---- Presenting pixels ------------------------------------------------------------

// Shows the source rectangle of a 32-bit X8R8G8B8 image in the destination rectangle
// of the window's client area, scaled (nearest sampling). An all-zero rectangle means the
// whole image or the whole client area. Parts of the source outside the image, and of
// the destination outside the client, are skipped; client pixels outside the destination
// keep what they showed.
void presentPixels(WindowHandle window, const std::uint32_t* pixels, int width, int height,
                   int pitchBytes, const Rect& source, const Rect& destination);
// What the window shows now: client-sized X8R8G8B8 pixels (both backends keep it).
bool lastFrame(WindowHandle window, std::vector<std::uint32_t>& pixels, int& width,
               int& height);

// ---- Clock ----------------------------------------------------------------------

// Milliseconds since start-up in 32 bits: it wraps after about 49.7 days.
std::uint32_t tickCount();
// Tests replace the clock; null restores the real one.
void setClockOverride(std::uint32_t (*clock)());
// The virtual clock (VEXLOR_CLOCK=virtual, or setVirtualClock), for runs that must do the
// same thing every time: it starts at 0 and moves one millisecond each time a pass of the
// message pump ends (peekMessage finds nothing waiting), and at no other time. The
// performance counter follows it and sleeps return at once. Every wait of the engine
// pumps, so waits still end, and a run given the same input takes the same steps.
// setVirtualClock starts it again at 0 (or goes back to the real clock).
void setVirtualClock(bool on);
bool virtualClock();
std::uint64_t performanceCounter();
std::uint64_t performanceFrequency();
void sleepMs(unsigned milliseconds);

// ---- Message boxes ----------------------------------------------------------------

// sdl: a real dialog; headless: one line on standard error ("caption: text"), never
// blocking, returning the answer set by headless::setMessageBoxAnswer (kIdOk unless set).
int messageBox(WindowHandle owner, const std::string& text, const std::string& caption,
               unsigned flags);

// ---- Cursors ----------------------------------------------------------------------

enum class SystemCursor { Arrow, Wait, Hand, IBeam, Cross };
// Loads a ".cur" or ".ico" file (or a PNG or BMP image, hot spot at its corner), scaled
// to width x height (0 x 0 keeps the file's size); 0 when missing or not valid. File
// names are matched as the engine's other files are (any letter case, backslashes).
CursorHandle loadCursorFile(const std::string& path, int width = 32, int height = 32);
CursorHandle systemCursor(SystemCursor which);
CursorHandle setCursor(CursorHandle cursor);  // returns the previous cursor
CursorHandle currentCursor();
void destroyCursor(CursorHandle cursor);
// The pointer's display counter: shown while >= 0. Returns the new count.
int showCursor(bool show);
void setCursorPosition(int screenX, int screenY);
void cursorPosition(int& screenX, int& screenY);

// ---- System keys -------------------------------------------------------------------

// While blocked, the desktop's own key combinations (task switching, the window
// manager's shortcuts) go to our window instead, whenever it has the keyboard focus: a
// keyboard grab on X11, shortcut inhibition on Wayland. Off at start; windows made later
// follow the setting. headless: there is no desktop, only the setting.
void setSystemKeysBlocked(bool blocked);
bool systemKeysBlocked();

// ---- Desktop clipboard ---------------------------------------------------------------

// The desktop's clipboard text, in UTF-8 (platform/sys/clipboard.h holds the engine's
// clipboard on top of it). sdl: on X11 the text we place there is served by our own
// process, so other programs can paste it while the program pumps its messages.
// headless: there is no desktop clipboard; both return false.
bool setDesktopClipboardText(const std::string& utf8);
// False when the clipboard holds no text, or an empty one.
bool desktopClipboardText(std::string& utf8);

// ---- Headless backend: injection for tests and terminal mode ----------------------

namespace headless {
void setScreenSize(int width, int height);  // default 1920 x 1080
void setWorkArea(const Rect& area);         // default: the screen less 40 pixels at the bottom
// Each posts to the focus window (or the given window) like the real device would.
void keyDown(std::uint16_t virtualKey, WindowHandle window = 0);
void keyUp(std::uint16_t virtualKey, WindowHandle window = 0);
void typeText(const std::string& text, WindowHandle window = 0);  // down, char, up per byte
void mouseMove(int clientX, int clientY, WindowHandle window = 0);
void mouseButton(int button, bool down, WindowHandle window = 0);  // 0 left, 1 right, 2 middle
void mouseWheel(int notches, WindowHandle window = 0);             // wparam high word * 120
void close(WindowHandle window);  // a window-manager close: posts close
void setMessageBoxAnswer(int id);
const std::vector<std::string>& messageBoxLog();  // "caption|text" per box shown
void clearMessageBoxLog();
// Terminal mode: standard input becomes typed keys ("\n" and "\r" Return, "\x1b"
// Escape, "\b" and "\x7f" Backspace); end of input closes the focus window; printed
// console text goes to standard output. On by default for headless programs;
// VEXLOR_TERMINAL=off (as the tests set) turns it off.
void setTerminalMode(bool on);
bool terminalMode();
// While held, standard input stays unread (the engine holds it while it starts up, so
// piped answers wait for the program's first question instead of the warm-up frames).
// The hold keeps a script waiting too.
void holdTerminalInput(bool hold);
// A script of timed input (VEXLOR_SCRIPT holds it, or "@file" names a file with it):
// one action per line or between semicolons, "<ms> <action> [arguments]"; a '#' where
// an action would start makes the rest of the line a comment. Actions:
//   down KEY, up KEY        a key goes down or up (names as in scriptKey)
//   type TEXT               the rest of the line typed as terminal input is, one key
//                           per pass of the pump; later actions wait until it is typed
//                           ("\n" Return, "\;" a semicolon, "\\" a backslash)
//   mouse X Y               the pointer moves to client position (X, Y)
//   press BUTTON, release BUTTON   left, right or middle
//   shot FILE               the window's last presented frame saved as a PNG file
//   quit                    the window is asked to close, as by the window manager
// An action runs at the first pass of the pump at least ms milliseconds after the
// script was taken (times never go back down the script), and never while input is
// held or before there is a window to send it to. Under the virtual clock a scripted run is the same
// every time. A script that cannot be read is reported on standard error and closes
// the window at once, so a run never waits for input that will not come.
// setScript replaces the script (false with the reason for bad text; nothing is kept).
bool setScript(const std::string& text, std::string& error);
// The virtual key a script names: letters, digits, F1-F24, Left, Right, Up, Down, Space,
// Return (or Enter), Escape, Tab, Backspace, Shift, Control, Alt, their Left/Right
// forms, Home, End, PageUp, PageDown, Insert, Delete; any letter case. 0 when unknown.
std::uint16_t scriptKey(const std::string& name);
}  // namespace headless

// Console echo for terminal mode: writes text (and a newline when asked) to standard
// output when the headless backend runs in terminal mode; otherwise does nothing.
void consoleEcho(const char* text, bool newline);

}  // namespace vexlor::platform::os
