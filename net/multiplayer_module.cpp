#include "net/multiplayer_module.h"

#include <chrono>
#include <cstring>

#include "net/net_message.h"

namespace vexlor {

namespace multiplayer {

MultiplayerState& state() {
  static MultiplayerState s;
  return s;
}

void raise(int code) {
  if (state().errorCell)
    *state().errorCell = code;
  else
    RaiseRuntimeError(code);
}

void warn(int code) {
  state().lastWarning = code;
  RaiseWarning(code);  // takes no action
}

bool ensureMade() {
  MultiplayerState& s = state();
  if (s.made) return true;
  s.connections.clear();
  s.sessions.clear();
  // The one connection this system offers; sessions run over UDP on IPv4.
  s.connections.push_back("TCP/IP (UDP)");
  s.connection = 0;
  s.address.clear();
  s.chosenSession = 0;
  s.state = 0;
  s.lost = false;
  s.created = s.destroyed = 0;
  s.nowHosting = false;
  s.made = true;
  return true;
}

void clearPlayerTable() {
  std::memset(state().playerTable, 0, sizeof state().playerTable);
}

int localNumber(std::uint32_t id) {
  MultiplayerState& s = state();
  for (int n = 1; n <= kMaxLocalPlayers; ++n)
    if (s.playerTable[n] == id) return n;
  for (int n = 1; n <= kMaxLocalPlayers; ++n) {
    if (s.playerTable[n] == 0) {
      s.playerTable[n] = id;
      return n;
    }
  }
  return -1;
}

void endSession() {
  MultiplayerState& s = state();
  s.state = 0;
  clearPlayerTable();
  if (s.session) s.session->leave();
  s.session.reset();
  s.sessions.clear();
  s.connections.clear();
  s.made = false;
  s.connection = 0;
  s.lost = false;
  s.created = s.destroyed = 0;
  s.nowHosting = false;
  s.queue.clear();
}

void receiveAll() {
  MultiplayerState& s = state();
  if (!s.session) return;
  pnet::Event e;
  if (!s.session->take(e)) {
    // Programs wait for messages and events by asking in a loop. A program that asks
    // again soon after an empty answer is waiting: it sleeps until something arrives (a
    // millisecond at most) instead of spinning, which on a busy machine would keep the
    // network thread and the other side from running. A program that asks once a frame
    // never sleeps here.
    if (!s.queue.empty()) return;  // there is something to give already
    const auto now = std::chrono::steady_clock::now();
    const bool waiting = now - s.lastEmptyAsk < std::chrono::milliseconds(2);
    s.lastEmptyAsk = now;
    if (!waiting) return;
    s.session->awaitArrival(1);
    if (!s.session->take(e)) return;
  }
  do {
    switch (e.kind) {
      case pnet::EventKind::Message: {
        MessageView view;
        // The host checked it already; a member still trusts no one.
        if (!readMessage(e.data.data(), e.data.size(), view)) break;
        QueuedMessage m;
        m.type = view.type;
        // The data stays in the buffer it arrived in, without the header.
        const std::size_t offset = std::size_t(view.data - e.data.data());
        m.data = std::move(e.data);
        m.data.narrow(offset, view.size);
        m.from = e.from;
        m.to = e.to;
        s.queue.push_back(std::move(m));
        break;
      }
      case pnet::EventKind::PlayerCreated:
        s.created = e.player;
        return;
      case pnet::EventKind::PlayerDestroyed:
        s.destroyed = e.player;
        return;
      case pnet::EventKind::SessionLost:
        s.lost = true;
        s.state = 0;
        return;
      case pnet::EventKind::NowHosting:
        s.nowHosting = true;
        return;
    }
  } while (s.session->takeQueued(e));  // what is queued; the socket waits for the next ask
}

}  // namespace multiplayer

namespace {

using namespace multiplayer;

void constructor(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {}

void destructor() {
  endSession();
  state().current = CurrentMessage{};
}

void setErrorHandler(int* cell) { state().errorCell = cell; }

void passCoreData(CoreData* data) {
  state().core = data;
  state().memblock = &GetLinkTable().memblock;
}

}  // namespace

void fillMultiplayerLink(ModuleLink& link) {
  link.Constructor = constructor;
  link.Destructor = destructor;
  link.SetErrorHandler = setErrorHandler;
  link.PassCoreData = passCoreData;
}

}  // namespace vexlor
