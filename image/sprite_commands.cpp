// Sprite commands: making, deleting and cloning sprites, their placement, size, turn,
// colour and visibility, and the queries that read them back.
#include <cmath>

#include "image/image_module.h"
#include "image/sprite_module.h"
#include "vexlor/sprite.h"

namespace vexlor {

using sprite::SpriteRecord;
using sprite::spriteState;

namespace {

// The scale limit is a percent, so 250000 allows up to 2500 times the natural size.
constexpr int kMaxScalePercent = 250000;

// Accepts 1 to kMaxNumber. The unsigned subtraction turns 0 and negative numbers into huge values,
// so image 0 is rejected.
bool imageInRange(int image) { return unsigned(image - 1) <= unsigned(sprite::kMaxNumber - 1); }

void refreshGeometry(SpriteRecord& s) {
  sprite::updateVertices(s);
  sprite::updateTexCoords(s);
}

}  // namespace

// Creates a sprite, or moves an existing one. An existing animated sprite keeps its frame image
// and texture coordinates; only a plain sprite given a different image re-reads it.
void Sprite(int number, int x, int y, int image) {
  if (!sprite::checkNumber(number)) return;
  if (!imageInRange(image)) return RaiseRuntimeError(501);
  auto& st = spriteState();
  auto it = st.sprites.find(number);
  if (it != st.sprites.end()) {
    SpriteRecord& s = it->second;
    const bool newImage = !s.animated && s.image != image;
    // Switching to an image that is not there would leave a sprite of size -1.
    if (newImage && !image::imageTexture(image)) return RaiseRuntimeError(501);
    s.x = float(x);
    s.y = float(y);
    if (newImage) sprite::readImage(s, image);
    sprite::updateVertices(s);
    if (!s.animated) sprite::updateTexCoords(s);
    return;
  }
  // A new sprite needs an image that has a texture.
  if (!image::imageTexture(image)) return RaiseRuntimeError(501);
  if (st.firstSprite) {
    // Unless the program chose a backdrop first, sprites start on a cleared screen.
    st.firstSprite = false;
    st.backdropMode = sprite::kBackdropClear;
  }
  SpriteRecord s;
  s.x = float(x);
  s.y = float(y);
  // The image is read before colours and geometry are built, and the finished record is copied
  // into the map.
  sprite::readImage(s, image);
  sprite::setVertexColors(s);
  refreshGeometry(s);
  st.sprites[number] = s;
}

// Backdrop mode must be 0 to 2 and transparency 0 or 1. Setting them clears firstSprite, so a
// later Sprite call will not reset the backdrop. A missing sprite is created as an empty record.
void SetSprite(int number, int backdropMode, int transparency) {
  if (!sprite::checkNumber(number)) return;
  if (unsigned(backdropMode) > 2) return RaiseRuntimeError(303);
  if (unsigned(transparency) > 1) return RaiseRuntimeError(304);
  auto& st = spriteState();
  st.backdropMode = backdropMode;
  st.firstSprite = false;
  auto [it, made] = st.sprites.try_emplace(number);
  SpriteRecord& s = it->second;
  if (made) {
    sprite::setVertexColors(s);
    refreshGeometry(s);
  }
  s.transparent = transparency != 0;
}

void PasteSprite(int number, int x, int y) {
  const SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  // A copy is drawn, so the sprite itself keeps its place and visibility.
  SpriteRecord copy = *s;
  copy.x = float(x);
  copy.y = float(y);
  copy.visible = true;
  sprite::updateVertices(copy);
  const SpriteRecord* list = &copy;
  // Draws the single copy as a list of one record.
  sprite::drawRecords(&list, 1);
}

void DeleteSprite(int number) {
  if (!sprite::findSprite(number)) return;
  auto& st = spriteState();
  st.sprites.erase(number);
  // Once the last sprite is deleted, the backdrop mode returns to none.
  if (st.sprites.empty()) st.backdropMode = sprite::kBackdropNone;
}

void CloneSprite(int number, int newNumber) {
  const SpriteRecord* s = sprite::findSprite(number);
  if (!s || !sprite::checkNumber(newNumber)) return;
  auto& st = spriteState();
  if (st.sprites.count(newNumber)) return RaiseRuntimeError(321);
  // The whole record is copied, including hit and play state. A target number that is already in
  // use raises 321 instead.
  st.sprites[newNumber] = *s;
}

void ShowSprite(int number) {
  if (SpriteRecord* s = sprite::findSprite(number)) s->visible = true;
}

void HideSprite(int number) {
  if (SpriteRecord* s = sprite::findSprite(number)) s->visible = false;
}

void ShowAllSprites() {
  for (auto& [n, s] : spriteState().sprites) s.visible = true;
}

void HideAllSprites() {
  for (auto& [n, s] : spriteState().sprites) s.visible = false;
}

void OffsetSprite(int number, int x, int y) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  s->offsetX = x;
  s->offsetY = y;
  sprite::updateVertices(*s);
}

