/*
 * Reads vertex attributes out of raw stream bytes. compileVertexInput walks a vertex declaration
 * once and binds each recognised element to a VertexInput slot, with its stream pointer, stride
 * and type. It also works out how many vertices every bound element can be read for. fetchVertices
 * then decodes a run of vertices through readFloats and readColor into TransformedVertex records,
 * filling defaults for elements the declaration lacks.
 */
#include "platform/gpu/soft/vertex_fetch.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexlor::platform::gpu::soft {

namespace {

// Every type not listed counts as 4 components, Color and the four-wide types included.
int declTypeComponents(DeclType t) {
  switch (t) {
    case DeclType::Float1: return 1;
    case DeclType::Float2: case DeclType::Short2: case DeclType::Short2N: case DeclType::UShort2N:
    case DeclType::Float16x2: return 2;
    case DeclType::Float3: case DeclType::UDec3: case DeclType::Dec3N: return 3;
    default: return 4;
  }
}

// Normal halves rebias the exponent from 15 to 127 by adding 112. Infinities and NaNs keep their
// mantissa. A subnormal is normalised by shifting until bit 10 is set. The smallest, mantissa 1,
// takes 10 shifts (e = 9), giving exponent 127 - 15 - 9 = 103, that is 2^-24.
float halfToFloat(std::uint16_t h) {
  std::uint32_t sign = (h & 0x8000u) << 16, exp = (h >> 10) & 31, mant = h & 1023;
  std::uint32_t bits;
  if (exp == 0) {
    if (mant == 0) {
      bits = sign;
    } else {
      int e = -1;
      do { ++e; mant <<= 1; } while (!(mant & 1024));
      bits = sign | std::uint32_t(127 - 15 - e) << 23 | (mant & 1023) << 13;
    }
  } else if (exp == 31) {
    bits = sign | 0x7F800000u | mant << 13;
  } else {
    bits = sign | (exp + 112) << 23 | mant << 13;
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Reads one element as up to four floats; missing components get (0, 0, 0, 1).
void readFloats(const VertexInput::Element& e, std::uint32_t index, float out[4]) {
  const std::uint8_t* p = e.base + index * e.stride;
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  auto f32 = [&](int i) { float v; std::memcpy(&v, p + 4 * i, 4); return v; };
  auto s16 = [&](int i) { std::int16_t v; std::memcpy(&v, p + 2 * i, 2); return v; };
  auto u16 = [&](int i) { std::uint16_t v; std::memcpy(&v, p + 2 * i, 2); return v; };
  switch (e.type) {
    case DeclType::Float4: out[3] = f32(3); [[fallthrough]];
    case DeclType::Float3: out[2] = f32(2); [[fallthrough]];
    case DeclType::Float2: out[1] = f32(1); [[fallthrough]];
    case DeclType::Float1: out[0] = f32(0); break;
    case DeclType::Color:
      // Color bytes lie in memory as blue, green, red, alpha, so they are reordered here to red,
      // green, blue, alpha.
      out[0] = p[2] / 255.0f; out[1] = p[1] / 255.0f; out[2] = p[0] / 255.0f; out[3] = p[3] / 255.0f;
      break;
    case DeclType::UByte4: for (int i = 0; i < 4; ++i) out[i] = p[i]; break;
    case DeclType::UByte4N: for (int i = 0; i < 4; ++i) out[i] = p[i] / 255.0f; break;
    case DeclType::Short2: out[0] = s16(0); out[1] = s16(1); break;
    case DeclType::Short4: for (int i = 0; i < 4; ++i) out[i] = s16(i); break;
    // -32768 / 32767 would fall just below -1, so it is held to -1.
    case DeclType::Short2N: for (int i = 0; i < 2; ++i) out[i] = std::max(s16(i) / 32767.0f, -1.0f); break;
    case DeclType::Short4N: for (int i = 0; i < 4; ++i) out[i] = std::max(s16(i) / 32767.0f, -1.0f); break;
    case DeclType::UShort2N: for (int i = 0; i < 2; ++i) out[i] = u16(i) / 65535.0f; break;
    case DeclType::UShort4N: for (int i = 0; i < 4; ++i) out[i] = u16(i) / 65535.0f; break;
    // Three 10-bit fields are read from the low bit up, and the fourth component stays 1. Dec3N
    // reads a field of 512 or more as negative: 1023 is -1/511, and 512 (-512/511) is held to -1.
    case DeclType::UDec3: case DeclType::Dec3N: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      for (int i = 0; i < 3; ++i) {
        std::uint32_t c = (v >> (10 * i)) & 1023;
        if (e.type == DeclType::UDec3) {
          out[i] = float(c);
        } else {
          int s = c >= 512 ? int(c) - 1024 : int(c);
          out[i] = std::max(s / 511.0f, -1.0f);
        }
      }
      break;
    }
    // Falls through to the two-half case for x and y.
    case DeclType::Float16x4: out[2] = halfToFloat(u16(2)); out[3] = halfToFloat(u16(3)); [[fallthrough]];
    case DeclType::Float16x2: out[0] = halfToFloat(u16(0)); out[1] = halfToFloat(u16(1)); break;
    default: break;
  }
}

// A Color element returns its stored 32 bits, which on a little-endian host read as 0xAARRGGBB.
// Other types are clamped to 0..1 and rounded, so 0.5 gives 128.
std::uint32_t readColor(const VertexInput::Element& e, std::uint32_t index) {
  const std::uint8_t* p = e.base + index * e.stride;
  if (e.type == DeclType::Color) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  float f[4];
  readFloats(e, index, f);
  auto c = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return std::uint32_t(v * 255.0f + 0.5f);
  };
  return c(f[3]) << 24 | c(f[0]) << 16 | c(f[1]) << 8 | c(f[2]);
}

}  // namespace

