// Another process for the tests that need a real peer: a second program reading what
// the first wrote, xclip, an FTP server. Started without a shell; its standard output is
// gathered while the test waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace vexlor::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { kill(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (looked up in PATH) with the given standard input; standard error goes
  // to errorFile when one is named, else where the test's goes.
  bool start(const std::vector<std::string>& argv, const std::string& input = "",
             const std::string& errorFile = "") {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (!errorFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    out_ = out[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    if (rc != 0) {
      pid_ = -1;
      ::close(in[1]);
      return false;
    }
    // Small inputs fit the pipe; then the child sees the end of its input.
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::close(in[1]);
    return true;
  }

  // Waits for the process to end, calling idle() between looks; false on timeout.
  bool wait(int timeoutMs, const std::function<void()>& idle = {}) {
    const long long deadline = nowMs() + timeoutMs;
    while (pid_ > 0) {
      drain(10);
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        drain(0);
        status_ = status;
        pid_ = -1;
        return true;
      }
      if (idle) idle();
      if (nowMs() > deadline) return false;
    }
    return true;
  }

  // Waits until the output holds text; false on timeout or when the process ended first.
  bool waitForOutput(const std::string& text, int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    while (output_.find(text) == std::string::npos) {
      if (nowMs() > deadline || !running()) {
        drain(0);
        return output_.find(text) != std::string::npos;
      }
      drain(20);
    }
    return true;
  }

  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      pid_ = -1;
      return false;
    }
    return true;
  }

  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

  int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  const std::string& output() const { return output_; }

 private:
  static long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
  }

  void drain(int waitMs) {
    if (out_ < 0) return;
    pollfd p{out_, POLLIN, 0};
    if (waitMs > 0) ::poll(&p, 1, waitMs);
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n > 0) {
        output_.append(buf, std::size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  std::string output_;
};

}  // namespace vexlor::testing
