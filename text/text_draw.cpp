// Drawing strings: textured quads from the glyph texture in batches of 50 characters,
// the direct path for double-byte fonts, and glyph quads in 3D space. The device state a
// string needs is the text block of gfx2d/draw_states.h: set for the string, and what it
// changed put back afterwards.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx2d/draw_states.h"
#include "platform/gpu/device.h"
#include "platform/gpu/pixel_format.h"
#include "text/text_state.h"

namespace vexlor::text {

namespace gpu = platform::gpu;
namespace font = platform::font;

namespace {

// Pre-transformed vertex for kTextFvf: screen position with rhw, a diffuse colour and one texture
// pair; the assert ties its size to the stride passed to setStreamSource.
struct TextVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(TextVertex) == kVertexBytes);

// Untransformed vertex for Text3D: position, normal and texture pair; every quad uses the normal
// (0, 0, -1).
struct WorldVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// The Text3D array flushes at 300 / 3 = 100 triangles, which is 50 characters.
constexpr std::uint32_t kBatchTriangles = kBatchVertices / 3;

// With a background colour set, the colours are in the texture; otherwise the glyphs are
// white and take the text colour from the vertices (black made barely non-zero so the
// texels still count as lit).
std::uint32_t vertexColour(const TextSettings& t) {
  if (t.backgroundColour != 0) return 0xFFFFFFFF;
  return t.textColour == 0 ? 0xFF010101 : t.textColour;
}

// Double-byte fonts do not fit a 224-character texture: they draw straight onto the
// current surface.
void drawDirect(int x, int y, const char* text) {
  // Reads the clipped area of the surface into 32-bit pixels, lets the font paint over them, then
  // writes them back in the surface format.
  TextState& s = state();
  gpu::Surface* surface = s.core ? s.core->currentSurface : nullptr;
  if (!surface || !s.font) return;
  const font::TextExtent e = s.font->measure(text);
  // Clipping is done in 64 bits so that x plus the width cannot overflow: x = -10 and width 50 on
  // a 640-wide surface give left 0 and right 40.
  const std::int64_t left = std::max<std::int64_t>(x, 0);
  const std::int64_t top = std::max<std::int64_t>(y, 0);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + e.width, surface->width());
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(y) + e.height, surface->height());
  // The string lies wholly off the surface.
  if (left >= right || top >= bottom) return;
  const gpu::Rect area{std::int32_t(left), std::int32_t(top), std::int32_t(right),
                       std::int32_t(bottom)};
  const int bytes = gpu::bytesPerPixel(surface->format());
  // A surface format with no known byte size is left alone.
  if (bytes == 0) return;
  gpu::LockedRect lr;
  if (gpu::failed(surface->lockRect(lr, &area, 0))) return;
  const int w = area.width(), h = area.height();
  std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
  for (int row = 0; row < h; ++row) {
    const auto* src = static_cast<const std::uint8_t*>(lr.bits) + std::intptr_t(row) * lr.pitch;
    for (int col = 0; col < w; ++col)
      pixels[std::size_t(row) * w + col] = gpu::readPixel(surface->format(), src + col * bytes);
  }
  const TextSettings& t = s.settings;
  font::PaintStyle style{font::PaintMode::Colour, 0xFF000000 | (t.textColour & 0xFFFFFF),
                         t.opaque, 0xFF000000 | (t.backgroundColour & 0xFFFFFF)};
  // The origin is relative to the locked area, so it is negative when the string was clipped on
  // the left or at the top.
  s.font->render(font::PixelBuffer{pixels.data(), w * 4, w, h}, int(x - left), int(y - top),
                 text, -1, style);
  for (int row = 0; row < h; ++row) {
    auto* dst = static_cast<std::uint8_t*>(lr.bits) + std::intptr_t(row) * lr.pitch;
    for (int col = 0; col < w; ++col)
      gpu::writePixel(surface->format(), dst + col * bytes, pixels[std::size_t(row) * w + col]);
  }
  surface->unlockRect();
}

}  // namespace