void ScaleSprite(int number, float percent) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  // Written as a negated range test, so NaN is rejected along with out-of-range values.
  if (!(percent >= 0.0f && percent <= float(kMaxScalePercent))) return RaiseRuntimeError(311);
  // Clearing the explicit size makes SpriteWidth and SpriteHeight report natural size × scale
  // again.
  s->sizeX = s->sizeY = 0;
  s->width = sprite::naturalWidth(*s);
  s->height = sprite::naturalHeight(*s);
  s->xScale = s->yScale = percent / 100.0f;
  sprite::updateVertices(*s);
}

void StretchSprite(int number, int xPercent, int yPercent) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  // The unsigned casts reject negative percents along with ones above the limit.
  if (unsigned(xPercent) > unsigned(kMaxScalePercent) || unsigned(yPercent) > unsigned(kMaxScalePercent))
    return RaiseRuntimeError(311);
  s->sizeX = s->sizeY = 0;
  s->width = sprite::naturalWidth(*s);
  s->height = sprite::naturalHeight(*s);
  s->xScale = float(xPercent) / 100.0f;
  s->yScale = float(yPercent) / 100.0f;
  sprite::updateVertices(*s);
}

void SizeSprite(int number, int width, int height) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  if (width < 0 || height < 0) return RaiseRuntimeError(312);
  // The scales report the size as a fraction of the picture, as a scale would give it.
  const int nw = sprite::naturalWidth(*s), nh = sprite::naturalHeight(*s);
  // With a natural width of 64, a width of 32 gives xScale 0.5, which SpriteScaleX reads back as
  // 50. A picture with no natural size keeps scale 1.
  s->xScale = nw > 0 ? float(width) / float(nw) : 1.0f;
  s->yScale = nh > 0 ? float(height) / float(nh) : 1.0f;
  s->sizeX = s->width = width;
  s->sizeY = s->height = height;
  sprite::updateVertices(*s);
}

void RotateSprite(int number, float angle) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  s->angle = angle;
  sprite::updateVertices(*s);
}

void MoveSprite(int number, float distance) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  // Degrees become radians. Angle 0 moves up the screen (y falls) and 90 moves right: angle 90
  // with distance 10 adds 10 to x and leaves y almost unchanged.
  const float a = s->angle * 0.017453292f;
  s->x += std::sin(a) * distance;
  s->y -= std::cos(a) * distance;
  sprite::updateVertices(*s);
}

void MirrorSprite(int number) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  s->mirrored = !s->mirrored;
  sprite::updateTexCoords(*s);
}

void FlipSprite(int number) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  s->flipped = !s->flipped;
  sprite::updateTexCoords(*s);
}

void SetSpriteImage(int number, int image) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  if (!imageInRange(image)) return RaiseRuntimeError(501);
  // The image's texture is not checked here; a missing image gets scales of 1.0.
  s->image = image;
  s->uScale = image::imageUScale(image);
  s->vScale = image::imageVScale(image);
  sprite::updateTexCoords(*s);
}