void readElementFloats(const VertexInput::Element& e, std::uint32_t index, float out[4]) {
  readFloats(e, index, out);
}

// Fails when a bound element's stream has no data or a zero stride, or when no usage-0 position is
// bound. Unhandled usages and coordinate sets past kMaxTextureCoordSets are skipped before their
// stream is touched. A later element for the same slot replaces an earlier one.
bool compileVertexInput(const VertexDeclaration& decl, const StreamView* streams,
                        VertexInput& out) {
  out = VertexInput{};
  out.vertexLimit = std::numeric_limits<std::uint64_t>::max();
  for (const VertexElement& el : decl.elements()) {
    VertexInput::Element* slot = nullptr;
    switch (el.usage) {
      case DeclUsage::Position:
        if (el.usageIndex == 0) slot = &out.position;
        break;
      case DeclUsage::PositionT:
        if (el.usageIndex == 0) { slot = &out.position; out.pretransformed = true; }
        break;
      case DeclUsage::Normal: if (el.usageIndex == 0) slot = &out.normal; break;
      case DeclUsage::Color:
        if (el.usageIndex == 0) { slot = &out.diffuse; out.hasDiffuse = true; }
        if (el.usageIndex == 1) { slot = &out.specular; out.hasSpecular = true; }
        break;
      case DeclUsage::PSize: slot = &out.pointSize; break;
      case DeclUsage::Fog: slot = &out.fog; break;
      case DeclUsage::TexCoord:
        if (el.usageIndex < kMaxTextureCoordSets) slot = &out.tex[el.usageIndex];
        break;
      default: break;
    }
    if (!slot) continue;
    const StreamView& s = streams[el.stream];
    if (!s.data || s.stride == 0) return false;
    std::size_t end = std::size_t(el.offset) + declTypeSize(el.type);
    // Vertices whose element lies fully inside the stream.
    std::uint64_t limit = s.size < end ? 0 : (s.size - end) / s.stride + 1;
    // The limit is the least over all bound elements. For example, with a stream of 100 bytes, an
    // element ending 24 bytes into a vertex and a stride of 32, (100 - 24) / 32 + 1 = 3. That
    // covers the vertices at 0, 32 and 64; a fourth would end at 120.
    out.vertexLimit = std::min(out.vertexLimit, limit);
    slot->base = s.data + el.offset;
    slot->stride = s.stride;
    slot->type = el.type;
    slot->present = true;
    if (el.usage == DeclUsage::TexCoord) out.texComponents[el.usageIndex] = declTypeComponents(el.type);
  }
  if (!out.position.present) return false;
  return true;
}

// Each index from first to first + count - 1 is read as given. The vertexLimit from
// compileVertexInput bounds the indices whose elements lie inside the streams.
void fetchVertices(const VertexInput& in, std::uint32_t first, std::uint32_t count,
                   TransformedVertex* out) {
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t index = first + i;
    TransformedVertex& v = out[i];
    readFloats(in.position, index, v.pos);
    if (in.normal.present) {
      float n[4];
      readFloats(in.normal, index, n);
      v.normal[0] = n[0]; v.normal[1] = n[1]; v.normal[2] = n[2];
    } else {
      v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    }
    // A missing diffuse colour reads as opaque white.
    v.diffuse = in.diffuse.present ? readColor(in.diffuse, index) : 0xFFFFFFFFU;
    // Without a specular colour there is no fog either (opaque specular alpha).
    v.specular = in.specular.present ? readColor(in.specular, index) : 0xFF000000U;
    float scratch[4];
    if (in.pointSize.present) { readFloats(in.pointSize, index, scratch); v.pointSize = scratch[0]; }
    else v.pointSize = -1.0f;  // use the render state
    if (in.fog.present) { readFloats(in.fog, index, scratch); v.fog = scratch[0]; }
    else v.fog = 1.0f;
    v.outside = 0;
    for (int t = 0; t < kMaxTextureCoordSets; ++t) {
      if (in.tex[t].present) {
        readFloats(in.tex[t], index, v.tex[t]);
        // Missing components of a texture coordinate read as 0 except the last.
        if (in.tex[t].type == DeclType::Float1 || in.tex[t].type == DeclType::Float2 ||
            in.tex[t].type == DeclType::Float3)
          v.tex[t][3] = 1.0f;
      } else {
        v.tex[t][0] = v.tex[t][1] = v.tex[t][2] = 0.0f;
        v.tex[t][3] = 1.0f;
      }
    }
  }
}

}  // namespace vexlor::platform::gpu::soft