// A new foreground matters to the texture only when a background colour is set, since otherwise
// the vertices carry it; a new background always rebuilds. With background 0, a change from white
// to red ink updates textColour and rebuilds nothing.
void syncColours() {
  TextState& s = state();
  if (!s.core) return;
  TextSettings& t = s.settings;
  bool stale = false;
  if (s.core->inkForeground != t.textColour) {
    t.textColour = s.core->inkForeground;
    if (t.backgroundColour != 0) stale = true;
  }
  if (s.core->inkBackground != t.backgroundColour) {
    t.backgroundColour = s.core->inkBackground;
    stale = true;
  }
  if (stale) rebuild();
}

namespace {

// Glyphs (bytes of 32 and above) among the next bytes of p, up to one batch's worth.
std::uint32_t batchGlyphs(const unsigned char* p) {
  std::uint32_t n = 0;
  for (; *p && n < kBatchVertices / 6; ++p) n += *p >= kFirstGlyph;
  return n;
}

}  // namespace

void drawString(int x, int y, const char* text) {
  TextState& s = state();
  if (!text) return;
  // Double-byte text bypasses the texture, which holds only the single bytes 32 to 255.
  if (s.doubleByte && s.font) {
    drawDirect(x, y, text);
    return;
  }
  gpu::Device* d = displayDevice();
  if (!d || !s.texture || !s.vertexBuffer) return;

  // The undo records what apply and change alter, so restore puts those states back;
  // textVertexStates is applied outside it and stays set.
  gfx2d::DrawStateUndo undo;
  undo.apply(*d, gfx2d::textStates(s.settings.opaque));
  undo.change(*d, gfx2d::DrawState::bind(0, s.texture));
  gfx2d::textVertexStates().apply(*d);
  d->setStreamSource(0, s.vertexBuffer, 0, kVertexBytes);

  const float side = float(s.side);
  const std::uint32_t colour = vertexColour(s.settings);
  const Glyph& space = glyphOf(' ');
  // Line step is the space glyph's cell height in texels: tv from 0 to 18/256 on a 256 side gives
  // 18.
  const float lineStep = (space.tv2 - space.tv1) * side;
  float penX = float(x), penY = float(y);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // Batches of up to 50 characters, each drawn where the buffer has room for it.
  for (std::uint32_t glyphs; (glyphs = batchGlyphs(p)) > 0;) {
    const std::uint32_t vertices = glyphs * 6;
    std::uint32_t flags = gpu::kLockNoOverwrite;
    // When this batch will not fit behind earlier strings, writing restarts at vertex 0 with a
    // discard lock; otherwise a no-overwrite lock appends without touching vertices already queued
    // for drawing.
    if (s.batchNext + vertices > kBatchVertices) {
      s.batchNext = 0;
      flags = gpu::kLockDiscard;
    }
    void* data = nullptr;
    if (gpu::failed(s.vertexBuffer->lock(s.batchNext * kVertexBytes, vertices * kVertexBytes, &data, flags)))
      break;
    auto* q = static_cast<TextVertex*>(data);
    // p moves past newlines and control bytes until the counted number of glyphs is written, so it
    // ends just after the last glyph of this batch.
    for (std::uint32_t written = 0; written < glyphs; ++p) {
      const unsigned char b = *p;
      if (b == '\n') {
        penX = float(x);
        penY += lineStep;
        continue;
      }
      if (b < kFirstGlyph) continue;
      const Glyph& g = glyphOf(b);
      // Dividing by scale undoes the shrink applied when the texture side was capped: 20 texels at
      // scale 0.5 draw 40 pixels wide.
      const float w = (g.tu2 - g.tu1) * side / s.scale;
      const float h = (g.tv2 - g.tv1) * side / s.scale;
      // The half-pixel shift lines texel centres up with pixel centres for pre-transformed
      // vertices.
      const float left = penX - 0.5f, top = penY - 0.5f;
      const float right = left + w, bottom = top + h;
      q[0] = {left, bottom, 0.9f, 1.0f, colour, g.tu1, g.tv2};
      q[1] = {left, top, 0.9f, 1.0f, colour, g.tu1, g.tv1};
      q[2] = {right, bottom, 0.9f, 1.0f, colour, g.tu2, g.tv2};
      q[3] = {right, top, 0.9f, 1.0f, colour, g.tu2, g.tv1};
      q[4] = {right, bottom, 0.9f, 1.0f, colour, g.tu2, g.tv2};
      q[5] = {left, top, 0.9f, 1.0f, colour, g.tu1, g.tv1};
      q += 6;
      ++written;
      penX += float(g.advance);
    }
    s.vertexBuffer->unlock();
    // Draws from batchNext, where this batch was written; batchNext moves on only afterwards.
    d->drawPrimitive(gpu::PrimitiveType::TriangleList, s.batchNext, glyphs * 2);
    s.batchNext += vertices;
  }
  undo.restore(*d);
}

