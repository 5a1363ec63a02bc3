// The private folder recordings are kept in (recorder.h).
#include "platform/audio/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vexlor::platform::audio {

std::string privateTempFolder(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  // Someone else's folder (or a link to one) in a shared /tmp must not receive our files.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return {};
  return path;
}

}  // namespace vexlor::platform::audio
