/*
 * Runs a decoded shader program over eight lanes at once, with each register component held as
 * eight floats side by side. bindProgram first builds a Bound: it copies the device's constant
 * registers and lays the program's own definitions over them. execute then creates a Run, and its
 * go loop steps through the instructions. Flow control narrows two lane masks, mask_ and alive_,
 * and saves them on a fixed stack of frames. The other instructions read their sources through
 * load, compute in arithmetic or texture, and store through write. write changes only the
 * components in the write mask and only the lanes that are running.
 */
#include "platform/gpu/soft/shader/executor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vexlor::platform::gpu::soft::shader {

void bindProgram(const Program& program, const float* constF, int constFCount, const std::int32_t* constI,
                 const std::int32_t* constB, Bound& out) {
  out.program = &program;
  // The float count is capped at the array size, and only that many vec4 rows are copied. Rows
  // past the count stay unset, which is why load reads any index at or above constFCount as zeros.
  out.constFCount = std::min(constFCount, int(kMaxVertexShaderConstants));
  std::memcpy(out.constF, constF, sizeof(float) * 4 * std::size_t(out.constFCount));
  std::memcpy(out.constI, constI, sizeof(out.constI));
  // Boolean registers arrive as integers, so any nonzero value counts as true.
  for (std::uint32_t i = 0; i < kMaxShaderBoolConstants; ++i) out.constB[i] = constB[i] != 0;
  // Program definitions override the device values. A float definition at or above the capped
  // count is dropped, so it can never land outside the rows that load reads.
  for (const FloatDef& d : program.floatDefs)
    if (d.index < out.constFCount) std::memcpy(out.constF[d.index], d.value.data(), 16);
  for (const IntDef& d : program.intDefs) std::memcpy(out.constI[d.index], d.value.data(), 16);
  for (const BoolDef& d : program.boolDefs) out.constB[d.index] = d.value;
}

