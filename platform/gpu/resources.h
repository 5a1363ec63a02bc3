// Device resources: surfaces, textures (with mip levels and cube faces), vertex and index
// buffers, vertex declarations. All are reference counted: a creating call hands the
// caller one reference, release() drops it, and the object is freed when the last one
// goes. Objects live on the heap and never move, so callers may keep raw pointers
// (the engine keeps Surface* in its shared state) while they hold a reference.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  virtual ~RefCounted() = default;

  virtual std::uint32_t addRef() { return ++refs_; }
  virtual std::uint32_t release() {
    std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  std::uint32_t refCount() const { return refs_; }

 private:
  std::atomic<std::uint32_t> refs_{1};
};

// Holds one reference. Adopting a fresh object (which starts with one reference) uses
// Ref<T>::adopt; copying from a raw pointer adds a reference.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) {
    if (p_) p_->addRef();
  }
  static Ref adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() {
    if (p_) p_->release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(p_, nullptr); }
  void reset() { *this = Ref(); }
  bool operator==(const Ref& o) const { return p_ == o.p_; }

 private:
  T* p_ = nullptr;
};

// What a device works out from a surface's pixels and keeps with them (the software
// device's runs of equal texels, for one). The surface drops it whenever its pixels change
// behind the device's back.
class SurfaceCache {
 public:
  virtual ~SurfaceCache() = default;
};

// The pixels of one surface, wherever they live.
class Surface final : public RefCounted {
 public:
  // A surface of its own (render target, depth-stencil, off-screen plain). Null when the
  // size is zero or too large, or the memory cannot be had.
  static Surface* create(const SurfaceDesc& desc, bool lockable);

  std::uint32_t addRef() override;
  std::uint32_t release() override;

  void getDesc(SurfaceDesc& out) const { out = desc_; }
  const SurfaceDesc& desc() const { return desc_; }
  std::uint32_t width() const { return desc_.width; }
  std::uint32_t height() const { return desc_.height; }
  Format format() const { return desc_.format; }
  bool lockable() const { return lockable_; }
  bool isLocked() const { return locked_; }
  // The texture a level surface belongs to (null for surfaces of their own).
  RefCounted* container() const { return container_; }

  // Whole surface with a null rect. Fails on a surface that is not lockable, one that is
  // already locked, or a rect outside the surface (or not on block edges when compressed).
  Result lockRect(LockedRect& out, const Rect* rect, std::uint32_t flags);
  Result unlockRect();

  // Raw access for the device: the storage, its pitch, and a note that it changed.
  std::uint8_t* data() { return storage_.get(); }
  const std::uint8_t* data() const { return storage_.get(); }
  std::size_t pitch() const { return pitch_; }
  std::uint8_t* row(std::uint32_t y) { return storage_.get() + y * pitch_; }
  void markModified() {
    decodedValid_ = false;
    deviceCache_.reset();
  }
  // The same for a device that brings its own cache up to date with what it wrote.
  void markModifiedKeepingCache() { decodedValid_ = false; }
  SurfaceCache* deviceCache() const { return deviceCache_.get(); }
  void setDeviceCache(std::unique_ptr<SurfaceCache> cache) { deviceCache_ = std::move(cache); }

  // Pixels as 0xAARRGGBB for sampling; 32-bit formats are read in place (see
  // directSampling()), everything else from a decoded copy refreshed after changes.
  bool directSampling() const {
    return desc_.format == Format::A8R8G8B8 || desc_.format == Format::X8R8G8B8;
  }
  const std::uint32_t* decoded();

 private:
  friend class Texture;
  Surface(const SurfaceDesc& desc, bool lockable, RefCounted* container);
  bool allocate();

  SurfaceDesc desc_;
  bool lockable_ = true;
  bool locked_ = false;
  RefCounted* container_ = nullptr;
  std::unique_ptr<std::uint8_t[]> storage_;
  std::size_t pitch_ = 0;
  std::vector<std::uint32_t> decodedPixels_;
  bool decodedValid_ = false;
  std::unique_ptr<SurfaceCache> deviceCache_;
};