// Unlike drawString it has no double-byte path and needs no vertex buffer: vertices go from a
// stack array through drawPrimitiveUP. The world transform is saved here and set back by hand
// after the undo restores.
void drawString3D(const char* text) {
  TextState& s = state();
  gpu::Device* d = displayDevice();
  if (!text || !d || !s.texture) return;

  gpu::Matrix oldWorld;
  d->getTransform(gpu::TransformState::World, oldWorld);
  gfx2d::DrawStateUndo undo;
  undo.apply(*d, gfx2d::textStates(s.settings.opaque));
  undo.change(*d, gfx2d::DrawState::bind(0, s.texture));
  d->setTransform(gpu::TransformState::World, s.positional);
  undo.change(*d, gfx2d::DrawState::render(gpu::RenderState::CullMode, std::uint32_t(gpu::Cull::None)));
  // The quads carry no colour: unlit, they show the texture as it is.
  undo.change(*d, gfx2d::DrawState::render(gpu::RenderState::Lighting, 0));
  gfx2d::text3DVertexStates().apply(*d);

  // A text unit is ten screen pixels.
  const float unit = float(s.side) / (10.0f * s.scale);
  const Glyph& space = glyphOf(' ');
  const float lineStep = (space.tv2 - space.tv1) * unit;
  WorldVertex batch[kBatchVertices];
  std::uint32_t triangles = 0;
  // The quads hang down from penY (bottom = top - h), so each newline returns to x 0 and lowers y
  // by one line.
  float penX = 0.0f, penY = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char b = *p;
    if (b == '\n') {
      penX = 0.0f;
      penY -= lineStep;
      continue;
    }
    if (b < kFirstGlyph) continue;
    const Glyph& g = glyphOf(b);
    // World sizes are texels over 10 * scale: a 20-texel-wide glyph at scale 1 is 2 units wide,
    // matching the pen step of advance / 10.
    const float w = (g.tu2 - g.tu1) * unit, h = (g.tv2 - g.tv1) * unit;
    const float left = penX, top = penY, right = penX + w, bottom = penY - h;
    WorldVertex* q = batch + triangles * 3;
    q[0] = {left, bottom, 0, 0, 0, -1, g.tu1, g.tv2};
    q[1] = {left, top, 0, 0, 0, -1, g.tu1, g.tv1};
    q[2] = {right, bottom, 0, 0, 0, -1, g.tu2, g.tv2};
    q[3] = {right, top, 0, 0, 0, -1, g.tu2, g.tv1};
    q[4] = {right, bottom, 0, 0, 0, -1, g.tu2, g.tv2};
    q[5] = {left, top, 0, 0, 0, -1, g.tu1, g.tv1};
    triangles += 2;
    // When the array is full it is drawn and then refilled from the start.
    if (triangles >= kBatchTriangles) {
      d->drawPrimitiveUP(gpu::PrimitiveType::TriangleList, triangles, batch, sizeof(WorldVertex));
      triangles = 0;
    }
    penX += float(g.advance) / 10.0f;
  }
  // Draws the last, partly filled batch.
  if (triangles > 0)
    d->drawPrimitiveUP(gpu::PrimitiveType::TriangleList, triangles, batch, sizeof(WorldVertex));

  undo.restore(*d);
  d->setTransform(gpu::TransformState::World, oldWorld);
}

}  // namespace vexlor::text
