/*
 * Runs one private Xvfb per test process and points DISPLAY at it. startPrivateServer runs start
 * only on its first call and caches the outcome, so later calls never retry. start finds Xvfb on
 * PATH, forks it with its output in a temporary log, and waits up to 60 s for the display number
 * that -displayfd writes to a pipe. It then sets DISPLAY and steers SDL away from Wayland.
 * stopServer, registered once the child exists, terminates and reaps the child and removes the
 * log.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vexlor::testing::x {

namespace {

// 0 means there is no child to stop; stopServer resets it so a second call does nothing.
pid_t gServer = 0;
std::string gLogPath;
ServerState gState = ServerState::NotInstalled;
std::string gDetail;
bool gTried = false;

void stopServer() {
  if (gServer > 0) {
    ::kill(gServer, SIGTERM);
    ::waitpid(gServer, nullptr, 0);
    gServer = 0;
  }
  if (!gLogPath.empty()) ::unlink(gLogPath.c_str());
}

// Returns the first executable match in PATH order. An empty PATH entry means the current
// directory, and an unset PATH falls back to the default list.
std::string findInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string logText() {
  std::ifstream in(gLogPath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ServerState start(std::string& detail) {
  const std::string xvfb = findInPath("Xvfb");
  if (xvfb.empty()) {
    detail = "Xvfb is not installed (scripts/setup installs it), so there is no X server to "
             "open real windows on";
    return ServerState::NotInstalled;
  }
  char logPath[] = "/tmp/vexlor-xvfb-XXXXXX";
  // mkstemp fills in the XXXXXX part and opens the file. The descriptor becomes the child's stdout
  // and stderr, and the path is kept for logText and removal.
  const int log = ::mkstemp(logPath);
  if (log < 0) {
    detail = std::string("cannot make a log file for Xvfb: ") + std::strerror(errno);
    return ServerState::Failed;
  }
  gLogPath = logPath;
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    ::close(log);
    detail = std::string("pipe: ") + std::strerror(errno);
    return ServerState::Failed;
  }
  // The write end's descriptor number goes on Xvfb's command line. The child clears close-on-exec
  // on that end only, so Xvfb inherits it while the read end stays behind.
  const std::string fd = std::to_string(ready[1]);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // The server must not outlive a test program that crashes or is killed on a timeout.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent-death signal only covers a parent that dies after prctl. A parent that died
    // earlier shows up as a changed parent id, and the child exits.
    if (::getppid() != parent) ::_exit(127);
    ::fcntl(ready[1], F_SETFD, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
            "-nolisten", "tcp",
            // Clients come and go between the steps of a test; a reset in between would
            // drop the keymap for nothing.
            "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  ::close(log);
  // The parent has already closed its write end, so once Xvfb exits without writing, read returns
  // 0. A failed fork also arrives here after those closes.
  if (child < 0) {
    ::close(ready[0]);
    detail = std::string("fork: ") + std::strerror(errno);
    return ServerState::Failed;
  }
  gServer = child;
  std::atexit(stopServer);

  // The number arrives once the server accepts connections. A loaded machine may take a
  // while to get there; wait for it, generously.
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool closed = false;
  // The number may arrive in several reads, so the loop accumulates until a newline, end of file
  // or the deadline. poll waits only for the time left, and an interrupted poll goes round again.
  while (number.find('\n') == std::string::npos && !closed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{ready[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buf[32];
    const ssize_t n = ::read(ready[0], buf, sizeof buf);
    if (n > 0) number.append(buf, static_cast<std::size_t>(n));
    else if (n == 0) closed = true;
  }
  ::close(ready[0]);
  // A missing newline means failure. The message tells an early exit from a timeout and appends
  // Xvfb's own output, read before stopServer deletes the log.
  if (number.find('\n') == std::string::npos) {
    detail = std::string(closed ? "Xvfb stopped before it took a display"
                                : "Xvfb took no display within 60 s") +
             "; its output:\n" + logText();
    stopServer();
    return ServerState::Failed;
  }
  // Drops the newline and anything after it; "5\n" becomes DISPLAY ":5".
  number.erase(number.find('\n'));
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  // The server is X: nothing may pick a Wayland compositor of the developer's session.
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  std::printf("private X server on :%s\n", number.c_str());
  return ServerState::Ready;
}

}  // namespace

// Caches the state and detail from the first call; every later call returns that first result.
ServerState startPrivateServer(std::string& detail) {
  if (!gTried) {
    gTried = true;
    gState = start(gDetail);
  }
  detail = gDetail;
  return gState;
}

}  // namespace vexlor::testing::x
