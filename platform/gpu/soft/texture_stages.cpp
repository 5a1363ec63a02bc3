/*
 * Turns device texture-stage states into StageSetup records and runs them per pixel as a combiner
 * on 8-bit channels. prepareStages fills the array for a draw and returns how many stages run.
 * stageReadsTexture tells which of those stages need a sampled texel. combineStages then takes
 * those texels with the diffuse, specular and factor colours, threads a current and a temp
 * register through the stages in order, and returns the final current colour packed as 0xAARRGGBB.
 */
#include "platform/gpu/soft/texture_stages.h"

#include <algorithm>

#include "platform/gpu/pixel_format.h"

namespace vexlor::platform::gpu::soft {

// Stops at the first stage whose colour operation is Disable or outside 1..26, so the count covers
// only the leading stages that run. An alpha operation outside that range becomes Disable instead,
// which passes the alpha through.
int prepareStages(const DeviceState& state, StageSetup* out) {
  int n = 0;
  for (int i = 0; i < kMaxTextureStages; ++i) {
    using T = TextureStageState;
    StageSetup& s = out[i];
    s.colorOp = TextureOp(state.tss(i, T::ColorOp));
    if (s.colorOp == TextureOp::Disable || std::uint32_t(s.colorOp) > 26 ||
        std::uint32_t(s.colorOp) == 0)
      break;
    s.alphaOp = TextureOp(state.tss(i, T::AlphaOp));
    if (std::uint32_t(s.alphaOp) > 26 || std::uint32_t(s.alphaOp) == 0) s.alphaOp = TextureOp::Disable;
    s.colorArg[0] = state.tss(i, T::ColorArg0);
    s.colorArg[1] = state.tss(i, T::ColorArg1);
    s.colorArg[2] = state.tss(i, T::ColorArg2);
    s.alphaArg[0] = state.tss(i, T::AlphaArg0);
    s.alphaArg[1] = state.tss(i, T::AlphaArg1);
    s.alphaArg[2] = state.tss(i, T::AlphaArg2);
    s.toTemp = (state.tss(i, T::ResultArg) & kTaSelectMask) == kTaTemp;
    // Only the low 16 bits pick the coordinate slot, and the modulo wraps a slot number of
    // kMaxTextureCoordSets or more back into the array.
    s.texCoordIndex = int(state.tss(i, T::TexCoordIndex) & 0xFFFF) % kMaxTextureCoordSets;
    s.constant = state.tss(i, T::Constant);
    ++n;
  }
  return n;
}

namespace {

// How many arguments an operation takes. reads maps 1 to arg1, 2 to arg1 and arg2, and 3 to all
// three.
int argCount(TextureOp op) {
  switch (op) {
    case TextureOp::Disable: return 0;
    case TextureOp::SelectArg1: case TextureOp::PreModulate: return 1;
    case TextureOp::MultiplyAdd: case TextureOp::Lerp: return 3;
    default: return 2;
  }
}

// True when an argument the operation uses selects the texture. SelectArg2 counts as two arguments
// but reads only arg2, so it is checked alone. Disable uses no argument.
bool reads(TextureOp op, const std::uint32_t* args) {
  int n = argCount(op);
  if (op == TextureOp::SelectArg2) return (args[2] & kTaSelectMask) == kTaTexture;
  for (int i = 0; i < 3; ++i) {
    bool used = (n == 3) || (n >= 1 && i == 1) || (n >= 2 && i == 2);
    if (used && (args[i] & kTaSelectMask) == kTaTexture) return true;
  }
  // These ops read the texture's alpha whatever their arguments.
  return op == TextureOp::BlendTextureAlpha || op == TextureOp::BlendTextureAlphaPm;
}

// Held as int so that sums and differences can leave 0..255 before sat brings them back.
struct Px {
  std::int32_t c[4];  // b, g, r, a
};

inline Px unpack(std::uint32_t v) {
  return Px{{std::int32_t(v & 255), std::int32_t((v >> 8) & 255), std::int32_t((v >> 16) & 255),
             std::int32_t(v >> 24)}};
}
inline std::uint32_t pack(const Px& p) {
  return std::uint32_t(p.c[0]) | std::uint32_t(p.c[1]) << 8 | std::uint32_t(p.c[2]) << 16 |
         std::uint32_t(p.c[3]) << 24;
}
inline std::int32_t sat(std::int32_t v) { return std::clamp(v, 0, 255); }
inline std::int32_t mul(std::int32_t a, std::int32_t b) {
  return std::int32_t(mul255(std::uint32_t(a), std::uint32_t(b)));
}

struct Sources {
  Px diffuse, current, texture, tfactor, specular, temp, constant;
};

// Alpha replicate applies before complement, so both together give 255 - alpha in every channel.
// An unknown selector reads current.
inline Px argument(std::uint32_t arg, const Sources& s) {
  Px p;
  switch (arg & kTaSelectMask) {
    case kTaDiffuse: p = s.diffuse; break;
    case kTaCurrent: p = s.current; break;
    case kTaTexture: p = s.texture; break;
    case kTaTFactor: p = s.tfactor; break;
    case kTaSpecular: p = s.specular; break;
    case kTaTemp: p = s.temp; break;
    case kTaConstant: p = s.constant; break;
    default: p = s.current; break;
  }
  if (arg & kTaAlphaReplicate) p.c[0] = p.c[1] = p.c[2] = p.c[3];
  if (arg & kTaComplement)
    for (int& c : p.c) c = 255 - c;
  return p;
}

// One channel of an operation. alpha1 is arg1's alpha, blendAlpha the alpha a blend op uses.
inline std::int32_t apply(TextureOp op, std::int32_t a0, std::int32_t a1, std::int32_t a2,
                          std::int32_t blendAlpha, std::int32_t alpha1) {
  // For example, AddSigned with a1 = 200 and a2 = 100 gives 200 + 100 - 128 = 172. AddSigned2x
  // doubles that to 344, which sat holds to 255.
  switch (op) {
    case TextureOp::SelectArg1: case TextureOp::PreModulate: return a1;
    case TextureOp::SelectArg2: return a2;
    case TextureOp::Modulate: return mul(a1, a2);
    case TextureOp::Modulate2x: return sat(2 * mul(a1, a2));
    case TextureOp::Modulate4x: return sat(4 * mul(a1, a2));
    case TextureOp::Add: return sat(a1 + a2);
    case TextureOp::AddSigned: return sat(a1 + a2 - 128);
    case TextureOp::AddSigned2x: return sat(2 * (a1 + a2 - 128));
    case TextureOp::Subtract: return sat(a1 - a2);
    case TextureOp::AddSmooth: return sat(a1 + mul(a2, 255 - a1));
    case TextureOp::BlendDiffuseAlpha: case TextureOp::BlendTextureAlpha:
    case TextureOp::BlendFactorAlpha: case TextureOp::BlendCurrentAlpha:
      return sat(mul(a1, blendAlpha) + mul(a2, 255 - blendAlpha));
    case TextureOp::BlendTextureAlphaPm: return sat(a1 + mul(a2, 255 - blendAlpha));
    case TextureOp::ModulateAlphaAddColor: return sat(a1 + mul(alpha1, a2));
    case TextureOp::ModulateColorAddAlpha: return sat(mul(a1, a2) + alpha1);
    case TextureOp::ModulateInvAlphaAddColor: return sat(a1 + mul(255 - alpha1, a2));
    case TextureOp::ModulateInvColorAddAlpha: return sat(mul(255 - a1, a2) + alpha1);
    case TextureOp::MultiplyAdd: return sat(a0 + mul(a1, a2));
    case TextureOp::Lerp: return sat(mul(a0, a1) + mul(255 - a0, a2));
    default: return a1;
  }
}

// Reads the sources as they stand before this stage writes, so BlendCurrentAlpha uses the alpha
// the previous stage left.
inline std::int32_t blendAlphaFor(TextureOp op, const Sources& s) {
  switch (op) {
    case TextureOp::BlendDiffuseAlpha: return s.diffuse.c[3];
    case TextureOp::BlendTextureAlpha: case TextureOp::BlendTextureAlphaPm: return s.texture.c[3];
    case TextureOp::BlendFactorAlpha: return s.tfactor.c[3];
    case TextureOp::BlendCurrentAlpha: return s.current.c[3];
    default: return 0;
  }
}

// With a = b = (255, 128, 128), the sum is 255*255 + 1 + 1 = 65027, and (65027 + 127) / 255 gives
// 255. With b = (0, 128, 128) instead, the sum is negative and sat holds the result to 0.
inline std::int32_t dot3(const Px& a, const Px& b) {
  // 4 * sum((a - 0.5)(b - 0.5)) with channels in 0..1, back to 0..255.
  std::int32_t sum = 0;
  for (int i = 0; i < 3; ++i) sum += (2 * a.c[i] - 255) * (2 * b.c[i] - 255);
  // sum / (255 * 255) is the dot in 0..1 units; times 255 with rounding.
  std::int32_t v = sum >= 0 ? (sum + 127) / 255 : -((-sum + 127) / 255);
  return sat(v);
}

}  // namespace

bool stageReadsTexture(const StageSetup& s) {
  return reads(s.colorOp, s.colorArg) || (s.alphaOp != TextureOp::Disable && reads(s.alphaOp, s.alphaArg));
}

std::uint32_t combineStages(const StageSetup* stages, int count, std::uint32_t diffuse,
                            std::uint32_t specular, std::uint32_t tfactor,
                            const std::uint32_t* texels) {
  // Current starts as diffuse, so the first stage that reads current sees the vertex colour. Temp
  // starts as transparent black until some stage writes it.
  Sources s;
  s.diffuse = unpack(diffuse);
  s.current = s.diffuse;
  s.tfactor = unpack(tfactor);
  s.specular = unpack(specular);
  s.temp = Px{{0, 0, 0, 0}};
  for (int i = 0; i < count; ++i) {
    const StageSetup& st = stages[i];
    s.texture = unpack(texels[i]);
    s.constant = unpack(st.constant);
    // Out starts as current, so the bump-mapping operations, which write nothing, pass current's
    // colour on.
    Px out = s.current;
    // Colour.
    if (st.colorOp == TextureOp::BumpEnvMap || st.colorOp == TextureOp::BumpEnvMapLuminance) {
      // Perturbation of the next stage's coordinates is not done; the stage passes.
    } else {
      Px c0 = argument(st.colorArg[0], s), c1 = argument(st.colorArg[1], s),
         c2 = argument(st.colorArg[2], s);
      // The scalar goes to all four channels, alpha included, and the alpha operation below is
      // skipped.
      if (st.colorOp == TextureOp::DotProduct3) {
        std::int32_t d = dot3(c1, c2);
        out.c[0] = out.c[1] = out.c[2] = out.c[3] = d;
      } else {
        std::int32_t ba = blendAlphaFor(st.colorOp, s);
        for (int ch = 0; ch < 3; ++ch)
          out.c[ch] = apply(st.colorOp, c0.c[ch], c1.c[ch], c2.c[ch], ba, c1.c[3]);
      }
    }
    // Alpha (a dot product in the colour operation already wrote it).
    if (st.colorOp != TextureOp::DotProduct3) {
      if (st.alphaOp == TextureOp::Disable) {
        out.c[3] = s.current.c[3];
      } else {
        Px a0 = argument(st.alphaArg[0], s), a1 = argument(st.alphaArg[1], s),
           a2 = argument(st.alphaArg[2], s);
        if (st.alphaOp == TextureOp::DotProduct3) {
          out.c[3] = dot3(a1, a2);
        } else {
          std::int32_t ba = blendAlphaFor(st.alphaOp, s);
          out.c[3] = apply(st.alphaOp, a0.c[3], a1.c[3], a2.c[3], ba, a1.c[3]);
        }
      }
    }
    // The returned colour is current, so a result written to temp reaches the output only through
    // a later stage that reads temp.
    if (st.toTemp) s.temp = out;
    else s.current = out;
  }
  return pack(s.current);
}

}  // namespace vexlor::platform::gpu::soft
