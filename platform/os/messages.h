// Message numbers, virtual-key codes, window styles and show commands. The numbers are
// the ones programs written for the engine already use, so they are kept exactly.
#pragma once

#include <cstdint>

namespace vexlor::platform::os {

namespace msg {
enum : std::uint32_t {
  kNull = 0x0000,
  kCreate = 0x0001,
  kDestroy = 0x0002,
  kMove = 0x0003,
  kSize = 0x0005,
  kActivate = 0x0006,
  kSetFocus = 0x0007,
  kKillFocus = 0x0008,
  kSetText = 0x000C,
  kGetText = 0x000D,
  kPaint = 0x000F,
  kClose = 0x0010,
  kQuit = 0x0012,
  kEraseBackground = 0x0014,
  kShowWindow = 0x0018,
  kActivateApp = 0x001C,
  kSetCursor = 0x0020,
  kKeyDown = 0x0100,
  kKeyUp = 0x0101,
  kChar = 0x0102,
  kSysKeyDown = 0x0104,
  kSysKeyUp = 0x0105,
  kSysChar = 0x0106,
  kMouseMove = 0x0200,
  kLeftButtonDown = 0x0201,
  kLeftButtonUp = 0x0202,
  kRightButtonDown = 0x0204,
  kRightButtonUp = 0x0205,
  kMiddleButtonDown = 0x0207,
  kMiddleButtonUp = 0x0208,
  kMouseWheel = 0x020A,
  kSizing = 0x0214,
  kMoving = 0x0216,
  kUser = 0x0400,
};
}  // namespace msg

// Activation states carried in the low word of an activate message's wparam.
enum : int { kInactive = 0, kActive = 1, kClickActive = 2 };

namespace vk {
enum : std::uint16_t {
  kLeftButton = 0x01,
  kRightButton = 0x02,
  kCancel = 0x03,
  kMiddleButton = 0x04,
  kBack = 0x08,
  kTab = 0x09,
  kClear = 0x0C,
  kReturn = 0x0D,
  kShift = 0x10,
  kControl = 0x11,
  kMenu = 0x12,  // Alt
  kPause = 0x13,
  kCapital = 0x14,
  kEscape = 0x1B,
  kSpace = 0x20,
  kPrior = 0x21,
  kNext = 0x22,
  kEnd = 0x23,
  kHome = 0x24,
  kLeft = 0x25,
  kUp = 0x26,
  kRight = 0x27,
  kDown = 0x28,
  kSnapshot = 0x2C,
  kInsert = 0x2D,
  kDelete = 0x2E,
  k0 = 0x30,  // '0'..'9' are 0x30..0x39
  kA = 0x41,  // 'A'..'Z' are 0x41..0x5A
  kLeftWin = 0x5B,
  kRightWin = 0x5C,
  kApps = 0x5D,
  kNumpad0 = 0x60,  // numpad 0..9 are 0x60..0x69
  kMultiply = 0x6A,
  kAdd = 0x6B,
  kSeparator = 0x6C,
  kSubtract = 0x6D,
  kDecimal = 0x6E,
  kDivide = 0x6F,
  kF1 = 0x70,  // F1..F24 are 0x70..0x87
  kNumLock = 0x90,
  kScroll = 0x91,
  kLeftShift = 0xA0,
  kRightShift = 0xA1,
  kLeftControl = 0xA2,
  kRightControl = 0xA3,
  kLeftMenu = 0xA4,
  kRightMenu = 0xA5,
  kOem1 = 0xBA,  // ;:
  kOemPlus = 0xBB,
  kOemComma = 0xBC,
  kOemMinus = 0xBD,
  kOemPeriod = 0xBE,
  kOem2 = 0xBF,  // /?
  kOem3 = 0xC0,  // `~
  kOem4 = 0xDB,  // [{
  kOem5 = 0xDC,  // backslash |
  kOem6 = 0xDD,  // ]}
  kOem7 = 0xDE,  // '"
};
}  // namespace vk

// Window styles.
namespace style {
enum : std::uint32_t {
  kOverlapped = 0x00000000,
  kPopup = 0x80000000,
  kChild = 0x40000000,
  kMinimize = 0x20000000,
  kVisible = 0x10000000,
  kCaption = 0x00C00000,
  kBorder = 0x00800000,
  kSysMenu = 0x00080000,
  kThickFrame = 0x00040000,
  kMinimizeBox = 0x00020000,
  kMaximizeBox = 0x00010000,
  kOverlappedWindow =
      kOverlapped | kCaption | kSysMenu | kThickFrame | kMinimizeBox | kMaximizeBox,
};
}  // namespace style

// Show commands.
namespace show {
enum : int {
  kHide = 0,
  kNormal = 1,
  kMinimized = 2,
  kMaximize = 3,
  kNoActivate = 4,
  kShow = 5,
  kMinimize = 6,
  kMinNoActive = 7,
  kShowNA = 8,
  kRestore = 9,
  kDefault = 10,
};
}  // namespace show

// Message box flags and results.
namespace mb {
enum : unsigned {
  kOk = 0x0,
  kOkCancel = 0x1,
  kYesNo = 0x4,
  kIconError = 0x10,
  kIconQuestion = 0x20,
  kIconWarning = 0x30,
  kIconInformation = 0x40,
  kSystemModal = 0x1000,
  kTopmost = 0x40000,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };
}  // namespace mb

}  // namespace vexlor::platform::os
