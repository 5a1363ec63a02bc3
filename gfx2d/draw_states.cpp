/*
 * Describes, as constant tables, the device settings that 2D drawing needs, and applies them to a
 * device. A DrawState names one render, sampler, texture-stage, texture-binding or vertex-format
 * setting and can read or write it. A DrawStateBlock writes a list of them in order. A
 * DrawStateUndo writes single settings while keeping the values they replaced, so restore() can
 * put the device back. Accessor functions hand out the named blocks. The kCommands table ties each
 * 2D command to its draw path, its clip rule, the blocks it leaves set, the block it restores and
 * what it leaves bound on stream 0, and command2D looks rows up by name.
 */
#include "gfx2d/draw_states.h"

#include <cstring>

namespace vexlor::gfx2d {

namespace gpu = platform::gpu;
using R = gpu::RenderState;
using S = gpu::SamplerState;
using T = gpu::TextureStageState;

// ---- Reading and writing one state ------------------------------------------------------

DrawState DrawState::read(gpu::Device& d) const {
  // Starts from a copy so kind, unit and state carry over. Value and texture are then cleared, so
  // a get that fails leaves 0 or null rather than the table's value.
  DrawState now = *this;
  now.value = 0;
  now.texture = nullptr;
  switch (kind) {
    case Render: d.getRenderState(R(state), &now.value); break;
    case Sampler: d.getSamplerState(unit, S(state), &now.value); break;
    case Stage: d.getTextureStageState(unit, T(state), &now.value); break;
    case Texture: d.getTexture(unit, &now.texture); break;  // with a reference for the caller
    case Fvf: d.getFVF(&now.value); break;
  }
  return now;
}

// The texture pointer is passed on as it stands; no reference is added or dropped in this method.
void DrawState::write(gpu::Device& d) const {
  switch (kind) {
    case Render: d.setRenderState(R(state), value); break;
    case Sampler: d.setSamplerState(unit, S(state), value); break;
    case Stage: d.setTextureStageState(unit, T(state), value); break;
    case Texture: d.setTexture(unit, texture); break;
    case Fvf: d.setFVF(value); break;
  }
}

// States are written in table order, so a later entry for the same state wins over an earlier one.
void DrawStateBlock::apply(gpu::Device& d) const {
  for (const DrawState& s : states) {
    // A vertex format is a new declaration each time it is set; the one in place serves.
    if (s.kind == DrawState::Fvf) {
      std::uint32_t now = 0;
      // If getFVF fails, the loop falls through and the format is set anyway.
      if (gpu::succeeded(d.getFVF(&now)) && now == s.value) continue;
    }
    s.write(d);
  }
}

// Reads the current setting and writes the new one only if it differs, keeping the old value for
// restore(). Textures are compared by pointer and every other kind by value.
void DrawStateUndo::change(gpu::Device& d, const DrawState& s) {
  DrawState now = s.read(d);
  const bool same = s.kind == DrawState::Texture ? now.texture == s.texture : now.value == s.value;
  // When the undo list already holds kMaxStates entries, the new value is still written but the
  // old one is not kept, so restore() will not put it back. The reference that read() took is
  // dropped in that case.
  if (same || count_ == kMaxStates) {
    if (now.texture) now.texture->release();
    if (same) return;
  } else {
    old_[count_++] = now;  // a texture's reference is held until restore()
  }
  s.write(d);
}

// Undoes in reverse order. If one state was changed twice, its oldest value is written last and
// stays. Each kept texture reference is dropped after the texture has been bound again.
void DrawStateUndo::restore(gpu::Device& d) {
  while (count_ > 0) {
    DrawState& s = old_[--count_];
    s.write(d);
    if (s.texture) s.texture->release();
  }
}

// Forgets every kept change without writing it back, releasing the texture references that were
// held.
void DrawStateUndo::clear() {
  while (count_ > 0) {
    DrawState& s = old_[--count_];
    if (s.texture) s.texture->release();
  }
}

// ---- The named blocks ------------------------------------------------------------------

namespace {

// Turns a platform enumerator into the 32-bit value that a state slot holds.
template <class E>
constexpr std::uint32_t v(E e) {
  return std::uint32_t(e);
}

// Screen-space vertices with a diffuse colour; this is the format lines use.
constexpr std::uint32_t kPretransformedColoured = gpu::kFvfXyzRhw | gpu::kFvfDiffuse;
// The same vertices plus one set of texture coordinates, used by gradient boxes, 2D text and
// sprites.
constexpr std::uint32_t kPretransformedTextured = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;
// Untransformed position, normal and one texture coordinate set, used by 3D text.
constexpr std::uint32_t kWorldTextured = gpu::kFvfXyz | gpu::kFvfNormal | gpu::kFvfTex1;

// Lines draw untextured. Both of the first two texture units are unbound, and fog, blending and
// alpha test are all off.
constexpr DrawState kLine[] = {
    DrawState::bind(0, nullptr),
    DrawState::bind(1, nullptr),
    DrawState::fvf(kPretransformedColoured),
    DrawState::render(R::FogEnable, 0),
    DrawState::render(R::AlphaBlendEnable, 0),
    DrawState::render(R::AlphaTestEnable, 0),
};

// Gradient boxes blend their vertex colours by alpha. Stage 0 selects the diffuse colour for both
// colour and alpha, so the unbound texture is never sampled. Depth test and depth writes are off,
// so boxes are never hidden by the depth buffer and never mark it.
constexpr DrawState kGradientBox[] = {
    DrawState::render(R::CullMode, v(gpu::Cull::None)),
    DrawState::render(R::FillMode, v(gpu::FillMode::Solid)),
    DrawState::render(R::AlphaBlendEnable, 1),
    DrawState::render(R::SrcBlend, v(gpu::Blend::SrcAlpha)),
    DrawState::render(R::DestBlend, v(gpu::Blend::InvSrcAlpha)),
    DrawState::render(R::ZEnable, v(gpu::ZBufferType::False)),
    DrawState::render(R::DitherEnable, 0),
    DrawState::render(R::Lighting, 0),
    DrawState::render(R::ColorVertex, 1),
    DrawState::render(R::DiffuseMaterialSource, v(gpu::MaterialColorSource::Color1)),
    DrawState::render(R::SpecularEnable, 0),
    DrawState::render(R::FogEnable, 0),
    DrawState::render(R::ZWriteEnable, 0),
    DrawState::render(R::MultiSampleAntialias, 0),
    DrawState::fvf(kPretransformedTextured),
    DrawState::sampler(0, S::AddressU, v(gpu::TextureAddress::Clamp)),
    DrawState::sampler(0, S::MagFilter, v(gpu::TextureFilter::Point)),
    DrawState::sampler(0, S::MinFilter, v(gpu::TextureFilter::Point)),
    DrawState::sampler(0, S::MipFilter, v(gpu::TextureFilter::None)),
    DrawState::bind(0, nullptr),
    DrawState::stage(0, T::ColorOp, v(gpu::TextureOp::SelectArg1)),
    DrawState::stage(0, T::ColorArg1, gpu::kTaDiffuse),
    DrawState::stage(0, T::ColorArg2, gpu::kTaDiffuse),
    DrawState::stage(0, T::AlphaOp, v(gpu::TextureOp::SelectArg1)),
    DrawState::stage(0, T::AlphaArg1, gpu::kTaDiffuse),
    DrawState::stage(0, T::AlphaArg2, gpu::kTaDiffuse),
};

// The text block, with blending on a transparent background and off on an opaque one.
#define VEXLOR_TEXT_STATES(blend)                                                     \
  DrawState::render(R::AlphaBlendEnable, blend),                                      \
      DrawState::render(R::SrcBlend, v(gpu::Blend::SrcAlpha)),                        \
      DrawState::render(R::DestBlend, v(gpu::Blend::InvSrcAlpha)),                    \
      DrawState::render(R::FillMode, v(gpu::FillMode::Solid)),                        \
      DrawState::render(R::CullMode, v(gpu::Cull::Ccw)),                              \
      DrawState::render(R::ZEnable, v(gpu::ZBufferType::False)),                      \
      DrawState::render(R::StencilEnable, 0), DrawState::render(R::Clipping, 1),      \
      DrawState::render(R::VertexBlend, 0),                                           \
      DrawState::render(R::IndexedVertexBlendEnable, 0),                              \
      DrawState::render(R::FogEnable, 0),                                             \
      DrawState::stage(0, T::ColorOp, v(gpu::TextureOp::Modulate)),                   \
      DrawState::stage(0, T::ColorArg1, gpu::kTaTexture),                             \
      DrawState::stage(0, T::ColorArg2, gpu::kTaDiffuse),                             \
      DrawState::stage(0, T::AlphaOp, v(gpu::TextureOp::Modulate)),                   \
      DrawState::stage(0, T::AlphaArg1, gpu::kTaTexture),                             \
      DrawState::stage(0, T::AlphaArg2, gpu::kTaDiffuse),                             \
      DrawState::sampler(0, S::MinFilter, v(gpu::TextureFilter::Linear)),             \
      DrawState::sampler(0, S::MagFilter, v(gpu::TextureFilter::Linear)),             \
      DrawState::sampler(0, S::MipFilter, v(gpu::TextureFilter::None)),               \
      DrawState::stage(0, T::TexCoordIndex, 0),                                       \
      DrawState::stage(0, T::TextureTransformFlags, 0),                               \
      DrawState::stage(1, T::ColorOp, v(gpu::TextureOp::Disable))

// Used on a transparent background: the glyph texture is multiplied by the vertex colour, and
// alpha blending lets the background show through.
constexpr DrawState kTextBlended[] = {VEXLOR_TEXT_STATES(1)};
// The same states with blending off, so the multiplied texel colour replaces the target pixel.
constexpr DrawState kTextOpaque[] = {VEXLOR_TEXT_STATES(0)};
#undef VEXLOR_TEXT_STATES

// Text, CenterText and Print leave only this vertex format set, while the full text block is what
// they restore, as the table below records.
constexpr DrawState kTextVertices[] = {DrawState::fvf(kPretransformedTextured)};
// 3D text leaves this world-space vertex format set and restores the blended text block.
constexpr DrawState kText3DVertices[] = {DrawState::fvf(kWorldTextured)};

// The two sprite variants differ only in the filter used for both magnification and minification,
// and mipmaps are never sampled. Textures are multiplied by the vertex colour and blended by
// alpha, with depth test and depth writes off.
#define VEXLOR_SPRITE_STATES(filter)                                                           \
  DrawState::fvf(kPretransformedTextured), DrawState::render(R::AlphaTestEnable, 0),           \
      DrawState::render(R::FillMode, v(gpu::FillMode::Solid)),                                 \
      DrawState::render(R::DitherEnable, 0), DrawState::render(R::Lighting, 0),                \
      DrawState::render(R::CullMode, v(gpu::Cull::None)), DrawState::render(R::FogEnable, 0),  \
      DrawState::render(R::ZWriteEnable, 0), DrawState::render(R::ZEnable, 0),                 \
      DrawState::render(R::ColorVertex, 1),                                                    \
      DrawState::render(R::DiffuseMaterialSource, v(gpu::MaterialColorSource::Color1)),        \
      DrawState::render(R::SpecularMaterialSource, v(gpu::MaterialColorSource::Material)),     \
      DrawState::render(R::AmbientMaterialSource, v(gpu::MaterialColorSource::Material)),      \
      DrawState::render(R::EmissiveMaterialSource, v(gpu::MaterialColorSource::Material)),     \
      DrawState::render(R::SpecularEnable, 0), DrawState::render(R::MultiSampleAntialias, 0),  \
      DrawState::render(R::AlphaBlendEnable, 1),                                               \
      DrawState::render(R::SrcBlend, v(gpu::Blend::SrcAlpha)),                                 \
      DrawState::render(R::DestBlend, v(gpu::Blend::InvSrcAlpha)),                             \
      DrawState::sampler(0, S::MagFilter, v(filter)), DrawState::sampler(0, S::MinFilter, v(filter)), \
      DrawState::sampler(0, S::MipFilter, v(gpu::TextureFilter::None)),                        \
      DrawState::stage(0, T::ColorOp, v(gpu::TextureOp::Modulate)),                            \
      DrawState::stage(0, T::ColorArg1, gpu::kTaTexture),                                      \
      DrawState::stage(0, T::ColorArg2, gpu::kTaDiffuse),                                      \
      DrawState::stage(0, T::AlphaOp, v(gpu::TextureOp::Modulate)),                            \
      DrawState::stage(0, T::AlphaArg1, gpu::kTaTexture),                                      \
      DrawState::stage(0, T::AlphaArg2, gpu::kTaDiffuse)

// Point filtering: each pixel takes the nearest texel.
constexpr DrawState kSprites[] = {VEXLOR_SPRITE_STATES(gpu::TextureFilter::Point)};
// Linear filtering: each pixel blends neighbouring texels.
constexpr DrawState kSpritesFiltered[] = {VEXLOR_SPRITE_STATES(gpu::TextureFilter::Linear)};
#undef VEXLOR_SPRITE_STATES

// Applied after a sprite batch: blending goes off and the depth test comes back on.
constexpr DrawState kSpriteEnd[] = {
    DrawState::render(R::AlphaBlendEnable, 0),
    DrawState::render(R::ZEnable, v(gpu::ZBufferType::True)),
};

// Each block pairs a display name with its state table.
const DrawStateBlock kLineBlock{"line", kLine};
const DrawStateBlock kGradientBoxBlock{"gradient box", kGradientBox};
const DrawStateBlock kTextBlendedBlock{"text", kTextBlended};
const DrawStateBlock kTextOpaqueBlock{"text, opaque", kTextOpaque};
const DrawStateBlock kTextVertexBlock{"text vertices", kTextVertices};
const DrawStateBlock kText3DVertexBlock{"text 3D vertices", kText3DVertices};
const DrawStateBlock kSpriteBlock{"sprites", kSprites};
const DrawStateBlock kSpriteFilteredBlock{"sprites, filtered", kSpritesFiltered};
const DrawStateBlock kSpriteEndBlock{"sprites, end", kSpriteEnd};

}  // namespace

const DrawStateBlock& lineStates() { return kLineBlock; }
const DrawStateBlock& gradientBoxStates() { return kGradientBoxBlock; }
// A true argument selects the block with blending off.
const DrawStateBlock& textStates(bool opaque) { return opaque ? kTextOpaqueBlock : kTextBlendedBlock; }
const DrawStateBlock& textVertexStates() { return kTextVertexBlock; }
const DrawStateBlock& text3DVertexStates() { return kText3DVertexBlock; }
// A true argument selects the block with linear filtering.
const DrawStateBlock& spriteStates(bool filtered) { return filtered ? kSpriteFilteredBlock : kSpriteBlock; }
const DrawStateBlock& spriteEndStates() { return kSpriteEndBlock; }

// ---- The table -----------------------------------------------------------------------

namespace {

using P = DrawPath;
using C = ClipRule;
using L = StreamLeft;

// Every command that draws in 2D. Bitmap 0 is the screen: the lock path keeps its pixel
// writes inside the display there, the device path inside the viewport.
const Command2D kCommands[] = {
    // command                 path       clip                   leaves                                   restores       stream 0   stride last picture
    {"Cls",                    P::Device, C::Viewport,           {},                                      nullptr,       L::Unchanged, 0, false},
    {"Box",                    P::Device, C::Viewport,           {},                                      nullptr,       L::Unchanged, 0, false},
    {"Dot",                    P::Lock,   C::SurfaceAndDisplay,  {},                                      nullptr,       L::Unchanged, 0, false},
    {"Point",                  P::Lock,   C::SurfaceAndDisplay,  {},                                      nullptr,       L::Unchanged, 0, false},
    {"Circle",                 P::Lock,   C::SurfaceAndDisplay,  {},                                      nullptr,       L::Unchanged, 0, false},
    {"Ellipse",                P::Lock,   C::SurfaceAndDisplay,  {},                                      nullptr,       L::Unchanged, 0, false},
    {"Line",                   P::Device, C::Viewport,           {&kLineBlock},                           nullptr,       L::Buffer,   20, false},
    {"GradientBox",            P::Device, C::Viewport,           {&kGradientBoxBlock},                    nullptr,       L::Buffer,   28, false},
    {"CopyArea",               P::Device, C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"CopyBitmap",             P::Device, C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    // Stretching to another width is done in software.
    {"CopyBitmap, stretched",  P::Lock,   C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"MirrorBitmap",           P::Lock,   C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"FlipBitmap",             P::Lock,   C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"FadeBitmap",             P::Lock,   C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"BlurBitmap",             P::Lock,   C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"Text",                   P::Device, C::Viewport,           {&kTextVertexBlock},                     &kTextBlendedBlock, L::Buffer, 28, false},
    {"Text, opaque",           P::Device, C::Viewport,           {&kTextVertexBlock},                     &kTextOpaqueBlock,  L::Buffer, 28, false},
    {"CenterText",             P::Device, C::Viewport,           {&kTextVertexBlock},                     &kTextBlendedBlock, L::Buffer, 28, false},
    {"Print",                  P::Device, C::Viewport,           {&kTextVertexBlock},                     &kTextBlendedBlock, L::Buffer, 28, false},
    // Fonts of a double-byte character set are drawn onto the surface directly.
    {"Text, double-byte",      P::Lock,   C::Surface,            {},                                      nullptr,       L::Unchanged, 0, false},
    {"Text3D",                 P::Device, C::Viewport,           {&kText3DVertexBlock},                   &kTextBlendedBlock, L::None, 0, false},
    {"PasteImage",             P::Device, C::Viewport,           {&kSpriteBlock, &kSpriteEndBlock},       nullptr,       L::None,      0, true},
    {"PasteSprite",            P::Device, C::Viewport,           {&kSpriteBlock, &kSpriteEndBlock},       nullptr,       L::None,      0, true},
    // The frame cycle's sprite batch.
    {"sprites",                P::Device, C::Viewport,           {&kSpriteBlock, &kSpriteEndBlock},       nullptr,       L::None,      0, true},
    {"sprites, filtered",      P::Device, C::Viewport,           {&kSpriteFilteredBlock, &kSpriteEndBlock}, nullptr,     L::None,      0, true},
};

}  // namespace

// The whole table in its declared order. For example, the Line row draws through the device within
// the viewport, leaves the line block set, restores nothing, and leaves stream 0 on a buffer with
// stride 20.
std::span<const Command2D> commands2D() { return kCommands; }

// Linear search by exact, case-sensitive name. The name must not be null, as strcmp requires.
const Command2D* command2D(const char* name) {
  for (const Command2D& c : kCommands)
    if (std::strcmp(c.command, name) == 0) return &c;
  // Returned when no row matches.
  return nullptr;
}

}  // namespace vexlor::gfx2d
