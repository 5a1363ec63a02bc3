// Cursors and icons: ".cur" and ".ico" containers (BMP entries of 1, 4, 8, 24 and 32 bits
// with their AND mask, and PNG entries) and plain image files; the pointer's display
// counter and position.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/os/internal.h"
#include "platform/sys/paths.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace vexlor::platform::os {

namespace detail {

namespace {

// Reads little-endian values from a byte span. The reads do no bounds checking, so callers call
// has() first. has() compares count with the bytes left after offset rather than adding offset and
// count, so the sum cannot overflow.
struct ByteReader {
  const unsigned char* data;
  std::size_t size;
  bool has(std::size_t offset, std::size_t count) const {
    return offset <= size && count <= size - offset;
  }
  std::uint32_t u8(std::size_t o) const { return data[o]; }
  std::uint32_t u16(std::size_t o) const { return data[o] | (data[o + 1] << 8); }
  std::uint32_t u32(std::size_t o) const {
    return u16(o) | (static_cast<std::uint32_t>(u16(o + 2)) << 16);
  }
};

// Caps both sides of every decoded image. A DIB's header height may reach twice this, because it
// covers both the colour rows and the mask.
constexpr int kMaxImageSide = 1024;

// Asks stb_image for four channels, so any PNG or BMP comes back as RGBA bytes. Each pixel is
// repacked as 0xAARRGGBB: bytes (0x10, 0x20, 0x30, 0xFF) become 0xFF102030. The int cast on the
// next lines is why sizes above 0x7FFFFFFF are refused. out is written only when the size check
// passes, and the stb buffer is freed on both paths.
bool decodeWithStb(const unsigned char* data, std::size_t size, CursorImage& out) {
  if (size > 0x7FFFFFFF) return false;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (!rgba) return false;
  const bool ok = w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide;
  if (ok) {
    out.width = w;
    out.height = h;
    out.argb.resize(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < out.argb.size(); ++i) {
      const unsigned char* p = rgba + i * 4;
      out.argb[i] = (static_cast<std::uint32_t>(p[3]) << 24) | (p[0] << 16) | (p[1] << 8) | p[2];
    }
  }
  stbi_image_free(rgba);
  return ok;
}

// A BITMAPINFOHEADER image as stored in icon containers: colour rows, then the AND mask,
// both bottom-up with rows padded to four bytes; the header's height covers both.
bool decodeDib(const ByteReader& r, CursorImage& out) {
  if (!r.has(0, 40)) return false;
  const std::uint32_t headerSize = r.u32(0);
  const auto width = static_cast<std::int32_t>(r.u32(4));
  const auto doubleHeight = static_cast<std::int32_t>(r.u32(8));
  const std::uint32_t bits = r.u16(14);
  const std::uint32_t compression = r.u32(16);
  std::uint32_t colorsUsed = r.u32(32);
  // The header must fit in the entry, and the colour data starts right after it.
  if (headerSize < 40 || headerSize > r.size) return false;
  if (width <= 0 || width > kMaxImageSide || doubleHeight <= 0 || doubleHeight > 2 * kMaxImageSide)
    return false;
  // Only uncompressed data is accepted, or bitfields for 32-bit data. With bitfields the masks are
  // skipped over and the words are read as stored.
  if (compression != 0 && !(compression == 3 && bits == 32)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  // A header height of 64 gives 32 rows. A height of 1 gives 0 and is refused.
  const int height = doubleHeight / 2;
  if (height <= 0) return false;

  std::size_t offset = headerSize;
  if (compression == 3 && headerSize == 40) offset += 12;  // the three channel masks
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    const std::uint32_t maxColors = 1u << bits;
    // Zero colours means the full table: 16 entries at 4 bits. Larger counts are clamped to that
    // same size. Entries are stored B, G, R, reserved, so masking the little-endian word leaves
    // 0x00RRGGBB.
    if (colorsUsed == 0 || colorsUsed > maxColors) colorsUsed = maxColors;
    if (!r.has(offset, colorsUsed * 4)) return false;
    for (std::uint32_t i = 0; i < colorsUsed; ++i)
      palette.push_back(r.u32(offset + i * 4) & 0xFFFFFFu);
    offset += colorsUsed * 4;
  }
  // Rows are padded to 32 bits. At width 20 and 4 bits, a colour row is 80 bits, so (80+31)/32 = 3
  // words = 12 bytes. The mask row is (20+31)/32 = 1 word = 4 bytes.
  const std::size_t colorStride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t colorBytes = colorStride * height;
  if (!r.has(offset, colorBytes)) return false;
  // Some 32-bit images leave the mask out; their alpha channel is enough.
  const bool hasMask = r.has(offset + colorBytes, maskStride * height);
  if (!hasMask && bits != 32) return false;

  out.width = width;
  out.height = height;
  out.argb.assign(static_cast<std::size_t>(width) * height, 0);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so output row 0 is read from the last stored row.
    const std::size_t row = offset + colorStride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = 0;
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = static_cast<std::size_t>(x) * bits;
          const std::uint32_t byte = r.u8(row + bit / 8);
          // Indices are packed from the high bits down. At 4 bits and x = 3, bit is 12, so the
          // byte is row+1 with a shift of 8-4-4 = 0, which is the low nibble. An index beyond the
          // palette yields 0.
          const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          c = index < palette.size() ? palette[index] : 0;
          break;
        }
        case 24:
          // Stored order is B, G, R, which assembles to 0x00RRGGBB.
          c = r.u8(row + x * 3) | (r.u8(row + x * 3 + 1) << 8) | (r.u8(row + x * 3 + 2) << 16);
          break;
        default:
          c = r.u32(row + static_cast<std::size_t>(x) * 4);
          if (c >> 24) anyAlpha = true;
          break;
      }
      out.argb[static_cast<std::size_t>(y) * width + x] = c;
    }
  }
  // Once any 32-bit pixel carries alpha, the alpha channel is kept as it is and the mask is not
  // applied.
  if (bits == 32 && anyAlpha) return true;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + colorBytes + maskStride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      // A set mask bit clears the pixel to 0, which is fully transparent. A clear bit forces alpha
      // to 0xFF. A 32-bit image with neither alpha nor a mask becomes fully opaque, and the
      // short-circuit keeps its absent mask bytes from being read.
      const bool transparent = hasMask && ((r.u8(row + x / 8) >> (7 - x % 8)) & 1);
      std::uint32_t& p = out.argb[static_cast<std::size_t>(y) * width + x];
      p = transparent ? 0 : (p | 0xFF000000u);
    }
  }
  return true;
}

