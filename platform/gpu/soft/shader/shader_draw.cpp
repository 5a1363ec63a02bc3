/*
 * Connects the executor to the rasteriser. For vertices, compileVertexShaderInput matches the
 * program's inputs to declaration elements and finds how many vertices the streams can supply.
 * shadeVertices then fills eight lanes at a time, runs the program and turns its outputs into
 * transformed vertices with clip flags and screen positions. For pixels, shaderRows walks two
 * scanlines at once in 4 x 2 blocks. shadeBlock fills the inputs of a block from the primitive's
 * gradients, runs the program, and passes each covered, surviving pixel on with its colour and
 * depth. useClipSpacePlanes collects the enabled user clip planes that shadeVertices tests.
 */
#include "platform/gpu/soft/shader/shader_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vexlor::platform::gpu::soft::shader {

namespace {

inline float saturate(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

inline std::uint32_t packColor(const Vec& v, int l) {
  // Each component is clamped to 0..1 and rounded to a byte: 0.5 gives 128. It is packed alpha,
  // red, green, blue from high byte to low.
  auto c = [&](int k) { return std::uint32_t(saturate(v.v[k][l]) * 255.0f + 0.5f); };
  return c(3) << 24 | c(0) << 16 | c(1) << 8 | c(2);
}

// Outputs a shader leaves unwritten: white diffuse, black specular, (0, 0, 0, 1)
// coordinates, no fog, the render state's point size.
void clearOutputs(Registers& r) {
  for (int o = 0; o < kVertexOutputs; ++o) {
    const float w = o == kOutColor1 ? 0.0f : 1.0f;
    // A negative point size marks it unwritten. shadeVertices then uses the render state's size,
    // since -1 fails its size >= 0 test.
    const float xyz = o == kOutColor0 || o == kOutFog ? 1.0f : o == kOutPointSize ? -1.0f : 0.0f;
    for (int l = 0; l < kLanes; ++l) {
      r.output[o].v[0][l] = r.output[o].v[1][l] = r.output[o].v[2][l] = xyz;
      r.output[o].v[3][l] = w;
    }
  }
}

}  // namespace

bool compileVertexShaderInput(const VertexDeclaration& decl, const StreamView* streams, const Program& program,
                              VertexShaderInput& out) {
  out = VertexShaderInput{};
  out.vertexLimit = std::numeric_limits<std::uint64_t>::max();
  for (int i = 0; i < kMaxVertexInputs; ++i) {
    if (!(program.inputMask & (1u << i))) continue;
    const Program::VertexInput& want = program.vertexInputs[i];
    if (!want.present) return false;
    const VertexElement* found = nullptr;
    // No break: when several elements match, the last one is used.
    for (const VertexElement& el : decl.elements())
      if (el.usage == want.usage && el.usageIndex == want.index) found = &el;
    // A position read from a pre-transformed element is still a position.
    if (!found && want.usage == DeclUsage::Position)
      for (const VertexElement& el : decl.elements())
        if (el.usage == DeclUsage::PositionT && el.usageIndex == want.index) found = &el;
    if (!found || found->stream >= kMaxStreams) return false;
    const StreamView& s = streams[found->stream];
    if (!s.data || s.stride == 0) return false;
    // The number of vertices whose element lies wholly inside the stream. With size 100, offset 4,
    // a 12-byte type and stride 20, end is 16 and (100 - 16) / 20 + 1 = 5. A stream shorter than
    // one element gives 0.
    const std::size_t end = std::size_t(found->offset) + declTypeSize(found->type);
    const std::uint64_t limit = s.size < end ? 0 : (s.size - end) / s.stride + 1;
    // The draw is limited by the shortest stream. With no inputs the limit stays at the maximum.
    out.vertexLimit = std::min(out.vertexLimit, limit);
    out.element[i] = VertexInput::Element{s.data + found->offset, s.stride, found->type, true};
  }
  return true;
}

void shadeVertices(const Bound& shader, const VertexShaderInput& in, const VertexProcessing& vp,
                   std::uint32_t first, std::uint32_t count, TransformedVertex* out) {
  const Program& p = *shader.program;
  Registers r;
  std::memset(&r, 0, sizeof(r));
  for (std::uint32_t base = 0; base < count; base += kLanes) {
    const int lanes = int(std::min<std::uint32_t>(kLanes, count - base));
    for (int i = 0; i < kMaxVertexInputs; ++i) {
      if (!in.element[i].present) continue;
      for (int l = 0; l < kLanes; ++l) {
        float f[4] = {0, 0, 0, 1};
        // Lanes past the last vertex repeat it, so they run on values the shader knows.
        readElementFloats(in.element[i], first + base + std::uint32_t(std::min(l, lanes - 1)), f);
        for (int k = 0; k < 4; ++k) r.input[i].v[k][l] = f[k];
      }
    }
    // Only the temps the program uses are cleared. They and the outputs are reset for each batch
    // so values don't carry over from the previous eight vertices.
    std::memset(r.temp, 0, sizeof(Vec) * std::size_t(p.temps));
    clearOutputs(r);
    std::uint32_t killed = 0;
    execute(shader, r, killed);
    // Only real vertices are read back. The repeated lanes' results are dropped.
    for (int l = 0; l < lanes; ++l) {
      TransformedVertex& v = out[base + std::uint32_t(l)];
      float* c = v.clip;
      for (int k = 0; k < 4; ++k) c[k] = r.output[kOutPosition].v[k][l];
      std::uint32_t outside = 0;
      if (c[2] < 0.0f) outside |= kOutsideNear;
      if (c[2] > c[3]) outside |= kOutsideFar;
      // A NaN w or z fails every comparison, so it is flagged outside as well and the vertex is
      // not projected.
      if (!(c[3] == c[3]) || !(c[2] == c[2])) outside |= kOutsideNear;
      for (int i = 0; i < vp.userPlanes; ++i) {
        const float* q = vp.planes[i];
        if (c[0] * q[0] + c[1] * q[1] + c[2] * q[2] + c[3] * q[3] < 0.0f) outside |= vp.userPlaneBit[i];
      }
      v.outside = outside;
      v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
      v.diffuse = packColor(r.output[kOutColor0], l);
      v.specular = packColor(r.output[kOutColor1], l);
      for (int t = 0; t < kMaxTextureCoordSets; ++t)
        for (int k = 0; k < 4; ++k) v.tex[t][k] = r.output[kOutTex0 + t].v[k][l];
      v.fog = r.output[kOutFog].v[0][l];
      float size = r.output[kOutPointSize].v[0][l];
      // This test also catches NaN as well as the unwritten -1.
      if (!(size >= 0.0f)) size = vp.pointSize;
      // The upper bound is the smaller of the render state's maximum and the device limit.
      v.pointSize = std::clamp(size, vp.pointMin, std::min(vp.pointMax, kMaxPointSize));
      if (outside == 0) projectVertex(vp, v);
      else v.screen = 0;
    }
  }
}

void useClipSpacePlanes(const DeviceState& state, VertexProcessing& vp) {
  vp.userPlanes = 0;
  const std::uint32_t enabled = state.rs(RenderState::ClipPlaneEnable);
  for (int i = 0; i < kMaxUserClipPlanes; ++i) {
    if (!(enabled & clipPlaneBit(i))) continue;
    // Enabled planes are packed into the first slots, and each slot keeps the bit of the plane it
    // came from, so outside flags name the right plane.
    for (int k = 0; k < 4; ++k) vp.planes[vp.userPlanes][k] = state.clipPlanes[std::size_t(i)][std::size_t(k)];
    vp.userPlaneBit[vp.userPlanes] = clipPlaneBit(i);
    ++vp.userPlanes;
  }
}

namespace {

// One 4 x 2 block at (x, y): lanes 0-3 row y, 4-7 row y + 1; `cover` the lanes inside the
// primitive. The other lanes run too, for the quads' derivatives, and write nothing.
void shadeBlock(const PixelContext& c, const Gradients& g, Registers& r, int x, int y, std::uint32_t cover) {
  const Bound& b = *c.pixelShader;
  const Program& p = *b.program;
  float q[kLanes], fx[kLanes], fy[kLanes];
  for (int l = 0; l < kLanes; ++l) {
    // Positions are taken relative to the gradients' reference point, where the planes are
    // evaluated.
    fx[l] = float(x + (l & 3)) - g.refX;
    fy[l] = float(y + (l >> 2)) - g.refY;
    if (g.perspective) {
      const float rhw = planeAt(g.rhw, fx[l], fy[l]);
      // Perspective-correct attributes are planes of value times 1/w, so they are multiplied back
      // by w. A zero rhw gives q = 0.
      q[l] = rhw != 0.0f ? 1.0f / rhw : 0.0f;
    } else {
      q[l] = 1.0f;
    }
  }
  const std::uint32_t inputs = p.inputMask;
  for (int k = 0; k < 2; ++k) {
    if (!(inputs & (1u << (kInColor0 + k)))) continue;
    const Plane* planes = k == 0 ? g.diffuse : g.specular;
    const std::uint32_t flat = k == 0 ? g.flatDiffuse : g.flatSpecular;
    Vec& in = r.input[kInColor0 + k];
    // Planes hold b, g, r, a in 0..255; registers r, g, b, a in 0..1.
    static constexpr int kFrom[4] = {2, 1, 0, 3};
    for (int comp = 0; comp < 4; ++comp)
      for (int l = 0; l < kLanes; ++l) {
        const int ch = kFrom[comp];
        // Flat shading takes the byte straight from the packed colour and ignores the planes.
        const float v = g.flat ? float((flat >> (8 * ch)) & 255)
                               : planeAt(planes[ch], fx[l], fy[l]) * (g.perspective ? q[l] : 1.0f);
        in.v[comp][l] = std::clamp(v, 0.0f, 255.0f) / 255.0f;
      }
  }
  for (int t = 0; t < kMaxTextureCoordSets; ++t) {
    if (!(inputs & (1u << (kInTex0 + t)))) continue;
    Vec& in = r.input[kInTex0 + t];
    for (int comp = 0; comp < 4; ++comp)
      for (int l = 0; l < kLanes; ++l) in.v[comp][l] = planeAt(g.tex[t][comp], fx[l], fy[l]) * q[l];
    // Before ps_1_4, texture registers start out holding their coordinates.
    if (p.major == 1 && p.minor < 4) r.texReg[t] = in;
  }
  if (inputs & (1u << kInPosition))
    for (int l = 0; l < kLanes; ++l) {
      r.input[kInPosition].v[0][l] = float(x + (l & 3));
      r.input[kInPosition].v[1][l] = float(y + (l >> 2));
      r.input[kInPosition].v[2][l] = r.input[kInPosition].v[3][l] = 0.0f;
    }
  if (inputs & (1u << kInFace))
    for (int comp = 0; comp < 4; ++comp)
      for (int l = 0; l < kLanes; ++l) r.input[kInFace].v[comp][l] = g.backFacing ? -1.0f : 1.0f;
  std::memset(r.temp, 0, sizeof(Vec) * std::size_t(p.temps));
  // Only colour output 0 is reset per block. The other outputs keep earlier values.
  for (int l = 0; l < kLanes; ++l) r.output[0].v[0][l] = r.output[0].v[1][l] = r.output[0].v[2][l] = r.output[0].v[3][l] = 0.0f;
  std::uint32_t killed = 0;
  execute(b, r, killed);
  // Programs flagged colorOutputFromTemp0 leave their colour in r0, not in an output register.
  const Vec& color = p.colorOutputFromTemp0 ? r.temp[0] : r.output[0];
  cover &= ~killed;
  for (int l = 0; l < kLanes; ++l) {
    if (!((cover >> l) & 1)) continue;
    float z = planeAt(g.z, fx[l], fy[l]);
    // A shader-written depth is clamped to 0..1 and replaces the interpolated one.
    if (p.writesDepth) z = saturate(r.output[kOutDepth].v[0][l]);
    shadePixelTail(c, g, x + (l & 3), y + (l >> 2), q[l], packColor(color, l), z);
  }
}

}  // namespace

void shaderRows(const PixelContext& c, const Gradients& g, int y, int rows, const int* x0, const int* x1) {
  Registers r;
  // Texture registers are cleared once per call. The inputs read are refilled for each block.
  std::memset(r.texReg, 0, sizeof(r.texReg));
  for (int k = 0; k < rows; k += 2) {
    // An odd final row is paired with an empty span, so the lower lanes of its blocks cover
    // nothing.
    const bool second = k + 1 < rows;
    const int a0 = x0[k], a1 = x1[k];
    const int b0 = second ? x0[k + 1] : 0, b1 = second ? x1[k + 1] : 0;
    int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
    // An empty span, start at or past end, adds nothing. For [3, 7) and [5, 9), lo is 3 and hi is
    // 9.
    if (a0 < a1) lo = std::min(lo, a0), hi = std::max(hi, a1);
    if (b0 < b1) lo = std::min(lo, b0), hi = std::max(hi, b1);
    if (lo >= hi) continue;
    lo &= ~1;  // quads start on even columns, so a pixel's quad is the same in every draw
    for (int x = lo; x < hi; x += 4) {
      std::uint32_t cover = 0;
      for (int i = 0; i < 4; ++i) {
        const int px = x + i;
        // With the spans above, lo becomes 2. The block at x = 2 covers bits 1-3 and 7, and the
        // block at 6 covers bit 0 and bits 4-6.
        if (px >= a0 && px < a1) cover |= 1u << i;
        if (px >= b0 && px < b1) cover |= 1u << (4 + i);
      }
      if (cover) shadeBlock(c, g, r, x, y + k, cover);
    }
  }
}

void shaderSpan(const PixelContext& c, const Gradients& g, int y, int x0, int x1) {
  // A single row goes through the two-row path with its second row empty.
  shaderRows(c, g, y, 1, &x0, &x1);
}

}  // namespace vexlor::platform::gpu::soft::shader
