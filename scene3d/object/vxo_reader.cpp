// Reading VXO images. Known codes are read by their fixed layout, unknown codes skipped by
// their size; every read is checked against what is left of the image first.
#include <bit>
#include <cctype>
#include <cstring>
#include <new>

#include "platform/gpu/resources.h"
#include "scene3d/object/vxo.h"

namespace vexlor::object::vxo {

// Every integer, float and key is copied straight from the image into memory, so the host's byte
// order must already be the image's.
static_assert(std::endian::native == std::endian::little, "VXO images are little-endian");
// The byte counts passed to the reads below (68, 64, 12, 28, 20, 132) are these sizes, so each
// copy fills exactly one record.
static_assert(sizeof(gpu::Material) == 68 && sizeof(Mat4) == 64 && sizeof(Vec3) == 12 &&
              sizeof(Quat) == 16 && sizeof(gpu::VertexElement) == 8);
static_assert(sizeof(PositionKey) == 28 && sizeof(RotationKey) == 20 && sizeof(MatrixKey) == 132,
              "keys are read and written as they lie in memory");

namespace {

// A cursor over the image. Every read compares its length with left() before touching data_, and
// at_ only grows by lengths that passed that check, so at_ never passes size_.
class In {
 public:
  In(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Cannot wrap, because at_ is never moved beyond size_.
  std::size_t left() const { return size_ - at_; }

  // The length is 64-bit so a product of stored counts is compared whole, even where size_t is
  // narrower. A zero-length read skips memcpy, so out may be the data() of an empty vector.
  bool bytes(void* out, std::uint64_t n) {
    if (n > left()) return false;
    if (n) std::memcpy(out, data_ + at_, std::size_t(n));
    at_ += std::size_t(n);
    return true;
  }
  // Block sizes are stored signed; a negative one is refused, so a skip never moves the cursor
  // back and every list loop either advances or fails.
  bool skip(std::int64_t n) {
    if (n < 0 || std::uint64_t(n) > left()) return false;
    at_ += std::size_t(n);
    return true;
  }
  bool i32(std::int32_t& v) { return bytes(&v, 4); }
  bool u32(std::uint32_t& v) { return bytes(&v, 4); }
  bool f32(float& v) { return bytes(&v, 4); }
  // One stored byte; any nonzero value reads as true.
  bool flag(bool& v) {
    std::uint8_t b;
    if (!bytes(&b, 1)) return false;
    v = b != 0;
    return true;
  }
  // At most 255 characters are kept; the read moves past the whole stored string.
  bool string(Name& name) {
    // The length is checked against the bytes left before setName sees the pointer, so a name
    // never runs past the image.
    std::int32_t n;
    if (!i32(n) || n < 0 || std::uint64_t(n) > left()) return false;
    setName(name, reinterpret_cast<const char*>(data_ + at_), std::size_t(n));
    at_ += std::size_t(n);
    return true;
  }
  bool header(std::int32_t& code, std::int32_t& size) { return i32(code) && i32(size); }
  // A count of records each at least `bytesEach` long that must still follow.
  bool count(std::int32_t& n, std::uint64_t bytesEach) {
    // The 64-bit product cannot overflow for an int32 count. For example, n = 1000 with 8 bytes
    // each needs at least 8000 bytes still unread.
    return i32(n) && n >= 0 && std::uint64_t(n) * bytesEach <= left();
  }
  // A stored array of n records of `each` bytes.
  template <typename T>
  bool array(std::vector<T>& out, std::int64_t n, std::uint64_t each = sizeof(T)) {
    // Divided, not multiplied: a product of two stored counts can pass 64 bits.
    if (n < 0 || (each && std::uint64_t(n) > left() / each)) return false;
    // The elements are value-initialised first. When each is smaller than sizeof(T), the bytes of
    // T past each stay at that initial value.
    out.assign(std::size_t(n), T{});
    // When the stored record is as wide as T, the whole array is a single copy. Otherwise each
    // element is read separately.
    if (each == sizeof(T)) return bytes(out.data(), std::uint64_t(n) * each);
    for (T& v : out)
      if (!bytes(&v, each)) return false;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Declared ahead because readMesh reads the frames stored in a mesh (block 138), and readFrames
// reads meshes.
bool readFrames(In& in, std::unique_ptr<Frame>& out, int depth);

// Bounds record counts: n records need at least n end markers, so n * 8 must fit in what is left.
constexpr std::uint64_t kEndMarker = 8;  // the least a block list takes

// Block 302 sets both arrays' length, and 303 and 304 read into arrays of that length. Without an
// earlier 302 they read empty arrays. Each counted vertex needs 8 bytes, an index and a weight, so
// n = 10 needs 80 bytes left.
bool readBone(In& in, Bone& b) {
  for (;;) {
    std::int32_t code, size;
    if (!in.header(code, size)) return false;
    switch (code) {
      case 0: return true;
      case 301: if (!in.string(b.name)) return false; break;
      case 302: {
        std::int32_t n;
        if (!in.count(n, 8)) return false;
        b.vertices.assign(std::size_t(n), 0);
        b.weights.assign(std::size_t(n), 0.0f);
        break;
      }
      case 303: if (!in.array(b.vertices, std::int64_t(b.vertices.size()))) return false; break;
      case 304: if (!in.array(b.weights, std::int64_t(b.weights.size()))) return false; break;
      // One matrix, the size of Mat4.
      case 305: if (!in.bytes(&b.offset, 64)) return false; break;
      default: if (!in.skip(size)) return false;
    }
  }
}

// Codes 142 to 153 each store one int32 setting. Entry code - 142 of kStageSettingOrder is the
// member it lands in, so code 145 writes the member named by entry 3.
bool readTexture(In& in, MeshTexture& t) {
  for (;;) {
    std::int32_t code, size;
    if (!in.header(code, size)) return false;
    if (code == 0) return true;
    if (code == 141) {
      if (!in.string(t.fileName)) return false;
    } else if (code >= 142 && code <= 153) {
      if (!in.i32(t.*kStageSettingOrder[code - 142])) return false;
    } else if (!in.skip(size)) {
      return false;
    }
  }
}

bool readMultiMaterial(In& in, MultiMaterial& m) {
  for (;;) {
    std::int32_t code, size;
    if (!in.header(code, size)) return false;
    switch (code) {
      case 0: return true;
      case 161: if (!in.string(m.name)) return false; break;
      case 162: if (!in.bytes(&m.material, 68)) return false; break;
      case 163: if (!in.i32(m.startIndex)) return false; break;
      case 164: if (!in.i32(m.indexCount)) return false; break;
      case 165: if (!in.i32(m.primitiveCount)) return false; break;
      default: if (!in.skip(size)) return false;
    }
  }
}

// A list of `n` records, each its own block list, then one more end marker.
template <typename Record, typename ReadOne>
bool readRecordList(In& in, std::vector<Record>& out, std::int32_t n, ReadOne readOne) {
  // The check runs before resize, so a huge stored count is refused without allocating. For
  // example, n = 3 needs at least 24 bytes left.
  if (n < 0 || std::uint64_t(n) * kEndMarker > in.left()) return false;
  // Clearing first means a repeated list block starts from default records and keeps nothing from
  // the earlier one.
  out.clear();
  out.resize(std::size_t(n));
  for (Record& r : out)
    if (!readOne(in, r)) return false;
  // The eight bytes after the records are passed over without looking at them.
  return in.skip(kEndMarker);
}

// The mesh's block list; its first header has been read already.
bool readMesh(In& in, std::int32_t code, std::int32_t size, Mesh& m, int depth) {
  // The counts come from blocks 121, 127 and 124 and are local to this mesh. A list block reads as
  // many records as the last count seen, or none when no count came first.
  std::int32_t boneCount = 0, textureCount = 0, multiCount = 0;
  for (;; ) {
    switch (code) {
      case 0: return true;
      case 111: if (!in.u32(m.fvf)) return false; break;
      case 112: if (!in.i32(m.vertexSize)) return false; break;
      case 113: if (!in.i32(m.vertexCount)) return false; break;
      case 114: if (!in.i32(m.indexCount)) return false; break;
      case 120: if (!in.bytes(m.declaration.data(), sizeof m.declaration)) return false; break;
      // Each nested level raises depth, and the read fails once depth reaches kMaxMeshFrameDepth,
      // so readFrames and readMesh cannot recurse without bound.
      case 138: {
        std::int32_t n;
        if (depth >= kMaxMeshFrameDepth || !in.count(n, kEndMarker)) return false;
        m.frames.clear();
        for (std::int32_t i = 0; i < n; ++i) {
          std::unique_ptr<Frame> f;
          if (!readFrames(in, f, depth + 1)) return false;
          m.frames.push_back(std::move(f));
        }
        break;
      }
      // Needs blocks 112 and 113 first. The byte count is their product in 64 bits, for example
      // 100 vertices of 32 bytes each read 3200 bytes.
      case 115:
        if (m.vertexCount < 0 || m.vertexSize < 0 ||
            !in.array(m.vertices, std::int64_t(m.vertexCount) * m.vertexSize, 1))
          return false;
        break;
      // The count comes from block 114. A negative count is refused inside array.
      case 116: if (!in.array(m.indices, m.indexCount)) return false; break;
      case 117: if (!in.i32(m.primitiveType)) return false; break;
      case 118: if (!in.i32(m.drawVertexCount)) return false; break;
      case 119: if (!in.i32(m.drawPrimitiveCount)) return false; break;
      case 121: if (!in.i32(boneCount)) return false; break;
      case 122: if (!readRecordList(in, m.bones, boneCount, readBone)) return false; break;
      case 125: if (!in.flag(m.usesMaterial)) return false; break;
      case 126: if (!in.bytes(&m.material, 68)) return false; break;
      case 127: if (!in.i32(textureCount)) return false; break;
      case 128: if (!readRecordList(in, m.textures, textureCount, readTexture)) return false; break;
      case 123: if (!in.flag(m.subMaterialMode)) return false; break;
      case 124: if (!in.i32(multiCount)) return false; break;
      case 139:
        if (!readRecordList(in, m.multiMaterials, multiCount, readMultiMaterial)) return false;
        break;
      case 129: if (!in.flag(m.wireframe)) return false; break;
      case 130: if (!in.flag(m.lighting)) return false; break;
      case 131: if (!in.flag(m.culling)) return false; break;
      case 132: if (!in.flag(m.fog)) return false; break;
      case 133: if (!in.flag(m.ambient)) return false; break;
      case 134: if (!in.flag(m.transparency)) return false; break;
      case 135: if (!in.flag(m.ghost)) return false; break;
      case 136: if (!in.i32(m.ghostMode)) return false; break;
      case 140: if (!in.flag(m.visible)) return false; break;
      case 137: if (!in.flag(m.noLimbTransform)) return false; break;
      // A stored effect name alone marks the effect as in use.
      case 154:
        if (!in.string(m.effectName)) return false;
        m.effectInUse = true;
        break;
      case 155: if (!in.i32(m.block155)) return false; break;
      case 156: if (!in.flag(m.zBiasOn)) return false; break;
      case 157: if (!in.f32(m.zBiasSlope)) return false; break;
      case 158: if (!in.f32(m.zBiasDepth)) return false; break;
      case 159: if (!in.flag(m.zRead)) return false; break;
      case 160: if (!in.flag(m.zWrite)) return false; break;
      case 166: if (!in.i32(m.alphaTestMode)) return false; break;
      default: if (!in.skip(size)) return false;
    }
    // The header for the next turn of the switch. A block that fails ends the read at once.
    if (!in.header(code, size)) return false;
  }
}

// A frame's block list with its child (104) and sibling (105) lists nested inside it.
// The frames whose lists are open wait on a stack of their own: sibling chains nest one
// list in the next, as deep as they are long. A list whose first header is the end marker
// makes no frame.
bool readFrames(In& in, std::unique_ptr<Frame>& out, int depth) {
  // The first header decides whether there is a frame at all.
  std::int32_t code, size;
  if (!in.header(code, size)) return false;
  out.reset();
  if (code == 0) return true;
  out = std::make_unique<Frame>();
  // The raw pointers point at frames owned by their parents' unique_ptrs. A slot is reset only
  // while its owner is on top, so any frame it held was already popped and no pointer on the stack
  // dangles.
  std::vector<Frame*> open{out.get()};
  bool inHand = true;  // the header of the next block has been read already
  while (!open.empty()) {
    if (!inHand && !in.header(code, size)) return false;
    inHand = false;
    Frame& f = *open.back();
    switch (code) {
      // Closes the frame on top, and the next block belongs to its parent again.
      case 0: open.pop_back(); break;
      case 101: if (!in.string(f.name)) return false; break;
      case 102: if (!in.bytes(&f.baseTransform, 64)) return false; break;
      case 103: {
        std::int32_t c, s;
        if (!in.header(c, s)) return false;
        f.mesh.reset();
        // A mesh list that starts with the end marker leaves the frame without a mesh.
        if (c != 0) {
          f.mesh = std::make_unique<Mesh>();
          if (!readMesh(in, c, s, *f.mesh, depth)) return false;
        }
        break;
      }
      case 104:
      case 105: {
        std::int32_t c, s;
        if (!in.header(c, s)) return false;
        std::unique_ptr<Frame>& slot = code == 104 ? f.child : f.sibling;
        slot.reset();
        // The new frame goes on the stack and the header already read is carried over, so the next
        // turn handles it as that frame's first block. A sibling chain A, B, C stacks three
        // frames, and three end markers unwind it.
        if (c != 0) {
          slot = std::make_unique<Frame>();
          open.push_back(slot.get());
          code = c;
          size = s;
          inHand = true;
        }
        break;
      }
      // Blocks 106 to 108 are three floats each, the size of Vec3.
      case 106: if (!in.bytes(&f.offset, 12)) return false; break;
      case 107: if (!in.bytes(&f.rotation, 12)) return false; break;
      case 108: if (!in.bytes(&f.scale, 12)) return false; break;
      default: if (!in.skip(size)) return false;
    }
  }
  return true;
}

// The animation lists: each following animation's list is nested in block 220 of the one
// before, so open lists wait on a stack, with the key counts their arrays are read by.
bool readAnimations(In& in, std::int32_t code, std::int32_t size, std::unique_ptr<Animation>& out) {
  // Key counts live with their open animation because a count block and its array block may have
  // that animation's other blocks between them.
  struct Open {
    Animation* animation;
    std::int32_t positions = 0, rotations = 0, scales = 0, matrices = 0, frameIndices = 0;
  };
  // The caller only gets here with a nonzero first code, so the first animation always exists.
  out = std::make_unique<Animation>();
  std::vector<Open> open{{out.get()}};
  bool inHand = true;
  while (!open.empty()) {
    if (!inHand && !in.header(code, size)) return false;
    inHand = false;
    Open& o = open.back();
    Animation& a = *o.animation;
    switch (code) {
      case 0: open.pop_back(); break;
      case 211: if (!in.string(a.name)) return false; break;
      case 212: if (!in.i32(o.positions)) return false; break;
      // Each array reads as many keys as its count block gave last. With no count block first it
      // reads none.
      case 213: if (!in.array(a.positionKeys, o.positions, 28)) return false; break;
      case 214: if (!in.i32(o.rotations)) return false; break;
      case 215: if (!in.array(a.rotationKeys, o.rotations, 20)) return false; break;
      case 216: if (!in.i32(o.scales)) return false; break;
      case 217: if (!in.array(a.scaleKeys, o.scales, 28)) return false; break;
      case 218: if (!in.i32(o.matrices)) return false; break;
      case 219: if (!in.array(a.matrixKeys, o.matrices, 132)) return false; break;
      case 400: if (!in.i32(a.keyframed)) return false; break;
      case 402: if (!in.i32(o.frameIndices)) return false; break;
      case 401: if (!in.array(a.frameIndex, o.frameIndices)) return false; break;
      case 403: if (!in.i32(a.rowCount)) return false; break;
      case 404: if (!in.i32(a.perRowCount)) return false; break;
      // The table's length is rowCount * perRowCount, taken in 64 bits, so blocks 403 and 404 must
      // come before it.
      case 405:
        if (a.rowCount < 0 || a.perRowCount < 0 ||
            !in.array(a.matrices, std::int64_t(a.rowCount) * a.perRowCount))
          return false;
        break;
      case 220: {
        std::int32_t c, s;
        if (!in.header(c, s)) return false;
        a.next.reset();
        if (c != 0) {
          a.next = std::make_unique<Animation>();
          open.push_back({a.next.get()});
          code = c;
          size = s;
          inHand = true;
        }
        break;
      }
      default: if (!in.skip(size)) return false;
    }
  }
  return true;
}

// A list that opens with the end marker leaves out as it was and succeeds.
bool readAnimationSet(In& in, std::unique_ptr<AnimationSet>& out) {
  std::int32_t code, size;
  if (!in.header(code, size)) return false;
  if (code == 0) return true;
  out = std::make_unique<AnimationSet>();
  for (;;) {
    switch (code) {
      case 0: return true;
      case 201: if (!in.string(out->name)) return false; break;
      case 202: if (!in.i32(out->length)) return false; break;
      // The first animation's list is nested inside this block, and later ones chain through block
      // 220.
      case 203: {
        std::int32_t c, s;
        if (!in.header(c, s)) return false;
        out->first.reset();
        if (c != 0 && !readAnimations(in, c, s, out->first)) return false;
        break;
      }
      default: if (!in.skip(size)) return false;
    }
    if (!in.header(code, size)) return false;
  }
}

// ---- What a mesh must hold to be drawn and animated safely ---------------------------

bool declarationFits(const Mesh& m) {
  // The elements are walked in order until the one with stream 0xFF. Each one before it must use
  // stream 0, have a type below Unused and end inside the vertex. For example, offset 24 with a
  // 12-byte type needs vertexSize of at least 36.
  for (const gpu::VertexElement& e : m.declaration) {
    if (e.stream == 0xFF) return true;
    if (e.stream != 0 || std::uint8_t(e.type) >= std::uint8_t(gpu::DeclType::Unused)) return false;
    if (int(e.offset) + int(gpu::declTypeSize(e.type)) > m.vertexSize) return false;
  }
  return false;  // no end element
}

// Checked after parsing, because the blocks can arrive in any order. Counts and arrays are only
// compared once all of them are known.
bool meshIsSound(const Mesh& m) {
  if (m.vertexCount < 0 || m.vertexSize < 0 || m.indexCount < 0) return false;
  // Vertices of no size would let a count of any size through with no bytes behind it.
  if (m.vertexCount > 0 && m.vertexSize == 0) return false;
  // The vertex bytes must equal count times size exactly. The product is taken in 64 bits so it
  // cannot wrap.
  if (std::uint64_t(m.vertices.size()) != std::uint64_t(m.vertexCount) * std::uint64_t(m.vertexSize))
    return false;
  if (std::int64_t(m.indices.size()) != m.indexCount) return false;
  // With 3 vertices, only indices 0, 1 and 2 pass.
  for (std::uint16_t i : m.indices)
    if (i >= m.vertexCount) return false;
  for (const Bone& b : m.bones)
    for (std::uint32_t v : b.vertices)
      if (v >= std::uint32_t(m.vertexCount)) return false;
  if (m.vertexCount > 0) {
    // A nonzero fvf must give a known, nonzero size that fits in one vertex. Without fvf, the
    // declaration has to fit instead.
    if (m.fvf != 0) {
      const std::uint32_t need = gpu::fvfVertexSize(m.fvf);
      if (need == 0 || need > std::uint32_t(m.vertexSize)) return false;
    } else if (!declarationFits(m)) {
      return false;
    }
  }
  return true;
}

// The depth limit here matches the reader's, which refuses mesh frames nested any deeper, so every
// frame that was read is checked.
bool framesAreSound(Frame* root, int depth) {
  bool sound = true;
  forEachFrame(root, [&](Frame& f) {
    if (!sound || !f.mesh) return;
    if (!meshIsSound(*f.mesh)) sound = false;
    for (const auto& inner : f.mesh->frames)
      if (sound && depth < kMaxMeshFrameDepth && !framesAreSound(inner.get(), depth + 1)) sound = false;
  });
  return sound;
}

// Only animations with keyframed == 0 are checked here.
bool animationsAreSound(const AnimationSet* set) {
  if (!set) return true;
  // A baked table is written back with its counts, and read by them: counts that could not
  // be read again, or a table of another size, are refused here already.
  for (const Animation* a = set->first.get(); a; a = a->next.get()) {
    if (a->keyframed == 0 &&
        (a->rowCount < 0 || a->perRowCount < 0 ||
         std::uint64_t(a->matrices.size()) != std::uint64_t(a->rowCount) * std::uint64_t(a->perRowCount)))
      return false;
  }
  return true;
}

bool readObject(In& in, Object& o) {
  Name magic{};
  std::int32_t length;
  // The magic is a stored string whose length must be 8. The comparison below upper-cases each
  // byte, so letter case is ignored.
  if (!in.i32(length) || length != 8 || !in.bytes(magic.data(), 8)) return false;
  static const char kMagic[] = "MAGICVXO";
  for (int i = 0; i < 8; ++i)
    if (std::toupper(static_cast<unsigned char>(magic[std::size_t(i)])) != kMagic[i]) return false;
  // The version and the two words after it are not examined.
  std::int32_t code, size;
  // Passes over the version and the two words after it. The header of block 1 is read but not
  // checked, and readFrames reads the header that opens the list.
  if (!in.skip(12) || !in.header(code, size) || !readFrames(in, o.root, 0)) return false;
  if (!in.header(code, size) || !readAnimationSet(in, o.animationSet)) return false;
  // An image may end right after the animation set, or end its trailing blocks with an end marker.
  while (in.left() > 0) {
    if (!in.header(code, size)) return false;
    if (code == 0) break;
    if (code == 406) {
      std::int32_t n;
      // Custom data is a byte count and that many bytes. A negative count is refused inside array.
      if (!in.i32(n) || !in.array(o.customData, n)) return false;
    } else if (!in.skip(size)) {
      return false;
    }
  }
  // Only once the whole image is parsed are counts, indices and layouts checked against one
  // another.
  return framesAreSound(o.root.get(), 0) && animationsAreSound(o.animationSet.get());
}

}  // namespace

std::unique_ptr<Object> read(const std::uint8_t* data, std::size_t size) {
  // A null pointer is accepted only with size 0, and that read then fails at its first header.
  if (!data && size) return nullptr;
  try {
    auto o = std::make_unique<Object>();
    In in(data, size);
    // On any failure the unique_ptr frees everything built so far, so no partial object escapes.
    if (!readObject(in, *o)) return nullptr;
    return o;
  } catch (const std::bad_alloc&) {
    return nullptr;  // a file that asks for more than there is fails like any bad file
  }
}

}  // namespace vexlor::object::vxo
