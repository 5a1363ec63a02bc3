// Sending and receiving messages.
#include <cstring>

#include "net/multiplayer_module.h"
#include "net/net_message.h"
#include "vexlor/bitmap.h"
#include "vexlor/image.h"
#include "vexlor/multiplayer.h"

namespace vexlor {

using namespace multiplayer;

namespace {

// Limit for object numbers: images pass from 1 to 22000000, sounds and meshes from 1 to 21999999,
// and bitmaps from 0 to 21999999.
constexpr unsigned kMaxObject = 21999999;

// The target id of a player number (0: everyone), or false with a warning.
bool targetOf(int player, std::uint32_t& id) {
  // Every send needs a session whose state is nonzero; otherwise warning 8505 is raised and
  // nothing is sent.
  MultiplayerState& s = state();
  if (!s.session || s.state == 0) {
    warn(8505);
    return false;
  }
  if (player == 0) {
    id = 0;
    return true;
  }
  // The table is indexed by player number, so slot 0 is never used. A number outside
  // 1..kMaxLocalPlayers, or one whose slot holds no id, raises warning 8512.
  if (player < 1 || player > kMaxLocalPlayers || s.playerTable[player] == 0) {
    warn(8512);
    return false;
  }
  id = s.playerTable[player];
  return true;
}

// The data goes from where it lies straight into the packet, behind the header.
void sendMessage(std::uint32_t to, int type, const void* data, std::size_t size, bool guaranteed) {
  std::uint8_t header[kMessageHeader];
  writeHeader(header, type, size);
  // A failed send gives the same warning 8505 as having no session.
  if (!state().session->send(to, header, sizeof header, data, size, guaranteed)) warn(8505);
}

// Sends the scratch block as a message of the type, once a conversion filled it.
void sendScratch(std::uint32_t to, int type, bool guaranteed) {
  const MemblockLink* link = state().memblock;
  // If the memblock module lacks these functions, nothing is sent and no code is raised.
  if (!link || !link->BlockData || !link->BlockSize) return;
  const unsigned char* data = link->BlockData(kScratchBlock);
  const int size = link->BlockSize(kScratchBlock);
  // An empty or missing scratch block sends nothing; this is how a failed conversion ends.
  if (!data || size <= 0) return;
  sendMessage(to, type, data, std::size_t(size), guaranteed);
}

const MemblockLink* memblock() { return state().memblock; }

// Converts an object into the scratch block and sends it. The block is emptied first, so
// a conversion that fails (and raises its code) never sends what an earlier one left.
void convertAndSend(void (*conversion)(int block, int number), int number, std::uint32_t to,
                    int type, bool guaranteed) {
  const MemblockLink* link = state().memblock;
  // Nothing happens if the memblock module offers no such conversion.
  if (!conversion) return;
  if (link->DeleteBlock) link->DeleteBlock(kScratchBlock);
  conversion(kScratchBlock, number);
  sendScratch(to, type, guaranteed);
}

// The current message's data copied into the scratch block; false when it has no data or
// the block cannot be made (code raised).
bool fillScratch(int failureCode) {
  CurrentMessage& c = state().current;
  // hasData becomes false once an earlier NetMessage call has taken the data, so each message's
  // data can be taken only once.
  if (!c.hasData) return false;
  const MemblockLink* link = memblock();
  if (!link || !link->MakeBlock) return false;
  // The scratch block is made at exactly the message's size.
  unsigned char* block = link->MakeBlock(kScratchBlock, int(c.data.size()));
  if (!block) {
    raise(failureCode);
    return false;
  }
  std::memcpy(block, c.data.data(), c.data.size());
  return true;
}

}  // namespace

// ---- Sending ----------------------------------------------------------------------------

void SendNetMessageInteger(int player, int value) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  std::uint8_t bytes[4];
  // Sent little-endian whatever the machine: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(std::uint32_t(value) >> (8 * i));
  sendMessage(to, kInteger, bytes, 4, true);
}

void SendNetMessageFloat(int player, float value) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  std::uint32_t bits;
  // The float travels as its bit pattern in the same byte order, so NetMessageFloat rebuilds the
  // exact value.
  std::memcpy(&bits, &value, 4);
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(bits >> (8 * i));
  sendMessage(to, kFloat, bytes, 4, true);
}

void SendNetMessageString(int player, const char* text) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  // Null sends an empty string. The terminator is counted, so "hi" sends 3 bytes.
  if (!text) text = "";
  sendMessage(to, kString, text, std::strlen(text) + 1, true);
}

void SendNetMessageMemoryBlock(int player, int memblock) {
  // Without the flag, a memory block is sent guaranteed.
  SendNetMessageMemoryBlock(player, memblock, 1);
}

