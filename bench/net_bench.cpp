// Multiplayer between two processes on loopback, beside raw ENet doing the same exchange
// in the same run: the round trip of a guaranteed integer message, and the throughput of
// guaranteed 64 KiB memory blocks (the other side answers once a batch has arrived).
// The program starts a copy of itself as the other side: an engine host, or a raw ENet
// echo. At the end it prints engine / raw ENet ratios.
//
// The memory-block module is not linked into the engine yet, so this program fills its
// link entries with a small store of its own.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "vexlor.h"

extern char** environ;

using namespace vexlor;

namespace {

constexpr int kBlockSize = 64 * 1024;
constexpr int kBatch = 32;  // blocks per throughput iteration
constexpr std::size_t kHeader = 8;  // the engine's message header, carried by raw ENet too
const char* gSelf = nullptr;
int gError = 0;

// ---- A small block store standing in for the memory-block module ------------------------

std::map<int, std::vector<unsigned char>> gBlocks;
unsigned char* makeBlock(int block, int size) {
  if (block < 1 || block > 257 || size < 1) return nullptr;
  gBlocks[block].assign(std::size_t(size), 0);
  return gBlocks[block].data();
}
void deleteBlock(int block) { gBlocks.erase(block); }
int blockSize(int block) {
  auto it = gBlocks.find(block);
  return it == gBlocks.end() ? 0 : int(it->second.size());
}
unsigned char* blockData(int block) {
  auto it = gBlocks.find(block);
  return it == gBlocks.end() ? nullptr : it->second.data();
}

void startEngine() {
  ::setenv("VEXLOR_VIDEO", "headless", 1);
  ::setenv("VEXLOR_TERMINAL", "off", 1);
  FillCoreData();
  SetErrorHandler(&gError);
  MemblockLink& link = GetLinkTable().memblock;
  link.MakeBlock = makeBlock;
  link.DeleteBlock = deleteBlock;
  link.BlockSize = blockSize;
  link.BlockData = blockData;
  StartEngine(0, 64, 64, 32, 0, "net_bench");
}

// ---- The other side ---------------------------------------------------------------------

// Engine host: echoes integers, answers each batch of blocks with the integer -1.
int engineSide() {
  startEngine();
  SetNetDiscoveryPort(0);
  CreateNetGame("Bench", "Echo", 2, 1);
  std::printf("%d %d\n", NetDiscoveryPort(), NetGamePort());
  std::fflush(stdout);
  int blocks = 0;
  int idle = 0;
  for (;;) {
    GetNetMessage();
    if (!NetMessageExists()) {
      // Whether the bench is gone is asked now and then, not once per empty answer: the
      // raw ENet side asks only when its wait times out, and a system call per empty
      // answer would load this side alone.
      if (++idle % 4096 == 0 && getppid() == 1) return 0;
      continue;
    }
    const int from = NetMessagePlayerFrom();
    if (NetMessageType() == 1) {
      SendNetMessageInteger(from, NetMessageInteger());
    } else if (NetMessageType() == 4 && ++blocks == kBatch) {
      blocks = 0;
      SendNetMessageInteger(from, -1);
    }
  }
}

// Raw ENet: the same answers with the same bytes.
int enetSide() {
  enet_initialize();
  ENetAddress address{ENET_HOST_ANY, 0};
  ENetHost* host = enet_host_create(&address, 4, 2, 0, 0);
  std::printf("0 %d\n", host->address.port);
  std::fflush(stdout);
  int blocks = 0;
  std::uint8_t ack[kHeader + 4] = {1, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  for (;;) {
    ENetEvent e;
    if (enet_host_service(host, &e, 100) <= 0) {
      if (getppid() == 1) return 0;
      continue;
    }
    if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
    if (e.packet->dataLength == kHeader + 4) {
      enet_peer_send(e.peer, 0, enet_packet_create(e.packet->data, e.packet->dataLength,
                                                   ENET_PACKET_FLAG_RELIABLE));
    } else if (++blocks == kBatch) {
      blocks = 0;
      enet_peer_send(e.peer, 0, enet_packet_create(ack, sizeof ack, ENET_PACKET_FLAG_RELIABLE));
    }
    enet_packet_destroy(e.packet);
    enet_host_flush(host);
  }
}

// ---- Starting the other side ----------------------------------------------------------------

struct Side {
  pid_t pid = -1;
  int discoveryPort = 0;
  int gamePort = 0;

  explicit Side(const char* role) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(gSelf), const_cast<char*>(role), nullptr};
    posix_spawn(&pid, gSelf, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[64] = {};
    std::size_t got = 0;
    pollfd p{out[0], POLLIN, 0};
    while (got < sizeof line - 1 && !std::strchr(line, '\n') && poll(&p, 1, 20000) > 0) {
      const ssize_t n = read(out[0], line + got, sizeof line - 1 - got);
      if (n <= 0) break;
      got += std::size_t(n);
    }
    close(out[0]);
    std::sscanf(line, "%d %d", &discoveryPort, &gamePort);
  }
  ~Side() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// ---- This side: the engine ----------------------------------------------------------------

bool engineJoin(const Side& side) {
  SetNetBroadcastAddress("127.0.0.1");
  SetNetDiscoveryPort(side.discoveryPort);
  SetNetDiscoveryTime(300);
  JoinNetGame(1, "Bench");
  return NetGameExists() == 1;
}

int awaitInteger() {
  for (;;) {
    GetNetMessage();
    if (NetMessageExists() && NetMessageType() == 1) return NetMessageInteger();
  }
}

void EngineRoundTrip(benchmark::State& state) {
  Side side("--side=engine");
  if (!engineJoin(side)) {
    state.SkipWithError("could not join");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    SendNetMessageInteger(0, ++i);
    if (awaitInteger() != i) state.SkipWithError("wrong answer");
  }
  FreeNetGame();
}

void EngineBlocks(benchmark::State& state) {
  Side side("--side=engine");
  if (!engineJoin(side)) {
    state.SkipWithError("could not join");
    return;
  }
  unsigned char* data = makeBlock(1, kBlockSize);
  for (int i = 0; i < kBlockSize; ++i) data[i] = std::uint8_t(i * 7);
  for (auto _ : state) {
    for (int b = 0; b < kBatch; ++b) SendNetMessageMemoryBlock(0, 1, 1);
    awaitInteger();
  }
  state.SetBytesProcessed(state.iterations() * kBatch * kBlockSize);
  FreeNetGame();
}

// ---- This side: raw ENet --------------------------------------------------------------------

struct RawClient {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  explicit RawClient(const Side& side) {
    enet_initialize();
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address{0, std::uint16_t(side.gamePort)};
    enet_address_set_host_ip(&address, "127.0.0.1");
    peer = enet_host_connect(host, &address, 2, 0);
    ENetEvent e;
    if (enet_host_service(host, &e, 5000) <= 0 || e.type != ENET_EVENT_TYPE_CONNECT) peer = nullptr;
  }
  ~RawClient() {
    if (peer) enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(host);
  }
  void send(const std::uint8_t* data, std::size_t size) {
    enet_peer_send(peer, 0, enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host);
  }
  std::int32_t awaitInteger() {
    for (;;) {
      ENetEvent e;
      if (enet_host_service(host, &e, 1000) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
      std::int32_t v = 0;
      if (e.packet->dataLength == kHeader + 4) std::memcpy(&v, e.packet->data + kHeader, 4);
      enet_packet_destroy(e.packet);
      return v;
    }
  }
};

void RawEnetRoundTrip(benchmark::State& state) {
  Side side("--side=enet");
  RawClient client(side);
  if (!client.peer) {
    state.SkipWithError("could not connect");
    return;
  }
  std::uint8_t message[kHeader + 4] = {1, 0, 0, 0, 4, 0, 0, 0};
  std::int32_t i = 0;
  for (auto _ : state) {
    ++i;
    std::memcpy(message + kHeader, &i, 4);
    client.send(message, sizeof message);
    if (client.awaitInteger() != i) state.SkipWithError("wrong answer");
  }
}

void RawEnetBlocks(benchmark::State& state) {
  Side side("--side=enet");
  RawClient client(side);
  if (!client.peer) {
    state.SkipWithError("could not connect");
    return;
  }
  std::vector<std::uint8_t> message(kHeader + kBlockSize);
  message[0] = 4;
  std::memcpy(message.data() + 4, &kBlockSize, 4);
  for (int i = 0; i < kBlockSize; ++i) message[kHeader + std::size_t(i)] = std::uint8_t(i * 7);
  for (auto _ : state) {
    for (int b = 0; b < kBatch; ++b) client.send(message.data(), message.size());
    client.awaitInteger();
  }
  state.SetBytesProcessed(state.iterations() * kBatch * kBlockSize);
}

// Rounds alternate raw ENet and the engine, so a change in the machine's load touches
// both; which of the two goes first alternates too, so neither always runs in the wake of
// the other. The summary compares the medians.
constexpr int kRounds = 5;
void registerPair(const char* raw, void (*rawRun)(benchmark::State&), const char* engine,
                  void (*engineRun)(benchmark::State&)) {
  for (int round = 1; round <= kRounds; ++round) {
    const std::string suffix = "/round:" + std::to_string(round);
    const std::string rawName = raw + suffix, engineName = engine + suffix;
    auto add = [](const std::string& name, void (*run)(benchmark::State&)) {
      benchmark::RegisterBenchmark(name.c_str(), run)->UseRealTime()->MinTime(1.0);
    };
    if (round % 2) {
      add(rawName, rawRun);
      add(engineName, engineRun);
    } else {
      add(engineName, engineRun);
      add(rawName, rawRun);
    }
  }
}
void registerRounds() {
  registerPair("RawEnetRoundTrip", RawEnetRoundTrip, "EngineRoundTrip", EngineRoundTrip);
  registerPair("RawEnetBlocks", RawEnetBlocks, "EngineBlocks", EngineBlocks);
}

// Collects the figures to print engine / raw ENet ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.benchmark_name();
      const std::string kind = name.substr(0, name.find('/'));
      time[kind].push_back(r.GetAdjustedRealTime());
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) rate[kind].push_back(it->second.value);
    }
  }
  void summary() const {
    auto find = [](const std::map<std::string, std::vector<double>>& m, const char* kind) {
      auto it = m.find(kind);
      if (it == m.end() || it->second.empty()) return 0.0;
      std::vector<double> v = it->second;
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    const double rttEngine = find(time, "EngineRoundTrip"), rttRaw = find(time, "RawEnetRoundTrip");
    const double bpsEngine = find(rate, "EngineBlocks"), bpsRaw = find(rate, "RawEnetBlocks");
    if (rttRaw > 0)
      std::printf("round trip (medians of %d rounds): engine %.1f us, raw ENet %.1f us, ratio %.2f (goal <= 1.2)\n",
                  kRounds, rttEngine / 1000.0, rttRaw / 1000.0, rttEngine / rttRaw);
    if (bpsRaw > 0)
      std::printf("64 KiB blocks (medians of %d rounds): engine %.1f MiB/s, raw ENet %.1f MiB/s, ratio %.2f (goal >= 0.9)\n",
                  kRounds, bpsEngine / 1048576.0, bpsRaw / 1048576.0, bpsEngine / bpsRaw);
  }

 private:
  std::map<std::string, std::vector<double>> time, rate;  // by kind, one per round
};

}  // namespace

int main(int argc, char** argv) {
  gSelf = argv[0];
  if (argc > 1 && std::strcmp(argv[1], "--side=engine") == 0) return engineSide();
  if (argc > 1 && std::strcmp(argv[1], "--side=enet") == 0) return enetSide();
  signal(SIGPIPE, SIG_IGN);
  startEngine();
  benchmark::Initialize(&argc, argv);
  registerRounds();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.summary();
  FreeNetGame();
  return 0;
}
