// Frame animation: sprites made from a grid of frames in one image, choosing a frame,
// and playing a run of frames by the millisecond clock.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "image/image_module.h"
#include "image/sprite_module.h"
#include "platform/os/window.h"
#include "vexlor/sprite.h"

namespace vexlor {

namespace sprite {

void showFrame(SpriteRecord& s, int frame) {
  s.previousFrame = frame;
  s.width = s.frameWidth;
  s.height = s.frameHeight;
  updateTexCoords(s);
}

}  // namespace sprite

using sprite::SpriteRecord;

namespace {

constexpr unsigned kMaxNumber = unsigned(sprite::kMaxNumber);

// A plain sprite plays images: frame n (counted from 1, lowered by 1 as an animated
// sprite's frames are) is image n - 1. The sprite takes the picture and keeps its size
// (it has no frame size to take).
void showImage(SpriteRecord& s, int image) {
  if (!image::imageExists(image)) return;
  s.image = image;
  s.uScale = image::imageUScale(image);
  s.vScale = image::imageVScale(image);
  sprite::updateTexCoords(s);
}

}  // namespace

void SetSpriteFrame(int number, int frame) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  if (unsigned(frame) > kMaxNumber) return RaiseRuntimeError(501);
  const int f = frame == 0 ? 0 : frame - 1;
  if (!s->animated) {
    showImage(*s, f);
    return;
  }
  if (s->columns < 1 || s->rows < 1) return;
  // Frames past the grid would show texels beyond the image.
  if (f >= s->frameCount) return;
  s->currentFrame = f;
  sprite::showFrame(*s, f);
}

void CreateAnimatedSprite(int number, const char* file, int across, int down, int image) {
  if (!sprite::checkNumber(number)) return;
  auto& st = sprite::spriteState();
  if (st.sprites.count(number)) return RaiseRuntimeError(321);
  if (unsigned(across - 1) > kMaxNumber - 1) return RaiseRuntimeError(318);
  if (unsigned(down - 1) > kMaxNumber - 1) return RaiseRuntimeError(319);
  if (unsigned(image) > kMaxNumber) return RaiseRuntimeError(320);

  image::removeImage(image);
  if (file) image::loadImageForModule(file, image, 1);
  Sprite(number, -1000000, -1000000, image);
  auto it = st.sprites.find(number);
  if (it == st.sprites.end()) return RaiseRuntimeError(300);

  SpriteRecord& s = it->second;
  s.animated = true;
  s.frameWidth = image::imageWidth(image) / across;
  s.frameHeight = image::imageHeight(image) / down;
  s.uScale = image::imageUScale(image);
  s.vScale = image::imageVScale(image);
  s.frameCount = int(std::min<std::int64_t>(std::int64_t(across) * down, INT_MAX));
  s.currentFrame = s.previousFrame = 0;
  s.columns = across;
  s.rows = down;
  SetSpriteFrame(number, 1);
  SizeSprite(number, s.frameWidth, s.frameHeight);
}

void PlaySprite(int number, int start, int end, int delay) {
  SpriteRecord* s = sprite::findSprite(number);
  if (!s) return;
  if (unsigned(start - 1) > kMaxNumber - 1 || unsigned(end - 1) > kMaxNumber - 1)
    return RaiseRuntimeError(501);
  if (unsigned(delay) > kMaxNumber) return RaiseRuntimeError(316);
  s->playStart = start - 1;
  s->playEnd = end - 1;
  s->delay = unsigned(delay);
  if (!s->playing) {
    s->currentFrame = s->playStart;
    s->playing = true;
    return;
  }
  if (s->animated && s->currentFrame >= s->frameCount) return RaiseRuntimeError(501);
  const std::uint32_t now = platform::os::tickCount();
  // Compared as a difference, so that the clock wrapping round does not stop the play.
  if (now - s->lastTick <= s->delay) return;
  if (s->animated) {
    sprite::showFrame(*s, s->currentFrame);
  } else {
    showImage(*s, s->currentFrame);  // the frame counted from 0: as SetSpriteFrame shows it
    s->previousFrame = s->currentFrame;
  }
  s->currentFrame = s->currentFrame < s->playEnd ? s->currentFrame + 1 : s->playStart;
  s->lastTick = now;
}

}  // namespace vexlor
