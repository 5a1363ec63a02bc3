/*
 * Creates and manages the device's resources. Each surface owns zeroed pixel storage whose pitch
 * is the format's row bytes rounded up to four, and a texture builds one surface per face and
 * level, which passes its reference counting on to the texture. Locking a surface hands out a
 * pointer into that storage, and unlocking drops both the decoded copy and the device cache, so
 * the next decoded() call rebuilds from storage. Buffers hold zeroed bytes behind a counted lock.
 * Vertex declarations come either from an element list or from a vertex format code turned into
 * elements.
 */
#include "platform/gpu/resources.h"

#include <cstring>
#include <new>

#include "platform/gpu/pixel_format.h"

namespace vexlor::platform::gpu {

namespace {
// Largest width or height accepted for surfaces and for the top level of textures.
constexpr std::uint32_t kMaxDimension = 16384;
constexpr std::uint32_t kMaxBufferBytes = 1u << 30;
}  // namespace

// ---- Surface ------------------------------------------------------------------------

Surface::Surface(const SurfaceDesc& desc, bool lockable, RefCounted* container)
    : desc_(desc), lockable_(lockable), container_(container) {}

bool Surface::allocate() {
  if (desc_.width == 0 || desc_.height == 0 || desc_.width > kMaxDimension ||
      desc_.height > kMaxDimension)
    return false;
  std::size_t row = rowBytes(desc_.format, desc_.width);
  if (row == 0) return false;
  // Rows start on four-byte boundaries; for example a 9-byte row gets a pitch of 12.
  pitch_ = (row + 3) & ~std::size_t(3);
  // For block formats the stored rows are rows of blocks, so the pitch there spans one row of 4 x
  // 4 blocks.
  std::size_t bytes = pitch_ * storedRows(desc_.format, desc_.height);
  storage_.reset(new (std::nothrow) std::uint8_t[bytes]);
  if (!storage_) return false;
  // Zeroed so that a fresh surface reads as all-zero pixels until something writes it.
  std::memset(storage_.get(), 0, bytes);
  return true;
}

Surface* Surface::create(const SurfaceDesc& desc, bool lockable) {
  // The unique_ptr deletes the surface if allocation fails; on success the caller takes the single
  // reference it starts with.
  auto s = std::unique_ptr<Surface>(new Surface(desc, lockable, nullptr));
  if (!s->allocate()) return nullptr;
  return s.release();
}

// A level surface shares its texture's count: holding the surface keeps the texture alive, and the
// surface is freed only when the texture frees it.
std::uint32_t Surface::addRef() {
  return container_ ? container_->addRef() : RefCounted::addRef();
}

std::uint32_t Surface::release() {
  return container_ ? container_->release() : RefCounted::release();
}

Result Surface::lockRect(LockedRect& out, const Rect* rect, std::uint32_t flags) {
  (void)flags;
  // Only one lock at a time, and never on surfaces created non-lockable.
  if (!lockable_ || locked_) return kInvalidCall;
  const FormatInfo& format = formatInfo(desc_.format);
  Rect r{0, 0, std::int32_t(desc_.width), std::int32_t(desc_.height)};
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return kInvalidCall;
    // Compressed rects must start on block edges and end on one or at the surface's edge; on a 10
    // x 10 surface, (4,4,10,10) passes but (4,4,6,10) fails.
    if (format.blockBytes &&
        ((rect->left | rect->top) & 3 ||
         ((rect->right & 3) && rect->right != r.right) ||
         ((rect->bottom & 3) && rect->bottom != r.bottom)))
      return kInvalidCall;
    r = *rect;
  }
  std::size_t offset;
  // The offset counts whole blocks: for a rect starting at (8,4) with 16-byte blocks it is one
  // block row (pitch) plus two blocks, 32 bytes.
  if (format.blockBytes)
    offset = std::size_t(r.top / 4) * pitch_ + std::size_t(r.left / 4) * format.blockBytes;
  else
    offset = std::size_t(r.top) * pitch_ + std::size_t(r.left) * format.bytes;
  // The pointer goes to the rect's first pixel, and the pitch stays the whole surface's, so the
  // caller steps rows by the full pitch.
  out.bits = storage_.get() + offset;
  out.pitch = std::int32_t(pitch_);
  locked_ = true;
  return kOk;
}

