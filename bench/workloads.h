// The workloads the engine's benchmarks and the peer program (sdl_peer.cpp) both draw,
// so the two produce the very same pixels to compare: a 640 x 480 target, the sprite
// scene, and the textures.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSide = 64;  // textures and sprites are kSide x kSide

// One sprite of the scene: N of them at random places, every fourth one turned and every
// third one scaled, from a small generator of our own.
struct Placement {
  int x, y;     // centre
  float angle;  // degrees, 0 for most
  float scale;  // 1.0 for most
};

struct SceneRandom {
  std::uint32_t state = 0x9E3779B9u;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float unit() { return float(next() >> 8) / 16777216.0f; }
};

inline std::vector<Placement> scene(int count) {
  std::vector<Placement> s;
  SceneRandom r;
  for (int i = 0; i < count; ++i) {
    Placement p;
    p.x = int(r.next() % kWidth);
    p.y = int(r.next() % kHeight);
    p.angle = i % 4 == 0 ? r.unit() * 360.0f : 0.0f;
    p.scale = i % 3 == 0 ? 0.5f + r.unit() : 1.0f;
    s.push_back(p);
  }
  return s;
}

// The sprite texture, a soft disc: opaque in the middle, fading out at the rim, clear in
// the corners.
inline std::uint32_t discTexel(int x, int y) {
  const float dx = float(x) + 0.5f - kSide / 2.0f, dy = float(y) + 0.5f - kSide / 2.0f;
  const float d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0f);
  const float a = d >= 1.0f ? 0.0f : d < 0.7f ? 1.0f : (1.0f - d) / 0.3f;
  const auto alpha = std::uint32_t(a * 255.0f + 0.5f);
  return alpha << 24 | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 4) << 8 | 0xC0;
}

// The blended quad's texture: alpha ramps with x, red with y.
inline std::uint32_t rampTexel(int x, int y) { return std::uint32_t((x * 4) << 24 | (y * 4) << 16 | 0x8040); }

// Where the i-th blended quad goes.
inline int quadX(int i) { return (i * 37) % 570; }
inline int quadY(int i) { return (i * 53) % 410; }

}  // namespace bench
