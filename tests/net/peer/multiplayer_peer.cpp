// A program the multiplayer tests start several times: each copy is one machine of a
// session, driven line by line on standard input. Every command prints one line that
// starts with "ok" on standard output; the test reads it before it sends the next one.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/core_data.h"
#include "gfx2d/bitmap_module.h"
#include "image/image_module.h"
#include "tests/net/multiplayer_pictures.h"
#include "net/multiplayer_module.h"
#include "vexlor.h"

using namespace vexlor;

namespace {

// Registered with SetErrorHandler in main; run sets it to 0 before each command, so err= in an
// answer reports only that command.
int gError = 0;

using Clock = std::chrono::steady_clock;

std::string hex(const std::uint8_t* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  // An empty buffer prints "-", so hex= still has a non-empty token for field to read.
  return out.empty() ? "-" : out;
}

// The bytes of a sound as a memory block gives them (wave format, then samples); 0 when
// there is no such sound.
std::uint64_t soundHash(int sound) {
  // Memory block 6 is scratch here and in makesound and makemesh, which delete it before hashing,
  // so the two uses do not overlap.
  if (!SoundExist(sound)) return 0;
  MakeMemoryBlockFromSound(6, sound);
  const std::uint64_t hash =
      testing::fnv1a(reinterpret_cast<const void*>(GetMemoryBlockPtr(6)), std::size_t(GetMemoryBlockSize(6)));
  DeleteMemoryBlock(6);
  return hash;
}

// The same for a mesh (vertex format, sizes, then the vertices).
std::uint64_t meshHash(int mesh) {
  // The block itself shows whether the mesh exists: no block gives hash 0.
  MakeMemoryBlockFromMesh(6, mesh);
  if (!MemoryBlockExist(6)) return 0;
  const std::uint64_t hash =
      testing::fnv1a(reinterpret_cast<const void*>(GetMemoryBlockPtr(6)), std::size_t(GetMemoryBlockSize(6)));
  DeleteMemoryBlock(6);
  return hash;
}

// The same size and seed give the same bytes in any process, so makeblockhash on one peer predicts
// the block another receives. Each byte is the top eight bits of a 32-bit state that is stepped
// once per byte.
std::vector<std::uint8_t> pattern(int size, int seed) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  std::uint32_t x = std::uint32_t(seed) * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = std::uint8_t(x >> 24);
  }
  return out;
}

// Describes the current message; the data is read through the commands a program uses.
std::string describe() {
  std::ostringstream o;
  const int type = NetMessageType();
  o << "exists=" << NetMessageExists() << " type=" << type << " from=" << NetMessagePlayerFrom()
    << " to=" << NetMessagePlayerTo();
  // Ints and floats are shown from the four bytes in value, every other type from data; above 4096
  // bytes only "long" is printed, to keep the line short.
  const multiplayer::CurrentMessage& c = multiplayer::state().current;
  if (type == 1 || type == 2)
    o << " size=4 hex=" << hex(c.value, 4);
  else
    o << " size=" << c.data.size() << " hex=" << (c.data.size() <= 4096 ? hex(c.data.data(), c.data.size()) : "long");
  if (type == 1) o << " int=" << NetMessageInteger();
  if (type == 2) o << " float=" << NetMessageFloat();
  return o.str();
}

