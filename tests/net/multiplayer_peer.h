// One machine of a test session: a copy of vexlor_multiplayer_peer driven over its standard input
// and output. Every call waits for the answer line with a generous limit, so a slow,
// loaded machine only makes the tests slower.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace vexlor::testing {

class PeerProcess {
 public:
  PeerProcess();  // starts the program and waits until its engine is up
  ~PeerProcess();  // asks it to quit, and kills it if it does not
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // Sends one command line and returns the answer line ("" when none came in time).
  std::string call(const std::string& command, int timeoutMs = 30000);
  // SIGKILL: the process dies without a word to anyone.
  void kill();
  bool running() const { return pid_ > 0; }

 private:
  std::string readLine(int timeoutMs);
  pid_t pid_ = -1;
  int in_ = -1;   // its standard input
  int out_ = -1;  // its standard output
  std::string buffer_;
};

// The value of key=value in an answer line ("" when absent).
std::string field(const std::string& line, const std::string& key);
int intField(const std::string& line, const std::string& key);

// Settings every test peer starts with: discovery on the given port, queries kept to the
// loopback network, short listings and timeouts.
std::string testSettings(int discoveryPort, int timeoutMs = 2000);

}  // namespace vexlor::testing
