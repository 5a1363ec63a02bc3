// The console: printing through the text and 2D modules into the open scene, line input
// with live echo, and the key and mouse waits.
#include "vexlor/console.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "core/console_state.h"
#include "core/core_data.h"
#include "core/core_state.h"
#include "platform/os/window.h"
#include "vexlor/core.h"

namespace vexlor {

namespace os = platform::os;

namespace {

ConsoleState gConsole;

locale_t cLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Formats in the C locale whatever the process locale is, so a decimal point stays a
// point for every user.
template <typename... Args>
void formatC(char* out, size_t size, const char* format, Args... args) {
  const locale_t previous = uselocale(cLocale());
  std::snprintf(out, size, format, args...);
  uselocale(previous);
}

int textWidth(const char* text) {
  const TextLink& t = GetLinkTable().text;
  return t.TextWidth ? t.TextWidth(text) : 0;
}

int textHeight(const char* text) {
  const TextLink& t = GetLinkTable().text;
  return t.TextHeight ? t.TextHeight(text) : 0;
}

// Draws a box in the background ink, leaving the ink pair as it was.
void eraseBox(int left, int top, int right, int bottom) {
  const Gfx2DLink& g = GetLinkTable().gfx2d;
  CoreData& cd = *GetCoreData();
  const std::uint32_t foreground = cd.inkForeground;
  const std::uint32_t background = cd.inkBackground;
  if (g.Ink) g.Ink(background, background);
  if (g.Box) g.Box(left, top, right, bottom);
  if (g.Ink) g.Ink(foreground, background);
}

// The lowest y a line may start at, in display pixels. CoreData's window size is the client
// size the display module fitted the window to for the display (the mouse is scaled by it
// too), and the display is stretched over whatever client area the window has now. So the
// limit is the client height moved by the difference between the two, which leaves it at
// CoreData's window height: the last line stays at the display's bottom whether the window
// has its created size or a program or the user made it taller or shorter. Comparing with
// the outer size instead would count the frame and caption as difference.
int bottomLimit() { return GetCoreData()->windowHeight; }

void printOnDevice(const char* text, bool newline) {
  CoreData& cd = *GetCoreData();
  const LinkTable& links = GetLinkTable();
  const int w = textWidth(text);
  int h = textHeight(text);
  if (h == 0) h = textHeight(" ");
  if (links.text.Text) links.text.Text(cd.printCursorX, cd.printCursorY, text);
  if (!newline) {
    cd.printCursorX += w;
    return;
  }
  cd.printCursorY += h;
  cd.printCursorX = 0;
  const int bottom = bottomLimit();
  if (cd.printCursorY > bottom - h) {
    const CoreState& st = coreState();
    const int amount = cd.printCursorY + h - bottom;
    if (links.gfx2d.CopyArea)
      links.gfx2d.CopyArea(0, 0, st.screenWidth, st.screenHeight, 0, amount);
    eraseBox(0, bottom - h, st.screenWidth, st.screenHeight);
    cd.printCursorY = bottom - h;
  }
}

void print(const char* text, bool newline, bool echo) {
  if (!text) return;
  if (coreState().displayActive)
    printOnDevice(text, newline);
  else
    windowConsolePrint(text, newline);
  if (echo) os::consoleEcho(text, newline);
}

void consolePrintEntry(const char* text, bool newline) { print(text, newline, true); }

char* copyString(const char* text, size_t length) {
  char* out = nullptr;
  AllocString(&out, static_cast<unsigned>(length + 1));
  if (out) std::memcpy(out, text, length);
  return out;
}

// The line-input loop; the result is malloc'ed (exactly its length plus the terminator).
char* readLine() {
  CoreData& cd = *GetCoreData();
  CoreState& st = coreState();
  if (cd.entryBuffer) cd.entryBuffer[0] = 0;
  st.entryLength = 0;

  const int x0 = cd.printCursorX;
  const int y0 = cd.printCursorY;
  int previousEnd = x0;
  gConsole.lineCapacity = 32;
  char* line = static_cast<char*>(std::calloc(gConsole.lineCapacity + 1, 1));
  if (!line) return nullptr;
  int length = 0;
  int readIndex = 0;
  bool running = true;
  int pumped;

  do {
    if (cd.entryBuffer && readIndex < st.entryLength) {
      const unsigned char c = static_cast<unsigned char>(cd.entryBuffer[readIndex++]);
      if (c == 13 || c == 27) {
        running = false;
      } else {
        if (length >= 4 && length + 4 > gConsole.lineCapacity) {
          const int capacity = gConsole.lineCapacity * 2;
          char* grown = static_cast<char*>(std::realloc(line, capacity + 1));
          if (grown) {
            line = grown;
            gConsole.lineCapacity = capacity;
          }
        }
        if (c == 8) {
          if (length > 0) line[--length] = 0;
        } else if (length < gConsole.lineCapacity) {
          line[length++] = static_cast<char>(c);
          line[length] = 0;
        }
      }
    }

    cd.printCursorX = x0;
    cd.printCursorY = y0;
    print(line, false, false);
    if (cd.printCursorX < previousEnd) {
      if (st.displayActive)
        eraseBox(cd.printCursorX, y0, previousEnd, y0 + textHeight("_"));
      else
        windowConsoleErase(cd.printCursorX, y0, previousEnd);
    }
    previousEnd = cd.printCursorX;

    if (st.displayActive) RunFrameCycle();
    pumped = PumpAndRefresh();
  } while (pumped != 1 && running);

  const int spaceHeight = st.displayActive ? textHeight(" ") : windowConsoleLineHeight();
  cd.printCursorX = 0;
  cd.printCursorY += spaceHeight;
  os::consoleEcho(line, true);

  char* result = copyString(line, static_cast<size_t>(length));
  std::free(line);
  return result;
}

}  // namespace

ConsoleState& consoleState() { return gConsole; }

void installConsole() { setConsolePrintEntry(consolePrintEntry); }

void Print(const char* text) { print(text, true, true); }
void PrintNoNewline(const char* text) { print(text, false, true); }

void PrintInteger(std::int64_t value) {
  char buffer[256];
  formatC(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  Print(buffer);
}

void PrintIntegerNoNewline(std::int64_t value) {
  char buffer[256];
  formatC(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
  PrintNoNewline(buffer);
}

void PrintFloat(double value) {
  char buffer[256];
  formatC(buffer, sizeof buffer, "%g", static_cast<double>(static_cast<float>(value)));
  Print(buffer);
}

void PrintFloatNoNewline(double value) {
  char buffer[256];
  formatC(buffer, sizeof buffer, "%g", static_cast<double>(static_cast<float>(value)));
  PrintNoNewline(buffer);
}

void PrintEmptyLine() { Print(""); }

void SetPrintCursor(int x, int y) {
  GetCoreData()->printCursorX = x;
  GetCoreData()->printCursorY = y;
}

void ClearConsole() {
  if (coreState().displayActive) {
    if (const auto clear = GetLinkTable().display.ClearScreen) clear(0, 0, 0);
  } else {
    windowConsoleClear();
  }
  SetPrintCursor(0, 0);
}

char* Input(char* oldString) {
  std::free(oldString);
  return readLine();
}

std::int64_t InputInteger() {
  char* line = readLine();
  if (!line) return 0;
  const long long value = std::strtoll(line, nullptr, 10);
  std::free(line);
  return value;
}

double InputFloat() {
  char* line = readLine();
  if (!line) return 0.0;
  const double value = strtod_l(line, nullptr, cLocale());
  std::free(line);
  return value;
}

int WaitKey() {
  const CoreState& st = coreState();
  int result = 0;
  if (st.lastKeyCode != 0) {
    do {
      result = PumpAndRefresh();
    } while (result != 1 && st.lastKeyCode != 0);
    if (st.lastKeyCode != 0) return st.lastKeyCode & 0xFFFF;
  }
  do {
    result = PumpAndRefresh();
  } while (result != 1 && st.lastKeyCode == 0);
  return result;
}

int WaitMouse() {
  const CoreData& cd = *GetCoreData();
  int result = 0;
  if (cd.mouseButtons != 0) {
    do {
      result = PumpAndRefresh();
    } while (result != 1 && cd.mouseButtons != 0);
    if (cd.mouseButtons != 0) return cd.mouseButtons;
  }
  do {
    result = PumpAndRefresh();
  } while (result != 1 && cd.mouseButtons == 0);
  return result;
}

char* Inkey(char* oldString) {
  std::free(oldString);
  char* out = nullptr;
  AllocString(&out, 2);
  if (out) out[0] = static_cast<char>(coreState().lastCharacter);
  return out;
}

}  // namespace vexlor