// Nearest-neighbour resize. A non-positive size, or the current size, leaves the image alone.
// Scaling 32 to 48, target x = 47 samples 47*32/48 = 31. The hotspot scales the same way: 15
// becomes 22. The image's own sizes must be positive, as both decoders guarantee.
void scaleTo(CursorImage& img, int w, int h) {
  if (w <= 0 || h <= 0 || (w == img.width && h == img.height)) return;
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      scaled[static_cast<std::size_t>(y) * w + x] =
          img.argb[static_cast<std::size_t>(y * img.height / h) * img.width + x * img.width / w];
  img.hotX = img.hotX * w / img.width;
  img.hotY = img.hotY * h / img.height;
  img.width = w;
  img.height = h;
  img.argb = std::move(scaled);
}

// An empty file succeeds with no bytes. Only a failed open or a bad stream returns false.
bool readWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(sys::translatePath(path), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Holds either a decoded image or, when system is set, the system cursor kind in which. native
// stays null until nativeCursor creates it.
struct CursorRecord {
  CursorImage image;
  void* native = nullptr;  // SDL_Cursor, created on first use
  bool system = false;
  SystemCursor which = SystemCursor::Arrow;
};

// Cursors and icons draw handles from the one counter in next. It only grows by 0x10, so a
// destroyed handle's value is not handed out again. systemHandles gives each system cursor kind a
// single shared handle.
struct CursorTables {
  std::map<CursorHandle, CursorRecord> cursors;
  std::map<IconHandle, CursorImage> icons;
  std::map<SystemCursor, CursorHandle> systemHandles;
  std::uintptr_t next = 0x20010;
};

CursorTables& tables() {
  // Allocated on first call and never deleted, so the tables stay usable while static objects are
  // destroyed.
  static CursorTables* t = new CursorTables;
  return *t;
}

// The native cursor is created only under the SDL backend and is cached in the record. If creation
// fails, native stays null and is tried again on the next call.
void* nativeCursor(CursorRecord& c) {
  if (!c.native && isSdl())
    c.native = c.system ? sdl::createSystemCursor(c.which) : sdl::createCursor(c.image);
  return c.native;
}

}  // namespace

