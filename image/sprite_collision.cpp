// Collision queries between the screen boxes of sprites (rotation included).
#include <algorithm>

#include "image/sprite_module.h"
#include "vexlor/sprite.h"

namespace vexlor {

using sprite::SpriteRecord;

namespace {

struct Bounds {
  float minX, minY, maxX, maxY;
};

Bounds boundsOf(const SpriteRecord& s) {
  Bounds b{s.vertices[0].x, s.vertices[0].y, s.vertices[0].x, s.vertices[0].y};
  for (const auto& v : s.vertices) {
    b.minX = std::min(b.minX, v.x);
    b.maxX = std::max(b.maxX, v.x);
    b.minY = std::min(b.minY, v.y);
    b.maxY = std::max(b.maxY, v.y);
  }
  return b;
}

// Touching edges count as a collision.
bool overlap(const SpriteRecord& a, const SpriteRecord& b) {
  const Bounds p = boundsOf(a), q = boundsOf(b);
  return p.maxX >= q.minX && p.minX <= q.maxX && p.maxY >= q.minY && p.minY <= q.maxY;
}

// Only sprites that show an image take part.
bool solid(const SpriteRecord& s) { return s.image > 0; }

// 1 or 0 for a given other sprite, the first colliding number (or 0) for other 0.
// False after a runtime error.
bool collide(int number, int other, SpriteRecord*& self, int& result) {
  result = 0;
  self = sprite::findSprite(number);
  if (!self) return false;
  if (other != 0) {
    const SpriteRecord* b = sprite::findSprite(other);
    if (!b) return false;
    result = solid(*self) && solid(*b) && overlap(*self, *b) ? 1 : 0;
    return true;
  }
  if (!solid(*self)) return true;
  for (const auto& [n, b] : sprite::spriteState().sprites) {
    if (n != number && solid(b) && overlap(*self, b)) {
      result = n;
      break;
    }
  }
  return true;
}

}  // namespace

int SpriteCollision(int number, int other) {
  SpriteRecord* self = nullptr;
  int result = 0;
  collide(number, other, self, result);
  return result;
}

int SpriteHit(int number, int other) {
  SpriteRecord* self = nullptr;
  int result = 0;
  if (!collide(number, other, self, result)) return 0;
  const int before = self->lastHit;
  self->lastHit = result;
  return result != 0 && before == 0 ? result : 0;
}

}  // namespace vexlor
