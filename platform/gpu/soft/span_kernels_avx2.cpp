// The row kernels built for AVX2 (eight pixels per step). This file alone is compiled
// with -mavx2; it is only called after the processor has been asked.
#include "platform/gpu/soft/span_kernels.h"

#if defined(__AVX2__)
#include "platform/gpu/soft/span_kernels_impl.h"
#endif

namespace vexlor::platform::gpu::soft::detail {

const SpanKernels* avx2Kernels() {
#if defined(__AVX2__)
  static const SpanKernels table = Kernels<8>::table("avx2");
  return &table;
#else
  return nullptr;
#endif
}

}  // namespace vexlor::platform::gpu::soft::detail
