// The RIFF walker behind readWave and readWaveFile, and the wave writer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/audio/wave_file.h"

namespace vexlor::platform::audio {

namespace {

// Random access to the bytes of a wave, from memory or a file.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly n bytes at offset, or false.
  virtual bool read(std::uint64_t offset, void* out, std::size_t n) = 0;
};

// Borrows the bytes and does not copy them; they must outlive the source.
class MemorySource : public Source {
 public:
  MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* out, std::size_t n) override {
    // Written as n > size_ - offset, so offset + n cannot overflow.
    if (offset > size_ || n > size_ - offset) return false;
    if (n) std::memcpy(out, bytes_ + offset, n);
    return true;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t size_;
};

class FileSource : public Source {
 public:
  // Measures the file once, by seeking to its end. If the seek or tell fails, size_ stays 0 and
  // every read fails.
  explicit FileSource(std::FILE* f) : f_(f) {
    if (std::fseek(f_, 0, SEEK_END) == 0) {
      const long end = std::ftell(f_);
      if (end > 0) size_ = std::uint64_t(end);
    }
  }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, void* out, std::size_t n) override {
    if (offset > size_ || n > size_ - offset) return false;
    // Seeks before each read, because read offsets arrive in any order.
    if (std::fseek(f_, long(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, f_) == n;
  }

 private:
  std::FILE* f_;
  std::uint64_t size_ = 0;
};

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

struct Chunk {
  std::uint64_t body = 0;  // offset of the first byte after the header
  std::uint32_t size = 0;  // as declared
};

// The first chunk with this id between first and end (the RIFF chunk's bounds).
bool findChunk(Source& src, std::uint64_t first, std::uint64_t end, const char* id, Chunk& out) {
  std::uint64_t pos = first;
  while (pos + 8 <= end) {
    std::uint8_t header[8];
    if (!src.read(pos, header, 8)) return false;
    const std::uint32_t size = le32(header + 4);
    if (std::memcmp(header, id, 4) == 0) {
      out.body = pos + 8;
      out.size = size;
      return true;
    }
    pos += 8 + std::uint64_t(size) + (size & 1u);
  }
  return false;
}

bool walk(Source& src, Wave& out) {
  const std::uint64_t fileSize = src.size();
  std::uint8_t head[12];
  if (!src.read(0, head, 12)) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  // The walk stops at the smaller of the declared RIFF size plus 8 and the file size. Example: a
  // declared size of 1000 in a 500-byte file gives end 500.
  const std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t(le32(head + 4)), fileSize);

  Chunk fmt;
  if (!findChunk(src, 12, end, "fmt ", fmt)) return false;
  // The bytes of the chunk that are really there.
  const std::uint64_t present = std::min<std::uint64_t>(fmt.size, end > fmt.body ? end - fmt.body : 0);
  if (fmt.size < 16 || present < 16) return false;
  // Has room for the 2-byte extra-size field at 16 and 17.
  std::uint8_t f[18];
  if (!src.read(fmt.body, f, 16)) return false;
  WaveFormat& w = out.format;
  w.formatTag = le16(f);
  w.channels = le16(f + 2);
  w.samplesPerSecond = le32(f + 4);
  w.averageBytesPerSecond = le32(f + 8);
  w.blockAlign = le16(f + 12);
  w.bitsPerSample = le16(f + 14);
  w.extraSize = 0;
  out.extra.clear();
  // A compressed format's extra size is read only when the chunk has room for it: a
  // 16-byte chunk would otherwise lend the next chunk's header as the size and bytes.
  if (w.formatTag != kFormatPcm && present >= 18) {
    if (!src.read(fmt.body + 16, f + 16, 2)) return false;
    const std::uint64_t room = present - 18;
    // Clipped to the bytes left in the chunk. Example: a declared 32 with only 10 bytes after the
    // field reads 10.
    const std::uint16_t extra = std::uint16_t(std::min<std::uint64_t>(le16(f + 16), room));
    out.extra.resize(extra);
    if (extra && !src.read(fmt.body + 18, out.extra.data(), extra)) return false;
    w.extraSize = extra;
  }

  Chunk data;
  // Searched from the start again, so fmt and data may come in either order.
  if (!findChunk(src, 12, end, "data", data)) return false;
  // A data size beyond the end of the file is cut to what the file holds.
  const std::uint64_t available = fileSize > data.body ? fileSize - data.body : 0;
  const std::uint64_t size = std::min<std::uint64_t>(data.size, available);
  out.data.resize(std::size_t(size));
  return size == 0 || src.read(data.body, out.data.data(), std::size_t(size));
}

}  // namespace

