// Writing VXO images: every block in its fixed order, nested sizes patched in after their
// payload. A first pass only counts bytes, so the image is written into one buffer of the
// right size without growing it.
#include <cstring>
#include <string>

#include "scene3d/object/vxo.h"

namespace vexlor::object::vxo {

namespace {

class Sink {
 public:
  explicit Sink(std::uint8_t* out) : out_(out) {}

  std::size_t size() const { return at_; }

  void bytes(const void* data, std::size_t n) {
    if (out_ && n) std::memcpy(out_ + at_, data, n);
    at_ += n;
  }
  void i32(std::int32_t v) { bytes(&v, 4); }
  void u32(std::uint32_t v) { bytes(&v, 4); }
  void f32(float v) { bytes(&v, 4); }
  void u8(bool v) {
    const std::uint8_t b = v ? 1 : 0;
    bytes(&b, 1);
  }
  void string(const Name& name) {
    const std::int32_t n = std::int32_t(std::strlen(name.data()));
    i32(n);
    bytes(name.data(), std::size_t(n));
  }

  // A block whose size field is the given number, whatever follows.
  void header(std::int32_t code, std::int32_t size) {
    i32(code);
    i32(size);
  }
  void end() { header(0, 0); }

  // A block whose size is patched once its payload is written: open returns where the
  // size goes, close writes the payload's length there.
  std::size_t open(std::int32_t code) {
    i32(code);
    const std::size_t at = at_;
    i32(0);
    return at;
  }
  void close(std::size_t sizeAt) {
    const std::int32_t n = std::int32_t(at_ - sizeAt - 4);
    if (out_) std::memcpy(out_ + sizeAt, &n, 4);
  }

  void block(std::int32_t code, std::int32_t v) {
    header(code, 4);
    i32(v);
  }
  void blockU32(std::int32_t code, std::uint32_t v) {
    header(code, 4);
    u32(v);
  }
  void blockF32(std::int32_t code, float v) {
    header(code, 4);
    f32(v);
  }
  void blockByte(std::int32_t code, bool v) {
    header(code, 1);
    u8(v);
  }
  void blockString(std::int32_t code, const Name& name) {
    const std::size_t at = open(code);
    string(name);
    close(at);
  }
  template <typename T>
  void blockRaw(std::int32_t code, const T& value) {
    header(code, std::int32_t(sizeof value));
    bytes(&value, sizeof value);
  }

