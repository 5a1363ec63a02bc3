// Keyboard tables: virtual-key codes, set-1 scan codes (with the extended flag), the
// characters keys type on a US layout, and key-message lparam packing.
#include "platform/os/internal.h"

namespace vexlor::platform::os::detail {

namespace {

// Key code with no named constant; it appears in both the scan table and the character table.
constexpr std::uint16_t kOem102 = 0xE2;  // the extra key left of Z on 102-key boards

// One row of the scan lookup: the key code as callers pass it (left/right variants have their own
// rows), its set-1 code, and whether keyLParam sets the extended bit (bit 24).
struct ScanEntry {
  std::uint16_t vk;
  std::uint8_t scan;
  bool extended;
};

// First match wins, so each key's main position comes before any duplicate.
constexpr ScanEntry kScanTable[] = {
    {vk::kEscape, 0x01, false}, {vk::kBack, 0x0E, false}, {vk::kTab, 0x0F, false},
    {vk::kReturn, 0x1C, false}, {vk::kSpace, 0x39, false}, {vk::kCapital, 0x3A, false},
    {vk::kShift, 0x2A, false}, {vk::kLeftShift, 0x2A, false}, {vk::kRightShift, 0x36, false},
    {vk::kControl, 0x1D, false}, {vk::kLeftControl, 0x1D, false},
    {vk::kRightControl, 0x1D, true}, {vk::kMenu, 0x38, false}, {vk::kLeftMenu, 0x38, false},
    {vk::kRightMenu, 0x38, true}, {vk::kLeftWin, 0x5B, true}, {vk::kRightWin, 0x5C, true},
    {vk::kApps, 0x5D, true}, {vk::kOem3, 0x29, false}, {vk::kOemMinus, 0x0C, false},
    {vk::kOemPlus, 0x0D, false}, {vk::kOem4, 0x1A, false}, {vk::kOem6, 0x1B, false},
    {vk::kOem5, 0x2B, false}, {vk::kOem1, 0x27, false}, {vk::kOem7, 0x28, false},
    {vk::kOemComma, 0x33, false}, {vk::kOemPeriod, 0x34, false}, {vk::kOem2, 0x35, false},
    {kOem102, 0x56, false},
    // Navigation block: the extended twins of the numpad keys.
    {vk::kInsert, 0x52, true}, {vk::kDelete, 0x53, true}, {vk::kHome, 0x47, true},
    {vk::kEnd, 0x4F, true}, {vk::kPrior, 0x49, true}, {vk::kNext, 0x51, true},
    {vk::kLeft, 0x4B, true}, {vk::kUp, 0x48, true}, {vk::kRight, 0x4D, true},
    {vk::kDown, 0x50, true}, {vk::kSnapshot, 0x37, true}, {vk::kScroll, 0x46, false},
    // Pause is the extended twin of Num Lock, which keeps the plain code.
    {vk::kPause, 0x45, true}, {vk::kNumLock, 0x45, false},
    {vk::kNumpad0 + 0, 0x52, false}, {vk::kNumpad0 + 1, 0x4F, false},
    {vk::kNumpad0 + 2, 0x50, false}, {vk::kNumpad0 + 3, 0x51, false},
    {vk::kNumpad0 + 4, 0x4B, false}, {vk::kNumpad0 + 5, 0x4C, false},
    {vk::kNumpad0 + 6, 0x4D, false}, {vk::kNumpad0 + 7, 0x47, false},
    {vk::kNumpad0 + 8, 0x48, false}, {vk::kNumpad0 + 9, 0x49, false},
    {vk::kMultiply, 0x37, false}, {vk::kSubtract, 0x4A, false}, {vk::kAdd, 0x4E, false},
    {vk::kDecimal, 0x53, false}, {vk::kDivide, 0x35, true}, {vk::kClear, 0x4C, false},
    {vk::kF1 + 10, 0x57, false}, {vk::kF1 + 11, 0x58, false},
    {vk::kF1 + 12, 0x64, false}, {vk::kF1 + 13, 0x65, false}, {vk::kF1 + 14, 0x66, false},
    {vk::kF1 + 15, 0x67, false}, {vk::kF1 + 16, 0x68, false}, {vk::kF1 + 17, 0x69, false},
    {vk::kF1 + 18, 0x6A, false}, {vk::kF1 + 19, 0x6B, false}, {vk::kF1 + 20, 0x6C, false},
    {vk::kF1 + 21, 0x6D, false}, {vk::kF1 + 22, 0x6E, false}, {vk::kF1 + 23, 0x76, false},
};

// Set-1 codes of the letters A..Z and of the digit row 0..9.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by digit value (v - vk::k0), so entry 0 belongs to the 0 key, not to the first key of
// the row.
constexpr std::uint8_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05,
                                         0x06, 0x07, 0x08, 0x09, 0x0A};

// Maps left/right Shift, Control and Alt onto the generic codes, so the wparam of a key message
// matches the kShift, kControl and kMenu cases that noteKeyTaken tracks.
std::uint16_t foldSides(std::uint16_t v) {
  switch (v) {
    case vk::kLeftShift:
    case vk::kRightShift: return vk::kShift;
    case vk::kLeftControl:
    case vk::kRightControl: return vk::kControl;
    case vk::kLeftMenu:
    case vk::kRightMenu: return vk::kMenu;
    default: return v;
  }
}

// Unshifted and shifted US-layout characters of each punctuation key; kOem102 repeats kOem5's
// pair.
struct OemChars {
  std::uint16_t vk;
  char plain, shifted;
};
constexpr OemChars kOemChars[] = {
    {vk::kOem1, ';', ':'},      {vk::kOemPlus, '=', '+'},  {vk::kOemComma, ',', '<'},
    {vk::kOemMinus, '-', '_'},  {vk::kOemPeriod, '.', '>'}, {vk::kOem2, '/', '?'},
    {vk::kOem3, '`', '~'},      {vk::kOem4, '[', '{'},      {vk::kOem5, '\\', '|'},
    {vk::kOem6, ']', '}'},      {vk::kOem7, '\'', '"'},     {kOem102, '\\', '|'},
};

// Indexed by digit, so Shift+1 types '!' and entry 0 is ')'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

// The result's vk is folded, but each lookup below uses the unfolded v, so right Control still
// finds its own extended row. Keys found nowhere keep scan 0 and extended false.
KeyInfo keyInfoForVirtualKey(std::uint16_t v) {
  KeyInfo k;
  k.vk = foldSides(v);
  if (v >= vk::kA && v <= vk::kA + 25) {
    k.scan = kLetterScan[v - vk::kA];
    return k;
  }
  if (v >= vk::k0 && v <= vk::k0 + 9) {
    k.scan = kDigitScan[v - vk::k0];
    return k;
  }
  // F1..F10 have consecutive codes from 0x3B (F10 gets 0x44); F11 and up come from the table.
  if (v >= vk::kF1 && v <= vk::kF1 + 9) {
    k.scan = static_cast<std::uint8_t>(0x3B + (v - vk::kF1));
    return k;
  }
  for (const ScanEntry& e : kScanTable) {
    if (e.vk == v) {
      k.scan = e.scan;
      k.extended = e.extended;
      return k;
    }
  }
  return k;
}

// Example: the A key (scan 0x1E) going down for the first time without Alt gives 0x001E0001; the
// same key going up gives 0xC01E0001.
std::intptr_t keyLParam(const KeyInfo& key, bool down, bool wasDown, bool alt) {
  std::uint32_t v = 1u;  // repeat count
  v |= static_cast<std::uint32_t>(key.scan) << 16;
  if (key.extended) v |= 1u << 24;
  if (alt) v |= 1u << 29;
  // The previous-state bit is set on every release and on repeated downs.
  if (!down || wasDown) v |= 1u << 30;
  if (!down) v |= 1u << 31;
  return static_cast<std::intptr_t>(v);
}

// Letters come first, so with Control they give control codes: Ctrl+C gives 3. Shift and Caps Lock
// cancel each other, so Shift with Caps Lock on gives lowercase.
int characterForKey(std::uint16_t v, bool shift, bool capsLock, bool control) {
  if (v >= vk::kA && v <= vk::kA + 25) {
    if (control) return v - vk::kA + 1;
    return (shift != capsLock) ? v : v + ('a' - 'A');
  }
  // These four keys give their character even with Control held, because they are checked before
  // the Control return below.
  switch (v) {
    case vk::kReturn: return '\r';
    case vk::kEscape: return 0x1B;
    case vk::kBack: return '\b';
    case vk::kTab: return '\t';
    default: break;
  }
  // Control with any other key gives no character.
  if (control) return 0;
  if (v >= vk::k0 && v <= vk::k0 + 9) return shift ? kShiftedDigits[v - vk::k0] : v;
  // Numpad digits ignore Shift.
  if (v >= vk::kNumpad0 && v <= vk::kNumpad0 + 9) return '0' + (v - vk::kNumpad0);
  switch (v) {
    case vk::kSpace: return ' ';
    case vk::kMultiply: return '*';
    case vk::kAdd: return '+';
    case vk::kSubtract: return '-';
    case vk::kDecimal: return '.';
    case vk::kDivide: return '/';
    default: break;
  }
  for (const OemChars& o : kOemChars)
    if (o.vk == v) return shift ? o.shifted : o.plain;
  return 0;
}

// Shift and Caps Lock do not matter for the 0x20 threshold. Control letters (1..26), Return,
// Escape, Backspace and Tab all fall below it.
bool typesPrintable(std::uint16_t v, bool control) {
  return characterForKey(v, false, false, control) >= 0x20;
}

// Upper and lower case map to the same key; the returned code does not say whether Shift is
// needed.
std::uint16_t virtualKeyForCharacter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(vk::kA + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(vk::kA + (c - 'A'));
  if (c >= '0' && c <= '9') return static_cast<std::uint16_t>(vk::k0 + (c - '0'));
  switch (c) {
    // Newline and carriage return both give Return; DEL and backspace both give Backspace.
    case '\n':
    case '\r': return vk::kReturn;
    case 0x1B: return vk::kEscape;
    case '\b':
    case 0x7F: return vk::kBack;
    case '\t': return vk::kTab;
    case ' ': return vk::kSpace;
    default: break;
  }
  // Shifted digit characters map back to their digit key: '!' gives vk::k0 + 1.
  for (int d = 0; d < 10; ++d)
    if (kShiftedDigits[d] == c) return static_cast<std::uint16_t>(vk::k0 + d);
  // Skipping kOem102 keeps '\\' and '|' on kOem5 whatever the table order.
  for (const OemChars& o : kOemChars)
    if (o.vk != kOem102 && (o.plain == c || o.shifted == c)) return o.vk;
  // Other control bytes and bytes above 0x7E give 0.
  return 0;
}

}  // namespace vexlor::platform::os::detail
