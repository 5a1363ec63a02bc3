// MD2, MD3 and Quake-style MDL: walked in full, since Assimp reads them by the offsets and
// counts their headers state. Every section must lie inside the file, every index inside
// its array, and every normal index inside the 162-entry table the formats share.
#include <cstring>

#include "platform/modelfile/checks.h"

namespace vexlor::platform::modelfile::detail {

namespace {

// Bounds that keep the per-keyframe reading (one Assimp import per keyframe) and the
// arrays it makes modest; real models stay far below them.
constexpr int32_t kMaxKeyframes = 1024;
// Vertex limit shared by MD2 and MDL models and by each MD3 surface.
constexpr int32_t kMaxVertices = 65536;
constexpr int32_t kMaxSurfaces = 256;
constexpr int32_t kMaxTags = 256;
constexpr int32_t kMaxSkins = 256;
// Width and height of an MDL skin are each held to 1..4096, so one skin picture is at most
// 16777216 bytes.
constexpr int32_t kMaxSkinSide = 4096;
// Normal indices are single bytes, so values 162..255 must be rejected.
constexpr uint8_t kNormalTableSize = 162;

// offset + length lies inside a file of `size` bytes.
bool inside(size_t size, uint64_t offset, uint64_t length) {
  // Written as a subtraction rather than offset + length <= size so the sum cannot overflow;
  // testing the offset first keeps size - offset from wrapping. For example, size 100, offset 90
  // and length 20 fails because 20 > 10.
  return offset <= size && length <= size - offset;
}

// Builds messages such as "MD2 file has counts out of range" and returns false, so callers can
// return the result directly.
bool fail(std::string& error, const char* format, const std::string& what) {
  error = std::string(format) + " file " + what;
  return false;
}

// Both bounds are inclusive.
bool countInRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

// Reads a fixed-width name field that need not end in a zero: it stops at the first zero byte or
// after `length` bytes, whichever comes first.
std::string fixedName(const uint8_t* p, size_t length) {
  size_t n = 0;
  while (n < length && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Checks the MD2 header, counts, sections and indices. On success it appends one keyframe name per
// frame and a single region listing every frame's start, since all frames share frameSize.
bool checkMd2(const uint8_t* d, size_t size, FileFacts& facts, std::string& error) {
  const char* kName = "MD2";
  if (size < 68 || std::memcmp(d, "IDP2", 4) != 0) return fail(error, kName, "does not start with an MD2 header");
  if (les32(d + 4) != 8) return fail(error, kName, "has version " + std::to_string(les32(d + 4)) + ", not 8");
  // Counts are read as signed values so negative ones fail the range checks; offsets are unsigned.
  const int32_t frameSize = les32(d + 16), skins = les32(d + 20), vertices = les32(d + 24),
                texCoords = les32(d + 28), triangles = les32(d + 32), glCommands = les32(d + 36),
                frames = les32(d + 40);
  const uint32_t ofsSkins = le32(d + 44), ofsTexCoords = le32(d + 48), ofsTriangles = le32(d + 52),
                 ofsFrames = le32(d + 56), ofsGlCommands = le32(d + 60), ofsEnd = le32(d + 64);
  if (!countInRange(skins, 0, kMaxSkins) || !countInRange(vertices, 1, kMaxVertices) ||
      !countInRange(texCoords, 0, kMaxVertices) || triangles < 1 || glCommands < 0 ||
      !countInRange(frames, 1, kMaxKeyframes))
    return fail(error, kName, "has counts out of range");
  // A frame is a 40-byte header, with its name at bytes 24..39, plus 4 bytes per vertex. For
  // example, 100 vertices need a frameSize of exactly 440.
  if (int64_t(frameSize) != 40 + 4 * int64_t(vertices))
    return fail(error, kName, "has a frame size that does not match its vertex count");
  // Every product is taken in 64 bits so large counts cannot wrap before inside() compares them
  // with the file size.
  if (!inside(size, ofsSkins, uint64_t(skins) * 64) ||
      !inside(size, ofsTexCoords, uint64_t(texCoords) * 4) ||
      !inside(size, ofsTriangles, uint64_t(triangles) * 12) ||
      !inside(size, ofsFrames, uint64_t(frames) * uint64_t(frameSize)) ||
      !inside(size, ofsGlCommands, uint64_t(glCommands) * 4) || ofsEnd > size)
    return fail(error, kName, "is truncated: a section lies past its end");

  for (int32_t t = 0; t < triangles; ++t) {
    // Each triangle is 12 bytes: three 16-bit vertex indices, then three 16-bit texture-coordinate
    // indices at byte 6.
    const uint8_t* tri = d + ofsTriangles + size_t(t) * 12;
    for (int c = 0; c < 3; ++c) {
      if (le16(tri + 2 * c) >= uint32_t(vertices)) return fail(error, kName, "has a triangle with a vertex index out of range");
      // Texture-coordinate indices are checked only when the file declares texture coordinates.
      if (texCoords > 0 && le16(tri + 6 + 2 * c) >= uint32_t(texCoords))
        return fail(error, kName, "has a triangle with a texture-coordinate index out of range");
    }
  }
  FileFacts::Region region{size_t(frameSize), {}};
  for (int32_t f = 0; f < frames; ++f) {
    const size_t at = ofsFrames + size_t(f) * size_t(frameSize);
    for (int32_t v = 0; v < vertices; ++v)
      if (d[at + 40 + size_t(v) * 4 + 3] >= kNormalTableSize) return fail(error, kName, "has a normal index out of range");
    facts.keyframeNames.push_back(fixedName(d + at + 24, 16));
    region.starts.push_back(at);
  }
  facts.keyframeRegions.push_back(std::move(region));
  return true;
}

// Checks the MD3 header, the per-frame records and the per-frame tag blocks, then walks the chain
// of surfaces, each with its own header. It appends regions for frame records, tags when present,
// and each surface's vertices, all with one start per frame.
bool checkMd3(const uint8_t* d, size_t size, FileFacts& facts, std::string& error) {
  const char* kName = "MD3";
  if (size < 108 || std::memcmp(d, "IDP3", 4) != 0) return fail(error, kName, "does not start with an MD3 header");
  if (les32(d + 4) != 15) return fail(error, kName, "has version " + std::to_string(les32(d + 4)) + ", not 15");
  const int32_t frames = les32(d + 76), tags = les32(d + 80), surfaces = les32(d + 84);
  const uint32_t ofsFrames = le32(d + 92), ofsTags = le32(d + 96), ofsSurfaces = le32(d + 100),
                 ofsEnd = le32(d + 104);
  if (!countInRange(frames, 1, kMaxKeyframes) || !countInRange(tags, 0, kMaxTags) ||
      !countInRange(surfaces, 0, kMaxSurfaces))
    return fail(error, kName, "has counts out of range");
  // Tags are stored per frame. For example, 10 frames of 3 tags need 10 * 3 * 112 = 3360 bytes
  // from ofsTags.
  if (!inside(size, ofsFrames, uint64_t(frames) * 56) ||
      !inside(size, ofsTags, uint64_t(frames) * uint64_t(tags) * 112) || ofsEnd > size)
    return fail(error, kName, "is truncated: a section lies past its end");

  // Region lengths are one 56-byte frame record and one frame's block of tags * 112 bytes.
  FileFacts::Region frameRegion{56, {}}, tagRegion{size_t(tags) * 112, {}};
  for (int32_t f = 0; f < frames; ++f) {
    facts.keyframeNames.push_back(fixedName(d + ofsFrames + size_t(f) * 56 + 40, 16));
    frameRegion.starts.push_back(ofsFrames + size_t(f) * 56);
    tagRegion.starts.push_back(ofsTags + size_t(f) * size_t(tags) * 112);
  }
  facts.keyframeRegions.push_back(std::move(frameRegion));
  // A model without tags adds no tag region.
  if (tags > 0) facts.keyframeRegions.push_back(std::move(tagRegion));

  // Offsets inside a surface count from the surface's start, which is why every check below adds
  // `at`.
  uint64_t at = ofsSurfaces;
  for (int32_t s = 0; s < surfaces; ++s) {
    if (!inside(size, at, 108)) return fail(error, kName, "is truncated: a surface lies past its end");
    const uint8_t* surface = d + at;
    if (std::memcmp(surface, "IDP3", 4) != 0) return fail(error, kName, "has a surface without its header");
    const int32_t surfaceFrames = les32(surface + 72), shaders = les32(surface + 76),
                  vertices = les32(surface + 80), triangles = les32(surface + 84);
    const uint32_t ofsTriangles = le32(surface + 88), ofsShaders = le32(surface + 92),
                   ofsTexCoords = le32(surface + 96), ofsVertices = le32(surface + 100),
                   ofsSurfaceEnd = le32(surface + 104);
    // Each surface must have one vertex block per model frame so its region lines up with the
    // frame regions.
    if (surfaceFrames != frames) return fail(error, kName, "has a surface whose keyframe count differs from the model's");
    if (!countInRange(shaders, 0, kMaxSkins) || !countInRange(vertices, 0, kMaxVertices) || triangles < 0)
      return fail(error, kName, "has surface counts out of range");
    // Vertices are `frames` blocks of vertices * 8 bytes. Requiring ofsSurfaceEnd >= 108 makes
    // `at` advance by at least a header on each pass, so the walk always moves forward.
    if (!inside(size, at + ofsTriangles, uint64_t(triangles) * 12) ||
        !inside(size, at + ofsShaders, uint64_t(shaders) * 68) ||
        !inside(size, at + ofsTexCoords, uint64_t(vertices) * 8) ||
        !inside(size, at + ofsVertices, uint64_t(vertices) * 8 * uint64_t(frames)) ||
        ofsSurfaceEnd < 108 || !inside(size, at, ofsSurfaceEnd))
      return fail(error, kName, "is truncated: a surface's data lies past its end");
    for (int32_t t = 0; t < triangles; ++t)
      for (int c = 0; c < 3; ++c) {
        // MD3 triangle indices are signed 32-bit values, three per 12-byte triangle.
        const int32_t index = les32(d + at + ofsTriangles + size_t(t) * 12 + size_t(c) * 4);
        if (index < 0 || index >= vertices) return fail(error, kName, "has a triangle with a vertex index out of range");
      }
    FileFacts::Region vertexRegion{size_t(vertices) * 8, {}};
    for (int32_t f = 0; f < frames; ++f)
      vertexRegion.starts.push_back(at + ofsVertices + size_t(f) * size_t(vertices) * 8);
    // A surface without vertices adds no region.
    if (vertices > 0) facts.keyframeRegions.push_back(std::move(vertexRegion));
    at += ofsSurfaceEnd;
  }
  return true;
}

// Accepts only IDPO version 6. Its sections carry no offsets and follow one another (skins,
// texture coordinates, triangles, frames), so each position is found by walking past the previous
// section.
bool checkMdl(const uint8_t* d, size_t size, FileFacts& facts, std::string& error) {
  const char* kName = "MDL";
  if (size < 84 || std::memcmp(d, "IDPO", 4) != 0)
    return fail(error, kName, "does not start with a Quake-style MDL header (other MDL kinds are not read)");
  if (les32(d + 4) != 6) return fail(error, kName, "has version " + std::to_string(les32(d + 4)) + ", not 6");
  const int32_t skins = les32(d + 48), width = les32(d + 52), height = les32(d + 56),
                vertices = les32(d + 60), triangles = les32(d + 64), frames = les32(d + 68);
  if (!countInRange(skins, 0, kMaxSkins) || !countInRange(width, 1, kMaxSkinSide) ||
      !countInRange(height, 1, kMaxSkinSide) || !countInRange(vertices, 1, kMaxVertices) ||
      triangles < 1 || !countInRange(frames, 1, kMaxKeyframes))
    return fail(error, kName, "has counts out of range");
  // Bytes in one skin picture; for example, 64 x 64 gives 4096.
  const uint64_t skinBytes = uint64_t(width) * uint64_t(height);

  uint64_t at = 84;
  for (int32_t s = 0; s < skins; ++s) {
    if (!inside(size, at, 4)) return fail(error, kName, "is truncated inside its skins");
    const int32_t group = les32(d + at);
    at += 4;
    uint64_t pictures = 1;
    // A nonzero group value marks a skin group, whose count and 4-byte display times come before
    // its pictures. For example, a group of 3 pictures of 64 x 64 takes 4 + 4 + 12 + 3 * 4096
    // bytes.
    if (group != 0) {
      if (!inside(size, at, 4)) return fail(error, kName, "is truncated inside its skins");
      const int32_t count = les32(d + at);
      if (!countInRange(count, 1, kMaxSkins)) return fail(error, kName, "has a skin group count out of range");
      pictures = uint64_t(count);
      at += 4 + pictures * 4;  // the group's display times
    }
    if (!inside(size, at, pictures * skinBytes)) return fail(error, kName, "is truncated inside its skins");
    at += pictures * skinBytes;
  }

  // Texture coordinates take 12 bytes per vertex and follow the skins directly; triangles take 16
  // bytes each and follow those.
  const uint64_t texCoordsAt = at, trianglesAt = at + uint64_t(vertices) * 12;
  if (!inside(size, texCoordsAt, uint64_t(vertices) * 12) || !inside(size, trianglesAt, uint64_t(triangles) * 16))
    return fail(error, kName, "is truncated before its frames");
  for (int32_t t = 0; t < triangles; ++t)
    for (int c = 0; c < 3; ++c) {
      // The three 32-bit vertex indices start 4 bytes into each 16-byte triangle.
      const int32_t index = les32(d + trianglesAt + size_t(t) * 16 + 4 + size_t(c) * 4);
      if (index < 0 || index >= vertices) return fail(error, kName, "has a triangle with a vertex index out of range");
    }
  at = trianglesAt + uint64_t(triangles) * 16;

  // A frame is a single pose or a group of poses; every pose is a keyframe of its own.
  const uint64_t poseBytes = 24 + uint64_t(vertices) * 4;  // bounds, name, vertices
  FileFacts::Region region{size_t(poseBytes), {}};
  // Checks one pose: that it lies inside the file, that its normal indices are in range, and that
  // the pose count so far stays under the limit. It then records the pose's name and start.
  auto pose = [&](uint64_t start) {
    if (!inside(size, start, poseBytes)) return fail(error, kName, "is truncated inside its frames");
    for (int32_t v = 0; v < vertices; ++v)
      if (d[start + 24 + size_t(v) * 4 + 3] >= kNormalTableSize) return fail(error, kName, "has a normal index out of range");
    // Counts poses across all frames and groups together; two groups of 1000 poses fail on the
    // 1025th pose.
    if (region.starts.size() >= size_t(kMaxKeyframes)) return fail(error, kName, "has too many poses");
    // A pose's name sits at bytes 8..23, after 8 bytes of bounds.
    facts.keyframeNames.push_back(fixedName(d + start + 8, 16));
    region.starts.push_back(size_t(start));
    return true;
  };
  for (int32_t f = 0; f < frames; ++f) {
    if (!inside(size, at, 4)) return fail(error, kName, "is truncated inside its frames");
    const int32_t type = les32(d + at);
    at += 4;
    // Type 0 is a single pose that follows directly; any other value starts a group.
    if (type == 0) {
      if (!pose(at)) return false;
      at += poseBytes;
      continue;
    }
    // The group header must be present before its count is read. The skipped display times need no
    // separate check, because pose() tests the position that follows them.
    if (!inside(size, at, 12)) return fail(error, kName, "is truncated inside its frames");
    const int32_t count = les32(d + at);
    if (!countInRange(count, 1, kMaxKeyframes)) return fail(error, kName, "has a frame group count out of range");
    at += 12 + uint64_t(count) * 4;  // count, group bounds, display times
    for (int32_t p = 0; p < count; ++p) {
      if (!pose(at)) return false;
      at += poseBytes;
    }
  }
  // One region holds every pose, single or grouped, in file order.
  facts.keyframeRegions.push_back(std::move(region));
  return true;
}

// Copies the whole file, then in each region writes keyframe k's bytes over keyframe 0's, so a
// reader of the first keyframe sees keyframe k. For MD3, this moves frame k's record, its tag
// block and each surface's vertex block. k must be below each region's start count; k = 0 returns
// an unchanged copy.
Bytes keyframeCopy(const uint8_t* data, size_t size, const FileFacts& facts, uint32_t k) {
  Bytes copy(data, data + size);
  for (const FileFacts::Region& region : facts.keyframeRegions)
    std::memcpy(copy.data() + region.starts[0], data + region.starts[k], region.length);
  return copy;
}

}  // namespace vexlor::platform::modelfile::detail