 private:
  std::uint8_t* out_;
  std::size_t at_ = 0;
};

void writeFrames(Sink& s, const Frame* first);

void writeMaterial(Sink& s, std::int32_t code, const gpu::Material& m) { s.blockRaw(code, m); }

// A count block, then a list block holding each record's own block list and, after the
// last, one more end marker.
template <typename Record, typename WriteOne>
void writeRecordList(Sink& s, std::int32_t countCode, std::int32_t listCode,
                     const std::vector<Record>& records, WriteOne writeOne) {
  s.block(countCode, std::int32_t(records.size()));
  const std::size_t at = s.open(listCode);
  for (const Record& r : records) {
    writeOne(r);
    s.end();
  }
  s.end();
  s.close(at);
}

void writeMesh(Sink& s, const Mesh& m) {
  s.blockU32(111, m.fvf);
  s.block(112, m.vertexSize);
  s.block(113, m.vertexCount);
  s.block(114, m.indexCount);
  if (m.fvf == 0) {
    // The size field says 4; the whole declaration follows.
    s.header(120, 4);
    s.bytes(m.declaration.data(), sizeof m.declaration);
  }
  s.header(138, 4);
  s.i32(std::int32_t(m.frames.size()));
  for (const auto& f : m.frames) writeFrames(s, f.get());
  s.header(115, std::int32_t(m.vertices.size()));
  s.bytes(m.vertices.data(), m.vertices.size());
  if (m.indexCount != 0) {
    s.header(116, std::int32_t(m.indices.size() * 2));
    s.bytes(m.indices.data(), m.indices.size() * 2);
  }
  s.block(117, m.primitiveType);
  s.block(118, m.drawVertexCount);
  s.block(119, m.drawPrimitiveCount);

  writeRecordList(s, 121, 122, m.bones, [&](const Bone& b) {
    s.blockString(301, b.name);
    const std::int32_t n = b.influenceCount();
    s.block(302, n);
    if (n > 0) {
      s.header(303, n * 4);
      s.bytes(b.vertices.data(), std::size_t(n) * 4);
      s.header(304, n * 4);
      s.bytes(b.weights.data(), std::size_t(n) * 4);
    }
    s.blockRaw(305, b.offset);
  });
  s.blockByte(125, m.usesMaterial);
  writeMaterial(s, 126, m.material);
  writeRecordList(s, 127, 128, m.textures, [&](const MeshTexture& t) {
    s.blockString(141, t.fileName);
    for (int i = 0; i < 12; ++i) s.block(142 + i, t.*kStageSettingOrder[i]);
  });
  s.blockByte(123, m.subMaterialMode);
  writeRecordList(s, 124, 139, m.multiMaterials, [&](const MultiMaterial& mm) {
    s.blockString(161, mm.name);
    writeMaterial(s, 162, mm.material);
    s.block(163, mm.startIndex);
    s.block(164, mm.indexCount);
    s.block(165, mm.primitiveCount);
  });

  s.blockByte(129, m.wireframe);
  s.blockByte(130, m.lighting);
  s.blockByte(131, m.culling);
  s.blockByte(132, m.fog);
  s.blockByte(133, m.ambient);
  s.blockByte(134, m.transparency);
  s.blockByte(135, m.ghost);
  s.block(136, m.ghostMode);
  s.blockByte(140, m.visible);
  s.blockByte(137, m.noLimbTransform);
  if (m.effectInUse) s.blockString(154, m.effectName);
  s.block(155, m.block155);
  s.blockByte(156, m.zBiasOn);
  s.blockF32(157, m.zBiasSlope);
  s.blockF32(158, m.zBiasDepth);
  s.blockByte(159, m.zRead);
  s.blockByte(160, m.zWrite);
  s.block(166, m.alphaTestMode);
  s.end();
}

// A frame's block list, holding its child chain in block 104 and its sibling chain in
// block 105. Sibling chains nest one list inside the next, as deep as the chain is long,
// so the nesting is kept on a stack of open frames instead of the call stack.
void writeFrames(Sink& s, const Frame* first) {
  if (!first) {
    s.end();
    return;
  }
  struct Open {
    const Frame* frame;
    int stage;             // 0 before block 104, 1 before 105, 2 before the tail
    std::size_t sizeAt;    // the open block 104 or 105
  };
  std::vector<Open> stack{{first, 0, 0}};
  while (!stack.empty()) {
    Open& o = stack.back();
    const Frame& f = *o.frame;
    if (o.stage == 0) {
      s.blockString(101, f.name);
      s.blockRaw(102, f.baseTransform);
      const std::size_t mesh = s.open(103);
      if (f.mesh)
        writeMesh(s, *f.mesh);
      else
        s.end();
      s.close(mesh);
      o.stage = 1;
      o.sizeAt = s.open(104);
      if (f.child) {
        stack.push_back({f.child.get(), 0, 0});
        continue;
      }
      s.end();
    }
    if (o.stage == 1) {
      s.close(o.sizeAt);
      o.stage = 2;
      o.sizeAt = s.open(105);
      if (f.sibling) {
        stack.push_back({f.sibling.get(), 0, 0});
        continue;
      }
      s.end();
    }
    s.close(o.sizeAt);
    s.blockRaw(106, f.offset);
    s.blockRaw(107, f.rotation);
    s.blockRaw(108, f.scale);
    s.end();
    stack.pop_back();
    // The list just ended was the open frame's child or sibling: its block closes when
    // that frame goes on.
  }
}

void writeKey(Sink& s, const PositionKey& k) {
  s.u32(k.time);
  s.bytes(&k.value, 12);
  s.bytes(&k.slope, 12);
}
void writeKey(Sink& s, const RotationKey& k) {
  s.u32(k.time);
  s.bytes(&k.rotation, 16);
}
void writeKey(Sink& s, const MatrixKey& k) {
  s.u32(k.time);
  s.bytes(&k.matrix, 64);
  s.bytes(&k.change, 64);
}

template <typename Key>
void writeKeys(Sink& s, std::int32_t countCode, std::int32_t keySize,
               const std::vector<Key>& keys) {
  s.block(countCode, std::int32_t(keys.size()));
  if (keys.empty()) return;
  s.header(countCode + 1, std::int32_t(keys.size()) * keySize);
  for (const Key& k : keys) writeKey(s, k);
}

void writeAnimationItems(Sink& s, const Animation& a) {
  s.blockString(211, a.name);
  writeKeys(s, 212, 28, a.positionKeys);
  writeKeys(s, 214, 20, a.rotationKeys);
  writeKeys(s, 216, 28, a.scaleKeys);
  writeKeys(s, 218, 132, a.matrixKeys);
  if (a.keyframed == 0) {
    s.block(400, a.keyframed);
    s.block(402, std::int32_t(a.frameIndex.size()));
    s.header(401, std::int32_t(a.frameIndex.size() * 4));
    s.bytes(a.frameIndex.data(), a.frameIndex.size() * 4);
    s.block(403, a.rowCount);
    s.block(404, a.perRowCount);
    s.header(405, std::int32_t(a.matrices.size() * 64));
    s.bytes(a.matrices.data(), a.matrices.size() * 64);
  }
}

// Each following animation's list sits inside block 220 of the one before, so the lists
// are written in turn and closed in reverse.
void writeAnimations(Sink& s, const Animation* first) {
  std::vector<std::size_t> open;
  for (const Animation* a = first; a; a = a->next.get()) {
    writeAnimationItems(s, *a);
    if (a->next) open.push_back(s.open(220));
  }
  s.end();
  while (!open.empty()) {
    s.close(open.back());
    open.pop_back();
    s.end();
  }
}

void writeObject(Sink& s, const Object& o) {
  static const Name magic = [] {
    Name n{};
    setName(n, "MAGICVXO");
    return n;
  }();
  s.string(magic);
  s.i32(kVersion);
  s.i32(0);
  s.i32(0);
  std::size_t at = s.open(1);
  writeFrames(s, o.root.get());
  s.close(at);
  at = s.open(2);
  if (const AnimationSet* set = o.animationSet.get()) {
    s.blockString(201, set->name);
    s.block(202, set->length);
    if (set->first) {
      const std::size_t first = s.open(203);
      writeAnimations(s, set->first.get());
      s.close(first);
    }
  }
  s.end();
  s.close(at);
  s.header(406, std::int32_t(o.customData.size() + 4));
  s.i32(std::int32_t(o.customData.size()));
  s.bytes(o.customData.data(), o.customData.size());
  s.end();
}

}  // namespace

std::vector<std::uint8_t> write(const Object& object) {
  Sink measure(nullptr);
  writeObject(measure, object);
  std::vector<std::uint8_t> image(measure.size());
  Sink sink(image.data());
  writeObject(sink, object);
  return image;
}

}  // namespace vexlor::object::vxo