bool decodeCursorFile(const std::string& bytes, int wantWidth, int wantHeight,
                      CursorImage& out) {
  const ByteReader r{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  // A container has a zero reserved word, type 1 (icon) or 2 (cursor), at least one entry, and
  // room for that many 16-byte directory entries. Anything else goes to stb_image, which is built
  // here for PNG and BMP only.
  const bool container = r.has(0, 6) && r.u16(0) == 0 && (r.u16(2) == 1 || r.u16(2) == 2) &&
                         r.u16(4) > 0 && r.has(6, r.u16(4) * 16u);
  if (!container) {
    if (!decodeWithStb(r.data, r.size, out)) return false;
    scaleTo(out, wantWidth, wantHeight);
    return true;
  }
  const bool isCursor = r.u16(2) == 2;
  struct Candidate {
    std::size_t entry;
    int width, height;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < r.u16(4); ++i) {
    const std::size_t e = 6 + i * 16;
    // A zero width or height byte stands for 256.
    candidates.push_back({e, r.u8(e) ? static_cast<int>(r.u8(e)) : 256,
                          r.u8(e + 1) ? static_cast<int>(r.u8(e + 1)) : 256});
  }
  // Exact size first, then the smallest larger one, then the largest smaller one.
  auto rank = [&](const Candidate& c) {
    // Lower ranks sort first. Wanting 32x32 from entries of 16, 32 and 48: 32 ranks -1000000, 48
    // ranks 2304-500000, and 16 ranks -256, so the order is 32, 48, 16. With no size wanted,
    // larger areas come first. stable_sort keeps directory order between equal ranks.
    if (wantWidth <= 0 || wantHeight <= 0) return -c.width * c.height;
    if (c.width == wantWidth && c.height == wantHeight) return -1000000;
    if (c.width >= wantWidth && c.height >= wantHeight) return c.width * c.height - 500000;
    return -c.width * c.height;
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const Candidate& a, const Candidate& b) { return rank(a) < rank(b); });
  for (const Candidate& c : candidates) {
    const std::uint32_t size = r.u32(c.entry + 8);
    const std::uint32_t offset = r.u32(c.entry + 12);
    // An entry whose bytes lie outside the file, or that is under 8 bytes, is skipped and the next
    // candidate is tried. The 8-byte floor also makes the four-byte PNG check below readable.
    if (!r.has(offset, size) || size < 8) continue;
    const ByteReader image{r.data + offset, size};
    CursorImage img;
    const bool png = std::memcmp(image.data, "\x89PNG", 4) == 0;
    if (!(png ? decodeWithStb(image.data, image.size, img) : decodeDib(image, img))) continue;
    if (isCursor) {
      // A cursor entry keeps its hotspot in the two words at +4 and +6, clamped here to the image.
      // Icons use the centre instead.
      img.hotX = std::min<int>(static_cast<int>(r.u16(c.entry + 4)), img.width - 1);
      img.hotY = std::min<int>(static_cast<int>(r.u16(c.entry + 6)), img.height - 1);
    } else {
      img.hotX = img.width / 2;
      img.hotY = img.height / 2;
    }
    scaleTo(img, wantWidth, wantHeight);
    out = std::move(img);
    return true;
  }
  return false;
}

// Only the native cursors are freed. The records stay, so nativeCursor builds them again when they
// are next used.
void releaseAllCursors() {
  auto& t = tables();
  for (auto& [h, c] : t.cursors) {
    if (c.native) sdl::freeCursor(c.native);
    c.native = nullptr;
  }
}

const CursorImage* iconImage(IconHandle icon) {
  auto& icons = tables().icons;
  auto it = icons.find(icon);
  // The pointer stays valid until that icon is erased, since std::map does not move its elements.
  return it == icons.end() ? nullptr : &it->second;
}

}  // namespace detail

