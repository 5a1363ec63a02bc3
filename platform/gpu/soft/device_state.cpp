/*
 * Puts a DeviceState back to its start values and sorts render states into the vertex and pixel
 * sets that state blocks of those kinds capture. resetDeviceState first zeroes every render,
 * sampler and texture stage array, then writes only the states whose start value is not zero, so a
 * state not named here starts at 0. Float states live in the same uint32 array: setF stores them
 * through floatBits and rsFloat reads them back through bitsFloat. Both membership tests are
 * linear searches over fixed tables, and a state can sit in both.
 */
#include "platform/gpu/soft/device_state.h"

#include <algorithm>
#include <cstring>

namespace vexlor::platform::gpu::soft {

// Float render states share the uint32 storage with the others; the value setF wrote through
// floatBits comes back through bitsFloat.
float DeviceState::rsFloat(RenderState s) const { return bitsFloat(rs(s)); }

void resetDeviceState(DeviceState& st, bool autoDepthStencil) {
  // Writes straight into the array by the state's number, with no change check, unlike assign.
  auto set = [&](RenderState s, std::uint32_t v) { st.renderStates[std::uint32_t(s)] = v; };
  auto setF = [&](RenderState s, float v) { set(s, floatBits(v)); };
  // Zeroed first, so every state not set below (AlphaTestEnable, AlphaBlendEnable, FogEnable,
  // FogStart and the rest) starts at 0.
  st.renderStates.fill(0);
  using R = RenderState;
  set(R::ZEnable, autoDepthStencil ? 1 : 0);
  set(R::FillMode, std::uint32_t(FillMode::Solid));
  set(R::ShadeMode, std::uint32_t(ShadeMode::Gouraud));
  set(R::ZWriteEnable, 1);
  set(R::LastPixel, 1);
  set(R::SrcBlend, std::uint32_t(Blend::One));
  set(R::DestBlend, std::uint32_t(Blend::Zero));
  set(R::CullMode, std::uint32_t(Cull::Ccw));
  set(R::ZFunc, std::uint32_t(Cmp::LessEqual));
  set(R::AlphaFunc, std::uint32_t(Cmp::Always));
  // FogEnd 1.0 with FogStart left at 0 gives linear fog a nonzero span, so fogFactor does not take
  // its equal-start-and-end branch by default.
  setF(R::FogEnd, 1.0f);
  setF(R::FogDensity, 1.0f);
  set(R::StencilFail, std::uint32_t(StencilOp::Keep));
  set(R::StencilZFail, std::uint32_t(StencilOp::Keep));
  set(R::StencilPass, std::uint32_t(StencilOp::Keep));
  set(R::StencilFunc, std::uint32_t(Cmp::Always));
  set(R::StencilMask, 0xFFFFFFFFU);
  set(R::StencilWriteMask, 0xFFFFFFFFU);
  set(R::TextureFactor, 0xFFFFFFFFU);
  set(R::Clipping, 1);
  set(R::Lighting, 1);
  set(R::ColorVertex, 1);
  set(R::LocalViewer, 1);
  set(R::DiffuseMaterialSource, std::uint32_t(MaterialColorSource::Color1));
  set(R::SpecularMaterialSource, std::uint32_t(MaterialColorSource::Color2));
  // PointSize, PointSizeMin and PointScaleA start at 1.0 as float bits; the other point scale
  // factors stay 0.
  setF(R::PointSize, 1.0f);
  setF(R::PointSizeMin, 1.0f);
  setF(R::PointScaleA, 1.0f);
  set(R::MultiSampleAntialias, 1);
  set(R::MultiSampleMask, 0xFFFFFFFFU);
  // The largest point size starts at 64.0, also as float bits.
  setF(R::PointSizeMax, 64.0f);
  set(R::ColorWriteEnable, 0xF);
  set(R::BlendOp, std::uint32_t(BlendOp::Add));
  set(R::PositionDegree, 3);
  set(R::NormalDegree, 1);
  // Both tessellation levels start at 1.0, and of the adaptive factors only Z is 1.0; X, Y and W
  // stay 0.
  setF(R::MinTessellationLevel, 1.0f);
  setF(R::MaxTessellationLevel, 1.0f);
  setF(R::AdaptiveTessZ, 1.0f);
  set(R::CcwStencilFail, std::uint32_t(StencilOp::Keep));
  set(R::CcwStencilZFail, std::uint32_t(StencilOp::Keep));
  set(R::CcwStencilPass, std::uint32_t(StencilOp::Keep));
  set(R::CcwStencilFunc, std::uint32_t(Cmp::Always));
  set(R::ColorWriteEnable1, 0xF);
  set(R::ColorWriteEnable2, 0xF);
  set(R::ColorWriteEnable3, 0xF);
  set(R::BlendFactor, 0xFFFFFFFFU);
  set(R::SrcBlendAlpha, std::uint32_t(Blend::One));
  set(R::DestBlendAlpha, std::uint32_t(Blend::Zero));
  set(R::BlendOpAlpha, std::uint32_t(BlendOp::Add));

  // Every sampler gets the same defaults: wrap on U, V and W, point magnification and
  // minification, no mip filter and an anisotropy of 1; everything else stays 0.
  for (auto& s : st.samplerStates) {
    s.fill(0);
    s[std::uint32_t(SamplerState::AddressU)] = std::uint32_t(TextureAddress::Wrap);
    s[std::uint32_t(SamplerState::AddressV)] = std::uint32_t(TextureAddress::Wrap);
    s[std::uint32_t(SamplerState::AddressW)] = std::uint32_t(TextureAddress::Wrap);
    s[std::uint32_t(SamplerState::MagFilter)] = std::uint32_t(TextureFilter::Point);
    s[std::uint32_t(SamplerState::MinFilter)] = std::uint32_t(TextureFilter::Point);
    s[std::uint32_t(SamplerState::MipFilter)] = std::uint32_t(TextureFilter::None);
    s[std::uint32_t(SamplerState::MaxAnisotropy)] = 1;
  }
  // Stage 0 modulates texture by current for colour and selects the texture for alpha; every later
  // stage gets Disable for both operations but the same argument defaults.
  for (int i = 0; i < kMaxTextureStages; ++i) {
    auto& s = st.stageStates[i];
    s.fill(0);
    using T = TextureStageState;
    s[std::uint32_t(T::ColorOp)] = std::uint32_t(i == 0 ? TextureOp::Modulate : TextureOp::Disable);
    s[std::uint32_t(T::AlphaOp)] = std::uint32_t(i == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
    s[std::uint32_t(T::ColorArg1)] = kTaTexture;
    s[std::uint32_t(T::ColorArg2)] = kTaCurrent;
    s[std::uint32_t(T::AlphaArg1)] = kTaTexture;
    s[std::uint32_t(T::AlphaArg2)] = kTaCurrent;
    // Stage i reads texture coordinate set i by default.
    s[std::uint32_t(T::TexCoordIndex)] = std::uint32_t(i);
    s[std::uint32_t(T::ColorArg0)] = kTaCurrent;
    s[std::uint32_t(T::AlphaArg0)] = kTaCurrent;
    s[std::uint32_t(T::ResultArg)] = kTaCurrent;
  }
  // Textures, streams, index buffer and declaration are unbound; each stream becomes an empty
  // StreamSource with offset and stride 0.
  for (auto& t : st.textures) t.reset();
  for (auto& s : st.streams) s = StreamSource{};
  st.indices.reset();
  st.declaration.reset();
  st.fvf = 0;
  // Transforms go back to a default Matrix; the viewport and scissor are not touched by the reset.
  st.world = st.view = st.projection = Matrix{};
  st.textureTransforms.fill(Matrix{});
  // All lights are dropped, enabled or not, so an index set before the reset no longer exists
  // until set again.
  st.lights.clear();
  st.material = Material{};
  st.clipPlanes = {};
}

// Linear search over the vertex set; a number that matches no listed state gives false.
bool isVertexRenderState(std::uint32_t s) {
  using R = RenderState;
  static constexpr R kVertex[] = {
      R::CullMode, R::FogColor, R::FogTableMode, R::FogStart, R::FogEnd, R::FogDensity,
      R::RangeFogEnable, R::Ambient, R::ColorVertex, R::FogVertexMode, R::Clipping,
      R::Lighting, R::LocalViewer, R::EmissiveMaterialSource, R::AmbientMaterialSource,
      R::DiffuseMaterialSource, R::SpecularMaterialSource, R::VertexBlend, R::ClipPlaneEnable,
      R::PointSize, R::PointSizeMin, R::PointSpriteEnable, R::PointScaleEnable,
      R::PointScaleA, R::PointScaleB, R::PointScaleC, R::MultiSampleAntialias,
      R::MultiSampleMask, R::PatchEdgeStyle, R::PointSizeMax, R::IndexedVertexBlendEnable,
      R::TweenFactor, R::PositionDegree, R::NormalDegree, R::MinTessellationLevel,
      R::MaxTessellationLevel, R::AdaptiveTessX, R::AdaptiveTessY, R::AdaptiveTessZ,
      R::AdaptiveTessW, R::EnableAdaptiveTessellation, R::NormalizeNormals, R::SpecularEnable,
      R::ShadeMode};
  return std::find(std::begin(kVertex), std::end(kVertex), R(s)) != std::end(kVertex);
}

// The pixel set; ShadeMode, FogStart, FogEnd and FogDensity are in both tables, so a state block
// of either kind captures them.
bool isPixelRenderState(std::uint32_t s) {
  using R = RenderState;
  static constexpr R kPixel[] = {
      R::ZEnable, R::FillMode, R::ShadeMode, R::ZWriteEnable, R::AlphaTestEnable,
      R::LastPixel, R::SrcBlend, R::DestBlend, R::ZFunc, R::AlphaRef, R::AlphaFunc,
      R::DitherEnable, R::FogStart, R::FogEnd, R::FogDensity, R::AlphaBlendEnable,
      R::DepthBias, R::StencilEnable, R::StencilFail, R::StencilZFail, R::StencilPass,
      R::StencilFunc, R::StencilRef, R::StencilMask, R::StencilWriteMask, R::TextureFactor,
      R::Wrap0, R::Wrap1, R::Wrap2, R::Wrap3, R::Wrap4, R::Wrap5, R::Wrap6, R::Wrap7,
      R::Wrap8, R::Wrap9, R::Wrap10, R::Wrap11, R::Wrap12, R::Wrap13, R::Wrap14, R::Wrap15,
      R::ColorWriteEnable, R::BlendOp, R::ScissorTestEnable, R::SlopeScaleDepthBias,
      R::AntialiasedLineEnable, R::TwoSidedStencilMode, R::CcwStencilFail,
      R::CcwStencilZFail, R::CcwStencilPass, R::CcwStencilFunc, R::ColorWriteEnable1,
      R::ColorWriteEnable2, R::ColorWriteEnable3, R::BlendFactor, R::SrgbWriteEnable,
      R::SeparateAlphaBlendEnable, R::SrcBlendAlpha, R::DestBlendAlpha, R::BlendOpAlpha};
  return std::find(std::begin(kPixel), std::end(kPixel), R(s)) != std::end(kPixel);
}

}  // namespace vexlor::platform::gpu::soft
