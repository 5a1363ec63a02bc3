// Sprites: numbered screen-space quads that show an image (or one frame of a grid of
// frames in an image) at a position, turned about a hot spot, scaled or sized, mirrored,
// flipped and tinted. Every frame the engine draws all visible sprites in priority order
// (lowest first; equal priorities by ascending number; negative priorities never).
//
// Sprite numbers run from 1 to 22000000. Errors are reported as runtime errors: 301 bad
// sprite number, 302 sprite missing, 501 bad or missing image (or frame); the others are
// given with each command. Queries that fail return -1 (SpriteExist, SpriteMirrored,
// SpriteFlipped, SpriteCollision and SpriteHit return 0).
#pragma once

namespace vexlor {

// Creates the sprite showing the image with its hot spot at (x, y), or moves an existing
// one there (and switches it to the image, unless it is animated). The first sprite ever
// made switches the backdrop to clearing, unless SetSprite came first.
void Sprite(int sprite, int x, int y, int image);
// Backdrop mode for all sprites (0 none, 1 save and restore the screen under them,
// 2 clear to the backdrop colour; 303 above 2) and this sprite's alpha blending
// (0 or 1; 304 above 1). Makes the sprite, without an image, when it does not exist.
void SetSprite(int sprite, int backdropMode, int transparency);
// Draws the sprite at (x, y) now, shown or hidden, without moving it.
void PasteSprite(int sprite, int x, int y);
// The last sprite deleted switches the backdrop off.
void DeleteSprite(int sprite);
// Copies every setting of a sprite to a new number (321 when that one exists).
void CloneSprite(int sprite, int newSprite);
void ShowSprite(int sprite);
void HideSprite(int sprite);
void ShowAllSprites();
void HideAllSprites();

// Hot spot inside the image, in image pixels: the point placed at the position and the
// centre of rotation.
void OffsetSprite(int sprite, int x, int y);
// Both scales in percent, 0 to 250000 (311); drops an absolute size.
void ScaleSprite(int sprite, float percent);
void StretchSprite(int sprite, int xPercent, int yPercent);
// Absolute size in pixels (312 when negative); ScaleSprite or StretchSprite go back to
// the scales.
void SizeSprite(int sprite, int width, int height);
// Clockwise turn in degrees about the hot spot.
void RotateSprite(int sprite, float angle);
// Moves along the sprite's angle: 0 is up the screen, 90 to the right.
void MoveSprite(int sprite, float distance);
// Toggle a left-right (mirror) or top-bottom (flip) turn of the picture.
void MirrorSprite(int sprite);
void FlipSprite(int sprite);
// Shows another image, keeping the sprite's size.
void SetSpriteImage(int sprite, int image);
// Alpha 0..255 (314) and colour 0..255 per component (315) multiply the image.
void SetSpriteAlpha(int sprite, int alpha);
void SetSpriteDiffuse(int sprite, int red, int green, int blue);
// Texture coordinates of one corner (0 top-left, 1 top-right, 2 bottom-left,
// 3 bottom-right; 317 above 3) until the next image, frame, mirror or flip change.
void SetSpriteTextureCoord(int sprite, int vertex, float u, float v);
void SetSpritePriority(int sprite, int priority);
// Shows frame 1..frame count of an animated sprite (others are ignored). Frames count
// from 1 on any other sprite too: frame n shows image n - 1 (frame 3 shows image 2),
// keeping the sprite's size, and a frame naming no image (0, 1, or a missing one) changes
// nothing.
void SetSpriteFrame(int sprite, int frame);
// Loads a file into the image as a grid of across x down frames (318, 319; image 0 to
// 22000000, 320) and makes a new sprite (321 when it exists) showing frame 1, off screen.
void CreateAnimatedSprite(int sprite, const char* file, int across, int down, int image);
// Call once per game loop: steps through frames start to end (from 1), one every
// delay milliseconds (at most 22000000, 316), then starts again. The first call only
// starts the run. A sprite that is not animated shows its frames as SetSpriteFrame
// does: images start - 1 to end - 1.
void PlaySprite(int sprite, int start, int end, int delay);
// Linear (non-zero) or point sampling for all sprites; point at start.
void SetSpriteFilter(int on);

int SpriteExist(int sprite);
int SpriteX(int sprite);
int SpriteY(int sprite);
int SpriteImage(int sprite);
// Size drawn, in pixels.
int SpriteWidth(int sprite);
int SpriteHeight(int sprite);
// Scales in percent.
int SpriteScaleX(int sprite);
int SpriteScaleY(int sprite);
int SpriteMirrored(int sprite);
int SpriteFlipped(int sprite);
int SpriteVisible(int sprite);
int SpriteOffsetX(int sprite);
int SpriteOffsetY(int sprite);
float SpriteAngle(int sprite);
int SpriteAlpha(int sprite);
int SpriteRed(int sprite);
int SpriteGreen(int sprite);
int SpriteBlue(int sprite);
// An animated sprite: the frame on show, from 1: what the last SetSpriteFrame chose or
// the last PlaySprite step showed (not the frame shown before it, nor the next one
// PlaySprite will show). Any other sprite: its image number, so after SetSpriteFrame(s, 3)
// it is 2.
int SpriteFrame(int sprite);

// Bounding boxes (rotation included, touching edges count) of sprites that have an
// image. With other 0: the lowest-numbered other sprite that collides, or 0.
int SpriteCollision(int sprite, int other);
// As SpriteCollision, but reports a contact only once: non-zero on the first query
// after the sprite touched nothing, 0 while the contact lasts.
int SpriteHit(int sprite, int other);

}  // namespace vexlor
