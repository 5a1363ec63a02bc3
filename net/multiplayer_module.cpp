#include "net/multiplayer_module.h"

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
  while (s.session->take(e)) {
    switch (e.kind) {
      case pnet::EventKind::Message: {
        MessageView view;
        // The host checked it already; a member still trusts no one.
        if (!readMessage(e.data.data(), e.data.size(), view)) break;
        QueuedMessage m;
        m.type = view.type;
        m.data.assign(view.data, view.data + view.size);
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
  }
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
