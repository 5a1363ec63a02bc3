/*
 * Keeps, per surface, what the texel copy reuses: a level's rows as runs of equal texels with a
 * start index every 8 texels, small rectangles' runs keyed by position and size, and the X8R8G8B8
 * target's opaque-unused flag. runs() scans a level only after repeated asks, ink() fronts its map
 * with a small hashed table of recent finds, and markWrittenByDevice drops both when the device
 * rewrites pixels while keeping the opaque flag.
 */
#include "platform/gpu/soft/texel_runs.h"

namespace vexlor::platform::gpu::soft {

std::unique_ptr<TexelRuns> TexelRuns::build(const MipLevelView& l) {
  // Run bounds are 16-bit, so a width above 0xFFFF cannot be held.
  if (!l.texels || l.width <= 0 || l.height <= 0 || l.width > 0xFFFF) return nullptr;
  const std::size_t texels = std::size_t(l.width) * std::size_t(l.height);
  auto out = std::make_unique<TexelRuns>();
  std::vector<TexelRun>& runs = out->runs_;
  // One block per 8 columns, rounded up: width 20 gives (20 + 7) >> 3 = 3.
  out->blocksPerRow_ = (l.width + (1 << kBlockShift) - 1) >> kBlockShift;
  out->blocks_.resize(std::size_t(out->blocksPerRow_) * std::size_t(l.height));
  for (int y = 0; y < l.height; ++y) {
    const std::uint32_t* row = l.texels + std::size_t(y) * std::size_t(l.pitch);
    const std::size_t first = runs.size();
    for (int x = 0; x < l.width;) {
      const std::uint32_t t = row[x];
      int end = x + 1;
      while (end < l.width && row[end] == t) ++end;
      runs.push_back(TexelRun{std::uint16_t(x), std::uint16_t(end), t});
      x = end;
    }
    // Short runs cost more to walk than the texels they stand for.
    if (runs.size() * kMinMeanRun > texels) return nullptr;
    std::size_t r = first;
    for (int b = 0; b < out->blocksPerRow_; ++b) {
      while (runs[r].end <= (b << kBlockShift)) ++r;
      out->blocks_[std::size_t(y) * std::size_t(out->blocksPerRow_) + std::size_t(b)] = std::uint32_t(r);
    }
  }
  runs.shrink_to_fit();
  return out;
}

SoftSurfaceCache& SoftSurfaceCache::of(Surface& s) {
  if (SoftSurfaceCache* c = find(s)) return *c;
  auto made = std::make_unique<SoftSurfaceCache>();
  SoftSurfaceCache& c = *made;
  s.setDeviceCache(std::move(made));
  return c;
}

const TexelRuns* SoftSurfaceCache::runs(const MipLevelView& level) {
  if (built_) return runs_.get();
  // Texels that change before they are drawn a few times are not worth the scan.
  if (++uses_ < kUsesBeforeRuns) return nullptr;
  runs_ = TexelRuns::build(level);
  built_ = true;
  return runs_.get();
}

RectInk* SoftSurfaceCache::ink(const MipLevelView& l, int x, int y, int w, int h) {
  if (w > kMaxInkSide || h > kMaxInkSide || w <= 0 || h <= 0 || l.width > 0xFFFF || l.height > 0xFFFF) return nullptr;
  // w is at least 1, so no key is 0, the empty mark of Recent.
  const std::uint64_t key = std::uint64_t(std::uint16_t(x)) | std::uint64_t(std::uint16_t(y)) << 16 |
                            std::uint64_t(w) << 32 | std::uint64_t(h) << 48;
  // The top 9 bits of the product pick one of the 512 slots.
  Recent& recent = recent_[(key * 0x9E3779B97F4A7C15ULL) >> (64 - kRecentBits)];
  if (recent.key == key) return recent.ink;
  if (auto found = inks_.find(key); found != inks_.end()) {
    // A count above kMaxTexels marks a rectangle already found too varied.
    RectInk* kept = found->second.texelCount <= RectInk::kMaxTexels ? &found->second : nullptr;
    recent = Recent{key, kept};
    return kept;
  }
  if (inks_.size() >= kMaxInks) {
    // Recent entries point into the map, so they go with it.
    inks_.clear();
    for (Recent& r : recent_) r = Recent{};
  }
  RectInk& ink = inks_[key];
  // Left null if the scan gives up below.
  recent = Recent{key, nullptr};
  for (int row = 0; row < h; ++row) {
    const std::uint32_t* t = l.texels + std::size_t(y + row) * std::size_t(l.pitch) + std::size_t(x);
    for (int a = 0; a < w;) {
      int b = a + 1;
      while (b < w && t[b] == t[a]) ++b;
      int k = 0;
      while (k < ink.texelCount && ink.texels[k] != t[a]) ++k;
      if (k == ink.texelCount) {
        if (k == RectInk::kMaxTexels) {
          // Kept as too varied (empty), so that it is not scanned again.
          ink.texelCount = RectInk::kMaxTexels + 1;
          ink.all.clear();
          ink.lit.clear();
          return nullptr;
        }
        ink.texels[ink.texelCount++] = t[a];
      }
      const InkSpan span{std::uint8_t(row), std::uint8_t(a), std::uint8_t(b - a), std::uint8_t(k)};
      ink.all.push_back(span);
      if (t[a] >> 24) ink.lit.push_back(span);
      a = b;
    }
  }
  ink.all.shrink_to_fit();
  ink.lit.shrink_to_fit();
  recent.ink = &ink;
  return &ink;
}

void markWrittenByDevice(Surface& s, bool whole) {
  SoftSurfaceCache* c = SoftSurfaceCache::find(s);
  // Either written whole, or already known opaque before this write.
  const bool opaque = s.format() == Format::X8R8G8B8 && (whole || (c && c->opaqueUnused));
  if (!opaque) {
    s.markModified();
    return;
  }
  if (!c) {
    s.markModified();
    SoftSurfaceCache::of(s).opaqueUnused = true;
    return;
  }
  // The pixels changed: runs made from them go; the unused bytes stayed opaque.
  c->forgetRuns();
  c->opaqueUnused = true;
  s.markModifiedKeepingCache();
}

}  // namespace vexlor::platform::gpu::soft
