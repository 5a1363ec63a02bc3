// State and helpers shared by the window layer's source files. Not part of the public
// interface: only platform/os and its tests include it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace vexlor::platform::os::detail {

struct WindowRecord {
  WindowHandle handle = 0;
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  WindowProc proc = nullptr;
  WindowHandle parent = 0;
  Rect outer;            // screen coordinates, frame included
  Rect restoreOuter;     // the outer rectangle before a minimise or maximise
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool topmost = false;
  bool invalid = false;
  bool erase = false;
  bool destroying = false;
  IconHandle icon = 0;
  // The composed client-sized frame (X8R8G8B8) that presentPixels keeps.
  std::vector<std::uint32_t> frame;
  int frameWidth = 0, frameHeight = 0;
  std::vector<long long> columns;  // present's scratch: the source column of each frame column
  // sdl backend only.
  SDL_Window* sdlWindow = nullptr;
  SDL_Renderer* sdlRenderer = nullptr;
  SDL_Texture* sdlTexture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  bool bordersPending = false;  // outer size asked for before the frame was known
  std::uint32_t bordersDeadline = 0;  // tick after which the frame is taken as final
};

// One action of a headless script (see headless::setScript).
struct ScriptAction {
  enum class Kind { KeyDown, KeyUp, Type, MouseMove, ButtonDown, ButtonUp, Shot, Quit };
  std::uint32_t time = 0;  // milliseconds after the script was taken
  Kind kind = Kind::Quit;
  std::uint16_t key = 0;   // virtual key; mouse button index for the button actions
  int x = 0, y = 0;
  std::string text;        // typed text, or the picture's file name
};

// Typing at a person's pace, as terminal input and scripts type: one byte per pass of the
// pump, its key going down (with the character) in one pass and up in the next, so a
// program that looks at the keys once a frame sees every one.
struct PacedTyping {
  bool fedThisPass = false;
  bool keyUpPending = false;
  WindowHandle keyUpWindow = 0;
  std::uintptr_t keyUpCode = 0;
  std::intptr_t keyUpParam = 0;
  // True when this pass already typed (or released) something.
  bool busy() const { return fedThisPass; }
  // Sends a pending key up, as this pass's step; true when there was one.
  bool releasePendingKey();
  // Key down and character of one byte (a byte no key types: the character alone).
  void typeByte(WindowHandle target, unsigned char c);
};

struct WindowClassRecord {
  WindowClass cls;
};

struct State {
  std::map<std::string, WindowClassRecord> classes;
  std::map<WindowHandle, std::unique_ptr<WindowRecord>> windows;
  std::vector<WindowHandle> zOrder;  // top-level windows, top first
  std::vector<WindowHandle> creationOrder;
  WindowHandle nextHandle = 0x10010;
  WindowHandle focus = 0;
  WindowHandle foreground = 0;
  std::deque<Message> queue;
  // headless virtual devices
  int screenWidth = 1920, screenHeight = 1080;
  bool workAreaSet = false;
  Rect workArea;
  bool keyDown[256] = {};  // as injected (headless devices)
  bool capsLock = false;
  // Modifier keys as of the last key message taken from the queue: characters are
  // translated with the state their key was pressed in, not the state at pump time.
  bool shiftTaken = false, controlTaken = false, altTaken = false, capsTaken = false;
  unsigned mouseButtons = 0;  // MK_ bits
  int cursorX = 0, cursorY = 0;
  int messageBoxAnswer = mb::kIdOk;
  std::vector<std::string> messageBoxLog;
  bool terminalModeSet = false;
  bool terminalMode = true;
  bool terminalClosed = false;
  // Terminal input arrives one byte per pass of the pump (a pass ends when the queue runs
  // dry), the pace a person types at, so a program reading one character per frame
  // sees every byte before the end of input closes the window.
  PacedTyping terminalTyping;
  bool terminalHeld = false;
  int cursorCount = 0;
  CursorHandle cursor = 0;
  // The headless script: read from VEXLOR_SCRIPT on first use unless a test gave one.
  bool scriptTaken = false;
  bool scriptFailed = false;  // the script could not be read: close the window
  std::vector<ScriptAction> script;
  std::size_t scriptNext = 0;
  std::uint32_t scriptStart = 0;
  PacedTyping scriptTyping;
  std::string scriptTyped;  // bytes of type actions still to be typed
  std::size_t scriptTypedNext = 0;
  bool systemKeysBlocked = false;
};

State& state();
WindowRecord* find(WindowHandle window);
bool isSdl();