void SetSpriteAlpha(int number, int alpha) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  // The unsigned cast rejects negative values as well as values above 255.
  if (unsigned(alpha) > 255) return RaiseRuntimeError(314);
  s->alpha = alpha;
  sprite::setVertexColors(*s);
}

void SetSpriteDiffuse(int number, int red, int green, int blue) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  if (unsigned(red) > 255 || unsigned(green) > 255 || unsigned(blue) > 255) return RaiseRuntimeError(315);
  s->red = red;
  s->green = green;
  s->blue = blue;
  sprite::setVertexColors(*s);
}

void SetSpriteTextureCoord(int number, int vertex, float u, float v) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  if (unsigned(vertex) > 3) return RaiseRuntimeError(317);
  // The coordinates are stored directly, with no geometry update.
  s->vertices[vertex].u = u;
  s->vertices[vertex].v = v;
}

void SetSpritePriority(int number, int priority) {
  if (SpriteRecord* s = sprite::findSprite(number)) s->priority = priority;
}

void SetSpriteFilter(int on) { spriteState().filter = on != 0; }

// ---- Queries -------------------------------------------------------------------------

int SpriteExist(int number) {
  // A number outside the valid range reads as 0.
  if (!sprite::checkNumber(number)) return 0;
  return spriteState().sprites.count(number) ? 1 : 0;
}

namespace {

// Reads one value of an existing sprite, or `failed` after the 301 / 302 report.
template <typename T, typename F>
T query(int number, T failed, F read) {
  const SpriteRecord* s = sprite::findSprite(number);
  return s ? read(*s) : failed;
}

}  // namespace

// Positions are truncated toward zero: -3.7 reads as -3.
int SpriteX(int n) { return query(n, -1, [](const SpriteRecord& s) { return int(std::trunc(s.x)); }); }
int SpriteY(int n) { return query(n, -1, [](const SpriteRecord& s) { return int(std::trunc(s.y)); }); }
int SpriteImage(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.image; }); }

int SpriteWidth(int n) {
  return query(n, -1, [](const SpriteRecord& s) {
    // An explicit size wins. Otherwise the result is natural size × scale, truncated: 64 × 1.5
    // gives 96.
    return s.sizeX != 0 ? s.sizeX : int(std::trunc(float(sprite::naturalWidth(s)) * s.xScale));
  });
}

int SpriteHeight(int n) {
  return query(n, -1, [](const SpriteRecord& s) {
    return s.sizeY != 0 ? s.sizeY : int(std::trunc(float(sprite::naturalHeight(s)) * s.yScale));
  });
}

// Multiplied in single precision, so that a scale set from a whole percent reads back
// as that percent.
int SpriteScaleX(int n) { return query(n, -1, [](const SpriteRecord& s) { return int(s.xScale * 100.0f); }); }
int SpriteScaleY(int n) { return query(n, -1, [](const SpriteRecord& s) { return int(s.yScale * 100.0f); }); }
// Mirror and flip queries return 0 for a missing sprite, where the other queries return -1.
int SpriteMirrored(int n) { return query(n, 0, [](const SpriteRecord& s) { return s.mirrored ? 1 : 0; }); }
int SpriteFlipped(int n) { return query(n, 0, [](const SpriteRecord& s) { return s.flipped ? 1 : 0; }); }
int SpriteVisible(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.visible ? 1 : 0; }); }
int SpriteOffsetX(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.offsetX; }); }
int SpriteOffsetY(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.offsetY; }); }
float SpriteAngle(int n) { return query(n, -1.0f, [](const SpriteRecord& s) { return s.angle; }); }
int SpriteAlpha(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.alpha; }); }
int SpriteRed(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.red; }); }
int SpriteGreen(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.green; }); }
int SpriteBlue(int n) { return query(n, -1, [](const SpriteRecord& s) { return s.blue; }); }

int SpriteFrame(int n) {
  // An animated sprite reports its last shown frame counted from 1; a plain sprite reports its
  // image number.
  return query(n, -1, [](const SpriteRecord& s) { return s.animated ? s.previousFrame + 1 : s.image; });
}

}  // namespace vexlor