// A texture: a chain of mip levels, with six faces for a cube texture.
class Texture final : public RefCounted {
 public:
  // levels 0 asks for the full chain down to 1 x 1. Null on bad sizes or memory.
  static Texture* create(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool, bool cube);

  ResourceType type() const { return cube_ ? ResourceType::CubeTexture : ResourceType::Texture; }
  bool isCube() const { return cube_; }
  std::uint32_t levelCount() const { return levels_; }
  Result getLevelDesc(std::uint32_t level, SurfaceDesc& out) const;
  // The level's surface with one reference added for the caller (it keeps the texture
  // alive). Cube faces by face; plain textures use face PositiveX.
  Result getSurfaceLevel(std::uint32_t level, Surface** out);
  Result getCubeMapSurface(CubeFace face, std::uint32_t level, Surface** out);
  Result lockRect(std::uint32_t level, LockedRect& out, const Rect* rect, std::uint32_t flags);
  Result unlockRect(std::uint32_t level);
  Result lockRect(CubeFace face, std::uint32_t level, LockedRect& out, const Rect* rect,
                  std::uint32_t flags);
  Result unlockRect(CubeFace face, std::uint32_t level);

  // For the sampler: never fails for an index below the counts.
  Surface& surface(std::uint32_t face, std::uint32_t level) {
    return *surfaces_[face * levels_ + level];
  }
  Format format() const { return format_; }
  std::uint32_t usage() const { return usage_; }
  Pool pool() const { return pool_; }

 private:
  Texture() = default;
  std::uint32_t levels_ = 0;
  bool cube_ = false;
  Format format_ = Format::Unknown;
  std::uint32_t usage_ = 0;
  Pool pool_ = Pool::Default;
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

// Raw bytes with a lock that returns a pointer into them.
class Buffer : public RefCounted {
 public:
  // offset and size in bytes; size 0 locks from offset to the end. Discard and
  // no-overwrite need no renaming here (nothing reads the memory behind the caller's
  // back), so both give the same storage: discarded contents are simply overwritten.
  Result lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
  Result unlock();
  bool isLocked() const { return lockCount_ > 0; }
  const std::uint8_t* data() const { return storage_.get(); }
  std::uint32_t size() const { return size_; }

 protected:
  bool allocate(std::uint32_t size);
  std::unique_ptr<std::uint8_t[]> storage_;
  std::uint32_t size_ = 0;
  int lockCount_ = 0;
};

class VertexBuffer final : public Buffer {
 public:
  static VertexBuffer* create(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                              Pool pool);
  void getDesc(VertexBufferDesc& out) const { out = desc_; }

 private:
  VertexBuffer() = default;
  VertexBufferDesc desc_;
};

class IndexBuffer final : public Buffer {
 public:
  static IndexBuffer* create(std::uint32_t length, std::uint32_t usage, Format format,
                             Pool pool);
  void getDesc(IndexBufferDesc& out) const { out = desc_; }
  Format format() const { return desc_.format; }

 private:
  IndexBuffer() = default;
  IndexBufferDesc desc_;
};

class VertexDeclaration final : public RefCounted {
 public:
  // From an element list ending with kDeclEnd. Null when an element is malformed.
  static VertexDeclaration* create(const VertexElement* elements);
  // The equivalent of a vertex format code; null for formats we cannot express.
  static VertexDeclaration* fromFvf(std::uint32_t fvf);

  // Elements including the end marker, as callers expect.
  Result getDeclaration(VertexElement* out, std::uint32_t* count) const;
  const std::vector<VertexElement>& elements() const { return elements_; }
  std::uint32_t fvf() const { return fvf_; }  // 0 when not made from a vertex format

 private:
  VertexDeclaration() = default;
  std::vector<VertexElement> elements_;  // without the end marker
  std::uint32_t fvf_ = 0;
};

// Byte size of one vertex of a vertex format code (0 for an invalid code).
std::uint32_t fvfVertexSize(std::uint32_t fvf);
// Byte size of one declaration element type.
std::uint32_t declTypeSize(DeclType type);

}  // namespace vexlor::platform::gpu
