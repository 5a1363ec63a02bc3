#include "platform/gpu/soft/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vexlor::platform::gpu::soft {

namespace {

inline std::int64_t floorDiv(std::int64_t n, std::int64_t d) {  // d > 0
  // Edges of on-screen triangles nearly always fit 32 bits, where dividing costs a fraction
  // of the 64-bit division; the quotient is the same.
  constexpr std::int64_t kHalf = std::int64_t(1) << 30;
  if (n > -kHalf && n < kHalf && d < kHalf) {
    const std::int32_t n32 = std::int32_t(n), d32 = std::int32_t(d);
    return n32 >= 0 ? n32 / d32 : -((-n32 + d32 - 1) / d32);
  }
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

}  // namespace

void rasterizeTriangleRows(const TriangleEdges& e, const ClipRect& clip, RowsFn rows,
                           const PixelContext& ctx, const Gradients& g) {
  constexpr int kBatch = 64;
  int x0[kBatch], x1[kBatch];
  int y0 = std::max(e.yMin, clip.y0), y1 = std::min(e.yMax, clip.y1 - 1);
  // Pixel x of row y is covered when a x + b y + c >= bias for every edge. A horizontal
  // edge (a = 0) only bounds the rows: n(y) = b y + c - bias >= 0.
  for (int i = 0; i < 3 && y0 <= y1; ++i) {
    if (e.a[i] != 0) continue;
    const std::int64_t n = e.b[i] * y0 + e.c[i] - e.bias[i];
    if (e.b[i] > 0) {
      if (n < 0) y0 = int(std::min<std::int64_t>(y1 + 1, y0 + (-n + e.b[i] - 1) / e.b[i]));
    } else if (e.b[i] < 0) {
      y1 = n < 0 ? y0 - 1 : int(std::min<std::int64_t>(y1, y0 + n / -e.b[i]));
    } else if (n < 0) {
      y1 = y0 - 1;
    }
  }
  if (y0 > y1) return;
  // The others bound the left (a > 0) or the right (a < 0) end of each row. For each,
  // n(y) = q |a| + r with 0 <= r < |a| is carried from row to row exactly, which gives the
  // row's bound without a division: ceil(-n / a) on the left, floor(n / -a) on the right.
  struct Walk {
    std::int64_t q, r, d, stepQ, stepR;
    void next() {
      q += stepQ;
      r += stepR;
      const bool carry = r >= d;
      q += carry;
      r -= carry ? d : 0;
    }
  } left[3], right[3];
  int lefts = 0, rights = 0;
  for (int i = 0; i < 3; ++i) {
    if (e.a[i] == 0) continue;
    Walk& w = e.a[i] > 0 ? left[lefts++] : right[rights++];
    const std::int64_t n = e.b[i] * y0 + e.c[i] - e.bias[i];
    w.d = e.a[i] > 0 ? e.a[i] : -e.a[i];
    w.q = floorDiv(n, w.d);
    w.r = n - w.q * w.d;
    w.stepQ = floorDiv(e.b[i], w.d);
    w.stepR = e.b[i] - w.stepQ * w.d;
  }
  for (int first = y0; first <= y1; first += kBatch) {
    const int count = std::min(kBatch, y1 - first + 1);
    for (int k = 0; k < count; ++k) {
      std::int64_t lo = clip.x0, hi = std::int64_t(clip.x1) - 1;
      for (int j = 0; j < lefts; ++j) {
        lo = std::max(lo, -left[j].q);
        left[j].next();
      }
      for (int j = 0; j < rights; ++j) {
        hi = std::min(hi, right[j].q);
        right[j].next();
      }
      x0[k] = lo <= hi ? int(lo) : 0;
      x1[k] = lo <= hi ? int(hi) + 1 : 0;
    }
    rows(ctx, g, first, count, x0, x1);
  }
}

void rasterizeLine(float fx0, float fy0, float fx1, float fy1, const ClipRect& clip,
                   SpanFn span, const PixelContext& ctx, const Gradients& g) {
  double x0 = fx0, y0 = fy0, x1 = fx1, y1 = fy1;
  double dx = x1 - x0, dy = y1 - y0;
  bool xMajor = std::fabs(dx) >= std::fabs(dy);
  // Walk the major axis: a pixel is lit when the line leaves its diamond, which happens
  // for the columns between the start's diamond and the one holding the end point.
  double a0 = xMajor ? x0 : y0, a1 = xMajor ? x1 : y1;
  double b0 = xMajor ? y0 : x0;
  double d = a1 - a0;
  if (d == 0) return;
  double slope = (xMajor ? dy : dx) / d;
  long long first, last;  // inclusive, in walking order
  int step;
  if (d > 0) {
    first = (long long)std::floor(a0 + 0.5);
    last = (long long)std::ceil(a1 - 0.5) - 1;
    step = 1;
    if (last < first) return;
  } else {
    first = (long long)std::ceil(a0 - 0.5);
    last = (long long)std::floor(a1 + 0.5) + 1;
    step = -1;
    if (last > first) return;
  }
  long long lo = std::min(first, last), hi = std::max(first, last);
  // Stay within the clip rectangle along the major axis.
  long long cMin = xMajor ? clip.x0 : clip.y0, cMax = (xMajor ? clip.x1 : clip.y1) - 1;
  lo = std::max(lo, cMin);
  hi = std::min(hi, cMax);
  (void)step;
  for (long long c = lo; c <= hi; ++c) {
    double minor = b0 + (double(c) - a0) * slope;
    long long m = (long long)std::floor(minor + 0.5);
    int px = int(xMajor ? c : m), py = int(xMajor ? m : c);
    if (px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1) continue;
    span(ctx, g, py, px, px + 1);
  }
}

void rasterizePoint(float x, float y, float size, const ClipRect& clip, SpanFn span,
                    const PixelContext& ctx, const Gradients& g) {
  float h = std::max(size, 1.0f) * 0.5f;
  int px0 = int(std::ceil(double(x) - h - 0.0)), px1 = int(std::ceil(double(x) + h));
  int py0 = int(std::ceil(double(y) - h)), py1 = int(std::ceil(double(y) + h));
  // Centres exactly on the left/top edge are in, on the right/bottom edge out.
  px0 = std::max(px0, clip.x0);
  py0 = std::max(py0, clip.y0);
  px1 = std::min(px1, clip.x1);
  py1 = std::min(py1, clip.y1);
  for (int py = py0; py < py1; ++py)
    if (px0 < px1) span(ctx, g, py, px0, px1);
}

}  // namespace vexlor::platform::gpu::soft