using detail::tables;

// Returns 0 when the file cannot be read or decoded. Under SDL it also returns 0 when no native
// cursor can be made, and the record is removed.
CursorHandle loadCursorFile(const std::string& path, int width, int height) {
  std::string bytes;
  if (!detail::readWholeFile(path, bytes)) return 0;
  detail::CursorRecord record;
  if (!detail::decodeCursorFile(bytes, width, height, record.image)) return 0;
  auto& t = tables();
  const CursorHandle h = t.next;
  t.next += 0x10;
  auto& stored = t.cursors[h] = std::move(record);
  if (detail::isSdl() && !detail::nativeCursor(stored)) {
    t.cursors.erase(h);
    return 0;
  }
  return h;
}

CursorHandle systemCursor(SystemCursor which) {
  auto& t = tables();
  auto it = t.systemHandles.find(which);
  // Repeated calls for one kind return the same handle. Its native cursor waits for setCursor.
  if (it != t.systemHandles.end()) return it->second;
  const CursorHandle h = t.next;
  t.next += 0x10;
  detail::CursorRecord record;
  record.system = true;
  record.which = which;
  t.cursors[h] = std::move(record);
  t.systemHandles[which] = h;
  return h;
}

CursorHandle setCursor(CursorHandle cursor) {
  auto& s = detail::state();
  auto& t = tables();
  const CursorHandle previous = s.cursor;
  auto it = t.cursors.find(cursor);
  // Handle 0 clears the cursor. The previous handle is returned either way, so a caller can
  // restore it.
  if (cursor && it == t.cursors.end()) return previous;  // not a cursor: nothing changes
  s.cursor = cursor;
  if (detail::isSdl()) detail::sdl::setCursor(cursor ? detail::nativeCursor(it->second) : nullptr);
  return previous;
}

CursorHandle currentCursor() { return detail::state().cursor; }

void destroyCursor(CursorHandle cursor) {
  auto& t = tables();
  auto it = t.cursors.find(cursor);
  if (it == t.cursors.end() || it->second.system) return;  // system cursors are shared
  // The current cursor is cleared first, so SDL is handed null before the native cursor is freed.
  if (detail::state().cursor == cursor) setCursor(0);
  if (it->second.native) detail::sdl::freeCursor(it->second.native);
  t.cursors.erase(it);
}

// A display counter: the pointer shows while it is at least zero. From 0, hide gives -1, hide
// gives -2, show gives -1 (still hidden), show gives 0 (shown). SDL hears only of crossings.
int showCursor(bool show) {
  int& count = detail::state().cursorCount;
  const bool wasShown = count >= 0;
  count += show ? 1 : -1;
  const bool shown = count >= 0;
  if (shown != wasShown && detail::isSdl()) detail::sdl::showCursor(shown);
  return count;
}

void setCursorPosition(int screenX, int screenY) {
  auto& s = detail::state();
  s.cursorX = screenX;
  s.cursorY = screenY;
  if (detail::isSdl()) detail::sdl::warpMouse(screenX, screenY);
}

void cursorPosition(int& screenX, int& screenY) {
  // SDL reports the live position. Otherwise this is the position last stored here or by the
  // headless mouse calls.
  if (detail::isSdl()) {
    detail::sdl::mousePosition(screenX, screenY);
    return;
  }
  screenX = detail::state().cursorX;
  screenY = detail::state().cursorY;
}

IconHandle loadIconFile(const std::string& path) {
  std::string bytes;
  if (!detail::readWholeFile(path, bytes)) return 0;
  detail::CursorImage image;
  // Zero sizes pick the largest entry and skip scaling.
  if (!detail::decodeCursorFile(bytes, 0, 0, image)) return 0;
  auto& t = tables();
  const IconHandle h = t.next;
  t.next += 0x10;
  t.icons[h] = std::move(image);
  return h;
}

void destroyIcon(IconHandle icon) {
  auto& s = detail::state();
  // Windows that use this icon are reset to 0 before it is erased, so none holds a handle that no
  // longer exists.
  for (auto& [h, w] : s.windows)
    if (w->icon == icon) w->icon = 0;
  tables().icons.erase(icon);
}

}  // namespace vexlor::platform::os