void SendNetMessageMemoryBlock(int player, int block, int guaranteed) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  // Block numbers run from 1 to 255. An out-of-range number raises 5101; a block that does not
  // exist raises 5103.
  if (block < 1 || block > 255) {
    raise(5101);
    return;
  }
  const MemblockLink* link = memblock();
  if (!link || !link->BlockData || !link->BlockSize) return;
  const unsigned char* data = link->BlockData(block);
  if (!data) {
    raise(5103);
    return;
  }
  // Only exactly 1 means guaranteed; any other flag, 2 included, sends unguaranteed.
  sendMessage(to, kMemoryBlock, data, std::size_t(link->BlockSize(block)), guaranteed == 1);
}

void SendNetMessageImage(int player, int image, int guaranteed) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  // Image 0 wraps to the largest unsigned value and is rejected with 501.
  if (unsigned(image - 1) > kMaxObject) {
    raise(501);
    return;
  }
  if (!ImageExist(image)) {
    raise(502);
    return;
  }
  const MemblockLink* link = memblock();
  if (link) convertAndSend(link->MakeMemoryBlockFromImage, image, to, kImage, guaranteed == 1);
}

void SendNetMessageBitmap(int player, int bitmap, int guaranteed) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  if (unsigned(bitmap) > kMaxObject) {
    raise(1001);
    return;
  }
  // Bitmap 0 is accepted without an existence check.
  if (bitmap != 0 && !BitmapExist(bitmap)) {
    raise(1002);
    return;
  }
  const MemblockLink* link = memblock();
  if (link) convertAndSend(link->MakeMemoryBlockFromBitmap, bitmap, to, kBitmap, guaranteed == 1);
}

// Sounds and meshes are asked about through the conversion itself, which raises 3004 or
// 7003 for a missing one and then leaves the scratch block as it was.
void SendNetMessageSound(int player, int sound, int guaranteed) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  // Here the bound uses >=, so sound numbers stop at 21999999, one below the image limit.
  if (unsigned(sound - 1) >= kMaxObject) {
    raise(3001);
    return;
  }
  const MemblockLink* link = memblock();
  if (link) convertAndSend(link->MakeMemoryBlockFromSound, sound, to, kSound, guaranteed == 1);
}

void SendNetMessageMesh(int player, int mesh, int guaranteed) {
  std::uint32_t to;
  if (!targetOf(player, to)) return;
  if (unsigned(mesh - 1) >= kMaxObject) {
    raise(7001);
    return;
  }
  const MemblockLink* link = memblock();
  if (link) convertAndSend(link->MakeMemoryBlockFromMesh, mesh, to, kMesh, guaranteed == 1);
}

// ---- Receiving ----------------------------------------------------------------------------

void GetNetMessage() {
  MultiplayerState& s = state();
  if (!s.session || s.state == 0) {
    warn(8505);
    return;
  }
  // Everything the session has waiting is moved into the queue first; then only one message
  // becomes current.
  receiveAll();
  CurrentMessage& c = s.current;
  // With nothing queued, only the type and the present flag are reset.
  if (s.queue.empty()) {
    c.type = 0;
    c.present = 0;
    return;
  }
  QueuedMessage m = std::move(s.queue.front());
  s.queue.pop_front();
  // The whole current message is reset, so data left untaken from the previous message is dropped.
  c = CurrentMessage{};
  c.present = 1;
  c.type = m.type;
  c.from = m.from;
  c.to = m.to;
  // Integers and floats keep their four bytes in value; every other type keeps its data for one
  // later NetMessage call.
  if (m.type == kInteger || m.type == kFloat) {
    std::memcpy(c.value, m.data.data(), 4);
  } else {
    c.data = std::move(m.data);
    c.hasData = true;
  }
}

int NetMessageExists() {
  const MultiplayerState& s = state();
  // Reports 0 once the session is gone or its state is 0, even if a message is still current.
  return (s.session && s.state != 0) ? s.current.present : 0;
}

int NetMessageType() { return state().current.type; }

int NetMessagePlayerFrom() {
  const CurrentMessage& c = state().current;
  // localNumber gives an id it has not seen the first free slot, so asking about a sender can add
  // it to the table; -1 when the table is full.
  return c.type ? localNumber(c.from) : 0;
}

int NetMessagePlayerTo() {
  const CurrentMessage& c = state().current;
  return c.type ? localNumber(c.to) : 0;
}

