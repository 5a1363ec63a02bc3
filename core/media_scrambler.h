// The media scrambler: a keyed byte transform that protects a program's media files on
// disk. Relocking and unlocking are exact inverses; key 0 leaves data untouched.
#pragma once

#include <cstdint>
#include <string>

namespace vexlor {

class MediaScrambler {
 public:
  explicit MediaScrambler(int key);

  void relock(std::string& bytes) const { walk(bytes, true); }
  void unlock(std::string& bytes) const { walk(bytes, false); }
  const std::string& keyText() const { return keyText_; }

 private:
  void walk(std::string& bytes, bool up) const;

  int key_;
  std::string keyText_;  // short printable string derived from the key
};

}  // namespace vexlor