Result Surface::unlockRect() {
  if (!locked_) return kInvalidCall;
  locked_ = false;
  // The caller may have written anything through the lock, so every copy derived from the pixels
  // is stale.
  decodedValid_ = false;
  deviceCache_.reset();  // whatever the caller wrote is unknown to the device
  return kOk;
}

const std::uint32_t* Surface::decoded() {
  // No copy and no decode for the two 32-bit formats: the caller reads the storage itself.
  if (directSampling()) return reinterpret_cast<const std::uint32_t*>(storage_.get());
  if (!decodedValid_) {
    // The decoded copy is packed at exactly width pixels per row, unlike the padded storage.
    decodedPixels_.resize(std::size_t(desc_.width) * desc_.height);
    decodeToArgb(desc_.format, storage_.get(), pitch_, desc_.width, desc_.height,
                 decodedPixels_.data());
    decodedValid_ = true;
  }
  return decodedPixels_.data();
}

// ---- Texture ------------------------------------------------------------------------

Texture* Texture::create(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint32_t usage, Format format, Pool pool, bool cube) {
  if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;
  if (cube && width != height) return nullptr;
  std::uint32_t full = 1;
  // Counts levels down to 1 x 1, halving each side until it reaches 1; 5 x 3 gives 5 x 3, 2 x 1
  // and 1 x 1, so full is 3.
  for (std::uint32_t w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
    ++full;
  // A request of 0 takes the whole chain, and a request longer than the chain becomes 0 and fails
  // below.
  if (levels == 0 || levels > full) levels = levels == 0 ? full : 0;
  if (levels == 0) return nullptr;
  auto t = std::unique_ptr<Texture>(new Texture());
  t->levels_ = levels;
  t->cube_ = cube;
  t->format_ = format;
  t->usage_ = usage;
  t->pool_ = pool;
  // Render targets and default-pool textures that are not dynamic are not lockable.
  bool lockable = !(usage & kUsageRenderTarget) && !(usage & kUsageDepthStencil) &&
                  (pool != Pool::Default || (usage & kUsageDynamic));
  int faces = cube ? 6 : 1;
  // Surfaces are stored face by face, each face's levels in order, which is what the index face *
  // levels_ + level relies on.
  for (int f = 0; f < faces; ++f) {
    std::uint32_t w = width, h = height;
    for (std::uint32_t l = 0; l < levels; ++l) {
      SurfaceDesc d;
      d.format = format;
      d.type = ResourceType::Surface;
      d.usage = usage;
      d.pool = pool;
      d.width = w;
      d.height = h;
      auto s = std::unique_ptr<Surface>(new Surface(d, lockable, t.get()));
      // Returning here destroys the partly built texture together with the surfaces it already
      // holds.
      if (!s->allocate()) return nullptr;
      t->surfaces_.push_back(std::move(s));
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  return t.release();
}

Result Texture::getLevelDesc(std::uint32_t level, SurfaceDesc& out) const {
  if (level >= levels_) return kInvalidCall;
  out = surfaces_[level]->desc();
  return kOk;
}

Result Texture::getSurfaceLevel(std::uint32_t level, Surface** out) {
  return getCubeMapSurface(CubeFace::PositiveX, level, out);
}

Result Texture::getCubeMapSurface(CubeFace face, std::uint32_t level, Surface** out) {
  std::uint32_t f = std::uint32_t(face);
  if (!out || level >= levels_ || f >= (cube_ ? 6u : 1u)) return kInvalidCall;
  Surface* s = surfaces_[f * levels_ + level].get();
  // Because the surface's container is the texture, this reference is counted on the texture.
  s->addRef();
  *out = s;
  return kOk;
}

Result Texture::lockRect(std::uint32_t level, LockedRect& out, const Rect* rect,
                         std::uint32_t flags) {
  return lockRect(CubeFace::PositiveX, level, out, rect, flags);
}

Result Texture::unlockRect(std::uint32_t level) { return unlockRect(CubeFace::PositiveX, level); }

Result Texture::lockRect(CubeFace face, std::uint32_t level, LockedRect& out, const Rect* rect,
                         std::uint32_t flags) {
  std::uint32_t f = std::uint32_t(face);
  if (level >= levels_ || f >= (cube_ ? 6u : 1u)) return kInvalidCall;
  return surfaces_[f * levels_ + level]->lockRect(out, rect, flags);
}

Result Texture::unlockRect(CubeFace face, std::uint32_t level) {
  std::uint32_t f = std::uint32_t(face);
  if (level >= levels_ || f >= (cube_ ? 6u : 1u)) return kInvalidCall;
  return surfaces_[f * levels_ + level]->unlockRect();
}

// ---- Buffers ------------------------------------------------------------------------

bool Buffer::allocate(std::uint32_t size) {
  if (size == 0 || size > kMaxBufferBytes) return false;
  storage_.reset(new (std::nothrow) std::uint8_t[size]);
  if (!storage_) return false;
  std::memset(storage_.get(), 0, size);
  size_ = size;
  return true;
}

Result Buffer::lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
  (void)flags;
  if (!data) return kInvalidCall;
  // Written as size > size_ - offset so that offset + size cannot overflow; with size_ 100, offset
  // 90 and size 20 the lock fails.
  if (offset > size_ || (size != 0 && size > size_ - offset)) return kInvalidCall;
  *data = storage_.get() + offset;
  // Locks nest: each successful lock needs its own unlock before isLocked() turns false.
  ++lockCount_;
  return kOk;
}

Result Buffer::unlock() {
  if (lockCount_ == 0) return kInvalidCall;
  --lockCount_;
  return kOk;
}

VertexBuffer* VertexBuffer::create(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                   Pool pool) {
  // Code 0 leaves the buffer untied to a format, but any other code must describe a vertex of
  // nonzero size.
  if (fvf != 0 && fvfVertexSize(fvf) == 0) return nullptr;
  auto b = std::unique_ptr<VertexBuffer>(new VertexBuffer());
  if (!b->allocate(length)) return nullptr;
  b->desc_.usage = usage;
  b->desc_.pool = pool;
  b->desc_.size = length;
  b->desc_.fvf = fvf;
  return b.release();
}

IndexBuffer* IndexBuffer::create(std::uint32_t length, std::uint32_t usage, Format format,
                                 Pool pool) {
  if (format != Format::Index16 && format != Format::Index32) return nullptr;
  auto b = std::unique_ptr<IndexBuffer>(new IndexBuffer());
  if (!b->allocate(length)) return nullptr;
  b->desc_.format = format;
  b->desc_.usage = usage;
  b->desc_.pool = pool;
  b->desc_.size = length;
  return b.release();
}

// ---- Vertex formats and declarations ------------------------------------------------

std::uint32_t declTypeSize(DeclType type) {
  // A size of 0 marks a type this code does not know, and callers reject elements on it.
  switch (type) {
    case DeclType::Float1: case DeclType::Color: case DeclType::UByte4: case DeclType::Short2:
    case DeclType::UByte4N: case DeclType::Short2N: case DeclType::UShort2N:
    case DeclType::UDec3: case DeclType::Dec3N: case DeclType::Float16x2: return 4;
    case DeclType::Float2: case DeclType::Short4: case DeclType::Short4N:
    case DeclType::UShort4N: case DeclType::Float16x4: return 8;
    case DeclType::Float3: return 12;
    case DeclType::Float4: return 16;
    default: return 0;
  }
}

namespace {

// Builds the element list of a vertex format; false for codes that make no sense.
bool fvfElements(std::uint32_t fvf, std::vector<VertexElement>& out) {
  // Elements go into stream 0 packed back to back in a fixed order: position, blend weights, blend
  // indices, normal, point size, diffuse, specular, then texture sets; each offset is the running
  // sum of the sizes before it.
  std::uint16_t offset = 0;
  auto add = [&](DeclType t, DeclUsage u, std::uint8_t index) {
    out.push_back(VertexElement{0, offset, t, 0, u, index});
    offset = std::uint16_t(offset + declTypeSize(t));
  };
  std::uint32_t pos = fvf & kFvfPositionMask;
  int betas = 0;
  switch (pos) {
    case 0: break;
    case kFvfXyz: add(DeclType::Float3, DeclUsage::Position, 0); break;
    case kFvfXyzRhw: add(DeclType::Float4, DeclUsage::PositionT, 0); break;
    case kFvfXyzW: add(DeclType::Float4, DeclUsage::Position, 0); break;
    case kFvfXyzB1: case kFvfXyzB2: case kFvfXyzB3: case kFvfXyzB4: case kFvfXyzB5:
      add(DeclType::Float3, DeclUsage::Position, 0);
      // The beta count is how far the position code sits past kFvfXyz, in steps of two.
      betas = int((pos - kFvfXyz) / 2);
      break;
    default: return false;
  }
  if (betas > 0) {
    // With either last-beta flag the last beta holds blend indices and the rest are weights; B3
    // with last-beta UByte4 gives a Float2 weight followed by UByte4 indices.
    bool lastIsIndices = fvf & (kFvfLastBetaUByte4 | kFvfLastBetaColor);
    int weights = lastIsIndices ? betas - 1 : betas;
    if (weights > 0)
      add(DeclType(int(DeclType::Float1) + weights - 1), DeclUsage::BlendWeight, 0);
    if (lastIsIndices)
      add(fvf & kFvfLastBetaUByte4 ? DeclType::UByte4 : DeclType::Color,
          DeclUsage::BlendIndices, 0);
  }
  if (fvf & kFvfNormal) add(DeclType::Float3, DeclUsage::Normal, 0);
  if (fvf & kFvfPSize) add(DeclType::Float1, DeclUsage::PSize, 0);
  if (fvf & kFvfDiffuse) add(DeclType::Color, DeclUsage::Color, 0);
  if (fvf & kFvfSpecular) add(DeclType::Color, DeclUsage::Color, 1);
  std::uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
  // More than eight texture sets makes the code invalid.
  if (sets > 8) return false;
  for (std::uint32_t i = 0; i < sets; ++i) {
    static constexpr DeclType kSizes[4] = {DeclType::Float2, DeclType::Float3, DeclType::Float4,
                                           DeclType::Float1};
    // Each set takes two bits from bit 16 upward: 0 gives two floats, 1 three, 2 four and 3 one.
    add(kSizes[(fvf >> (16 + 2 * i)) & 3], DeclUsage::TexCoord, std::uint8_t(i));
  }
  return true;
}

}  // namespace

std::uint32_t fvfVertexSize(std::uint32_t fvf) {
  std::vector<VertexElement> e;
  // The vertex ends where the last element ends; a code with no elements, 0 among them, gives 0.
  if (!fvfElements(fvf, e) || e.empty()) return 0;
  return e.back().offset + declTypeSize(e.back().type);
}

VertexDeclaration* VertexDeclaration::create(const VertexElement* elements) {
  if (!elements) return nullptr;
  auto d = std::unique_ptr<VertexDeclaration>(new VertexDeclaration());
  // The list ends at the first element whose stream is 0xFF, and more than 64 elements before it
  // is rejected.
  for (int i = 0; elements[i].stream != 0xFF; ++i) {
    const VertexElement& e = elements[i];
    if (i >= 64 || e.stream >= kMaxStreams || declTypeSize(e.type) == 0 ||
        std::uint32_t(e.usage) > std::uint32_t(DeclUsage::Sample))
      return nullptr;
    d->elements_.push_back(e);
  }
  return d.release();
}

VertexDeclaration* VertexDeclaration::fromFvf(std::uint32_t fvf) {
  auto d = std::unique_ptr<VertexDeclaration>(new VertexDeclaration());
  // Code 0 succeeds here and yields a declaration with no elements.
  if (!fvfElements(fvf, d->elements_)) return nullptr;
  d->fvf_ = fvf;
  return d.release();
}

Result VertexDeclaration::getDeclaration(VertexElement* out, std::uint32_t* count) const {
  if (!count) return kInvalidCall;
  // The count includes the end marker; with a null out only the count is returned, and a non-null
  // out must hold all n entries.
  std::uint32_t n = std::uint32_t(elements_.size()) + 1;
  if (out) {
    for (std::uint32_t i = 0; i + 1 < n; ++i) out[i] = elements_[i];
    out[n - 1] = kDeclEnd;
  }
  *count = n;
  return kOk;
}

}  // namespace vexlor::platform::gpu
