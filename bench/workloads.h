// The workloads the engine's benchmarks and the peer program (sdl_peer.cpp) both draw,
// so the two produce the very same pixels to compare: a 640 x 480 target, the sprite
// scene, the textures, and the lines of text.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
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

// With `plain`, the same places with no turn and no scale: every sprite unscaled.
inline std::vector<Placement> scene(int count, bool plain = false) {
  std::vector<Placement> s;
  SceneRandom r;
  for (int i = 0; i < count; ++i) {
    Placement p;
    p.x = int(r.next() % kWidth);
    p.y = int(r.next() % kHeight);
    p.angle = i % 4 == 0 ? r.unit() * 360.0f : 0.0f;
    p.scale = i % 3 == 0 ? 0.5f + r.unit() : 1.0f;
    if (plain) p.angle = 0.0f, p.scale = 1.0f;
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

// The text load: a HUD's worth of short strings, 17 to 25 characters of words and
// numbers, each at its own place on the screen (some reach past the right edge), in one
// font file at one size, white, without a background.
constexpr const char* kTextFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kTextFace = "DejaVu Sans";  // the family of that file
constexpr int kTextSize = 16;                      // the engine's size: the cell height
constexpr int kTextLines = 2000;

struct TextLine {
  std::string text;
  int x, y;
};

inline std::vector<TextLine> textLines(int count) {
  static const char* const kWords[] = {"Score", "Lives", "Level", "Health", "Ammo", "Time", "Gold",
                                       "Round", "Wave",  "Best",  "Player", "Bonus", "Keys", "Stage",
                                       "Mana",  "Speed", "Fuel",  "Lap",    "Hits",  "Combo"};
  std::vector<TextLine> lines;
  SceneRandom r;
  for (int i = 0; i < count; ++i) {
    const std::size_t length = 17 + r.next() % 9;
    std::string s;
    while (s.size() < length) {
      if (!s.empty()) s += r.next() % 3 == 0 ? ": " : " ";
      s += r.next() % 4 == 0 ? std::to_string(r.next() % 100000) : kWords[r.next() % 20];
    }
    s.resize(length);
    if (s.back() == ' ') s.back() = '.';
    lines.push_back({s, int(r.next() % (kWidth - 100)), int(r.next() % (kHeight - 16))});
  }
  return lines;
}

}  // namespace bench