namespace {

using Lanes = float[kLanes];

inline float saturate(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline std::uint32_t laneBits(const bool on[kLanes]) {
  std::uint32_t m = 0;
  for (int l = 0; l < kLanes; ++l) m |= std::uint32_t(on[l]) << l;
  return m;
}

// An unrecognised comparison is false in every lane.
inline bool compare(Cmp c, float a, float b) {
  switch (c) {
    case Cmp::Gt: return a > b;
    case Cmp::Eq: return a == b;
    case Cmp::Ge: return a >= b;
    case Cmp::Lt: return a < b;
    case Cmp::Ne: return a != b;
    case Cmp::Le: return a <= b;
    default: return false;
  }
}

// The coarse derivative of the quad each lane belongs to: right minus left along its top
// row, bottom minus top down its left column.
inline float quadDx(const float* v, int l) {
  // l & 2 picks the quad: lanes 0, 1, 4 and 5 give 0, and lanes 2, 3, 6 and 7 give 2. For lane 5,
  // dx is v[1] - v[0] and dy is v[4] - v[0].
  const int pair = l & 2;
  return v[pair + 1] - v[pair];
}
inline float quadDy(const float* v, int l) {
  const int pair = l & 2;
  return v[4 + pair] - v[pair];
}

// One level of flow control. If, Loop and Call frames share one stack, and each restores the masks
// it saved when it is popped.
struct Frame {
  enum Kind : std::uint8_t { If, Loop, Call } kind;
  std::uint32_t savedMask = 0;
  // Loop and Call only: the alive_ of the enclosing level, restored on exit.
  std::uint32_t savedAlive = 0;
  std::uint32_t taken = 0;   // If: lanes that took the first branch
  int pc = 0;                // Loop: the loop instruction; Call: where to return
  // Loop: the passes still to run, including the current one.
  int remaining = 0;
  int counter = 0, step = 0; // Loop: aL and its step
  // Loop: the aL_ of the enclosing loop, restored when this loop ends so nested loops don't change
  // it.
  int savedCounter = 0;
};

class Run {
 public:
  Run(const Bound& b, Registers& r) : b_(b), p_(*b.program), r_(r) {}

  std::uint32_t go();

 private:
  // `need`: the components (after the swizzle) the operation reads.
  void load(const Source& s, Vec& out, unsigned need = 0xF) const;
  void write(const Instr& in, const Vec& value);
  void arithmetic(const Instr& in);
  void texture(const Instr& in);
  std::uint32_t laneCondition(const Instr& in) const;

  const Bound& b_;
  const Program& p_;
  Registers& r_;
  // Bit l is lane l. Flow control removes lanes, and write leaves the registers of removed lanes
  // untouched.
  std::uint32_t mask_ = 0xFF;   // lanes running
  // Ifs inside a loop fall back to this mask on else and endif, so lanes that broke out stay off
  // until the loop ends.
  std::uint32_t alive_ = 0xFF;  // lanes the innermost loop still runs
  // Lanes a texkill discarded. This only records them: the lanes keep running, and the caller
  // drops their results.
  std::uint32_t killed_ = 0;
  // The loop counter, read by Bank::Loop sources and by relative addressing through aL.
  int aL_ = 0;
};

void Run::load(const Source& s, Vec& out, unsigned need) const {
  // The projecting modifiers divide by z or w, so all four components must be read whatever the
  // operation asked for.
  if (s.mod == SrcMod::Dz || s.mod == SrcMod::Dw) need = 0xF;
  float src[4][kLanes];
  auto broadcast = [&](const float* v4) {
    for (int c = 0; c < 4; ++c)
      for (int l = 0; l < kLanes; ++l) src[c][l] = v4[c];
  };
  switch (s.bank) {
    case Bank::Const:
      // A direct index at or past constFCount reads (0, 0, 0, 0) instead of running past the
      // copied rows.
      if (!s.relative) {
        if (s.index < b_.constFCount) broadcast(b_.constF[s.index]);
        else std::memset(src, 0, sizeof(src));
      } else {
        for (int l = 0; l < kLanes; ++l) {
          // The offset comes per lane from a component of the address register, or from aL_ when
          // the relative bank is the loop counter. With index 10 and an offset of -3 the lane
          // reads c7. With index 2 and an offset of -5 the result is -3, so the lane reads zeros.
          const float offset = s.relBank == Bank::Loop ? float(aL_) : r_.address.v[s.relComponent][l];
          const long i = long(s.index) + long(offset);
          const bool in = i >= 0 && i < b_.constFCount;
          for (int c = 0; c < 4; ++c) src[c][l] = in ? b_.constF[i][c] : 0.0f;
        }
      }
      break;
    case Bank::ConstInt: {
      // Integer constants are converted to floats, so an instruction can read them like any other
      // source.
      const float v[4] = {float(b_.constI[s.index][0]), float(b_.constI[s.index][1]),
                          float(b_.constI[s.index][2]), float(b_.constI[s.index][3])};
      broadcast(v);
      break;
    }
    case Bank::ConstBool: {
      const float x = b_.constB[s.index] ? 1.0f : 0.0f;
      const float v[4] = {x, x, x, x};
      broadcast(v);
      break;
    }
    case Bank::Immediate: broadcast(p_.immediates[s.index].data()); break;
    case Bank::Loop: {
      const float v[4] = {float(aL_), float(aL_), float(aL_), float(aL_)};
      broadcast(v);
      break;
    }
    default: break;
  }
  // Registers of the lanes are read where they are; the others were gathered above.
  const float(*base)[kLanes] = src;
  switch (s.bank) {
    case Bank::Temp: base = r_.temp[s.index].v; break;
    case Bank::Input: base = r_.input[s.index].v; break;
    case Bank::Output: base = r_.output[s.index].v; break;
    case Bank::TexReg: base = r_.texReg[s.index].v; break;
    case Bank::Address: base = r_.address.v; break;
    case Bank::Predicate: base = r_.predicate.v; break;
    default: break;
  }
  // Components left out of need are not written in out and hold whatever was there before. Each
  // component c reads component swizzle[c] of the source, so a .xxxx swizzle makes all four read
  // x.
  for (int c = 0; c < 4; ++c) {
    if (!(need & (1u << c))) continue;
    const float* from = base[s.swizzle[c]];
    float* to = out.v[c];
    switch (s.mod) {
      case SrcMod::None: case SrcMod::Dz: case SrcMod::Dw:
        for (int l = 0; l < kLanes; ++l) to[l] = from[l];
        break;
      case SrcMod::Neg: for (int l = 0; l < kLanes; ++l) to[l] = -from[l]; break;
      case SrcMod::Bias: for (int l = 0; l < kLanes; ++l) to[l] = from[l] - 0.5f; break;
      case SrcMod::BiasNeg: for (int l = 0; l < kLanes; ++l) to[l] = 0.5f - from[l]; break;
      case SrcMod::Sign: for (int l = 0; l < kLanes; ++l) to[l] = 2.0f * from[l] - 1.0f; break;
      case SrcMod::SignNeg: for (int l = 0; l < kLanes; ++l) to[l] = 1.0f - 2.0f * from[l]; break;
      case SrcMod::Comp: for (int l = 0; l < kLanes; ++l) to[l] = 1.0f - from[l]; break;
      case SrcMod::X2: for (int l = 0; l < kLanes; ++l) to[l] = 2.0f * from[l]; break;
      case SrcMod::X2Neg: for (int l = 0; l < kLanes; ++l) to[l] = -2.0f * from[l]; break;
      case SrcMod::Abs: for (int l = 0; l < kLanes; ++l) to[l] = std::fabs(from[l]); break;
      case SrcMod::AbsNeg: for (int l = 0; l < kLanes; ++l) to[l] = -std::fabs(from[l]); break;
      case SrcMod::Not: for (int l = 0; l < kLanes; ++l) to[l] = from[l] != 0.0f ? 0.0f : 1.0f; break;
    }
  }
  // The projecting modifiers of ps_1_4 texture reads: x and y over z or w.
  if (s.mod == SrcMod::Dz || s.mod == SrcMod::Dw) {
    const int by = s.mod == SrcMod::Dz ? 2 : 3;
    for (int l = 0; l < kLanes; ++l) {
      // No guard on d: a zero z or w gives infinities or NaN, as the division does. For example
      // (6, 3, 2, 4) with Dz becomes (3, 1.5, 2, 4).
      const float d = out.v[by][l];
      out.v[0][l] /= d;
      out.v[1][l] /= d;
    }
  }
}

void Run::write(const Instr& in, const Vec& value) {
  const Dest& d = in.dest;
  std::uint32_t on = mask_;
  // Each written component runs as a separate write that has no predicate and a mask narrowed to
  // the lanes whose predicate bit, flipped by predicateNot, is set. mask_ is restored after each
  // one.
  if (in.predicated) {
    // Each component has its own predicate lane bits.
    for (int c = 0; c < 4; ++c) {
      if (!(d.mask & (1 << c))) continue;
      const float* pv = r_.predicate.v[in.predicateComponent[c]];
      std::uint32_t m = 0;
      for (int l = 0; l < kLanes; ++l) m |= std::uint32_t((pv[l] != 0.0f) != in.predicateNot) << l;
      Instr one = in;
      one.predicated = false;
      one.dest.mask = std::uint8_t(1 << c);
      const std::uint32_t saved = mask_;
      mask_ = saved & m;
      write(one, value);
      mask_ = saved;
    }
    return;
  }
  Vec* reg;
  switch (d.bank) {
    case Bank::Temp: reg = &r_.temp[d.index]; break;
    case Bank::Output: reg = &r_.output[d.index]; break;
    case Bank::TexReg: reg = &r_.texReg[d.index]; break;
    case Bank::Address: reg = &r_.address; break;
    case Bank::Predicate: reg = &r_.predicate; break;
    default: return;
  }
  // A shift of 2 scales by 4, and a shift of -1 scales by 0.5.
  const float scale = d.shift >= 0 ? float(1 << d.shift) : 1.0f / float(1 << -d.shift);
  bool lane[kLanes];
  for (int l = 0; l < kLanes; ++l) lane[l] = (on >> l) & 1;
  // The fast path applies only when nothing per lane or per value is needed: every lane running,
  // no scale, no clamp, and no rounding for the address register.
  if (on == 0xFF && !d.shift && d.clampRange == 0.0f && d.bank != Bank::Address) {
    // Every lane running: whole rows.
    for (int c = 0; c < 4; ++c) {
      if (!(d.mask & (1 << c))) continue;
      float* to = reg->v[c];
      const float* from = value.v[c];
      if (d.saturate)
        for (int l = 0; l < kLanes; ++l) to[l] = saturate(from[l]);
      else
        for (int l = 0; l < kLanes; ++l) to[l] = from[l];
    }
    return;
  }
  for (int c = 0; c < 4; ++c) {
    if (!(d.mask & (1 << c))) continue;
    float* to = reg->v[c];
    const float* from = value.v[c];
    if (d.bank == Bank::Address) {
      // The address register holds whole numbers: mova rounds, the oldest models' mov
      // takes the floor.
      const bool round = in.op == Op::Mova;
      for (int l = 0; l < kLanes; ++l) {
        // For 2.5, mova gives 3 and mov gives 2. For -1.5, mova gives floor(-1.0) = -1 and mov
        // gives -2.
        float a = round ? std::floor(from[l] + 0.5f) : std::floor(from[l]);
        // a - a is 0 only for a finite a. Infinity or NaN gives NaN, so those lanes store 0.
        // Finite results are held within -256..255.
        a = a - a == 0.0f ? std::clamp(a, -256.0f, 255.0f) : 0.0f;
        if (lane[l]) to[l] = a;
      }
      continue;
    }
    for (int l = 0; l < kLanes; ++l) {
      float x = from[l];
      if (d.shift) x *= scale;
      if (d.clampRange != 0.0f) x = x < -d.clampRange ? -d.clampRange : x > d.clampRange ? d.clampRange : x;
      if (d.saturate) x = saturate(x);
      // Lanes that are switched off keep their old value in place.
      to[l] = lane[l] ? x : to[l];
    }
  }
}

std::uint32_t Run::laneCondition(const Instr& in) const {
  Vec a, c;
  std::uint32_t m = 0;
  switch (in.op) {
    case Op::IfCmp: case Op::BreakCmp:
      load(in.src[0], a);
      load(in.src[1], c);
      // Only the first component after the swizzle is compared in each lane.
      for (int l = 0; l < kLanes; ++l) m |= std::uint32_t(compare(in.cmp, a.v[0][l], c.v[0][l])) << l;
      return m;
    case Op::IfPred: case Op::BreakPred: case Op::CallPred:
      load(in.src[0], a);
      for (int l = 0; l < kLanes; ++l) m |= std::uint32_t(a.v[0][l] != 0.0f) << l;
      return m;
    default:
      // Instructions with no per-lane condition apply to every lane.
      return 0xFF;
  }
}

void Run::texture(const Instr& in) {
  Vec coords;
  load(in.src[0], coords);
  const int s = in.target;
  // A sampler index outside 0..15 is treated like an unbound sampler.
  const SamplerView* sv = s >= 0 && s < 16 ? b_.samplers[s] : nullptr;
  Vec out;
  // Projection divides x, y and z by w before the level of detail is worked out, so the
  // derivatives below use the projected coordinates.
  if (in.flags & kTexProject) {
    for (int l = 0; l < kLanes; ++l) {
      const float w = coords.v[3][l];
      for (int c = 0; c < 3; ++c) coords.v[c][l] /= w;
    }
  }
  Vec ddx, ddy;
  if (in.flags & kTexGrad) {
    load(in.src[1], ddx);
    load(in.src[2], ddy);
  } else {
    // Without explicit gradients, the derivatives of x and y come from the lane's 2 x 2 quad. This
    // is why lanes outside the primitive still have to run.
    for (int c = 0; c < 2; ++c)
      for (int l = 0; l < kLanes; ++l) {
        ddx.v[c][l] = quadDx(coords.v[c], l);
        ddy.v[c][l] = quadDy(coords.v[c], l);
      }
  }
  for (int l = 0; l < kLanes; ++l) {
    std::uint32_t texel;
    if (!sv || !sv->bound) {
      // A missing or unbound sampler reads as opaque black, so the result below is (0, 0, 0, 1).
      texel = 0xFF000000U;
    } else {
      float lod;
      // With an explicit level, w is the level itself. With a bias, w is added to the computed or
      // explicit level.
      if (in.flags & kTexLod) lod = coords.v[3][l];
      else lod = computeLod(*sv, ddx.v[0][l], ddx.v[1][l], ddy.v[0][l], ddy.v[1][l]);
      if (in.flags & kTexBias) lod += coords.v[3][l];
      texel = sv->cube ? sampleCube(*sv, coords.v[0][l], coords.v[1][l], coords.v[2][l], lod)
                       : sample2d(*sv, coords.v[0][l], coords.v[1][l], lod);
    }
    // The texel is packed alpha, red, green, blue from high byte to low. 0x80FF0000 becomes (1, 0,
    // 0, 0.502).
    out.v[0][l] = float((texel >> 16) & 255) / 255.0f;
    out.v[1][l] = float((texel >> 8) & 255) / 255.0f;
    out.v[2][l] = float(texel & 255) / 255.0f;
    out.v[3][l] = float(texel >> 24) / 255.0f;
  }
  // Every component goes through write, so the destination mask and predicate decide what is
  // stored.
  write(in, out);
}

void Run::arithmetic(const Instr& in) {
  Vec a, b, c, r;
  // What each source is read for: per-component operations read the components they
  // write, scalar ones the last, products the three or four they multiply.
  unsigned need = 0xF, needLast = 0xF;
  switch (in.op) {
    case Op::Mov: case Op::Mova: case Op::Add: case Op::Sub: case Op::Mul: case Op::Mad: case Op::Min:
    case Op::Max: case Op::Slt: case Op::Sge: case Op::Lrp: case Op::Frc: case Op::Abs: case Op::Sgn:
    case Op::Cnd: case Op::Cmp: case Op::Setp: case Op::Dsx: case Op::Dsy:
      need = needLast = in.dest.mask;
      break;
    case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Pow: case Op::SinCos:
      need = needLast = 8;
      break;
    case Op::Expp: case Op::Logp: need = needLast = 8; break;
    case Op::Dp3: case Op::Crs: need = needLast = 7; break;
    // The first two sources supply x and y for the product, and the third supplies only x for the
    // addend.
    case Op::Dp2Add: need = 3; needLast = 1; break;
    default: break;
  }
  if (in.sourceCount > 0) load(in.src[0], a, need);
  // Matrix forms with rows set read the second source one row at a time in the Dp3/Dp4 case below.
  if (in.sourceCount > 1 && !in.rows) load(in.src[1], b, need);
  if (in.sourceCount > 2) load(in.src[2], c, in.op == Op::Dp2Add ? needLast : need);
  // Components an operation leaves alone read as 0 where the write mask takes them.
  if (in.op == Op::Crs || in.op == Op::SinCos || in.rows) std::memset(&r, 0, sizeof(r));
  // Per-component operations work out only the components written.
  auto each = [&](auto f) {
    for (int k = 0; k < 4; ++k) {
      if (!(in.dest.mask & (1 << k))) continue;
      for (int l = 0; l < kLanes; ++l) r.v[k][l] = f(a.v[k][l], b.v[k][l], c.v[k][l]);
    }
  };
  // Scalar operations take w after the swizzle, which is the component need asked load for, and
  // copy the result to all four components.
  auto scalar = [&](auto f) {
    for (int l = 0; l < kLanes; ++l) {
      const float x = f(a.v[3][l], b.v[3][l]);
      for (int k = 0; k < 4; ++k) r.v[k][l] = x;
    }
  };
  switch (in.op) {
    case Op::Mov: case Op::Mova: r = a; break;
    case Op::Add: each([](float x, float y, float) { return x + y; }); break;
    case Op::Sub: each([](float x, float y, float) { return x - y; }); break;
    case Op::Mul: each([](float x, float y, float) { return x * y; }); break;
    case Op::Mad: each([](float x, float y, float z) { return x * y + z; }); break;
    case Op::Min: each([](float x, float y, float) { return x < y ? x : y; }); break;
    case Op::Max: each([](float x, float y, float) { return x >= y ? x : y; }); break;
    case Op::Slt: each([](float x, float y, float) { return x < y ? 1.0f : 0.0f; }); break;
    case Op::Sge: each([](float x, float y, float) { return x >= y ? 1.0f : 0.0f; }); break;
    case Op::Lrp: each([](float x, float y, float z) { return x * (y - z) + z; }); break;
    case Op::Frc: each([](float x, float, float) { return x - std::floor(x); }); break;
    case Op::Abs: each([](float x, float, float) { return std::fabs(x); }); break;
    case Op::Sgn: each([](float x, float, float) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }); break;
    case Op::Cnd: each([](float x, float y, float z) { return x > 0.5f ? y : z; }); break;
    case Op::Cmp: each([](float x, float y, float z) { return x >= 0.0f ? y : z; }); break;
    // An input of exactly 1 gives exactly 1 instead of relying on the division.
    case Op::Rcp: scalar([](float x, float) { return x == 1.0f ? 1.0f : 1.0f / x; }); break;
    // Rsq, Log and Pow use the absolute value of their input, so a negative input gives a real
    // result and not NaN.
    case Op::Rsq: scalar([](float x, float) { return 1.0f / std::sqrt(std::fabs(x)); }); break;
    case Op::Exp: scalar([](float x, float) { return std::exp2(x); }); break;
    case Op::Log: scalar([](float x, float) { return std::log2(std::fabs(x)); }); break;
    case Op::Pow: scalar([](float x, float y) { return std::pow(std::fabs(x), y); }); break;
    case Op::Expp:
      if (p_.major >= 2) {
        scalar([](float x, float) { return std::exp2(x); });
        break;
      }
      // Models before 2 return a vector. For w = 2.5 the result is (4, 0.5, 2^2.5 = 5.657, 1).
      for (int l = 0; l < kLanes; ++l) {
        const float w = a.v[3][l], f = std::floor(w);
        r.v[0][l] = std::exp2(f);
        r.v[1][l] = w - f;
        r.v[2][l] = std::exp2(w);
        r.v[3][l] = 1.0f;
      }
      break;
    case Op::Logp:
      if (p_.major >= 2) {
        scalar([](float x, float) { return std::log2(std::fabs(x)); });
        break;
      }
      for (int l = 0; l < kLanes; ++l) {
        const float w = std::fabs(a.v[3][l]);
        // For w = 12: e = 3, y = 12 / 8 = 1.5 and z = log2 12 = 3.585. A zero input gives e =
        // -infinity, y = 1 and z = -infinity.
        const float e = w != 0.0f ? std::floor(std::log2(w)) : -INFINITY;
        r.v[0][l] = e;
        r.v[1][l] = w != 0.0f ? w / std::exp2(e) : 1.0f;
        r.v[2][l] = std::log2(w);
        r.v[3][l] = 1.0f;
      }
      break;
    case Op::Dp3: case Op::Dp4: {
      const int n = in.op == Op::Dp3 ? 3 : 4;
      if (!in.rows) {
        for (int l = 0; l < kLanes; ++l) {
          float s = 0.0f;
          for (int k = 0; k < n; ++k) s += a.v[k][l] * b.v[k][l];
          for (int k = 0; k < 4; ++k) r.v[k][l] = s;
        }
        break;
      }
      // Row r dots the first source with the matrix register at index + r and writes component r.
      // m4x3 has three rows, so it writes x, y and z.
      for (int row = 0; row < in.rows; ++row) {
        Source m = in.src[1];
        m.index = std::uint16_t(m.index + row);
        load(m, b);
        for (int l = 0; l < kLanes; ++l) {
          float s = 0.0f;
          for (int k = 0; k < n; ++k) s += a.v[k][l] * b.v[k][l];
          r.v[row][l] = s;
        }
      }
      Instr limited = in;
      // Components past the last row are masked off. With rows = 3 the mask keeps only bits 0-2.
      // The write happens here, so the shared write at the end is skipped.
      limited.dest.mask = std::uint8_t(in.dest.mask & ((1 << in.rows) - 1));
      write(limited, r);
      return;
    }
    case Op::Dp2Add:
      for (int l = 0; l < kLanes; ++l) {
        const float s = a.v[0][l] * b.v[0][l] + a.v[1][l] * b.v[1][l] + c.v[0][l];
        for (int k = 0; k < 4; ++k) r.v[k][l] = s;
      }
      break;
    case Op::Lit:
      for (int l = 0; l < kLanes; ++l) {
        // The exponent w is held to -128..128 before the specular power y^w is computed. The power
        // is 0 unless both x and y are positive.
        const float x = a.v[0][l], y = a.v[1][l], w = std::clamp(a.v[3][l], -128.0f, 128.0f);
        r.v[0][l] = 1.0f;
        r.v[1][l] = x > 0.0f ? x : 0.0f;
        r.v[2][l] = x > 0.0f && y > 0.0f ? std::pow(y, w) : 0.0f;
        r.v[3][l] = 1.0f;
      }
      break;
    case Op::Dst:
      for (int l = 0; l < kLanes; ++l) {
        r.v[0][l] = 1.0f;
        // The distance vector: (1, a.y * b.y, a.z, b.w).
        r.v[1][l] = a.v[1][l] * b.v[1][l];
        r.v[2][l] = a.v[2][l];
        r.v[3][l] = b.v[3][l];
      }
      break;
    case Op::Crs:
      for (int l = 0; l < kLanes; ++l) {
        r.v[0][l] = a.v[1][l] * b.v[2][l] - a.v[2][l] * b.v[1][l];
        r.v[1][l] = a.v[2][l] * b.v[0][l] - a.v[0][l] * b.v[2][l];
        r.v[2][l] = a.v[0][l] * b.v[1][l] - a.v[1][l] * b.v[0][l];
      }
      break;
    case Op::Nrm:
      for (int l = 0; l < kLanes; ++l) {
        const float len2 = a.v[0][l] * a.v[0][l] + a.v[1][l] * a.v[1][l] + a.v[2][l] * a.v[2][l];
        // A zero-length vector gives (0, 0, 0, 0) and not infinities.
        const float k = len2 != 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
        for (int j = 0; j < 4; ++j) r.v[j][l] = a.v[j][l] * k;
      }
      break;
    case Op::SinCos:
      for (int l = 0; l < kLanes; ++l) {
        const float x = a.v[3][l];
        r.v[0][l] = std::cos(x);
        r.v[1][l] = std::sin(x);
      }
      break;
    case Op::Dsx: case Op::Dsy:
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < kLanes; ++l) r.v[k][l] = in.op == Op::Dsx ? quadDx(a.v[k], l) : quadDy(a.v[k], l);
      break;
    case Op::Setp:
      // Each component of the predicate becomes 1 or 0 from comparing the same component of the
      // two sources.
      each([&](float x, float y, float) { return compare(in.cmp, x, y) ? 1.0f : 0.0f; });
      break;
    // An operation this switch doesn't handle writes nothing.
    default: return;
  }
  write(in, r);
}

