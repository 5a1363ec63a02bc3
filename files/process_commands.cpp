// Other programs: opening files the way the desktop does, starting program files, and
// asking after and stopping the programs we started.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/file_module.h"
#include "files/filesystem_module.h"
#include "platform/os/window.h"
#include "platform/sys/folder_listing.h"
#include "platform/sys/paths.h"
#include "platform/sys/process.h"
#include "vexlor/filesystem.h"

namespace vexlor {

namespace files {

namespace sys = platform::sys;

namespace {

constexpr unsigned kWaitPassMs = 10;

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The child may start in another folder, so a relative path is made whole here first.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string here;
  if (!sys::currentFolder(here)) return path;
  return here + "/" + path;
}

// The file a program name means: the file that exists ("name.exe" also finds "name"),
// or, for a bare name that names nothing here, the name itself to be looked up on PATH.
// Empty when there is nothing to run.
std::string programFile(const char* name, bool& found) {
  found = false;
  const std::string path = localPath(name);
  if (path.empty()) return {};
  if (exists(path)) {
    found = true;
    return absolute(path);
  }
  const std::string written = name;
  if (written.size() > 4 && ::strcasecmp(written.c_str() + written.size() - 4, ".exe") == 0) {
    const std::string bare = localPath(written.substr(0, written.size() - 4).c_str());
    if (exists(bare)) {
      found = true;
      return absolute(bare);
    }
  }
  return path.find('/') == std::string::npos ? path : std::string();
}

std::string workingFolder(const char* directory) {
  if (!directory || !*directory) return {};
  return absolute(localPath(directory));
}

bool isAddress(const std::string& text) {
  return text.find("://") != std::string::npos || ::strncasecmp(text.c_str(), "mailto:", 7) == 0;
}

bool runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

int start(const std::string& program, const char* parameters, const std::string& folder,
          bool raisePriority) {
  sys::StartRequest request;
  request.program = program;
  request.arguments = sys::splitCommandLine(parameters ? parameters : "");
  request.folder = folder;
  request.raisePriority = raisePriority;
  return sys::startProcess(request);
}

int openFile(const char* file, const char* parameters, const char* directory) {
  if (!file || !*file) return 0;
  const std::string folder = workingFolder(directory);
  if (isAddress(file)) return sys::openWithDesktop(file, folder);
  bool found = false;
  const std::string program = programFile(file, found);
  if (program.empty()) return 0;
  if (!found || runnable(program)) return start(program, parameters, folder, false);
  return sys::openWithDesktop(program, folder);
}

}  // namespace

}  // namespace files

using namespace files;

void ExecuteFile(const char* file, const char* parameters, const char* directory, int wait) {
  FileSystemState& s = fileSystemState();
  s.heldProcess = 0;
  const int pid = openFile(file, parameters, directory);
  if (pid == 0) {
    RaiseWarning(kWarnExecute);
    return;
  }
  if (wait != 1) return;
  s.heldProcess = pid;
  const CoreData* core = state().core;
  while (s.heldProcess) {
    if (!sys::processRunning(s.heldProcess)) break;
    // A program asked to quit stops waiting; the started program goes on.
    if (core && core->PumpMessages && core->PumpMessages() != 0) break;
    platform::os::sleepMs(kWaitPassMs);
  }
  s.heldProcess = 0;
}

int ExecuteExecutable(const char* file, const char* parameters, const char* directory,
                      int priority) {
  bool found = false;
  const std::string program = programFile(file, found);
  const int pid = program.empty() ? 0 : start(program, parameters, workingFolder(directory), priority == 1);
  if (pid == 0) RaiseWarning(kWarnExecute);
  return pid;
}

void StopExecutable(int id) {
  if (id != 0) sys::stopProcess(id);
}

int ExecutableRunning(int id) { return id != 0 && sys::processRunning(id) ? 1 : 0; }

}  // namespace vexlor
