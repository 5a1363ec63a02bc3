/*
 * Runs the peer program as a child process wired to two pipes and talks to it in lines: call
 * writes one command, and readLine gathers bytes in buffer_ until a newline, keeping any leftover
 * bytes for the next line. The constructor takes the "ok ready" line before any call. After kill,
 * pid_ is -1, so call answers "" at once and the destructor skips its quit. field and intField
 * pick key=value tokens out of those answers.
 */
#include "tests/net/multiplayer_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace vexlor::testing {

PeerProcess::PeerProcess() {
  // Ignoring SIGPIPE makes a write to a dead child fail with an error instead of ending the test
  // process.
  signal(SIGPIPE, SIG_IGN);
  int toChild[2], fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  char* argv[] = {const_cast<char*>(VEXLOR_MULTIPLAYER_PEER), nullptr};
  if (posix_spawn(&pid_, VEXLOR_MULTIPLAYER_PEER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the child's ends closed here, read sees end of file once the child exits.
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
  // Takes the "ok ready" line so the first call reads its own answer.
  readLine(30000);  // "ok ready"
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0) {
    const char quit[] = "quit\n";
    [[maybe_unused]] ssize_t n = write(in_, quit, sizeof quit - 1);
    // Leaving tells the others; give it a moment, then make sure it is gone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    // Checks every 5 ms for up to 10 seconds, giving the leaving peer time to tell the others.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void PeerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string PeerProcess::readLine(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const std::size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now()).count();
    if (left <= 0 || out_ < 0) return "";
    pollfd p{out_, POLLIN, 0};
    // A poll that times out or is interrupted just loops; the next pass recomputes what time is
    // left and returns "" once none is.
    if (poll(&p, 1, int(left)) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    // End of file or a read error means the child is gone.
    if (n <= 0) return "";
    buffer_.append(chunk, std::size_t(n));
  }
}

std::string PeerProcess::call(const std::string& command, int timeoutMs) {
  if (pid_ <= 0) return "";
  const std::string line = command + "\n";
  if (write(in_, line.data(), line.size()) != ssize_t(line.size())) return "";
  return readLine(timeoutMs);
}

std::string field(const std::string& line, const std::string& key) {
  const std::string needle = key + "=";
  std::size_t at = 0;
  while ((at = line.find(needle, at)) != std::string::npos) {
    // The match must start the line or follow a space, so key "ists" skips "exists=1". For "ok
    // err=0 exists=1" and key "err", start is 7 and the space at 8 ends the value "0".
    if (at == 0 || line[at - 1] == ' ') {
      const std::size_t start = at + needle.size();
      const std::size_t stop = line.find(' ', start);
      return line.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    }
    at += needle.size();
  }
  return "";
}

int intField(const std::string& line, const std::string& key) {
  const std::string v = field(line, key);
  // -999 marks a missing key, so EXPECT_GT(..., 0) fails on it.
  return v.empty() ? -999 : std::atoi(v.c_str());
}

std::string testSettings(int discoveryPort, int timeoutMs) {
  return "settings " + std::to_string(discoveryPort) + " 127.255.255.255 400 " +
         std::to_string(timeoutMs);
}

}  // namespace vexlor::testing
