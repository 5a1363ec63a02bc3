// ---- Image module ---------------------------------------------------------------------
// Lifecycle   Constructor, Destructor, SetErrorHandler, PassCoreData, RefreshD3D. Module
//             table row "image": set-up 5 (SetSpriteLink right after the Constructor, the
//             colour key set to black at the end), tear-down 19 (with the display), refresh 4.
// CoreData    reads  currentSurface, ResolveMediaPath, UnlockMediaFile, RelockMediaFile
//             writes nothing
// Calls       display.GetDevice (through displayDevice()); sprite.PasteImage and
//             sprite.RefreshImages (bound by SetSpriteLink); object.ClearObjectsOfTextureRef
//             (bound with CoreData)
// Offers      ImageLink: SetSpriteLink, SetColorKey, GetImageData and MakeImageFromData
//             (imageToPixelBlock and pixelBlockToImage below, read from the table by the
//             memory block module); the services below, called directly by the sprite and
//             3D object modules
// -------------------------------------------------------------------------------------
//
// The image module: numbered images (textures with a logical size and the used fraction
// of the texture), its entries for the core, and the services other modules call
// directly (sprites, 3D objects, memory blocks). The commands programs call are in
// include/vexlor/image.h.
//
// 64-bit: the attached user pointer and the lock pointer are pointer-sized here, where
// the engine first kept them in 32-bit integers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/link_table.h"
#include "platform/gpu/graphics.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor {

namespace image {

namespace gpu = platform::gpu;

// ---- Routines other modules lend the image module ---------------------------------
//
// The sprite module draws pasted images and re-reads its sprites' image data whenever an
// image is made or loaded: the PasteImage and RefreshImages entries of its link slot. The
// image module binds them in SetSpriteLink and drops them in its Constructor, so a device
// refresh binds them again. The 3D object module drops its references to a texture
// before an image releases it: ClearObjectsOfTextureRef of its slot, bound when CoreData
// is passed in.
using PasteImageRoutine = decltype(SpriteLink::PasteImage);
using RefreshImagesRoutine = decltype(SpriteLink::RefreshImages);
using ClearTextureRefRoutine = decltype(ObjectLink::ClearObjectsOfTextureRef);

// ---- Services --------------------------------------------------------------------
// None of these raises a runtime error. Image numbers are not range-checked, so the
// module's own negative numbers work too.

// Readers. A missing image gives a null texture, width and height -1, scales 1.0, an
// empty file name. The texture pointer is borrowed: the image keeps its reference.
gpu::Texture* imageTexture(int image);
int imageWidth(int image);
int imageHeight(int image);
float imageUScale(int image);
float imageVScale(int image);
const char* imageFileName(int image);
int imageExists(int image);  // 1 or 0

// Empty images of width x height (replacing any image of that number). A failure shows
// "Failed to create new image" and leaves no image; the result says whether one was made.
// makeImage: the image format, one level, managed pool.
bool makeImage(int image, int width, int height);
// Usage 0: managed pool; any other usage: default pool.
bool makeImageWithUsage(int image, int width, int height, std::uint32_t usage);
bool makeRenderTargetImage(int image, int width, int height, gpu::Format format);

// Loads a file into an image (texture flag 1: exact texels, no mip chain) as LoadImage
// does, but without range check or runtime error. True when the image was made.
bool loadImageForModule(const char* file, int image, int textureFlag = 1, int divide = 0);

// The number of an image already loaded from this file name (any case) that has a
// texture, else the file loaded into the highest free negative number (-1, -2, ...).
// 0 when the load fails.
int loadInternalImage(const char* file, int divide = 0);

// Deletes an image if it exists (3D objects are told to drop its texture first).
void removeImage(int image);

// A pointer and a value other modules keep with an image; both 0 at creation.
void attachToImage(int image, std::uintptr_t pointer, int value);
// False (outputs untouched) when the image is missing.
bool readImageAttachment(int image, std::uintptr_t* pointer, int* value);

// Texels of level 0 as a packed block (rows without padding, the texture's own layout).
// releaseFlag 1: fills the outputs and returns the block, which stays owned by the image
// module until the next call; any other releaseFlag frees the block returned before and
// does nothing else. Size 1 with a null block when the texture cannot be locked; size 0
// when the image is missing or has no texture.
std::uint8_t* imageToPixelBlock(int image, int releaseFlag, std::uint32_t* size, int* width,
                                int* height, int* depth);
// (Re)makes the image at width x height (A1R5G5B5 for depth 16, A8R8G8B8 for 32) unless it
// already has that size and depth, fills level 0 from data (height rows of width x depth / 8
// bytes) and lets the sprites refresh. Nothing for an image that exists without texture or
// for a depth other than 16 or 32.
void pixelBlockToImage(int image, int width, int height, int depth, const void* data);

// StretchToPowerOfTwo is a command too: see include/vexlor/image.h.

// ---- The module's state (shared by its own files) ---------------------------------

struct ImageRecord {
  gpu::Texture* texture = nullptr;  // one reference, released on delete
  std::uintptr_t userPointer = 0;
  int userValue = 0;
  int width = 0, height = 0;  // logical size in pixels
  int depth = 0;              // bits per texel of the texture format
  bool locked = false;
  float uScale = 1.0f, vScale = 1.0f;  // width / texture width, height / texture height
  int lockPitch = 0;
  std::uint8_t* lockPointer = nullptr;
  std::string fileName;  // as given to the load; empty for made or grabbed images
};

struct ImageState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  gpu::Ref<gpu::Graphics> graphics;        // for the texture-format checks
  std::map<int, std::unique_ptr<ImageRecord>> images;
  gpu::Format imageFormat = gpu::Format::A8R8G8B8;
  std::uint32_t colorKey = 0xFF000000u;
  int memoryMode = 0;