bool readWave(const std::uint8_t* bytes, std::size_t size, Wave& out) {
  // Null with a nonzero size is refused; null with size 0 fails later, on the 12-byte header read.
  if (!bytes && size) return false;
  MemorySource src(bytes, size);
  return walk(src, out);
}

bool readWaveFile(const std::string& path, Wave& out) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  FileSource src(f.get());
  return walk(src, out);
}

bool needsConversion(const WaveFormat& format) {
  // Non-PCM data, or PCM at a depth other than 8 or 16 bits, needs conversion.
  return format.formatTag != kFormatPcm || (format.bitsPerSample != 8 && format.bitsPerSample != 16);
}

namespace {

// Writes little-endian fields into a buffer sized beforehand.
class Writer {
 public:
  // Writes without bounds checks; the caller sizes the buffer beforehand.
  explicit Writer(std::uint8_t* at) : at_(at) {}
  void id(const char* id) { bytes(id, 4); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) *at_++ = std::uint8_t(v >> (8 * i));
  }
  void u16(std::uint16_t v) {
    *at_++ = std::uint8_t(v);
    *at_++ = std::uint8_t(v >> 8);
  }
  void bytes(const void* p, std::size_t n) {
    if (n) std::memcpy(at_, p, n);
    at_ += n;
  }

 private:
  std::uint8_t* at_;
};

}  // namespace

// PCM gets a 16-byte fmt chunk with no extra-size field. Other formats get 18 bytes plus the extra
// bytes, capped at 0xFFFF so the count fits its 16-bit field.
std::vector<std::uint8_t> waveFileImage(const WaveFormat& format,
                                        const std::vector<std::uint8_t>& extra,
                                        const std::uint8_t* data, std::size_t size) {
  const bool pcm = format.formatTag == kFormatPcm;
  const std::size_t extraBytes = pcm ? 0 : std::min<std::size_t>(extra.size(), 0xFFFF);
  const std::uint32_t fmtSize = pcm ? 16 : std::uint32_t(18 + extraBytes);
  const std::size_t fmtPad = fmtSize & 1u, dataPad = size & 1u;
  // Example: PCM with 1001 data bytes gives 4 + 8 + 16 + 0 + 8 + 1001 + 1 = 1038, in a 1046-byte
  // image.
  const std::size_t riffSize = 4 + 8 + fmtSize + fmtPad + 8 + size + dataPad;
  std::vector<std::uint8_t> out(8 + riffSize, 0);  // pad bytes stay 0
  Writer w(out.data());
  w.id("RIFF");
  w.u32(std::uint32_t(riffSize));
  w.id("WAVE");
  w.id("fmt ");
  w.u32(fmtSize);
  w.u16(format.formatTag);
  w.u16(format.channels);
  w.u32(format.samplesPerSecond);
  w.u32(format.averageBytesPerSecond);
  w.u16(format.blockAlign);
  w.u16(format.bitsPerSample);
  if (!pcm) {
    w.u16(std::uint16_t(extraBytes));
    w.bytes(extra.data(), extraBytes);
    w.bytes("", fmtPad);
  }
  w.id("data");
  w.u32(std::uint32_t(size));
  // The data pad byte, when there is one, keeps the 0 the vector started with.
  w.bytes(data, size);
  return out;
}

bool writeWaveFile(const std::string& path, const WaveFormat& format, const std::uint8_t* data,
                   std::size_t size) {
  // Keeps riffSize, the data size and the pad within the 32-bit size fields.
  if (size > 0xFFFFFFFFu - 64) return false;
  const std::vector<std::uint8_t> image = waveFileImage(format, {}, data, size);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  const bool written = std::fwrite(image.data(), 1, image.size(), f.get()) == image.size();
  // fclose's result counts, because buffered write errors can surface only at close; release stops
  // the unique_ptr from closing the file a second time.
  return std::fclose(f.release()) == 0 && written;
}

}  // namespace vexlor::platform::audio
