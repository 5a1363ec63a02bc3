// The text module's one state record and the helpers its files share.
#pragma once

#include <cstdint>
#include <memory>

#include "core/core_data.h"
#include "platform/font/font.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {
class Graphics;
class Texture;
class VertexBuffer;
}  // namespace vexlor::platform::gpu

namespace vexlor::text {

constexpr int kFirstGlyph = 32;
constexpr int kGlyphCount = 256 - kFirstGlyph;
constexpr int kFontNameBytes = 80;
constexpr unsigned kMaxTextSize = 100;
// One batch: 50 characters of two triangles each.
constexpr std::uint32_t kVertexBytes = 28;
constexpr std::uint32_t kBatchVertices = 300;
constexpr std::uint32_t kTextFvf =
    platform::gpu::kFvfXyzRhw | platform::gpu::kFvfDiffuse | platform::gpu::kFvfTex1;

struct Glyph {
  float tu1, tv1, tu2, tv2;
  int advance;  // pixels the pen moves on screen
  int height;   // cell height
};

struct TextSettings {
  char fontName[kFontNameBytes];
  unsigned size;
  bool bold;
  bool italic;
  bool opaque;
  int charset;
  std::uint32_t textColour;
  std::uint32_t backgroundColour;
  int lastCharset;  // the last non-zero character set ever used
};

struct TextState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  platform::gpu::Graphics* graphics = nullptr;

  TextSettings settings{};
  bool doubleByte = false;  // the font in effect uses a double-byte character set

  platform::gpu::Format textureFormat = platform::gpu::Format::G16R16;
  platform::gpu::Texture* texture = nullptr;
  int side = 0;
  float scale = 1.0f;
  Glyph glyphs[kGlyphCount]{};

  // The font of the last build: kept so that a colour-only rebuild or an unchanged
  // request reuses it, and used directly for the double-byte path.
  std::unique_ptr<platform::font::Font> font;
  platform::font::FontRequest fontRequest;

  // The batch buffer. Strings follow one another in it while it has room (the next one
  // starts at vertex batchNext); a string that does not fit starts it again from the top.
  platform::gpu::VertexBuffer* vertexBuffer = nullptr;
  std::uint32_t batchNext = 0;

  // World transform for Text3D.
  platform::gpu::Matrix positional;
};

TextState& state();

inline const Glyph& glyphOf(unsigned char c) { return state().glyphs[c - kFirstGlyph]; }

// Releases the texture, vertex buffer and state blocks, lays the glyphs out again and
// re-creates them. Safe without a device (only the measurements are made then).
void rebuild();
// Font creation and glyph rasterisation into the texture (glyph_texture.cpp).
void buildGlyphs();
// Everything tied to the device, and the font.
void releaseResources();

// Copies of the ink into the text colours before drawing (rebuilding when they are
// baked into the texture).
void syncColours();
// Draws without echo or colour step.
void drawString(int x, int y, const char* text);
// Glyph quads in world space under the positional transform.
void drawString3D(const char* text);

void allocString(char** slot, unsigned size);

}  // namespace vexlor::text
