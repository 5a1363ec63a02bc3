// Text on the clipboard.
//
// With a display (the sdl window backend) this is the desktop's clipboard, shared with
// every other program; on X11 the text we place there is served by our own process, so
// other programs can paste it while the program runs and pumps its messages. Without a
// display it is a store inside the process, so programs and tests behave the same
// headless.
//
// The clipboard holds UTF-8. Engine strings are 8-bit text in the Western European set
// (Windows-1252), the set the engine draws text in; the two helpers below convert.
#pragma once

#include <string>
#include <string_view>

namespace vexlor::platform::sys {

bool setClipboardText(const std::string& utf8);
// False when the clipboard holds no text, or an empty one.
bool clipboardText(std::string& utf8);

// Every byte becomes its character (the set's five unassigned bytes stand for the control
// characters of the same number, so every byte survives the round trip).
std::string utf8FromAnsi(std::string_view ansi);
// Characters the set has no byte for, and bytes that are not UTF-8, become '?'; a zero
// character ends the text.
std::string ansiFromUtf8(std::string_view utf8);

// Back to an empty in-process store (tests).
void resetClipboard();

}  // namespace vexlor::platform::sys
