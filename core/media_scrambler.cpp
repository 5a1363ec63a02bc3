#include "core/media_scrambler.h"

namespace vexlor {

MediaScrambler::MediaScrambler(int key) : key_(key) {
  if (key == 0) return;
  // Eight printable characters from a small generator seeded with the key.
  std::uint32_t state = static_cast<std::uint32_t>(key);
  for (int i = 0; i < 8; ++i) {
    state = state * 1103515245u + 12345u;
    keyText_ += static_cast<char>('!' + (state >> 16) % 94);
  }
}

void MediaScrambler::walk(std::string& bytes, bool up) const {
  if (key_ == 0 || bytes.empty()) return;
  const size_t stride = bytes.size() / 1024 > 0 ? bytes.size() / 1024 : 1;
  size_t visit = 0;
  for (size_t i = 0; i < bytes.size(); i += stride, ++visit) {
    // Shift counts 1..94, never 0 or 256, so every visited byte changes.
    const unsigned shift = static_cast<unsigned char>(keyText_[visit % keyText_.size()]) - 32u;
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    b = static_cast<unsigned char>(up ? b + shift : b - shift);  // wraps between 255 and 0
    bytes[i] = static_cast<char>(b);
  }
}

}  // namespace vexlor
