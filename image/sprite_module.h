// ---- Sprite module --------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D. Module
//             table row "sprite": set-up 6 (PassCoreData before SetErrorHandler),
//             tear-down 18 (with the display), refresh 3.
// CoreData    reads  camera0BackdropColor
//             writes camera0BackdropColor (its start value, with CoreData)
// Calls       display.GetDevice (through displayDevice()); the image module's services
// Offers      SpriteLink: Update, Draw, AfterBegin (the frame cycle's); PasteImage and
//             RefreshImages (lent to the image module)
// -------------------------------------------------------------------------------------
//
// The sprite module (its commands are in include/vexlor/sprite.h): its entries for the
// core, the drawing services it lends the image module, and the state its files share.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/link_table.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor {

namespace platform::gpu {
class Device;
}  // namespace platform::gpu

namespace sprite {

namespace gpu = platform::gpu;

// ---- Services ------------------------------------------------------------------------

// Draws an image now at (x, y), unrotated and unscaled; alpha blending when
// transparency is 1. Leaves no sprite behind.
void pasteImage(int image, int x, int y, float uScale, float vScale, int transparency);
// Draws a texture now into the screen rectangle (right and bottom excluded), blended.
// A negative v scale draws the texture upside down at v scale 1.0.
void pasteTexture(gpu::Texture* texture, float uScale, float vScale, int left, int top,
                  int right, int bottom);
// Re-reads every sprite's image data (size, texture, used fraction) after an image was
// made or loaded.
void refreshImages();

// ---- The module's state (shared by its own files) -------------------------------------

// Pre-transformed, coloured, one texture coordinate: the layout the draw hands the device.
struct SpriteVertex {
  float x, y, z, rhw;
  std::uint32_t color;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 28);

constexpr std::uint32_t kSpriteFvf = 0x004 | 0x040 | 0x100;  // position-rhw, diffuse, one set
constexpr int kMaxNumber = 22000000;
constexpr int kNoImage = -1;

struct SpriteRecord {
  float x = 0, y = 0;  // hot spot on the screen
  int alpha = 255, red = 255, green = 255, blue = 255;
  int offsetX = 0, offsetY = 0;
  int width = 0, height = 0;  // of the image, or of one frame when animated
  float uScale = 1.0f, vScale = 1.0f;
  float xScale = 1.0f, yScale = 1.0f;
  bool transparent = true;
  int sizeX = 0, sizeY = 0;  // absolute size; 0: use the scales
  float angle = 0;
  int priority = 0;
  int image = kNoImage;
  bool visible = true, flipped = false, mirrored = false;
  int lastHit = 0;
  bool playing = false;
  bool animated = false;
  int playStart = 0, playEnd = 0;
  std::uint32_t lastTick = 0, delay = 0;
  int frameWidth = 0, frameHeight = 0, frameCount = 0, columns = 0, rows = 0;
  int currentFrame = 0;   // the next frame PlaySprite shows
  int previousFrame = 0;  // the frame on show
  SpriteVertex vertices[4]{};  // strip order: top-left, top-right, bottom-left, bottom-right
};

enum BackdropMode : int { kBackdropNone = 0, kBackdropRestore = 1, kBackdropClear = 2 };

struct SpriteState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  std::map<int, SpriteRecord> sprites;
  // Rebuilt every frame from the store; its storage is kept between frames.
  struct DrawEntry {
    int priority;
    int number;
    const SpriteRecord* record;
  };
  std::vector<DrawEntry> drawList;
  std::vector<const SpriteRecord*> drawOrder;
  int backdropMode = kBackdropNone;
  bool filter = false;  // linear sampling
  bool firstSprite = true;
  float cosTable[360] = {};
  float sinTable[360] = {};
  gpu::Ref<gpu::Surface> backBuffer;  // the screen the backdrop is saved from
  gpu::Ref<gpu::Surface> savedBackdrop;  // system-memory copy of it
};

SpriteState& spriteState();

// The sprite if it exists, after the range (301) and existence (302) checks.
SpriteRecord* findSprite(int sprite);
// Range check only (301).
bool checkNumber(int sprite);

// Geometry: corner positions from position, hot spot, size or scales and angle; texture
// coordinates from the image's used fraction, the frame, mirror and flip.
void updateVertices(SpriteRecord& s);
void updateTexCoords(SpriteRecord& s);
void setVertexColors(SpriteRecord& s);
// The image (or frame) size the scales apply to.
int naturalWidth(const SpriteRecord& s);
int naturalHeight(const SpriteRecord& s);
// Takes the image's texture fraction (and, unless animated, its size) into the record.
void readImage(SpriteRecord& s, int image);
// Shows frame f (from 0) of an animated sprite.
void showFrame(SpriteRecord& s, int frame);

// Draws the records in order with the sprite states set once for the batch.
void drawRecords(const SpriteRecord* const* records, std::size_t count);

}  // namespace sprite
}  // namespace vexlor