int NetMessageInteger() {
  const CurrentMessage& c = state().current;
  if (c.type != kInteger) return 0;
  // Rebuilds the little-endian bytes the sender wrote.
  return int(std::uint32_t(c.value[0]) | (std::uint32_t(c.value[1]) << 8) |
             (std::uint32_t(c.value[2]) << 16) | (std::uint32_t(c.value[3]) << 24));
}

float NetMessageFloat() {
  const CurrentMessage& c = state().current;
  if (c.type != kFloat) return 0.0f;
  const std::uint32_t bits = std::uint32_t(c.value[0]) | (std::uint32_t(c.value[1]) << 8) |
                             (std::uint32_t(c.value[2]) << 16) | (std::uint32_t(c.value[3]) << 24);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

char* NetMessageString(char* oldString) {
  CurrentMessage& c = state().current;
  std::string text;
  // Taking the string uses up the data, so a second call returns an empty string.
  if (c.type == kString && c.hasData) {
    // A string without its terminator ends where the data ends.
    const void* zero = std::memchr(c.data.data(), 0, c.data.size());
    const std::size_t n =
        zero ? std::size_t(static_cast<const std::uint8_t*>(zero) - c.data.data()) : c.data.size();
    text.assign(reinterpret_cast<const char*>(c.data.data()), n);
    c.data.clear();
    c.hasData = false;
  }
  char* result = nullptr;
  const CoreData* cd = state().core;
  // The new string is allocated before the old one is freed; if allocation fails, 101 is raised
  // and null is returned.
  void (*alloc)(char**, unsigned) = cd && cd->AllocString ? cd->AllocString : AllocString;
  alloc(&result, unsigned(text.size() + 1));
  if (result) std::memcpy(result, text.c_str(), text.size() + 1);
  else raise(101);
  if (oldString) alloc(&oldString, 0);
  return result;
}

void NetMessageMemoryBlock(int block) {
  CurrentMessage& c = state().current;
  // A message of another type is ignored, with no code raised.
  if (c.type != kMemoryBlock) return;
  if (block < 1 || block > 255) {
    raise(5101);
    return;
  }
  const MemblockLink* link = memblock();
  if (!link || !link->MakeBlock) return;
  // Raises 5104 when the data was already taken or is empty.
  if (!c.hasData || c.data.empty()) {
    raise(5104);
    return;
  }
  // Any existing block of that number is deleted so it can be made again at the message's size.
  if (link->DeleteBlock) link->DeleteBlock(block);
  unsigned char* data = link->MakeBlock(block, int(c.data.size()));
  if (!data) {
    raise(5104);
    return;
  }
  std::memcpy(data, c.data.data(), c.data.size());
  // The data is used up, as in NetMessageString.
  c.data.clear();
  c.hasData = false;
}

void NetMessageImage(int image) {
  if (state().current.type != kImage) return;
  // Image 0 wraps and is rejected, as when sending.
  if (unsigned(image - 1) > kMaxObject) {
    raise(501);
    return;
  }
  const MemblockLink* link = memblock();
  if (!link || !link->MakeImageFromMemoryBlock) return;
  // fillScratch raises 7000 if the scratch block cannot be made; the image is then built from the
  // scratch block.
  if (fillScratch(7000)) link->MakeImageFromMemoryBlock(image, kScratchBlock);
}

void NetMessageBitmap(int bitmap) {
  if (state().current.type != kBitmap) return;
  if (unsigned(bitmap) > kMaxObject) {
    raise(1001);
    return;
  }
  const MemblockLink* link = memblock();
  if (!link || !link->MakeBitmapFromMemoryBlock) return;
  // Bitmap 0 passes the check; its scratch failure raises 7000, like images and meshes.
  if (fillScratch(7000)) link->MakeBitmapFromMemoryBlock(bitmap, kScratchBlock);
}

void NetMessageSound(int sound) {
  if (state().current.type != kSound) return;
  if (unsigned(sound - 1) >= kMaxObject) {
    raise(3001);
    return;
  }
  const MemblockLink* link = memblock();
  if (!link || !link->MakeSoundFromMemoryBlock) return;
  // Sounds raise 3000 when the scratch block cannot be made, rather than the 7000 used for the
  // other objects.
  if (fillScratch(3000)) link->MakeSoundFromMemoryBlock(sound, kScratchBlock);
}

void NetMessageMesh(int mesh) {
  if (state().current.type != kMesh) return;
  if (unsigned(mesh - 1) >= kMaxObject) {
    raise(7001);
    return;
  }
  const MemblockLink* link = memblock();
  if (!link || !link->MakeMeshFromMemoryBlock) return;
  if (fillScratch(7000)) link->MakeMeshFromMemoryBlock(mesh, kScratchBlock);
}

}  // namespace vexlor
