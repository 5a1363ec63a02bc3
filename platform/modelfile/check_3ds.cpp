// 3DS files: a tree of chunks (id, size, payload). Every chunk must fit inside its parent,
// and the chunks whose counts Assimp sizes its arrays by (vertex, face, texture-coordinate
// and face-material lists, keyframe tracks) must hold what they count. Face corners must
// name existing vertices and material groups existing faces. Chunks Assimp does not read
// are only held to their parent's bounds.
#include <cstring>

#include "platform/modelfile/checks.h"

namespace vexlor::platform::modelfile::detail {

namespace {

constexpr int kMaxDepth = 16;

enum : uint16_t {
  kMain = 0x4D4D,
  kEditor = 0x3D3D,
  kObject = 0x4000,
  kTriMesh = 0x4100,
  kPoints = 0x4110,
  kFaces = 0x4120,
  kFaceMaterial = 0x4130,
  kSmoothing = 0x4150,
  kTexCoords = 0x4140,
  kMaterial = 0xAFFF,
  kKeyframer = 0xB000,
  kFirstNode = 0xB001,
  kLastNode = 0xB007,
  kFirstTrack = 0xB020,
  kLastTrack = 0xB029,
};

bool isColorOrAmount(uint16_t id) { return (id >= 0xA010 && id <= 0xA0FF) || id == 0xA100; }
bool isTextureMap(uint16_t id) { return id >= 0xA200 && id <= 0xA3FF; }

struct Walk {
  const uint8_t* d;
  std::string& error;

  bool fail(const char* what) {
    error = std::string("3DS file ") + what;
    return false;
  }

  // A zero-terminated string at the start of [at, end): its length with the zero.
  bool string(size_t at, size_t end, size_t& length) {
    const void* zero = std::memchr(d + at, 0, end - at);
    if (!zero) return fail("has a name without its end");
    length = size_t(static_cast<const uint8_t*>(zero) - (d + at)) + 1;
    return true;
  }

  // The chunks in [at, end), read as children of `parent`.
  bool chunks(size_t at, size_t end, uint16_t parent, int depth) {
    if (depth > kMaxDepth) return fail("nests its chunks too deeply");
    while (at < end) {
      if (end - at < 6) return fail("is truncated inside a chunk header");
      const uint16_t id = le16(d + at);
      const uint32_t length = le32(d + at + 2);
      if (length < 6 || length > end - at) return fail("is truncated: a chunk runs past its parent");
      if (!chunk(id, at + 6, at + length, parent, depth)) return false;
      at += length;
    }
    return true;
  }

  // Counts of the mesh being walked.
  uint32_t points = 0, faces = 0, texCoords = 0, highestCorner = 0;
  bool anyFace = false;

  bool chunk(uint16_t id, size_t at, size_t end, uint16_t parent, int depth) {
    const size_t payload = end - at;
    switch (id) {
      case kMain:
      case kEditor:
      case kMaterial:
      case kKeyframer:
        return chunks(at, end, id, depth + 1);
      case kObject: {
        size_t name = 0;
        if (!string(at, end, name)) return false;
        return chunks(at + name, end, id, depth + 1);
      }
      case kTriMesh: {
        if (parent != kObject) return true;
        points = faces = texCoords = highestCorner = 0;
        anyFace = false;
        if (!chunks(at, end, id, depth + 1)) return false;
        if (anyFace && highestCorner >= points) return fail("has a face with a vertex index out of range");
        if (texCoords && texCoords < points) return fail("has fewer texture coordinates than vertices");
        return true;
      }
      case kPoints:
      case kTexCoords: {
        if (parent != kTriMesh) return true;
        if (payload < 2) return fail("is truncated inside a vertex list");
        const uint32_t count = le16(d + at);
        if (uint64_t(count) * (id == kPoints ? 12 : 8) > payload - 2) return fail("has a vertex list longer than its chunk");
        (id == kPoints ? points : texCoords) = count;
        return true;
      }
      case kFaces: {
        if (parent != kTriMesh) return true;
        if (payload < 2) return fail("is truncated inside a face list");
        faces = le16(d + at);
        if (uint64_t(faces) * 8 > payload - 2) return fail("has a face list longer than its chunk");
        for (uint32_t f = 0; f < faces; ++f)
          for (int c = 0; c < 3; ++c) {
            const uint32_t corner = le16(d + at + 2 + size_t(f) * 8 + size_t(c) * 2);
            if (corner > highestCorner) highestCorner = corner;
          }
        anyFace = faces > 0;
        return chunks(at + 2 + size_t(faces) * 8, end, id, depth + 1);
      }
      case kFaceMaterial: {
        if (parent != kFaces) return true;
        size_t name = 0;
        if (!string(at, end, name)) return false;
        if (payload - name < 2) return fail("is truncated inside a face material list");
        const uint32_t count = le16(d + at + name);
        if (uint64_t(count) * 2 > payload - name - 2) return fail("has a face material list longer than its chunk");
        for (uint32_t i = 0; i < count; ++i)
          if (le16(d + at + name + 2 + size_t(i) * 2) >= faces) return fail("has a face material for a face that does not exist");
        return true;
      }
      case kSmoothing:
        if (parent == kFaces && uint64_t(faces) * 4 > payload) return fail("has a smoothing list shorter than its faces");
        return true;
      default:
        break;
    }
    if ((parent == kMaterial && (isColorOrAmount(id) || isTextureMap(id))))
      return chunks(at, end, id, depth + 1);
    if (parent == kKeyframer && id >= kFirstNode && id <= kLastNode) return chunks(at, end, id, depth + 1);
    if (parent >= kFirstNode && parent <= kLastNode && id >= kFirstTrack && id <= kLastTrack) {
      // flags, eight unknown bytes, key count; each key at least a frame number and flags
      if (payload < 14) return fail("is truncated inside a keyframe track");
      const uint32_t keys = le32(d + at + 10);
      if (uint64_t(keys) * 6 > payload - 14) return fail("has a keyframe track longer than its chunk");
    }
    return true;
  }
};

}  // namespace

bool check3ds(const uint8_t* data, size_t size, std::string& error) {
  if (size < 6 || le16(data) != kMain) {
    error = "3DS file does not start with a 3DS main chunk";
    return false;
  }
  Walk walk{data, error};
  return walk.chunks(0, size, 0, 0);
}

}  // namespace vexlor::platform::modelfile::detail