// Frame offsets of a style: left, top, right, bottom edges of the frame around the client.
struct FrameEdges {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FrameEdges headlessFrame(std::uint32_t style);
bool isTopLevel(const WindowRecord& w);
// The client area's top-left corner in screen coordinates.
void clientOrigin(WindowRecord& w, int& x, int& y);
void clientSize(WindowRecord& w, int& width, int& height);
// x in the low word, y in the high word, each as a 16-bit two's complement value.
std::intptr_t packPoint(int x, int y);

// Messages from devices (key, mouse) and the window manager.
void postDeviceMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                       std::intptr_t lparam);
// The focus window, or the first visible top-level window, or the first top-level window.
WindowHandle inputTarget();

// Keyboard tables.
struct KeyInfo {
  std::uint16_t vk = 0;    // as reported in wparam (left/right variants folded)
  std::uint8_t scan = 0;   // set-1 scan code
  bool extended = false;
};
// vk may be a left/right variant; returns vk 0 for keys without a scan code.
KeyInfo keyInfoForVirtualKey(std::uint16_t vk);
// Key message lparam: repeat count 1, scan code, extended bit, context (Alt), previous
// state and transition bits.
std::intptr_t keyLParam(const KeyInfo& key, bool down, bool wasDown, bool alt);
// The character a key types on a US layout with the given modifiers; 0 when none.
int characterForKey(std::uint16_t vk, bool shift, bool capsLock, bool control);
// True for keys whose character is printable text (as opposed to Return, Escape, ...).
bool typesPrintable(std::uint16_t vk, bool control);
// The key and shift state that types an ASCII byte; vk 0 when no key types it.
std::uint16_t virtualKeyForCharacter(unsigned char c);
// Current modifier state from the active backend.
struct Modifiers {
  bool shift = false, control = false, alt = false, capsLock = false;
};
Modifiers currentModifiers();

// The terminal-mode conversion: each byte becomes key down, char, key up for the target.
void postTypedBytes(const char* bytes, std::size_t count, WindowHandle window);
// Runs the script's actions that are due (headless_script.cpp).
void runScript();
// A pass of the pump ended: the virtual clock moves on (clock.cpp).
void passEnded();

// Shared pixel composition: scales the source rectangle of the image into the
// destination rectangle of the window's kept frame (nearest sampling).
void composeFrame(WindowRecord& w, const std::uint32_t* pixels, int width, int height,
                  int pitchBytes, const Rect& source, const Rect& destination);
// Resizes the kept frame to the client size, keeping overlapping pixels.
void fitFrame(WindowRecord& w, int clientWidth, int clientHeight);

// Cursor images decoded from ICO/CUR containers or plain images.
struct CursorImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<std::uint32_t> argb;  // A8R8G8B8, row-major, top row first
};
// Picks the entry closest to the wanted size (0 = the file's own size) and scales it.
bool decodeCursorFile(const std::string& bytes, int wantWidth, int wantHeight,
                      CursorImage& out);
void releaseAllCursors();

// ---- sdl backend ----
namespace sdl {
bool initVideo();  // SDL_Init of the video subsystem; false when no display answers
bool createWindow(WindowRecord& w);
void destroyWindow(WindowRecord& w);
void setTitle(WindowRecord& w);
void applyStyle(WindowRecord& w);
void applyGeometry(WindowRecord& w);  // moves and sizes the native window to w.outer
void show(WindowRecord& w, int showCommand);
void raise(WindowRecord& w);
void setTopmost(WindowRecord& w, bool on);
void setIcon(WindowRecord& w, IconHandle icon);
void setKeyboardGrab(WindowRecord& w, bool on);
Rect outerRect(WindowRecord& w);
void clientSize(WindowRecord& w, int& width, int& height);
void clientPosition(WindowRecord& w, int& x, int& y);
void present(WindowRecord& w);
void pollEvents();
int screenWidth();
int screenHeight();
Rect workArea();
Modifiers modifiers();
bool textInputActive();
int messageBox(const std::string& text, const std::string& caption, unsigned flags);
void* createCursor(const CursorImage& image);
void* createSystemCursor(SystemCursor which);
void freeCursor(void* cursor);
void setCursor(void* cursor);  // null: the default cursor
void showCursor(bool show);
void warpMouse(int x, int y);
void mousePosition(int& x, int& y);
bool setClipboardText(const std::string& utf8);
bool clipboardText(std::string& utf8);
}  // namespace sdl

// Icons are decoded images; sdl turns them into window icons.
const CursorImage* iconImage(IconHandle icon);

}  // namespace vexlor::platform::os::detail
