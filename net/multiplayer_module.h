// ---- Multiplayer module ---------------------------------------------------------------
// Lifecycle   Constructor (nothing to do), Destructor (leaves any session and frees the
//             current message), SetErrorHandler, PassCoreData (keeps CoreData and binds the
//             memory-block module's entries); no RefreshD3D (a session lives on through a
//             mode set). Module table row "multiplayer": set-up 16, tear-down 8, refresh 10.
// CoreData    reads  AllocString
//             writes ResultList (connections, sessions, players)
// Calls       memblock.MakeBlock, DeleteBlock, BlockSize, BlockData and the eight
//             conversions to and from images, bitmaps, sounds and meshes (bound with
//             CoreData; block 257 is this module's scratch block; a null entry makes that
//             step do nothing); the image and bitmap modules' ImageExist and BitmapExist
// Offers      ModuleLink only
// Threads     one network thread per session, owned by the session (platform/net/session.h;
//             docs/architecture.md, "Multiplayer sessions")
// -------------------------------------------------------------------------------------
//
// The multiplayer module (its commands are in include/vexlor/multiplayer.h): its state
// record, shared by its files. Its filler, fillMultiplayerLink, is named in
// core/link_table.h.
//
// Threads: a session runs the session layer's network thread (platform/net/session.h).
// That thread touches only the session object's own state behind its mutex; this module's
// state below is touched on the engine thread only, and messages cross over through the
// session's bounded queue, which ReceiveAll empties.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/link_table.h"
#include "platform/net/session.h"

namespace vexlor {

namespace multiplayer {

namespace pnet = platform::net;

// The application id every session of this engine carries.
constexpr const char* kApplicationGuid = "{7D2F0893-0B73-48FF-AE7F-6683EC726B21}";
constexpr int kMaxConnections = 64;
constexpr int kMaxSessions = 256;
constexpr int kMaxLocalPlayers = 255;
constexpr int kScratchBlock = 257;

// Message types on the wire.
enum MessageType : int {
  kInteger = 1, kFloat, kString, kMemoryBlock, kImage, kBitmap, kSound, kMesh
};

// The data of a message stays in the packet it arrived in until the program takes it.
struct QueuedMessage {
  int type = 0;
  pnet::Payload data;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};

struct CurrentMessage {
  int type = 0;  // 0: none
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  int present = 0;
  std::uint8_t value[4] = {};     // types 1 and 2
  pnet::Payload data;              // the other types
  bool hasData = false;
};

struct MultiplayerState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  const MemblockLink* memblock = nullptr;

  // The "session object": made by the first command that needs it.
  bool made = false;
  std::vector<std::string> connections;
  int connection = 0;  // chosen, 1-based; 0: none yet
  std::string address;
  std::vector<pnet::SessionInfo> sessions;
  int chosenSession = 0;

  std::unique_ptr<pnet::Session> session;
  int state = 0;  // 0 none, 1 hosting, 2 joined

  bool lost = false;
  std::uint32_t created = 0;
  std::uint32_t destroyed = 0;
  bool nowHosting = false;

  std::uint32_t playerTable[kMaxLocalPlayers + 1] = {};  // local number -> player id
  std::deque<QueuedMessage> queue;
  CurrentMessage current;

  pnet::SessionSettings settings;
  std::chrono::steady_clock::time_point lastEmptyAsk{};  // see receiveAll
  // The last warning raised (warnings have no effect; kept for diagnostics and tests).
  int lastWarning = 0;
};

MultiplayerState& state();

// Makes the session object when it does not exist yet; false when it cannot be made.
bool ensureMade();
// The local number of a player id: the one it has, else the lowest free one (-1: none).
int localNumber(std::uint32_t id);
void clearPlayerTable();
// Ends the session and drops the session object, as FreeNetGame does.
void endSession();
// Takes user messages from the session until the first event.
void receiveAll();

// The checks of the error convention.
void raise(int code);
void warn(int code);

}  // namespace multiplayer
}  // namespace vexlor