std::uint32_t Run::go() {
  // Past these limits an If ends the run, a loop skips its body, and a call is not taken.
  constexpr int kMaxFrames = 64;
  constexpr int kMaxCallDepth = 4;
  Frame frames[kMaxFrames];
  int depth = 0, calls = 0;
  const Instr* code = p_.code.data();
  const int size = int(p_.code.size());
  int pc = 0;
  // Loop and rep counts come from integer registers; the device caps them as the models do.
  auto count = [](int n) { return std::clamp(n, 0, 255); };
  while (pc < size) {
    const Instr& in = code[pc];
    switch (in.op) {
      case Op::End: return killed_;
      case Op::Nop: case Op::Label: break;
      case Op::Kill: {
        Vec a;
        load(in.src[0], a);
        for (int l = 0; l < kLanes; ++l) {
          bool below = false;
          // Kill tests the first in.flags components. A lane is marked if any of them is negative
          // and the lane is running.
          for (int k = 0; k < in.flags; ++k) below = below || a.v[k][l] < 0.0f;
          if (below && ((mask_ >> l) & 1)) killed_ |= 1u << l;
        }
        break;
      }
      case Op::Tex: texture(in); break;
      case Op::If: case Op::IfCmp: case Op::IfPred: {
        std::uint32_t cond;
        if (in.op == Op::If) {
          // The static If reads one boolean constant, and the Not modifier flips it. The result
          // applies to all lanes or none.
          const bool on = b_.constB[in.src[0].index] != (in.src[0].mod == SrcMod::Not);
          cond = on ? 0xFF : 0;
        } else {
          cond = laneCondition(in);
          if (in.op == Op::IfPred && in.src[0].mod == SrcMod::Not) cond = ~cond & 0xFF;
        }
        // A nest deeper than the frame stack stops the program with the kills recorded so far.
        if (depth >= kMaxFrames) return killed_;
        Frame& f = frames[depth++];
        f.kind = Frame::If;
        f.savedMask = mask_;
        mask_ &= cond;
        f.taken = mask_;
        // If no lane takes the branch, pc jumps to in.target without advancing, so the instruction
        // there runs next.
        if (!mask_) {
          pc = in.target;
          continue;
        }
        break;
      }
      case Op::Else: {
        Frame& f = frames[depth - 1];
        // The lanes that entered the if but didn't take it, minus any that broke out of the loop
        // since. With saved 0xFF, taken 0x0F and alive 0xFF, the result is 0xF0.
        mask_ = f.savedMask & ~f.taken & alive_;
        if (!mask_) {
          pc = in.target;
          continue;
        }
        break;
      }
      case Op::EndIf: {
        mask_ = frames[--depth].savedMask & alive_;
        break;
      }
      case Op::Rep: case Op::Loop: {
        // rep reads its count from its first source. loop reads it from its second source, and
        // also the counter's start from y and its step from z.
        const std::int32_t* i = b_.constI[in.src[in.op == Op::Loop ? 1 : 0].index];
        const int n = count(i[0]);
        // A zero count, or no frame left, goes past the loop's target, so the body never runs.
        if (n == 0 || depth >= kMaxFrames) {
          pc = in.target + 1;
          continue;
        }
        Frame& f = frames[depth++];
        f.kind = Frame::Loop;
        f.savedMask = mask_;
        f.savedAlive = alive_;
        f.pc = pc;
        f.remaining = n;
        f.savedCounter = aL_;
        if (in.op == Op::Loop) {
          // The counter's start and step are held to the ranges the models give them, so
          // no constant can make it overflow.
          aL_ = std::clamp(i[1], 0, 255);
          f.step = std::clamp(i[2], -128, 127);
        } else {
          f.step = 0;
        }
        // Lanes that are off when the loop starts stay off for every pass.
        alive_ = mask_;
        break;
      }
      case Op::Break: case Op::BreakCmp: case Op::BreakPred: {
        std::uint32_t cond = in.op == Op::Break ? 0xFF : laneCondition(in);
        if (in.op == Op::BreakPred && in.src[0].mod == SrcMod::Not) cond = ~cond & 0xFF;
        // Only running lanes can leave. Lanes off in an enclosing if stay alive and wait for the
        // next pass.
        const std::uint32_t leaving = mask_ & cond;
        alive_ &= ~leaving;
        mask_ &= ~leaving;
        if (!alive_) {
          // Every lane has left the loop: unwind the ifs to its end. (Lanes waiting in an
          // else branch keep the pass going, with nothing written by the rest.)
          while (depth > 0 && frames[depth - 1].kind == Frame::If) --depth;
          // pc goes without advancing to the loop's target, the same place a zero count skips
          // past. There mask_ becomes the empty alive_, so the end of the loop exits and restores
          // the saved state.
          pc = code[frames[depth - 1].pc].target;
          continue;
        }
        break;
      }
      case Op::EndRep: case Op::EndLoop: {
        Frame& f = frames[depth - 1];
        // Each pass starts with every lane still in the loop, which also switches back on lanes
        // that an if inside the body turned off.
        mask_ = alive_;
        if (--f.remaining > 0 && mask_) {
          // A loop with the constant (3, 0, 2) runs with aL 0, 2 and 4, then the outer aL_ comes
          // back.
          aL_ += f.step;
          pc = f.pc + 1;
          continue;
        }
        mask_ = f.savedMask;
        alive_ = f.savedAlive;
        aL_ = f.savedCounter;
        --depth;
        break;
      }
      case Op::Call: case Op::CallNz: case Op::CallPred: {
        std::uint32_t m = mask_;
        // callnz takes the call for all running lanes or none, from one boolean constant.
        if (in.op == Op::CallNz) m = b_.constB[in.src[0].index] != (in.src[0].mod == SrcMod::Not) ? m : 0;
        if (in.op == Op::CallPred) {
          std::uint32_t cond = laneCondition(in);
          if (in.src[0].mod == SrcMod::Not) cond = ~cond & 0xFF;
          m &= cond;
        }
        // A call that no lane takes, or one past the call depth or frame limit, is skipped like a
        // nop.
        if (!m || calls >= kMaxCallDepth || depth >= kMaxFrames) break;
        Frame& f = frames[depth++];
        f.kind = Frame::Call;
        f.savedMask = mask_;
        f.savedAlive = alive_;
        f.pc = pc + 1;
        ++calls;
        // Inside the subroutine only the calling lanes run, and alive_ is reset so ifs inside it
        // fall back to those lanes.
        mask_ = alive_ = m;
        pc = in.target;
        continue;
      }
      case Op::Ret: {
        // A ret with no frame open ends the main program.
        if (depth == 0) return killed_;
        Frame& f = frames[--depth];
        mask_ = f.savedMask;
        alive_ = f.savedAlive;
        --calls;
        pc = f.pc;
        continue;
      }
      default: arithmetic(in); break;
    }
    ++pc;
  }
  return killed_;
}

}  // namespace

void execute(const Bound& b, Registers& r, std::uint32_t& killed) {
  Run run(b, r);
  killed = run.go();
}

}  // namespace vexlor::platform::gpu::soft::shader
