// File slots: lifecycle, opening and closing, typed values, text lines and skipping.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_module.h"
#include "files/filesystem_module.h"
#include "platform/sys/paths.h"
#include "vexlor/files.h"

namespace vexlor {

namespace files {

namespace {

// Values go to and from files as they lie in memory: files hold them little-endian.
static_assert(std::endian::native == std::endian::little);

// Each reading slot gets this buffer on its first refill in readSome, and closeSlot frees it
// again, so an open slot holds at most 64 KiB.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kErrNoMemory = 101;
// The media folder, "\media\" and the name must fit where the resolver writes its answer.
constexpr std::size_t kResolveRoom = 800;

// Puts every field back to a free slot's defaults. clear alone keeps the buffer's capacity, so
// shrink_to_fit is what returns the 64 KiB. Nothing is relocked here, so CloseFile copies
// resolvedName before calling this.
void closeSlot(FileSlot& slot) {
  slot.file.close();
  slot.endOfFile = false;
  slot.resolvedName.clear();
  slot.buffer.clear();
  slot.buffer.shrink_to_fit();
  slot.bufferAt = slot.bufferEnd = 0;
  slot.consumed = 0;
}

// Also clears the unused slot 0, which is harmless because inRange never lets it be reached.
void closeAll() {
  for (FileSlot& slot : state().slots) closeSlot(slot);
}

// Slots are closed before the second half starts. startFileSystem itself runs stopFileSystem, so a
// repeated construction begins with no folder search and no file maps.
void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  closeAll();
  startFileSystem();
}

void destruct() {
  closeAll();
  stopFileSystem();
}

void setErrorHandler(int*) {}  // errors go through the core's cell

// The three memory-block entries are copied once here. The memory-block transfers test all three
// and do nothing while any of them is null.
void passCoreData(CoreData* data) {
  FileState& s = state();
  s.core = data;
  const MemblockLink& blocks = GetLinkTable().memblock;
  s.makeBlock = blocks.MakeBlock;
  s.blockSize = blocks.BlockSize;
  s.blockData = blocks.BlockData;
}

// Valid slots are 1..kSlots (1..64), so index 0 of slots is never used.
bool inRange(int slot) { return slot >= 1 && slot <= kSlots; }

// Reads sizeof(T) bytes as they lie in the file and returns T{} (0) on any failure. A short read
// is not reported, but it still consumes what came and sets the end flag. For example, ReadLong
// with 2 bytes left uses up those 2 bytes, sets endOfFile and returns 0. A failed read warns 8211
// and leaves the flag alone.
template <typename T>
T readValue(int slot) {
  FileSlot* s = openSlot(slot, Report::Warning);
  if (!s) return T{};
  unsigned char bytes[sizeof(T)] = {};
  const std::int64_t n = readSome(*s, bytes, sizeof(T));
  if (n < 0) {
    report(Report::Warning, kErrRead);
    return T{};
  }
  if (std::size_t(n) < sizeof(T)) {
    s->endOfFile = true;
    return T{};
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename T>
void writeValue(int slot, T value) {
  if (FileSlot* s = openSlot(slot, Report::Warning)) writeAll(*s, &value, sizeof(T), Report::Warning);
}

}  // namespace

FileState& state() {
  static FileState s;
  return s;
}

void report(Report how, int code) {
  if (how == Report::Error)
    RaiseRuntimeError(code);
  else
    RaiseWarning(code);
}

// The range check comes first, so slot 0 or 65 reports 8213 even though no such slot could be
// open.
FileSlot* openSlot(int slot, Report how) {
  if (!inRange(slot)) {
    report(how, kErrSlotNumber);
    return nullptr;
  }
  FileSlot& s = state().slots[slot];
  if (!s.file.isOpen()) {
    report(how, kErrSlotClosed);
    return nullptr;
  }
  return &s;
}

// Copies from the buffer and refills it only once it is drained. For example, with 2 bytes
// buffered and count 4, it takes 2, refills, then takes 2 more. A zero-byte file read means end of
// data and ends the loop with whatever was gathered.
std::int64_t readSome(FileSlot& slot, void* data, std::size_t count) {
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    if (slot.bufferAt == slot.bufferEnd) {
      if (slot.buffer.empty()) slot.buffer.resize(kBufferSize);
      const std::int64_t n = slot.file.read(slot.buffer.data(), slot.buffer.size());
      if (n < 0) {
        // Bytes already delivered are returned instead of -1, so the failure surfaces on the next
        // call.
        if (done) break;
        return -1;
      }
      if (n == 0) break;
      slot.bufferAt = 0;
      slot.bufferEnd = std::size_t(n);
    }
    const std::size_t take = std::min(count - done, slot.bufferEnd - slot.bufferAt);
    // A null destination (SkipBytes) moves the position without copying.
    if (out) std::memcpy(out + done, slot.buffer.data() + slot.bufferAt, take);
    slot.bufferAt += take;
    done += take;
  }
  // consumed counts bytes handed out, not bytes read from the file. That makes file.size() -
  // consumed the amount still unread, which ReadMemoryBlock relies on.
  slot.consumed += std::int64_t(done);
  return std::int64_t(done);
}

bool readExactly(FileSlot& slot, void* data, std::size_t count, Report how) {
  const std::int64_t n = readSome(slot, data, count);
  if (n < 0) {
    report(how, kErrRead);
    return false;
  }
  if (std::size_t(n) < count) {
    slot.endOfFile = true;
    // Where a read is an error, a value cut short is as unusable as one that failed.
    if (how == Report::Error) report(how, kErrRead);
    return false;
  }
  return true;
}

// A zero count succeeds without touching the file.
bool writeAll(FileSlot& slot, const void* data, std::size_t count, Report how) {
  if (count == 0 || slot.file.write(data, count)) return true;
  report(how, kErrWrite);
  return false;
}

// Uses the core's allocator when one is passed in, otherwise the global AllocString. The size is
// length + 1 for the terminator, and the UINT_MAX guard keeps that sum within unsigned. The old
// string is released through the same allocator with size 0, even when the new allocation failed.
char* giveString(char* oldString, const std::string& text) {
  const CoreData* core = state().core;
  auto alloc = core && core->AllocString ? core->AllocString : AllocString;
  char* result = nullptr;
  if (text.size() < UINT_MAX) alloc(&result, unsigned(text.size() + 1));
  if (result)
    std::memcpy(result, text.c_str(), text.size() + 1);
  else
    RaiseRuntimeError(kErrNoMemory);
  if (oldString) alloc(&oldString, 0);
  return result;
}

std::string localPath(const char* name) { return platform::sys::translatePath(name ? name : ""); }

}  // namespace files

using namespace files;

void fillFileLink(ModuleLink& link) {
  link.Constructor = construct;
  link.Destructor = destruct;
  link.SetErrorHandler = setErrorHandler;
  link.PassCoreData = passCoreData;
}

// The name is copied into a zero-filled buffer with kResolveRoom spare bytes, so the resolver can
// rewrite it in place and the result stays terminated. The resolved name is unlocked before
// opening and kept in resolvedName so CloseFile can relock it. An already open slot is a runtime
// error here, but only a warning in OpenToWrite.
void OpenToRead(int slot, const char* file) {
  if (!inRange(slot)) {
    RaiseRuntimeError(kErrSlotNumber);
    return;
  }
  FileSlot& s = state().slots[slot];
  if (s.file.isOpen()) {
    RaiseRuntimeError(kErrSlotOpen);
    return;
  }
  const CoreData* core = state().core;
  const std::size_t length = file ? std::strlen(file) : 0;
  std::vector<char> name(length + kResolveRoom, '\0');
  if (length) std::memcpy(name.data(), file, length);
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (!platform::sys::fileReadable(name.data())) {
    RaiseRuntimeError(kErrNoFile);
    return;
  }
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  s.file = platform::sys::openForReading(localPath(name.data()));
  if (!s.file.isOpen()) {
    RaiseWarning(kErrCannotOpen);
    return;
  }
  s.endOfFile = false;
  s.resolvedName = name.data();
}

// The name is not passed through the media resolver, and resolvedName stays empty, so closing a
// writing slot relocks nothing. existed lets a name clash report 106 instead of 8202.
void OpenToWrite(int slot, const char* file) {
  if (!inRange(slot)) {
    RaiseRuntimeError(kErrSlotNumber);
    return;
  }
  FileSlot& s = state().slots[slot];
  if (s.file.isOpen()) {
    RaiseWarning(kErrSlotOpen);
    return;
  }
  // Created exclusively: a file that exists, even one that appeared a moment ago, is
  // never overwritten.
  bool existed = false;
  s.file = platform::sys::createFile(localPath(file), false, &existed);
  if (!s.file.isOpen()) {
    RaiseWarning(existed ? kErrFileExists : kErrCannotCreate);
    return;
  }
  s.endOfFile = false;
}

// The relock happens after closeSlot, so the file is already closed when it is relocked.
void CloseFile(int slot) {
  FileSlot* s = openSlot(slot, Report::Warning);
  if (!s) return;
  const std::string name = s->resolvedName;
  closeSlot(*s);
  const CoreData* core = state().core;
  if (!name.empty() && core && core->RelockMediaFile) core->RelockMediaFile(name.c_str());
}

int FileOpen(int slot) {
  if (!inRange(slot)) {
    RaiseWarning(kErrSlotNumber);
    return 0;
  }
  return state().slots[slot].file.isOpen() ? 1 : 0;
}

// The flag is set only by a read that came up short. Reading exactly the last byte leaves it at 0
// until the next read finds nothing.
int FileEnd(int slot) {
  if (!inRange(slot)) {
    RaiseWarning(kErrSlotNumber);
    return 0;
  }
  return state().slots[slot].endOfFile ? 1 : 0;
}

// ReadByte gives 0..255, ReadWord 0..65535 (zero-extended), and ReadLong a signed 32-bit value.
int ReadByte(int slot) { return readValue<std::uint8_t>(slot); }
int ReadWord(int slot) { return readValue<std::uint16_t>(slot); }
int ReadLong(int slot) { return readValue<std::int32_t>(slot); }
float ReadFloat(int slot) { return readValue<float>(slot); }

int ReadByte(int slot, std::uint8_t& value) {
  value = readValue<std::uint8_t>(slot);
  return value;
}

int ReadWord(int slot, std::uint16_t& value) {
  value = readValue<std::uint16_t>(slot);
  return value;
}

int ReadLong(int slot, std::int32_t& value) {
  value = readValue<std::int32_t>(slot);
  return value;
}

float ReadFloat(int slot, float& value) {
  value = readValue<float>(slot);
  return value;
}

// Bytes of 32 or more (including 128..255) and tabs are kept, and any other control byte ends the
// line and is dropped. For example, "ab\r\ncd" yields "ab" and then "cd". A last line with no
// terminator is still returned, with the end flag set. A closed slot yields an empty string.
char* ReadString(char* oldString, int slot) {
  std::string line;
  if (FileSlot* s = openSlot(slot, Report::Warning)) {
    for (;;) {
      unsigned char c;
      const std::int64_t n = readSome(*s, &c, 1);
      if (n < 0) {
        RaiseWarning(kErrRead);
        break;
      }
      if (n == 0) {
        s->endOfFile = true;
        break;
      }
      if (c >= 32 || c == '\t') {
        line += char(c);
        continue;
      }
      // A CR takes the byte after it along, whatever it is: normally the LF of CR LF.
      if (c == '\r') {
        const std::int64_t m = readSome(*s, &c, 1);
        if (m < 0) RaiseWarning(kErrRead);
        if (m == 0) s->endOfFile = true;
      }
      break;
    }
  }
  return giveString(oldString, line);
}

// Values are cut to the field width: WriteByte(slot, 300) writes 44, and WriteWord(slot, 70000)
// writes 4464.
void WriteByte(int slot, int value) { writeValue(slot, std::uint8_t(value)); }
void WriteWord(int slot, int value) { writeValue(slot, std::uint16_t(value)); }
void WriteLong(int slot, int value) { writeValue(slot, std::int32_t(value)); }
void WriteFloat(int slot, float value) { writeValue(slot, value); }

// The CR LF appended here is what ReadString takes as one terminator. A null text writes just CR
// LF.
void WriteString(int slot, const char* text) {
  FileSlot* s = openSlot(slot, Report::Warning);
  if (!s) return;
  std::string line = text ? text : "";
  line += "\r\n";
  writeAll(*s, line.data(), line.size(), Report::Warning);
}

// A count of 0 or less does nothing. For example, skipping 16 with 10 bytes left consumes the 10
// and sets the end flag.
void SkipBytes(int slot, int count) {
  FileSlot* s = openSlot(slot, Report::Warning);
  if (!s || count <= 0) return;
  // Skipped bytes pass through the slot's read buffer and go nowhere: a large count costs
  // no memory.
  const std::int64_t n = readSome(*s, nullptr, std::size_t(count));
  if (n < 0) {
    RaiseWarning(kErrRead);
    return;
  }
  if (n < count) s->endOfFile = true;
}

}  // namespace vexlor
