// The console: printing at a print cursor that advances and scrolls like a terminal,
// line input with echo, and waits for a key or a mouse button.
#pragma once

#include <cstdint>

namespace vexlor {

void Print(const char* text);
void PrintNoNewline(const char* text);
void PrintInteger(std::int64_t value);
void PrintIntegerNoNewline(std::int64_t value);
void PrintFloat(double value);  // rounded to single precision, printed with %g
void PrintFloatNoNewline(double value);
void PrintEmptyLine();
void SetPrintCursor(int x, int y);
void ClearConsole();

// Reads one typed line, echoing it at the print cursor, until Return or Escape (or a
// quit, which returns what was typed so far). Frees oldString when not null.
char* Input(char* oldString);
std::int64_t InputInteger();
double InputFloat();

// Waits until no key is held, then until a key goes down. Returns the pump's result.
int WaitKey();
// The same with the mouse buttons.
int WaitMouse();
// The character of the key held now, or an empty string. Frees oldString when not null.
char* Inkey(char* oldString);

}  // namespace vexlor
