// The console without a display device: text drawn into a screen-sized bitmap that the
// window shows on every paint.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/console_state.h"
#include "core/core_data.h"
#include "core/core_state.h"
#include "platform/font/font.h"
#include "platform/os/window.h"

namespace vexlor {

namespace os = platform::os;
namespace font = platform::font;

namespace {

// Holds a screen-sized bitmap of 32-bit pixels, a row being `width` pixels with no padding, and
// the font text is drawn with; `face` may stay null when the font cannot be made, and every user
// checks it.
struct WindowConsole {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  std::unique_ptr<font::Font> face;
};

// Created on first use by console() and destroyed only by windowConsoleRelease();
// windowConsoleExists() and windowConsolePaint() test it without creating it.
std::unique_ptr<WindowConsole> gWindowConsole;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Sizes are clamped to at least 1, so the pixel vector is never empty even when the screen size
// query returns zero or less; the bitmap starts black.
WindowConsole* console() {
  if (!gWindowConsole) {
    auto c = std::make_unique<WindowConsole>();
    c->width = std::max(1, os::screenWidth());
    c->height = std::max(1, os::screenHeight());
    c->pixels.assign(static_cast<size_t>(c->width) * c->height, kBlack);
    font::FontRequest request;
    request.face = "System";
    request.antialias = false;
    c->face = font::Font::create(request);
    gWindowConsole = std::move(c);
  }
  return gWindowConsole.get();
}

font::PixelBuffer buffer(WindowConsole& c) {
  // The pitch is in bytes: four per pixel, so an 800-pixel row gives 3200.
  return font::PixelBuffer{c.pixels.data(), c.width * 4, c.width, c.height};
}

// Clamps the rectangle to the bitmap, so fill(c, -5, 10, 9999, 26) on an 800-wide bitmap paints x
// 0..799 on rows 10..25; an empty or inverted span fills nothing.
void fill(WindowConsole& c, int left, int top, int right, int bottom, std::uint32_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, c.width);
  bottom = std::min(bottom, c.height);
  for (int y = top; y < bottom; ++y)
    std::fill_n(c.pixels.begin() + static_cast<size_t>(y) * c.width + left,
                std::max(0, right - left), colour);
}

// Without a font every line is 16 pixels high; empty text is measured as a space so a bare newline
// still advances by a full line.
int extentHeight(WindowConsole& c, const char* text) {
  if (!c.face) return 16;
  return c.face->measure(*text ? text : " ").height;
}

void invalidateWindow() {
  const WindowHandle w = GetCoreData()->mainWindow;
  // Does nothing until the main window exists, so printing before it is created only updates the
  // bitmap.
  if (w) os::invalidate(w, false);
}

}  // namespace

bool windowConsoleExists() { return gWindowConsole != nullptr; }

// Creates the console as a side effect.
int windowConsoleLineHeight() { return extentHeight(*console(), " "); }

void windowConsolePrint(const char* text, bool newline) {
  WindowConsole& c = *console();
  CoreData& cd = *GetCoreData();
  // Empty text advances the cursor by nothing.
  const int w = (c.face && *text) ? c.face->measure(text).width : 0;
  const int h = extentHeight(c, text);
  if (c.face) {
    font::PaintStyle style;
    style.colour = kWhite;
    style.opaque = true;
    style.background = kBlack;
    c.face->render(buffer(c), cd.printCursorX, cd.printCursorY, text, -1, style);
  }
  if (!newline) {
    cd.printCursorX += w;
  } else {
    // A newline moves down one line and back to the left edge; if the next line would not fit the
    // client area the bitmap scrolls up by the overflow.
    cd.printCursorY += h;
    cd.printCursorX = 0;
    const int clientHeight = os::clientRect(cd.mainWindow).height();
    if (clientHeight - h < cd.printCursorY) {
      const int amount = cd.printCursorY + h - clientHeight;
      // An amount as large as the bitmap moves nothing; the clear below still blanks the last
      // line.
      if (amount > 0 && amount < c.height) {
        std::memmove(c.pixels.data(), c.pixels.data() + static_cast<size_t>(amount) * c.width,
                     sizeof(std::uint32_t) * static_cast<size_t>(c.height - amount) * c.width);
      }
      fill(c, 0, clientHeight - h, c.width, c.height, kBlack);
      cd.printCursorY = clientHeight - h;
    }
  }
  invalidateWindow();
}

void windowConsoleErase(int left, int top, int right) {
  WindowConsole& c = *console();
  // Blanks one line-height strip starting at `top`, from `left` up to but not including `right`.
  fill(c, left, top, right, top + extentHeight(c, " "), kBlack);
  invalidateWindow();
}

void windowConsoleClear() {
  WindowConsole& c = *console();
  std::fill(c.pixels.begin(), c.pixels.end(), kBlack);
  invalidateWindow();
}

void windowConsolePaint() {
  if (!gWindowConsole) return;
  const WindowHandle w = GetCoreData()->mainWindow;
  const os::Rect client = os::clientRect(w);
  WindowConsole& c = *gWindowConsole;
  // Copies only the part that fits both the client area and the bitmap, so a client larger than
  // the screen shows nothing beyond the bitmap.
  const os::Rect area{0, 0, std::min(client.width(), c.width), std::min(client.height(), c.height)};
  os::presentPixels(w, c.pixels.data(), c.width, c.height, c.width * 4, area, area);
}

void windowConsoleRelease() { gWindowConsole.reset(); }

}  // namespace vexlor
