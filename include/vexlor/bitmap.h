// Bitmaps: numbered off-screen drawing surfaces. Bitmap 0 is the screen (the back buffer);
// bitmaps 1 to 22000000 are the program's own. Making a bitmap current sends every 2D,
// text and console command to it until another one (or 0) is made current.
//
// Bitmaps live on the display device: a change of display mode or a device reset deletes
// them all and makes the screen current again.
//
// Errors: 1001 for a number out of range, 1002 for a bitmap that does not exist, 1003 for
// a file that cannot be loaded. A command that raises one does nothing else.
#pragma once

namespace vexlor {

// Makes (or remakes) a bitmap of width x height, clears it to transparent black and
// makes it current. Shows "Failed to create new bitmap" when it cannot be made.
void CreateBitmap(int bitmap, int width, int height);
// Loads an image file into a bitmap and makes it current. A new bitmap takes the file's
// size; an existing one (and the screen) receives the top-left area both have in common.
void LoadBitmap(const char* file, int bitmap);
void LoadBitmap(const char* file);  // onto the screen
// Deletes a bitmap and makes the screen current.
void DeleteBitmap(int bitmap);
void SetCurrentBitmap(int bitmap);
int CurrentBitmap();

// Copies the top-left area both bitmaps have in common. A bitmap cannot be copied onto
// itself (1001).
void CopyBitmap(int from, int to);
// Copies a rectangle into a rectangle, stretching it to fit (unfiltered). Rectangles
// exclude their right and bottom edges and must lie inside their bitmaps; the same
// bitmap may be both source and destination.
void CopyBitmap(int from, int left, int top, int right, int bottom, int to, int toLeft,
                int toTop, int toRight, int toBottom);

void MirrorBitmap(int bitmap);  // left to right; toggles BitmapMirrored
void FlipBitmap(int bitmap);    // top to bottom; toggles BitmapFlipped
// Scales red, green and blue by percent (0 to 100; other values change nothing);
// alpha is kept.
void FadeBitmap(int bitmap, int percent);
// Replaces each pixel by the average of the level x level box around it (clipped at the
// edges). Levels 2 to 9 blur; 0 and 1 leave the bitmap as it is; others do nothing.
void BlurBitmap(int bitmap, int level);

int BitmapExist(int bitmap);  // 1 or 0
int BitmapWidth(int bitmap);  // the record queries return 0 after an error
int BitmapHeight(int bitmap);
int BitmapDepth(int bitmap);  // bits per pixel
int BitmapMirrored(int bitmap);
int BitmapFlipped(int bitmap);
int CurrentBitmapWidth();
int CurrentBitmapHeight();
int CurrentBitmapDepth();
int CurrentBitmapMirrored();
int CurrentBitmapFlipped();

// Pixel format code of bitmaps made from now on (for example 22 for 32-bit X8R8G8B8,
// 23 for 16-bit R5G6B5); -1 goes back to the screen's format. A display mode change
// also goes back to the screen's format.
void SetBitmapFormat(int format);

}  // namespace vexlor