  PasteImageRoutine pasteImage = nullptr;            // bound by SetSpriteLink
  RefreshImagesRoutine refreshImages = nullptr;      // bound by SetSpriteLink
  ClearTextureRefRoutine clearTextureRef = nullptr;  // bound by PassCoreData

  std::vector<std::uint8_t> pixelBlock;  // the block imageToPixelBlock handed out last
};

ImageState& imageState();

// ---- Helpers shared by the module's own files --------------------------------------

bool validNumber(int image);  // 1 to 22000000
ImageRecord* findImage(int image);
void refreshSprites();
// Puts a record under a number, deleting any image there first.
ImageRecord* insertImage(int image, std::unique_ptr<ImageRecord> record);
// An empty one-level managed texture of the format under the number (any image there is
// deleted first); false after the "Failed to create new image" message.
bool makeImageOfFormat(int image, int width, int height, gpu::Format format);
// Size and bits of level 0 (0 when there is no texture).
gpu::SurfaceDesc levelZero(const gpu::Texture* texture);

// Scaling filters of texel copies. None copies 1:1 from the top-left corner and leaves
// destination texels beyond the source transparent black.
enum class CopyFilter { None, Point, Linear };

// Copies a rectangle of one texture level onto a rectangle of another (null rects: the
// whole level), converting formats, scaling with the filter and turning texels equal to
// colorKey (0xAARRGGBB, 0: no key) into transparent black. False when a level cannot be
// locked or the destination format cannot be written texel by texel.
bool copyTexels(gpu::Texture* source, const gpu::Rect* sourceRect, gpu::Texture* dest,
                const gpu::Rect* destRect, CopyFilter filter, std::uint32_t colorKey);

// A texture made from an image file for LoadImage and the load services; width and
// height are the size kept for the image (see LoadImage). Null (after the message) when
// the file cannot be loaded.
// fileWidth and fileHeight: the file's own size.
gpu::Texture* textureFromFile(const char* file, int textureFlag, int divide, int* width,
                              int* height, int* fileWidth, int* fileHeight);
bool loadIntoImage(const char* file, int image, int textureFlag, int divide);

// The size a side is stretched to for power-of-two textures.
int nextPowerOfTwo(int value);

}  // namespace image
}  // namespace vexlor
