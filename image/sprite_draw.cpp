// Sprite geometry and drawing: corner positions and texture coordinates, the batch that
// draws the sprite list, and immediate pasting of sprites, images and textures.
#include <cmath>
#include <utility>

#include "gfx2d/draw_states.h"
#include "image/image_module.h"
#include "image/sprite_module.h"
#include "platform/gpu/device.h"

namespace vexlor::sprite {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Corners sit half a pixel up and left of the pixel grid, so that an unscaled, unrotated
// sprite covers exactly width x height pixels and every pixel centre samples a texel centre.
struct Box {
  float left, top, right, bottom;
};

Box boxAt(const SpriteRecord& s, float x, float y) {
  Box b;
  if (s.sizeX != 0) {
    b.left = x - float(s.offsetX) - 0.5f;
    b.right = b.left + float(s.sizeX);
    b.top = y - float(s.offsetY) - 0.5f;
    b.bottom = b.top + float(s.sizeY);
  } else {
    b.left = x - std::trunc(float(s.offsetX) * s.xScale) - 0.5f;
    b.right = b.left + std::trunc(s.xScale * float(s.width));
    b.top = y - std::trunc(float(s.offsetY) * s.yScale) - 0.5f;
    b.bottom = b.top + std::trunc(s.yScale * float(s.height));
  }
  return b;
}

void placeVertices(SpriteRecord& s, float x, float y) {
  SpriteVertex* v = s.vertices;
  if (s.angle == 0.0f) {
    const Box b = boxAt(s, x, y);
    v[0].x = b.left, v[0].y = b.top;
    v[1].x = b.right, v[1].y = b.top;
    v[2].x = b.left, v[2].y = b.bottom;
    v[3].x = b.right, v[3].y = b.bottom;
  } else {
    const SpriteState& st = spriteState();
    float c, sn;
    const float a = s.angle;
    if (a >= 0.0f && a < 360.0f && a == std::floor(a)) {
      c = st.cosTable[int(a)];
      sn = st.sinTable[int(a)];
    } else {
      c = std::cos(a * kDegreesToRadians);
      sn = std::sin(a * kDegreesToRadians);
    }
    // Turned about the hot spot: the box is built around the origin, then moved.
    const Box b = boxAt(s, 0.0f, 0.0f);
    const float cx[4] = {b.left, b.right, b.left, b.right};
    const float cy[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int i = 0; i < 4; ++i) {
      v[i].x = cx[i] * c - cy[i] * sn + x;
      v[i].y = cx[i] * sn + cy[i] * c + y;
    }
  }
  for (int i = 0; i < 4; ++i) {
    v[i].z = 0.5f;
    v[i].rhw = 1.0f;
  }
}

// The batch's states (gfx2d/draw_states.h), sampling after the filter flag.
void setBatchStates(gpu::Device& d) { gfx2d::spriteStates(spriteState().filter).apply(d); }

}  // namespace

int naturalWidth(const SpriteRecord& s) {
  if (s.animated) return s.frameWidth;
  const int w = image::imageWidth(s.image);
  return w >= 0 ? w : s.width;
}

int naturalHeight(const SpriteRecord& s) {
  if (s.animated) return s.frameHeight;
  const int h = image::imageHeight(s.image);
  return h >= 0 ? h : s.height;
}

void readImage(SpriteRecord& s, int img) {
  s.image = img;
  s.uScale = image::imageUScale(img);
  s.vScale = image::imageVScale(img);
  // An animated sprite shows one frame: its size is the frame's, not the image's.
  if (!s.animated && image::imageExists(img)) {
    s.width = image::imageWidth(img);
    s.height = image::imageHeight(img);
  }
}

void updateVertices(SpriteRecord& s) { placeVertices(s, s.x, s.y); }

void updateTexCoords(SpriteRecord& s) {
  float uLeft = 0.0f, uRight = s.uScale, vTop = 0.0f, vBottom = s.vScale;
  if (s.animated && s.columns > 0 && s.rows > 0) {
    const float fu = s.uScale / float(s.columns);
    const float fv = s.vScale / float(s.rows);
    // The frame on show; currentFrame is where playing goes next.
    const int f = s.previousFrame;
    uLeft = float(f % s.columns) * fu;
    uRight = uLeft + fu;
    vBottom = s.vScale - float(s.rows - f / s.columns - 1) * fv;
    vTop = vBottom - fv;
  }
  if (s.mirrored) std::swap(uLeft, uRight);
  if (s.flipped) std::swap(vTop, vBottom);
  SpriteVertex* v = s.vertices;
  v[0].u = uLeft, v[0].v = vTop;
  v[1].u = uRight, v[1].v = vTop;
  v[2].u = uLeft, v[2].v = vBottom;
  v[3].u = uRight, v[3].v = vBottom;
}

void setVertexColors(SpriteRecord& s) {
  const std::uint32_t c = std::uint32_t(s.alpha) << 24 | std::uint32_t(s.red) << 16 |
                          std::uint32_t(s.green) << 8 | std::uint32_t(s.blue);
  for (SpriteVertex& v : s.vertices) v.color = c;
}

void drawRecords(const SpriteRecord* const* records, std::size_t count) {
  if (count == 0) return;
  gpu::Device* d = displayDevice();
  if (!d) return;
  setBatchStates(*d);
  bool blending = true;
  for (std::size_t i = 0; i < count; ++i) {
    const SpriteRecord& s = *records[i];
    if (!s.visible) continue;
    // The image's texture now, not one kept from earlier: the image may have been
    // reloaded or deleted since.
    gpu::Texture* tex = s.image != kNoImage ? image::imageTexture(s.image) : nullptr;
    // Without a picture there is nothing to show (a plain white box would be a lie).
    if (!tex) continue;
    if (s.transparent != blending) {
      blending = s.transparent;
      d->setRenderState(gpu::RenderState::AlphaBlendEnable, blending ? 1 : 0);
    }
    d->setTexture(0, tex);
    d->drawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, s.vertices, sizeof(SpriteVertex));
  }
  gfx2d::spriteEndStates().apply(*d);
}

void pasteImage(int img, int x, int y, float uScale, float vScale, int transparency) {
  SpriteRecord r;
  r.image = img;
  r.width = image::imageWidth(img);
  r.height = image::imageHeight(img);
  r.uScale = uScale;
  r.vScale = vScale;
  r.transparent = transparency == 1;
  r.x = float(x);
  r.y = float(y);
  setVertexColors(r);
  updateVertices(r);
  updateTexCoords(r);
  const SpriteRecord* list = &r;
  drawRecords(&list, 1);
}

void pasteTexture(gpu::Texture* texture, float uScale, float vScale, int left, int top, int right,
                  int bottom) {
  if (!texture) return;
  gpu::Device* d = displayDevice();
  if (!d) return;
  bool upsideDown = vScale < 0.0f;
  if (upsideDown) vScale = 1.0f;
  const float l = float(left) - 0.5f, t = float(top) - 0.5f;
  const float r = float(right) - 0.5f, b = float(bottom) - 0.5f;
  const float vt = upsideDown ? vScale : 0.0f, vb = upsideDown ? 0.0f : vScale;
  const SpriteVertex v[4] = {{l, t, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, vt},
                             {r, t, 0.5f, 1.0f, 0xFFFFFFFFu, uScale, vt},
                             {l, b, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, vb},
                             {r, b, 0.5f, 1.0f, 0xFFFFFFFFu, uScale, vb}};
  setBatchStates(*d);
  d->setTexture(0, texture);
  d->drawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(SpriteVertex));
  gfx2d::spriteEndStates().apply(*d);
}

}  // namespace vexlor::sprite
