// Images and bitmaps: pictures loaded from files and pasted, a bitmap used as an
// off-screen canvas, copied stretched and mirrored, faded, and grabbed into an image.
// stone.png and ball.png are read from the current folder.
#include <cstdio>

#include "vexlor.h"

using namespace vexlor;

int errorCell = 0;

enum Images { kStone = 1, kBall, kGrabbed };
enum Bitmaps { kCanvas = 1, kFading, kMirrored };

void Label(int x, int y, const char* text) {
  Ink(Rgb(255, 255, 255), Rgb(30, 30, 30));
  Text(x, y, text);
}

int main() {
  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(kWindowNormal, 640, 480, 32, 0, "Images") != 0) return 1;

  LoadImage("stone.png", kStone);
  LoadImage("ball.png", kBall);  // its alpha channel shapes it

  // Draw once on an off-screen bitmap: every drawing command goes to the current one.
  CreateBitmap(kCanvas, 160, 120);
  GradientBox(0, 0, 160, 120, Rgb(255, 120, 40), Rgb(40, 40, 160), Rgb(255, 220, 80),
              Rgb(120, 40, 160));
  Ink(Rgb(255, 255, 255), 0);
  for (int r = 10; r < 60; r += 10) Circle(40, 60, r);
  PasteImage(kBall, 90, 20, 1);
  SetTextFont("DejaVu Sans");
  SetTextSize(20);
  SetTextToBold();
  SetTextTransparent();
  Text(8, 92, "Canvas");
  GetImage(kGrabbed, 0, 0, 160, 120, 3);  // a picture of it, without colour key

  // Two more bitmaps from it: one mirrored, one to fade.
  CreateBitmap(kMirrored, 160, 120);
  CopyBitmap(kCanvas, kMirrored);
  MirrorBitmap(kMirrored);
  CreateBitmap(kFading, 160, 120);
  CopyBitmap(kCanvas, kFading);
  SetCurrentBitmap(0);  // back to the screen

  SetTextSize(14);
  SetTextOpaque();
  SetFrameRate(60);
  int frame = 0;
  while (KeepRunning()) {
    // A wall of stone tiles covers the screen each frame.
    for (int y = 0; y < 480; y += 32)
      for (int x = 0; x < 640; x += 32) PasteImage(kStone, x, y);

    // The canvas at twice its size, the mirrored copy, and the fading one.
    CopyBitmap(kCanvas, 0, 0, 160, 120, 0, 20, 40, 340, 280);
    CopyBitmap(kMirrored, 0, 0, 160, 120, 0, 380, 40, 540, 160);
    CopyBitmap(kFading, 0, 0, 160, 120, 0, 380, 200, 540, 320);
    FadeBitmap(kFading, 95);
    if (frame % 90 == 89) CopyBitmap(kCanvas, kFading);  // light again

    // The grabbed picture slides along the bottom; a ball bounces, blended by its alpha.
    PasteImage(kGrabbed, 20 + (frame * 3) % 460, 340);
    const int bounce = frame % 60 < 30 ? frame % 30 : 30 - frame % 30;
    PasteImage(kBall, 560, 60 + bounce * bounce / 3, 1);

    Label(20, 20, "CopyBitmap, stretched");
    Label(380, 20, "MirrorBitmap");
    Label(380, 180, "FadeBitmap");
    Label(20, 320, "GetImage, PasteImage");

    ++frame;
    PumpAndRefresh();
  }
  CloseEngine();
  if (errorCell != 0) {
    std::fprintf(stderr, "images: runtime error %d\n", errorCell);
    return 1;
  }
  return 0;
}
