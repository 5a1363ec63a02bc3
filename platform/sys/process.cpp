#include "platform/sys/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace vexlor::platform::sys {

namespace {

// Children started here: true once one has ended and been reaped. Ended children are
// kept, so their ids stay ours and never name a stranger that got the id later.
std::map<int, bool>& children() {
  static std::map<int, bool> table;
  return table;
}

bool reap(int pid, bool& ended) {
  if (ended) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  // Gone from the kernel's children (ECHILD) counts as ended too.
  if (r == pid || (r < 0 && errno == ECHILD)) ended = true;
  return !ended;
}

// A process that exists and has not ended (a zombie is a process that ended).
bool strangerRunning(int pid) {
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  const std::size_t close = s.rfind(')');  // the program name may hold spaces and parentheses
  if (close == std::string::npos || close + 2 >= s.size()) return true;
  const char state = s[close + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string current;
  bool inArgument = false, inQuotes = false;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (!inQuotes && (c == ' ' || c == '\t')) {
      if (inArgument) out.push_back(current);
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      std::size_t j = i;
      while (j < n && line[j] == '\\') ++j;
      const std::size_t count = j - i;
      if (j < n && line[j] == '"') {
        current.append(count / 2, '\\');
        if (count % 2 == 1) {
          current += '"';
          ++j;
        }
      } else {
        current.append(count, '\\');
      }
      i = j;
      continue;
    }
    if (c == '"') {
      if (inQuotes && i + 1 < n && line[i + 1] == '"') {
        current += '"';
        i += 2;
        continue;
      }
      inQuotes = !inQuotes;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  if (inArgument) out.push_back(current);
  return out;
}

int startProcess(const StartRequest& request) {
  if (request.program.empty()) return 0;
  reapChildren();

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const std::string& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!request.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
  // Nothing of ours but the standard streams reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  // A fresh signal state: what this process blocks or ignores is none of the child's
  // business (an ignored SIGPIPE, say, would otherwise stay ignored across the exec).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const bool searchPath = request.program.find('/') == std::string::npos;
  const int rc = searchPath
                     ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                     : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0 || pid <= 0) return 0;
  children()[pid] = false;
  if (request.raisePriority) {
    errno = 0;
    const int ours = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), ours - 5);
  }
  return pid;
}

int openWithDesktop(const std::string& target, const std::string& folder) {
  if (target.empty()) return 0;
  StartRequest request;
  request.program = "xdg-open";
  request.arguments.push_back(target);
  request.folder = folder;
  return startProcess(request);
}

bool processRunning(int pid) {
  if (pid <= 0) return false;
  auto& table = children();
  const auto it = table.find(pid);
  if (it != table.end()) return reap(pid, it->second);
  return strangerRunning(pid);
}

bool stopProcess(int pid) {
  auto& table = children();
  const auto it = table.find(pid);
  if (it == table.end() || !reap(pid, it->second)) return false;
  return ::kill(pid, SIGTERM) == 0;
}

void reapChildren() {
  for (auto& [pid, ended] : children()) reap(pid, ended);
}

}  // namespace vexlor::platform::sys
