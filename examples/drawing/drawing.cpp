// Drawing: colours, dots, lines, boxes, shaded boxes, circles and ellipses, a pixel read
// back, and an area copied. Everything is drawn once; press a key to end.
#include <cmath>
#include <cstdio>

#include "vexlor.h"

using namespace vexlor;

int errorCell = 0;

// A filled ellipse from horizontal lines: Circle and Ellipse draw the outline only.
void FilledEllipse(int cx, int cy, int xRadius, int yRadius) {
  for (int dy = -yRadius; dy <= yRadius; ++dy) {
    const float t = float(dy) / float(yRadius);
    const int half = int(float(xRadius) * std::sqrt(1.0f - t * t));
    Line(cx - half, cy + dy, cx + half + 1, cy + dy);
  }
}

void Tree(int x, int y) {
  Ink(Rgb(110, 70, 30), 0);
  Box(x - 3, y - 20, x + 3, y);
  Ink(Rgb(20, 120, 50), 0);
  FilledEllipse(x, y - 30, 14, 14);
  Ink(Rgb(60, 170, 80), 0);
  Circle(x, y - 30, 14);
}

int main() {
  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(kWindowNormal, 640, 480, 32, 0, "Drawing") != 0) return 1;

  // The sky: a box shaded from its top colours to its bottom ones.
  GradientBox(0, 0, 640, 300, Rgb(250, 150, 80), Rgb(20, 30, 90), Rgb(250, 150, 80),
              Rgb(20, 30, 90));

  // Stars: single dots at random places. The same seed gives the same sky.
  Randomize(7);
  Ink(Rgb(255, 255, 255), 0);
  for (int i = 0; i < 120; ++i) Dot(Rnd(639), Rnd(150));

  // The sun, with rays.
  Ink(Rgb(255, 230, 120), 0);
  FilledEllipse(470, 230, 40, 40);
  for (int angle = 0; angle < 360; angle += 15) {
    const float x = Sin(float(angle)), y = -Cos(float(angle));
    Line(470 + int(50 * x), 230 + int(50 * y), 470 + int(70 * x), 230 + int(70 * y));
  }

  // The sea, with a sine wave of dots drawn straight into the locked screen.
  Ink(Rgb(20, 60, 130), 0);
  Box(0, 300, 640, 480);
  LockPixels();
  for (int x = 0; x < 640; ++x) {
    for (int row = 0; row < 4; ++row) {
      const int y = 330 + row * 35 + int(6 * Sin(float(x * 4 + row * 40)));
      Dot(x, y, Rgb(120, 180, 255));
    }
  }
  UnlockPixels();

  // One tree, copied to make a wood (the sky behind it is the same all along a row),
  // then an island in front of the trunks.
  Tree(90, 290);
  for (int x = 120; x <= 210; x += 30) CopyArea(x - 16, 240, 32, 50, 74, 240);
  Ink(Rgb(200, 180, 110), 0);
  FilledEllipse(150, 312, 95, 26);
  Ink(Rgb(150, 120, 60), 0);
  Ellipse(150, 312, 95, 26);

  // A palette: red, green and blue mixed by Rgb.
  for (int i = 0; i < 16; ++i) {
    Ink(Rgb(i * 17, 255 - i * 17, (i * 64) & 255), 0);
    Box(16 + i * 38, 440, 50 + i * 38, 470);
  }

  // Read a pixel back and take it apart.
  const std::uint32_t sun = Point(470, 230);
  char line[64];
  std::snprintf(line, sizeof line, "The sun is red %d, green %d, blue %d", RgbR(sun), RgbG(sun),
                RgbB(sun));
  // A title plate shaded between four different corner colours.
  GradientBox(240, 12, 400, 44, Rgb(200, 40, 40), Rgb(240, 200, 40), Rgb(40, 40, 200),
              Rgb(40, 200, 120));
  Ink(Rgb(255, 255, 255), 0);
  SetTextTransparent();
  CenterText(320, 20, "Drawing");
  Text(16, 410, line);

  WaitKey();
  CloseEngine();
  if (errorCell != 0) {
    std::fprintf(stderr, "drawing: runtime error %d\n", errorCell);
    return 1;
  }
  return 0;
}
