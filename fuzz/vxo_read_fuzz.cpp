// Arbitrary bytes as a VXO model: the reader, then (for what it accepts) the object's
// lists and bounds as a load builds them, and a write and re-read that must give the same
// image again.
#include <cstddef>
#include <cstdint>

#include "scene3d/object/vxo.h"

using namespace vexlor::object;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<Object> o = vxo::read(data, size);
  if (!o) return 0;
  // What a load does next walks every frame and every vertex the file gave.
  o->buildLists();
  bindBones(*o, FrameNames(*o));
  computeBounds(*o);
  const std::vector<std::uint8_t> image = vxo::write(*o);
  std::unique_ptr<Object> again = vxo::read(image.data(), image.size());
  if (!again || vxo::write(*again) != image) __builtin_trap();
  return 0;
}
