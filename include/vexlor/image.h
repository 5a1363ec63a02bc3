// Images: numbered textures loaded from image files (.bmp, .jpg, .png, .tga, .dds, .dib),
// grabbed from the current drawing surface or made by other modules. Sprites and 3D
// objects draw them.
//
// Image numbers run from 1 to 22000000; a number outside that range raises 501, a
// missing image 502, an unusable rectangle 504, and a device or file failure 500. A
// failed load raises 506 and leaves no image under that number.
//
// 64-bit: icon handles are pointer-sized (32-bit integers on the platform the engine
// was first written for).
#pragma once

#include <cstdint>

namespace vexlor {

// Loads a file into an image, replacing any image of that number.
// textureFlag 0: a mipmapped texture of the file's size; 1: one level with the exact
// texels (its width and height may be lowered to what the device gives); 2: a cube
// texture. divide > 0 shrinks the texture by that factor (16384: a 1 x 1 texture); the
// image keeps the file's width and height. Opaque pixels of the colour key become
// transparent black, except in .png, .tga and .dds files, which carry their own alpha.
void LoadImage(const char* file, int image, int textureFlag = 0, int divide = 0);

// Saves the used part of the image. The name's ending picks the kind: .bmp, .dds, .dib,
// .jpg, .png; any other ending writes a bitmap. For .dds, compression 1 to 5 writes
// DXT1 to DXT5 and any other value A8R8G8B8.
void SaveImage(const char* file, int image, int compression = 0);

// Grabs the rectangle (left, top, right, bottom; right and bottom excluded) of the
// current drawing surface into an image. mode 0: colour key, then stretched to
// power-of-two sides; 1: colour key, unfiltered, the size the device gives; 2: no key,
// stretched to power-of-two sides; 3: no key.
void GetImage(int image, int left, int top, int right, int bottom, int mode = 0);

// Draws the image with its top-left corner at (x, y); transparency 1 blends by alpha.
void PasteImage(int image, int x, int y, int transparency = 0);

void DeleteImage(int image);
int ImageExist(int image);  // 1 or 0

// Pixels of exactly this opaque colour become transparent when images are loaded or
// grabbed. Opaque black at start.
void SetImageColorKey(int red, int green, int blue);

// Direct texel access to level 0 of an image (32-bit images): lock, read and write
// texels by row and column, unlock.
void LockImage(int image);
void UnlockImage(int image);
void SetImagePixel(int image, int row, int column, int alpha, int red, int green, int blue);
// Needs all three outputs.
void GetImagePixel(int image, int row, int column, int* red, int* green, int* blue);

// Sets the alpha of every texel that is not zero (32-bit images).
void SetImageTranslucency(int image, int alpha);

// Stored for the engine's memory-use settings: 0, 1 or 2.
void SetImageMemoryMode(int mode);

// Texture sampling of stage 0: on = linear magnification, minification and mip filters,
// off = none. SetImageFilterMode: 0 none, 1 point, 2 linear (other values are ignored).
void SetImageFilter(int on);
void SetImageFilterMode(int mode);
void SetImageMipmapBias(float bias);

// Stretches the used part of the image onto a new texture of width x height (use powers
// of two); the image keeps its width and height and its scales become 1.0. Nothing when
// the texture already has power-of-two sides and is used whole.
void StretchToPowerOfTwo(int image, int width, int height);

// A 48 x 48 icon from an .ico or image file; 0 when it cannot be loaded.
std::uintptr_t LoadIcon(const char* file);
void FreeIcon(std::uintptr_t icon);

// An entry this build does not offer: raises 116 and does nothing else.
void ReservedImageCommand();

}  // namespace vexlor
