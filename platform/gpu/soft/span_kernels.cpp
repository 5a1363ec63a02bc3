// The portable row kernels (four pixels per step), the choice of set, and the one-texel
// fallback the kernels share.
#include "platform/gpu/soft/span_kernels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/soft/span_kernels_impl.h"

namespace vexlor::platform::gpu::soft {

// If either coordinate is non-finite, both are reset before sampling.
std::uint32_t pointTexelAt(const SamplerView& s, const MipLevelView& l, float u, float v) {
  if (!std::isfinite(u) || !std::isfinite(v)) u = v = 0.0f;
  return sampling::pointTexel(s, l, u, v);
}

std::uint32_t linearTexelAt(const SamplerView& s, const MipLevelView& l, float u, float v) {
  if (!std::isfinite(u) || !std::isfinite(v)) u = v = 0.0f;
  return sampling::sampleLevel(s, l, u, v, TextureFilter::Linear);
}

namespace detail {

// The table is built on the first call and holds the four-pixel instantiations.
const SpanKernels& portableKernels() {
  static const SpanKernels table = Kernels<4>::table("portable");
  return table;
}

}  // namespace detail

namespace {

bool hasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The environment value must equal "portable" exactly; any other value leaves the AVX2 choice in
// place. AVX2 is chosen only when the processor reports it and avx2Kernels returned a set.
const SpanKernels* chooseKernels() {
  const SpanKernels* avx2 = hasAvx2() ? detail::avx2Kernels() : nullptr;
  const char* wanted = std::getenv("VEXLOR_SIMD");
  if (wanted && std::strcmp(wanted, "portable") == 0) return &detail::portableKernels();
  return avx2 ? avx2 : &detail::portableKernels();
}

// This is a function-local pointer, set once by chooseKernels. selectSpanKernels reassigns it, and
// later spanKernels calls see the new set.
const SpanKernels*& current() {
  static const SpanKernels* k = chooseKernels();
  return k;
}

}  // namespace

const SpanKernels& spanKernels() { return *current(); }

// Strings are compared before current() is changed, so a name that is rejected leaves the set in
// use as it was.
bool selectSpanKernels(const char* name) {
  if (std::strcmp(name, "portable") == 0) {
    current() = &detail::portableKernels();
    return true;
  }
  if (std::strcmp(name, "avx2") == 0 && hasAvx2() && detail::avx2Kernels()) {
    current() = detail::avx2Kernels();
    return true;
  }
  return false;
}

}  // namespace vexlor::platform::gpu::soft
