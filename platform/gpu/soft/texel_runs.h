// What the software device keeps with a surface (Surface::deviceCache): for a texture
// level drawn texel for pixel again and again, its rows as runs of equal texels, so that
// a glyph or a flat sprite draws each run once (a clear run not at all) instead of texel
// by texel; and for an X8R8G8B8 render target, whether every unused byte is known to be
// opaque, so that pixels a copy leaves as they are need no look.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/gpu/resources.h"
#include "platform/gpu/soft/texture_sampler.h"

namespace vexlor::platform::gpu::soft {

// A row's texels begin <= x < end all equal `texel` (as the level holds it).
struct TexelRun {
  std::uint16_t begin, end;
  std::uint32_t texel;
};

// The rows of one level as runs: each row's runs cover it from 0 to its width, in order.
class TexelRuns {
 public:
  // Null when the level is too large to index or its runs are too short to gain anything
  // (on average under kMinMeanRun texels).
  static std::unique_ptr<TexelRuns> build(const MipLevelView& level);
  static constexpr int kMinMeanRun = 4;

  // The first run of row y that ends after column x (x inside the row).
  const TexelRun* at(int y, int x) const {
    const TexelRun* r = runs_.data() + blocks_[block(y, x)];
    while (r->end <= x) ++r;
    return r;
  }

 private:
  std::size_t block(int y, int x) const {
    return std::size_t(y) * std::size_t(blocksPerRow_) + std::size_t(x >> kBlockShift);
  }
  static constexpr int kBlockShift = 3;  // a start index every 8 texels: a short walk to x
  std::vector<TexelRun> runs_;
  std::vector<std::uint32_t> blocks_;    // per row and block: its first run ending inside it
  int blocksPerRow_ = 0;
};

// One small rectangle of a level (a glyph's cell, as text draws it again and again) as its
// rows' runs of equal texels, packed one after the other: drawing it walks one short list
// instead of looking each row up in the level's runs.
struct InkSpan {
  std::uint8_t y, x, n;  // row and first column inside the rectangle, texels in the run
  std::uint8_t texel;    // which of the rectangle's texels
};
struct RectInk {
  std::vector<InkSpan> all;  // every run of every row, row by row
  std::vector<InkSpan> lit;  // the runs whose texels have a non-zero alpha byte
  // Its distinct texels: glyph cells have one or two (ink, and an opaque background).
  static constexpr int kMaxTexels = 4;
  std::uint32_t texels[kMaxTexels];
  int texelCount = 0;
};

class SoftSurfaceCache final : public SurfaceCache {
 public:
  // The surface's cache, made when missing.
  static SoftSurfaceCache& of(Surface& s);
  // (typeid rather than dynamic_cast: this runs for every draw, and the class is final.)
  static SoftSurfaceCache* find(const Surface& s) {
    SurfaceCache* c = s.deviceCache();
    return c && typeid(*c) == typeid(SoftSurfaceCache) ? static_cast<SoftSurfaceCache*>(c) : nullptr;
  }

  // The runs of texture level `level` (which is s's pixels as the sampler reads them),
  // once it has been asked for them a few times unchanged; null until then, or when
  // runs do not pay.
  const TexelRuns* runs(const MipLevelView& level);
  // The runs of the w x h texels from (x, y) of `level` (inside it), kept for the next
  // draw of the same rectangle; null when the rectangle is larger than kMaxInkSide or
  // holds more than RectInk::kMaxTexels distinct texels (shading each run anew would then
  // cost more than the level's runs save).
  RectInk* ink(const MipLevelView& level, int x, int y, int w, int h);
  static constexpr int kMaxInkSide = 64;

  // The texels changed: runs made from them go.
  void forgetRuns() {
    uses_ = 0;
    built_ = false;
    runs_.reset();
    // (This runs for every draw into a render target: nothing to do is the common case.)
    if (!inks_.empty()) {
      inks_.clear();
      for (Recent& r : recent_) r = Recent{};
    }
  }

  // X8R8G8B8 only: every pixel's unused byte is 0xFF.
  bool opaqueUnused = false;

 private:
  static constexpr int kUsesBeforeRuns = 3;
  int uses_ = 0;
  bool built_ = false;
  std::unique_ptr<TexelRuns> runs_;
  // Rectangles by x, y, w and h; dropped together when there are too many.
  static constexpr std::size_t kMaxInks = 2048;
  std::unordered_map<std::uint64_t, RectInk> inks_;
  // The map's recent finds, by a hash of the key (the map's nodes stay where they are).
  struct Recent {
    std::uint64_t key = 0;  // 0: empty (no rectangle is 0 wide)
    RectInk* ink = nullptr;
  };
  static constexpr int kRecentBits = 9;
  Recent recent_[1 << kRecentBits];
};

// The device wrote pixels of a render target itself, keeping unused bytes opaque (as all
// its writes do): runs made from the old pixels go, the opaque fact stays, and becomes
// true when an X8R8G8B8 surface was written whole.
void markWrittenByDevice(Surface& s, bool whole);

}  // namespace vexlor::platform::gpu::soft
