// 2D drawing on the current drawing surface: the back buffer, or the bitmap chosen with
// SetCurrentBitmap. Coordinates are pixels, x to the right and y down from the top-left
// corner. Drawing lands on the surface at once; presenting it is the frame cycle's job.
//
// Colours are 0xAARRGGBB. On 16-bit surfaces a colour is stored as R5G6B5 and reads back
// with every channel widened and clamped to 255 (so 0xFFFF reads as 0xFFFFFFFF).
//
// 64-bit: GetPixelsPointer returns a pointer-sized value (a 32-bit integer on the
// platform the engine was first written for).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexlor {

// Colour 0xFFRRGGBB from the low 8 bits of each component; alpha is always 255.
std::uint32_t Rgb(int red, int green, int blue);
int RgbR(std::uint32_t color);
int RgbG(std::uint32_t color);
int RgbB(std::uint32_t color);

// Clears the whole render target to a colour and sends the print cursor home.
void Cls(std::uint32_t color);
// Sets the foreground colour (used by Dot, Box, Line, Circle, Ellipse) and the background.
void Ink(std::uint32_t foreground, std::uint32_t background);

// One pixel in the ink, or in the given colour. Pixels off the surface (and, on the
// screen, off the display) are ignored.
void Dot(int x, int y);
inline void Dot(int x, int y, std::uint32_t color);
// The colour of one pixel; 0 off the surface (0xFF000000 on a 16-bit surface).
std::uint32_t Point(int x, int y);

// Filled rectangle in the ink: left and top included, right and bottom excluded.
void Box(int left, int top, int right, int bottom);
// Filled rectangle shaded between its corner colours (bottom-left, top-left,
// bottom-right, top-right); colour alpha blends with what is underneath.
void GradientBox(int left, int top, int right, int bottom, std::uint32_t bottomLeft,
                 std::uint32_t topLeft, std::uint32_t bottomRight, std::uint32_t topRight);
void Line(int x1, int y1, int x2, int y2);
void Circle(int x, int y, int radius);
void Ellipse(int x, int y, int xRadius, int yRadius);
// Copies a width x height area at (sourceX, sourceY) to (destX, destY) on the current
// surface. Overlapping areas copy correctly; the parts off the surface are left out.
void CopyArea(int destX, int destY, int width, int height, int sourceX, int sourceY);

// Direct pixel access. Bracket many Dot or Point calls with LockPixels/UnlockPixels so
// each costs no lock. Circle and Ellipse release a lock taken here.
void LockPixels();
void UnlockPixels();
// Address of the first pixel and bytes per row of the last successful lock (0 before
// any); the address is only valid while locked.
std::uintptr_t GetPixelsPointer();
int GetPixelsPitch();
// Bytes per pixel of the current surface.
int GetPixelsBytes();

namespace gfx2d {

// Internal to the 2D module; programs call Dot.
//
// What Dot needs to store a pixel without a call: a copy of the pixel lock, set only
// while a 32-bit surface is locked. Otherwise it is all zero, so every pixel misses the
// fast path and the out-of-line dotSlow does the work (its own lock, 16-bit packing,
// 8- and 24-bit surfaces left alone).
//
// Dot reads this record afresh on every call (the compiler cannot tell that dotSlow
// leaves it as it was), so it is kept to three loads: both limits share one word, and
// the pitch is counted in pixels so the store needs no byte arithmetic.
struct DotTarget {
  std::uint64_t limits;     // x limit in the low half, y limit in the high half
  std::uint32_t* bits;      // first pixel of the locked surface; null when not locked
  std::size_t pitchPixels;  // pixels per row
};

extern constinit DotTarget dotTarget;

void dotSlow(int x, int y, std::uint32_t color);

}  // namespace gfx2d

inline void Dot(int x, int y, std::uint32_t color) {
  const std::uint64_t limits = gfx2d::dotTarget.limits;
  // Unsigned compares reject negative coordinates with the too-large ones.
  if (std::uint32_t(x) < std::uint32_t(limits) && std::uint32_t(y) < std::uint32_t(limits >> 32))
      [[likely]] {
    gfx2d::dotTarget.bits[std::size_t(std::uint32_t(y)) * gfx2d::dotTarget.pitchPixels +
                          std::uint32_t(x)] = color;
  } else if (!gfx2d::dotTarget.bits) {
    gfx2d::dotSlow(x, y, color);
  }
}

}  // namespace vexlor
