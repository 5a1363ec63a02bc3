// Connections, sessions, players, events and settings.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "net/multiplayer_module.h"
#include "net/net_message.h"
#include "vexlor/multiplayer.h"

namespace vexlor {

using namespace multiplayer;

namespace {

// Uses the core's AllocString once CoreData has been passed in, else the engine's own; callers
// pass size 0 to release the string already in the slot.
void allocString(char** slot, unsigned size) {
  const CoreData* cd = state().core;
  if (cd && cd->AllocString)
    cd->AllocString(slot, size);
  else
    AllocString(slot, size);
}

// Makes room for count items in the result list; false when memory ran out.
bool reserveResults(ResultListData& list, int count) {
  // Capacity only grows; a list already big enough keeps its buffer, and the texts of old items
  // stay until setItem replaces them.
  if (count <= list.capacity) return true;
  char* block = nullptr;
  // The new buffer is zeroed, so every added item starts with a null text; when growing from 4 to
  // 10, items 0 to 3 are copied over with their text pointers and items 4 to 9 are empty.
  allocString(&block, unsigned(sizeof(ResultItem) * std::size_t(count)));
  if (!block) return false;
  std::memset(block, 0, sizeof(ResultItem) * std::size_t(count));
  auto* items = reinterpret_cast<ResultItem*>(block);
  if (list.items) {
    std::memcpy(items, list.items, sizeof(ResultItem) * std::size_t(list.capacity));
    char* old = reinterpret_cast<char*>(list.items);
    // Only the old items array is released; the item texts now belong to the copied items.
    allocString(&old, 0);
  }
  list.items = items;
  list.capacity = count;
  return true;
}

// Frees the slot's previous text before copying the new one with its terminator; if that
// allocation fails the text stays null but the four values are still stored and the floats
// cleared.
void setItem(ResultItem& item, const std::string& text, int a = 0, int b = 0, int c = 0,
             int d = 0) {
  if (item.text) allocString(&item.text, 0);
  item.text = nullptr;
  allocString(&item.text, unsigned(text.size() + 1));
  if (item.text) std::memcpy(item.text, text.c_str(), text.size() + 1);
  item.values[0] = a;
  item.values[1] = b;
  item.values[2] = c;
  item.values[3] = d;
  for (float& f : item.floats) f = 0.0f;
}

// Starts filling the result list with count items; null when there is no CoreData or no
// memory (101 raised).
ResultListData* beginResults(int count, bool values) {
  // With no CoreData there is nowhere to write, so nothing is raised; only a failed allocation
  // raises 101.
  CoreData* cd = state().core;
  if (!cd) return nullptr;
  ResultListData& list = cd->ResultList;
  if (!reserveResults(list, count)) {
    raise(101);
    return nullptr;
  }
  // Count is zero and filled false until finishResults, so a caller that gives up midway leaves an
  // empty list, not stale items.
  list.hasStrings = true;
  list.hasValues = values;
  list.count = 0;
  list.filled = false;
  return &list;
}

// A list counts as filled only when it holds at least one item.
void finishResults(ResultListData& list, int count) {
  list.count = count;
  list.filled = count > 0;
}

pnet::Guid applicationGuid() {
  pnet::Guid g;
  // The parse result is not checked; the guid is whatever parseGuid left in g.
  pnet::parseGuid(kApplicationGuid, g);
  return g;
}

// With no connection chosen, the default: our only connection, no address, the first
// session.
void chooseDefaultConnection() {
  MultiplayerState& s = state();
  // A connection chosen earlier by SetNetConnection is kept, with its address.
  if (s.connection != 0) return;
  s.connection = 1;
  s.address.clear();
  s.chosenSession = 0;
}

void enumerateSessions() {
  MultiplayerState& s = state();
  // Discovery uses the current settings and replaces the whole list each time; the cap keeps
  // session numbers within 1 to kMaxSessions.
  s.sessions = pnet::discoverSessions(applicationGuid(), s.address, s.settings);
  if (s.sessions.size() > std::size_t(kMaxSessions)) s.sessions.resize(kMaxSessions);
}

// Each session gets the current settings and a check that answers with readMessage's verdict on a
// received buffer; the parsed view itself is thrown away.
std::unique_ptr<pnet::Session> newSession() {
  return std::make_unique<pnet::Session>(
      applicationGuid(), state().settings, [](const std::uint8_t* data, std::size_t size) {
        MessageView view;
        return readMessage(data, size, view);
      });
}

// Cut to maxNameLength bytes: with a limit of 4, "Player" becomes "Play".
std::string limitedName(const char* text) {
  std::string name = text;
  if (name.size() > state().settings.maxNameLength) name.resize(state().settings.maxNameLength);
  return name;
}

// Joins session n (from 1); false on failure, with the warning unless quiet.
bool joinSession(int session, const char* player, bool quiet) {
  MultiplayerState& s = state();
  // report only warns and fail raises; both return false, and quiet suppresses both so
  // DefaultNetGame can fall back to hosting without a message.
  auto report = [&](int code) {
    if (!quiet) warn(code);
    return false;
  };
  auto fail = [&](int code) {
    if (!quiet) raise(code);
    return false;
  };
  // Being in a game already is a warning; a null player is raised before the session object is
  // made, and the session number is checked against kMaxSessions before discovery and against the
  // discovered count after it.
  if (s.state != 0) return report(8515);
  if (!player) return fail(8508);
  if (!ensureMade()) return report(8505);
  if (session < 1 || session > kMaxSessions) return fail(8511);
  if (!*player) return fail(8508);
  chooseDefaultConnection();
  // Sessions are discovered again here, so the number refers to the fresh list, not the one
  // ListNetSessions last showed.
  enumerateSessions();
  if (std::size_t(session) > s.sessions.size()) return report(8505);
  s.chosenSession = session - 1;
  s.session.reset();
  s.queue.clear();
  // The new session stays local until join succeeds; on Full or Failed it is destroyed and
  // s.session remains empty.
  auto candidate = newSession();
  switch (candidate->join(s.sessions[std::size_t(session - 1)], limitedName(player))) {
    case pnet::JoinResult::Joined:
      s.session = std::move(candidate);
      s.state = 2;
      // Local player numbers start afresh with each session.
      clearPlayerTable();
      return true;
    case pnet::JoinResult::Full:
      return report(8518);
    case pnet::JoinResult::Failed:
      break;
  }
  return report(8505);
}

// Both the object and the state must say a session is running.
bool inSession() { return state().session && state().state != 0; }

bool checkSetting(bool ok) {
  // Every setting out of range raises 8503 and leaves the setting unchanged.
  if (!ok) raise(8503);
  return ok;
}

}  // namespace

// ---- Connections and sessions --------------------------------------------------------

void ListNetConnections() {
  if (!ensureMade()) return;
  const std::vector<std::string>& names = state().connections;
  ResultListData* list = beginResults(int(names.size()), false);
  if (!list) return;
  int n = 0;
  // Each connection name is clipped to 255 characters.
  for (const std::string& name : names) setItem(list->items[n++], name.substr(0, 255));
  finishResults(*list, n);
}

void SetNetConnection(int connection) { SetNetConnection(connection, nullptr); }

void SetNetConnection(int connection, const char* address) {
  MultiplayerState& s = state();
  if (!ensureMade()) return;
  if (connection < 1 || connection > kMaxConnections) {
    raise(8510);
    return;
  }
  // A number within range but beyond the connections found only warns; a valid one resets the
  // address and session choice and rediscovers sessions.
  if (std::size_t(connection) > s.connections.size()) {
    warn(8505);
    return;
  }
  s.connection = connection;
  s.address = address ? address : "";
  s.chosenSession = 0;
  enumerateSessions();
}

void ListNetSessions() {
  MultiplayerState& s = state();
  if (!ensureMade()) return;
  chooseDefaultConnection();
  enumerateSessions();
  ResultListData* list = beginResults(int(s.sessions.size()), false);
  if (!list) return;
  int n = 0;
  for (const pnet::SessionInfo& info : s.sessions) {
    char text[300];
    // Each item reads like "Arena (3/8)", with players and maximum players as its first two
    // values.
    std::snprintf(text, sizeof text, "%s (%d/%d)", info.name.c_str(), info.players,
                  info.maxPlayers);
    setItem(list->items[n++], text, info.players, info.maxPlayers);
  }
  // The list reports values only when it holds at least one session.
  list->hasValues = n > 0;
  finishResults(*list, n);
}

// ---- Games ----------------------------------------------------------------------------

void CreateNetGame(const char* game, const char* player, int maxPlayers) {
  CreateNetGame(game, player, maxPlayers, 1);
}

void CreateNetGame(const char* game, const char* player, int maxPlayers, int type) {
  MultiplayerState& s = state();
  // Already being in a game or null strings end the call silently; only empty strings and a bad
  // player count raise.
  if (s.state != 0 || !game || !player || !ensureMade()) return;
  if (!*game) {
    raise(8509);
    return;
  }
  if (!*player) {
    raise(8508);
    return;
  }
  if (maxPlayers < 2 || maxPlayers > 255) {
    raise(8507);
    return;
  }
  chooseDefaultConnection();
  // Type 1 (the default of the three-argument form) is migrating, 2 client-server, anything else
  // plain.
  const pnet::SessionKind kind = type == 1   ? pnet::SessionKind::Migrating
                                 : type == 2 ? pnet::SessionKind::ClientServer
                                             : pnet::SessionKind::Plain;
  s.session.reset();
  s.queue.clear();
  auto candidate = newSession();
  // The candidate becomes the session only if hosting starts; otherwise s.session stays empty and
  // the state 0.
  if (!candidate->host(limitedName(game), limitedName(player), maxPlayers, kind)) {
    warn(8505);
    return;
  }
  s.session = std::move(candidate);
  s.state = 1;
  clearPlayerTable();
}

void JoinNetGame(int session, const char* player) { joinSession(session, player, false); }

int DefaultNetGame(const char* game, const char* player, int maxPlayers, int type) {
  MultiplayerState& s = state();
  // Joins the first discovered session quietly and lists its players; when that fails, hosts
  // instead with the given settings.
  if (joinSession(1, player, true)) {
    ListNetPlayers();
  } else {
    CreateNetGame(game, player, maxPlayers, type);
  }
  if (!inSession()) return 0;
  const std::uint32_t own = s.session->ownPlayer();
  // Returns the own player's local number, or 0 when no session or no own player exists.
  return own ? localNumber(own) : 0;
}

void FreeNetGame() { endSession(); }

// Reads only the state, not whether the session object exists.
int NetGameExists() { return (state().state == 1 || state().state == 2) ? 1 : 0; }

// ---- Players ----------------------------------------------------------------------------

void ListNetPlayers() {
  MultiplayerState& s = state();
  if (!inSession()) {
    // Outside a session the result list is still reset to empty.
    if (ResultListData* list = beginResults(0, true)) finishResults(*list, 0);
    return;
  }
  std::vector<pnet::PlayerInfo> players = s.session->players();
  // Capped at 255 players so each can hold a local number from 1 to 255.
  if (players.size() > std::size_t(kMaxLocalPlayers)) players.resize(kMaxLocalPlayers);
  ResultListData* list = beginResults(int(players.size()), true);
  if (!list) return;
  bool listed[kMaxLocalPlayers + 1] = {};
  int n = 0;
  for (const pnet::PlayerInfo& p : players) {
    // localNumber gives a player already seen the same number and a new one the lowest free
    // number; -1 (none free) is listed as is.
    const int number = localNumber(p.id);
    if (number > 0) listed[number] = true;
    // Item values: local number, player id, 1 for a local player, and 1 when the id is 1.
    setItem(list->items[n++], p.name, number, int(p.id), p.local ? 1 : 0, p.id == 1 ? 1 : 0);
  }
  finishResults(*list, n);
  // Numbers not matched to a current player are freed, so numbers of players who left can be
  // reused.
  for (int i = 1; i <= kMaxLocalPlayers; ++i)
    if (!listed[i]) s.playerTable[i] = 0;
}

int CreateNetPlayer(const char* name) {
  MultiplayerState& s = state();
  if (!inSession() || !name) {
    warn(8505);
    return 0;
  }
  // The name is clipped first; an id of 0 means the session could not create the player.
  const std::uint32_t id = s.session->createPlayer(limitedName(name));
  if (!id) {
    warn(8516);
    return 0;
  }
  // localNumber's -1 is returned when no local number is free.
  return localNumber(id);
}

void FreeNetPlayer(int player) {
  MultiplayerState& s = state();
  if (!inSession()) {
    warn(8505);
    return;
  }
  if (player < 1 || player > kMaxLocalPlayers) {
    raise(8512);
    return;
  }
  const std::uint32_t id = s.playerTable[player];
  // An unused number (id 0) and the player with id 1 are refused with a warning.
  if (id == 0 || id == 1) {
    warn(8512);
    return;
  }
  if (!s.session->destroyPlayer(id)) warn(8505);
  // The number is freed even when the session reports that destroying failed.
  s.playerTable[player] = 0;
}

// ---- Events ------------------------------------------------------------------------------

int NetGameLost() {
  // Each event query first drains pending messages up to the next event, then reads and clears its
  // flag, so each event is reported once.
  receiveAll();
  const int v = state().lost ? 1 : 0;
  state().lost = false;
  return v;
}

int NetPlayerCreated() {
  receiveAll();
  const std::uint32_t id = state().created;
  state().created = 0;
  // Only the last created id is kept; it is cleared after reading, so a second call returns 0
  // until another event arrives.
  return id ? localNumber(id) : 0;
}

int NetPlayerDestroyed() {
  receiveAll();
  const std::uint32_t id = state().destroyed;
  state().destroyed = 0;
  return id ? localNumber(id) : 0;
}

int NetGameNowHosting() {
  receiveAll();
  const int v = state().nowHosting ? 1 : 0;
  state().nowHosting = false;
  return v;
}

// ---- Settings ----------------------------------------------------------------------------

void SetNetDiscoveryPort(int port) {
  // Settings are copied into sessions and discoveries made later, so a change does not reach a
  // session already running.
  if (checkSetting(port >= 0 && port <= 65535))
    state().settings.discoveryPort = std::uint16_t(port);
}

void SetNetGamePort(int port) {
  if (checkSetting(port >= 0 && port <= 65535)) state().settings.gamePort = std::uint16_t(port);
}

void SetNetBroadcastAddress(const char* address) {
  state().settings.broadcastAddress = address ? address : "";
}

void SetNetDiscoveryTime(int milliseconds) {
  if (checkSetting(milliseconds >= 0 && milliseconds <= 60000))
    state().settings.discoveryWaitMs = milliseconds;
}

void SetNetTimeout(int milliseconds) {
  // One value sets both the peer and connection timeouts, from 100 ms to 10 minutes.
  if (!checkSetting(milliseconds >= 100 && milliseconds <= 600000)) return;
  state().settings.peerTimeoutMs = milliseconds;
  state().settings.connectTimeoutMs = milliseconds;
}

void SetNetLimits(int maxMessageBytes, int maxQueuedBytes, int maxNameLength, int maxPlayers) {
  // The smallest accepted call is (16, 16, 1, 2); a queue limit smaller than the message limit is
  // rejected as a whole.
  if (!checkSetting(maxMessageBytes >= 16 && maxQueuedBytes >= maxMessageBytes &&
                    maxNameLength >= 1 && maxNameLength <= 255 && maxPlayers >= 2 &&
                    maxPlayers <= 255))
    return;
  pnet::SessionSettings& t = state().settings;
  t.maxMessageBytes = std::size_t(maxMessageBytes);
  t.maxQueuedBytes = std::size_t(maxQueuedBytes);
  t.maxNameLength = std::size_t(maxNameLength);
  t.maxPlayers = maxPlayers;
}

int NetDiscoveryPort() {
  MultiplayerState& s = state();
  // The ports are reported only while this side is hosting; 0 otherwise.
  return s.session && s.session->hosting() ? s.session->discoveryPort() : 0;
}

int NetGamePort() {
  MultiplayerState& s = state();
  return s.session && s.session->hosting() ? s.session->gamePort() : 0;
}

}  // namespace vexlor
