// Keyboard and mouse. Every query reads the devices at the moment it is called; there is
// no event queue. Keys are named by scan code (the values below); a key counts as down
// only while the engine's window has the keyboard focus, and the first query after the
// window gets the focus back answers "up" for every key while it re-takes the keyboard.
//
// The mouse position is in display pixels. Movement and the wheel come from the mouse
// itself: every mouse query (all but HideMouse, ShowMouse, PositionMouse and ChangeMouse)
// gathers the movement since the previous mouse query, so MouseMoveX after other mouse
// queries also reports what they gathered.
#pragma once

namespace vexlor {

// Scan codes as KeyState and ScanCode use them. Keys of the navigation block and the
// right-hand modifiers are their twins' codes + 128.
namespace scan {
enum : int {
  kEscape = 1,
  k1 = 2, k2 = 3, k3 = 4, k4 = 5, k5 = 6, k6 = 7, k7 = 8, k8 = 9, k9 = 10, k0 = 11,
  kMinus = 12, kEquals = 13, kBackspace = 14, kTab = 15,
  kQ = 16, kW = 17, kE = 18, kR = 19, kT = 20, kY = 21, kU = 22, kI = 23, kO = 24, kP = 25,
  kLeftBracket = 26, kRightBracket = 27, kReturn = 28, kLeftControl = 29,
  kA = 30, kS = 31, kD = 32, kF = 33, kG = 34, kH = 35, kJ = 36, kK = 37, kL = 38,
  kSemicolon = 39, kApostrophe = 40, kGrave = 41, kLeftShift = 42, kBackslash = 43,
  kZ = 44, kX = 45, kC = 46, kV = 47, kB = 48, kN = 49, kM = 50,
  kComma = 51, kPeriod = 52, kSlash = 53, kRightShift = 54, kMultiply = 55, kLeftAlt = 56,
  kSpace = 57, kCapsLock = 58,
  kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67,
  kF10 = 68, kNumLock = 69, kScrollLock = 70,
  kNumpad7 = 71, kNumpad8 = 72, kNumpad9 = 73, kSubtract = 74, kNumpad4 = 75, kNumpad5 = 76,
  kNumpad6 = 77, kAdd = 78, kNumpad1 = 79, kNumpad2 = 80, kNumpad3 = 81, kNumpad0 = 82,
  kDecimal = 83, kF11 = 87, kF12 = 88,
  kNumpadEnter = 156, kRightControl = 157, kDivide = 181, kPrintScreen = 183,
  kRightAlt = 184, kPause = 197, kHome = 199, kUp = 200, kPageUp = 201, kLeft = 203,
  kRight = 205, kEnd = 207, kDown = 208, kPageDown = 209, kInsert = 210, kDelete = 211,
  kLeftWindows = 219, kRightWindows = 220, kApps = 221,
};
}  // namespace scan

// 1 while the key is down, else 0. ControlKey and ShiftKey answer for either side.
int UpKey();
int DownKey();
int LeftKey();
int RightKey();
int ControlKey();
int ShiftKey();
int SpaceKey();
int EscapeKey();
int ReturnKey();
// Any key by scan code; 0 for codes outside 0 to 255.
int KeyState(int scanCode);
// The lowest scan code of the keys down now, 0 when none is.
int ScanCode();

// The text typed into the window since the buffer was last cleared, byte for byte
// (Backspace stays a byte 8, Return a byte 13). Frees oldString; returns a new string,
// empty before anything was typed.
char* EntryBuffer(char* oldString);
void ClearEntryBuffer();

// Mouse position in display pixels.
int MouseX();
int MouseY();
// Wheel total since start-up (120 per notch, positive away from the user).
int MouseZ();
// Movement since the previous call of the same command.
int MouseMoveX();
int MouseMoveY();
int MouseMoveZ();
// Buttons down: 1 left, 2 right, 4 middle, 8 the fourth button.
int MouseClick();

// Hide and show the pointer over the window. Only a change of state counts: two
// ShowMouse calls are undone by one HideMouse.
void HideMouse();
void ShowMouse();
// Moves the real pointer to display position (x, y).
void PositionMouse(int x, int y);
// Selects the pointer image: 0 the arrow, 1 the busy cursor, 2 to 31 the cursors loaded
// at start-up.
void ChangeMouse(int cursor);

}  // namespace vexlor
