// The console's own state, shared by its device and window-bitmap forms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vexlor {

struct ConsoleState {
  int lineCapacity = 0;  // capacity of the line Input is reading
};

ConsoleState& consoleState();
// Makes the console's print routine CoreData's PrintText entry.
void installConsole();

// The window-bitmap console: used while no display device is active. A screen-sized
// bitmap with white text on black that the window procedure copies to the window.
void windowConsolePrint(const char* text, bool newline);
void windowConsoleErase(int left, int top, int right);  // one line's height
int windowConsoleLineHeight();
void windowConsoleClear();
bool windowConsoleExists();
void windowConsolePaint();  // copies the bitmap to the main window
void windowConsoleRelease();

}  // namespace vexlor
