// Text on the clipboard, shared with other programs when there is a display (kept inside
// the program without one). The engine's 8-bit strings are Western European text
// (Windows-1252) and become UTF-8 on the clipboard; characters read back that the 8-bit
// set has no byte for become '?'. Line breaks are passed on as they are.
#pragma once

namespace vexlor {

void WriteToClipboard(const char* text);
// The clipboard's text; null when it holds no text or an empty one. Frees oldString.
char* GetClipboard(char* oldString);

}  // namespace vexlor