bool waitMessage(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Checks every millisecond; a found message stays current for describe and the NetMessage
    // calls that follow.
    GetNetMessage();
    if (NetMessageExists()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Reads the first word as the command and the rest in order; each branch builds one answer line
// starting with "ok", and an unknown command answers "unknown" with its name.
std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  gError = 0;
  // Cleared here so warn= shows only the join's warning.
  multiplayer::state().lastWarning = 0;
  std::ostringstream o;
  if (cmd == "settings") {
    int discovery = 0, waitMs = 0, timeout = 0;
    std::string broadcast;
    in >> discovery >> broadcast >> waitMs >> timeout;
    SetNetDiscoveryPort(discovery);
    // "-" stands for an empty string, since a command line cannot pass an empty word.
    SetNetBroadcastAddress(broadcast == "-" ? "" : broadcast.c_str());
    SetNetDiscoveryTime(waitMs);
    SetNetTimeout(timeout);
    o << "ok";
  } else if (cmd == "limits") {
    int message = 0, queued = 0, name = 0, players = 0;
    in >> message >> queued >> name >> players;
    SetNetLimits(message, queued, name, players);
    o << "ok err=" << gError;
  } else if (cmd == "connection") {
    int n = 0;
    std::string address;
    in >> n >> address;
    SetNetConnection(n, address == "-" ? "" : address.c_str());
    o << "ok err=" << gError;
  } else if (cmd == "create") {
    std::string game, player;
    int max = 0, type = -1;
    in >> game >> player >> max >> type;
    // type stays -1 when the line has no fourth number, and then the call without a type is used.
    if (type < 0)
      CreateNetGame(game.c_str(), player.c_str(), max);
    else
      CreateNetGame(game.c_str(), player.c_str(), max, type);
    o << "ok err=" << gError << " exists=" << NetGameExists() << " discovery=" << NetDiscoveryPort()
      << " game=" << NetGamePort();
  } else if (cmd == "join") {
    int n = 0;
    std::string player;
    in >> n >> player;
    JoinNetGame(n, player.c_str());
    o << "ok err=" << gError << " warn=" << multiplayer::state().lastWarning
      << " exists=" << NetGameExists();
  } else if (cmd == "default") {
    std::string game, player;
    int max = 0, type = 0;
    in >> game >> player >> max >> type;
    const int n = DefaultNetGame(game.c_str(), player.c_str(), max, type);
    o << "ok n=" << n << " exists=" << NetGameExists();
  } else if (cmd == "sessions" || cmd == "players" || cmd == "connections") {
    if (cmd == "sessions") ListNetSessions();
    if (cmd == "players") ListNetPlayers();
    if (cmd == "connections") ListNetConnections();
    // Each listing fills the shared result list, printed as text and four values per row, with
    // rows separated by '|'.
    const ResultListData& list = GetCoreData()->ResultList;
    o << "ok count=" << list.count;
    for (int i = 0; i < list.count; ++i) {
      const ResultItem& it = list.items[i];
      o << "|" << (it.text ? it.text : "") << "," << it.values[0] << "," << it.values[1] << ","
        << it.values[2] << "," << it.values[3];
    }
  } else if (cmd == "newplayer") {
    std::string name;
    in >> name;
    const int n = CreateNetPlayer(name.c_str());
    o << "ok n=" << n;
  } else if (cmd == "freeplayer") {
    int n = 0;
    in >> n;
    FreeNetPlayer(n);
    o << "ok err=" << gError;
  } else if (cmd == "send") {
    int player = 0;
    std::string type;
    in >> player >> type;
    if (type == "int") {
      int v = 0;
      in >> v;
      SendNetMessageInteger(player, v);
    } else if (type == "float") {
      float v = 0;
      in >> v;
      SendNetMessageFloat(player, v);
    } else if (type == "string") {
      std::string v;
      in >> v;
      SendNetMessageString(player, v.c_str());
    } else if (type == "block") {
      int size = 0, seed = 0, guaranteed = 1;
      in >> size >> seed >> guaranteed;
      const std::vector<std::uint8_t> bytes = pattern(size, seed);
      // Block 5 is filled with the pattern and then sent.
      unsigned char* b = GetLinkTable().memblock.MakeBlock(5, size);
      std::memcpy(b, bytes.data(), bytes.size());
      SendNetMessageMemoryBlock(player, 5, guaranteed);
    } else if (type == "image" || type == "bitmap" || type == "sound") {
      int n = 0, guaranteed = 1;
      in >> n >> guaranteed;
      if (type == "image")
        SendNetMessageImage(player, n, guaranteed);
      else if (type == "bitmap")
        SendNetMessageBitmap(player, n, guaranteed);
      else
        SendNetMessageSound(player, n, guaranteed);
    } else if (type == "mesh") {
      int n = 0, guaranteed = 1;
      in >> n >> guaranteed;
      SendNetMessageMesh(player, n, guaranteed);
    }
    o << "ok err=" << gError;
  } else if (cmd == "flood") {
    int player = 0, count = 0;
    in >> player >> count;
    // Sends 0 to count-1 in order, which expectseq on the receiver checks one by one.
    for (int i = 0; i < count; ++i) SendNetMessageInteger(player, i);
    o << "ok err=" << gError;
  } else if (cmd == "get") {
    GetNetMessage();
    o << "ok " << describe();
  } else if (cmd == "wait") {
    int ms = 0;
    in >> ms;
    waitMessage(ms);
    o << "ok " << describe();
  } else if (cmd == "string") {
    // Asked twice: the test expects the text the first time and an empty string the second.
    char* s = NetMessageString(nullptr);
    char* t = NetMessageString(nullptr);
    o << "ok first=[" << s << "] second=[" << t << "]";
    FreeString(s);
    FreeString(t);
  } else if (cmd == "expectseq") {
    int count = 0, ms = 0;
    in >> count >> ms;
    int got = 0;
    bool inOrder = true;
    while (got < count && waitMessage(ms)) {
      // Stops at the first message that is not the next integer and reports how many came right
      // and what came instead.
      if (NetMessageType() != 1 || NetMessageInteger() != got) {
        inOrder = false;
        o << "ok got=" << got << " wrong=" << NetMessageInteger();
        break;
      }
      ++got;
    }
    if (inOrder) o << "ok got=" << got;
  } else if (cmd == "recvblock") {
    int n = 0;
    in >> n;
    // Puts the current message into block n, then hashes block n to compare with the sender's
    // makeblockhash.
    NetMessageMemoryBlock(n);
    const MemblockLink& link = GetLinkTable().memblock;
    const unsigned char* d = link.BlockData(n);
    o << "ok err=" << gError << " size=" << link.BlockSize(n)
      << " hash=" << (d ? testing::fnv1a(d, std::size_t(link.BlockSize(n))) : 0);
  } else if (cmd == "makeblockhash") {
    int size = 0, seed = 0;
    in >> size >> seed;
    const std::vector<std::uint8_t> bytes = pattern(size, seed);
    o << "ok hash=" << testing::fnv1a(bytes.data(), bytes.size());
  } else if (cmd == "makeimage" || cmd == "makebitmap") {
    int n = 0, w = 0, h = 0, seed = 0;
    in >> n >> w >> h >> seed;
    std::vector<std::uint8_t> px = pattern(w * h * 4, seed);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 0xFF;  // opaque: alpha is kept as is
    if (cmd == "makeimage") {
      image::pixelBlockToImage(n, w, h, 32, px.data());
      o << "ok hash=" << testing::imagePixelHash(n);
    } else {
      CreateBitmap(n, w, h);
      MakeBitmapFromData(32, n, w, h, px.data(), std::uint32_t(px.size()));
      o << "ok hash=" << testing::bitmapPixelHash(n);
    }
  } else if (cmd == "makesound") {
    // A mono 16-bit sound made through a memory block; its hash is taken from the block the
    // sound gives back, wave format and samples.
    int n = 0, frames = 0, seed = 0;
    in >> n >> frames >> seed;
    const std::vector<std::uint8_t> samples = pattern(frames * 2, seed);
    // Seven dwords of header (28 bytes) come first, then two bytes per frame: 3000 frames need
    // 6028 bytes.
    MakeMemoryBlock(6, 28 + int(samples.size()));
    const int header[7] = {1, 1, 22050, 44100, 2, 16, 0};
    for (int i = 0; i < 7; ++i) WriteMemoryBlockDword(6, 4 * i, header[i]);
    for (std::size_t i = 0; i < samples.size(); ++i)
      WriteMemoryBlockByte(6, 28 + int(i), samples[i]);
    MakeSoundFromMemoryBlock(n, 6);
    DeleteMemoryBlock(6);
    o << "ok err=" << gError << " hash=" << soundHash(n);
  } else if (cmd == "makemesh") {
    // A triangle with positions, normals and texture coordinates made through a memory block;
    // its hash is taken from the block the mesh gives back.
    int n = 0, seed = 0;
    in >> n >> seed;
    // Layout: three dwords (format, bytes per vertex, vertex count), then 3 × 32 bytes of floats,
    // 24 in all.
    constexpr int kFormat = 0x112, kVertexBytes = 32, kVertices = 3;
    MakeMemoryBlock(6, 12 + kVertices * kVertexBytes);
    WriteMemoryBlockDword(6, 0, kFormat);
    WriteMemoryBlockDword(6, 4, kVertexBytes);
    WriteMemoryBlockDword(6, 8, kVertices);
    for (int i = 0; i < kVertices * kVertexBytes / 4; ++i)
      WriteMemoryBlockFloat(6, 12 + 4 * i, float((i * 7 + seed) % 19) / 4.0f);
    MakeMeshFromMemoryBlock(n, 6);
    DeleteMemoryBlock(6);
    o << "ok err=" << gError << " hash=" << meshHash(n);
  } else if (cmd == "recvmesh") {
    int n = 0;
    in >> n;
    NetMessageMesh(n);
    o << "ok err=" << gError << " hash=" << meshHash(n);
  } else if (cmd == "recvsound") {
    int n = 0;
    in >> n;
    NetMessageSound(n);
    o << "ok err=" << gError << " hash=" << soundHash(n);
  } else if (cmd == "recvimage") {
    int n = 0;
    in >> n;
    NetMessageImage(n);
    o << "ok err=" << gError << " hash=" << testing::imagePixelHash(n);
  } else if (cmd == "recvbitmap") {
    int n = 0;
    in >> n;
    NetMessageBitmap(n);
    o << "ok err=" << gError << " hash=" << testing::bitmapPixelHash(n);
  } else if (cmd == "event") {
    std::string which;
    int ms = 0;
    in >> which >> ms;
    // Checks every 2 ms until the event gives a non-zero value or the limit passes; a limit of 0
    // checks once.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    int v = 0;
    for (;;) {
      if (which == "created") v = NetPlayerCreated();
      if (which == "destroyed") v = NetPlayerDestroyed();
      if (which == "lost") v = NetGameLost();
      if (which == "hosting") v = NetGameNowHosting();
      if (v != 0 || Clock::now() >= end) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    o << "ok value=" << v << " exists=" << NetGameExists();
  } else if (cmd == "free") {
    FreeNetGame();
    o << "ok exists=" << NetGameExists();
  } else {
    o << "unknown " << cmd;
  }
  return o.str();
}

}  // namespace

// Runs one machine: starts the engine, prints "ok ready", then answers one line per command until
// "quit" or end of input.
int main() {
  ::setenv("VEXLOR_VIDEO", "headless", 1);
  ::setenv("VEXLOR_TERMINAL", "off", 1);
  // Ignoring SIGPIPE keeps a write to a closed output from ending the program.
  signal(SIGPIPE, SIG_IGN);
  FillCoreData();
  SetErrorHandler(&gError);
  if (StartEngine(1, 640, 480, 32, 0, "peer") != 0) return 1;
  // endl flushes each line, so the test's poll sees it at once.
  std::cout << "ok ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    std::cout << run(line) << std::endl;
  }
  // Reached on quit or end of input; the game is freed so the other machines hear of the leaving
  // before the program exits.
  FreeNetGame();
  return 0;
}
