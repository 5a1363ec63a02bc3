// ---- Bitmap module --------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D. Module
//             table row "bitmap": set-up 15, tear-down 9, refresh 8.
// CoreData    reads  backBuffer, depthBuffer, currentSurface, displayWidth, displayHeight,
//                    ResolveMediaPath, UnlockMediaFile, RelockMediaFile
//             writes currentBitmap, currentSurface
// Calls       display.GetDevice (through displayDevice())
// Offers      BitmapLink: GetBitmapData and MakeBitmapFromData (below), read from the table by
//             the memory block module
// -------------------------------------------------------------------------------------
//
// The bitmap module (its commands are in include/vexlor/bitmap.h): what the core and the
// memory-block module need of it, and the one state record its files share.
//
// 64-bit: the pixel-block services hand over real pointers (a 32-bit address on the
// platform the engine was first written for).
#pragma once

#include <cstdint>
#include <map>

#include "core/link_table.h"
#include "platform/gpu/graphics.h"
#include "platform/gpu/resources.h"

namespace vexlor {


// Bitmap to pixel block. With release 1: width, height and bits per pixel of the bitmap
// (0 is the screen) and a new buffer of its rows, packed without row padding, of `size`
// bytes; false when the bitmap is missing or cannot be locked. With any other release
// value: frees a buffer handed out before (data is cleared) and returns false.
bool GetBitmapData(int bitmap, int release, int& width, int& height, int& depth,
                   std::uint8_t*& data, std::uint32_t& size);

// Pixel block to bitmap: height packed rows of width x depth / 8 bytes. A bitmap above 0
// of another size or depth is made again at width x height (a missing one is made);
// bitmap 0 takes the rows on the screen. Rows of another depth than the bitmap's are
// converted pixel by pixel (16-bit rows hold R5G6B5). Nothing happens when `size` is
// short of what width, height and depth promise.
void MakeBitmapFromData(int depth, int bitmap, int width, int height, const std::uint8_t* data,
                        std::uint32_t size);

namespace bitmap {

namespace gpu = platform::gpu;

constexpr int kMaxBitmap = 22000000;

struct BitmapRecord {
  gpu::Ref<gpu::Surface> surface;  // none for bitmap 0, which is the back buffer
  gpu::Ref<gpu::Surface> depthSurface;
  int width = 0;
  int height = 0;
  int depth = 0;  // bits per pixel
  int mirrored = 0;
  int flipped = 0;
  int fade = 0;
};

struct BitmapState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  gpu::Ref<gpu::Graphics> graphics;  // answers the depth-stencil format questions
  std::map<int, BitmapRecord> store;
  gpu::Format format = gpu::Format::Unknown;  // of bitmaps made from now on
  int bitsPerPixel = 0;
  int bytesPerPixel = 0;
  gpu::Format depthFormat = gpu::Format::Unknown;
};

BitmapState& state();

// Number checks in the engine's order; each raises its code and returns false.
bool checkNumber(int bitmap);          // 0 .. kMaxBitmap (1001)
bool checkCreatableNumber(int bitmap);  // 1 .. kMaxBitmap (1001)
BitmapRecord* findRecord(int bitmap);   // null when missing, no error
BitmapRecord* existing(int bitmap);     // range (1001), then existence (1002)

// The surface a bitmap draws on: its own, or the back buffer for 0. Null when none.
gpu::Surface* surfaceOf(int bitmap, BitmapRecord& record);

// Makes (or remakes) the record of a bitmap above 0 in `format`; shows "Failed to create
// new bitmap" and leaves no record when the surface cannot be made.
BitmapRecord* makeRecord(int bitmap, int width, int height, gpu::Format format);
// Releases and removes a record, sending drawing back to the screen if it was current.
void removeRecord(int bitmap);

// Makes a bitmap (0: the screen) the drawing target of the device and of CoreData.
void makeCurrent(int bitmap, BitmapRecord* record);

// A lockable render target of the given size and format, null on failure.
gpu::Ref<gpu::Surface> makeScratchTarget(int width, int height, gpu::Format format);

}  // namespace bitmap

}  // namespace vexlor
