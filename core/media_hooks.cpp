/*
 * ResolveMediaPath rewrites a bare name into the media subfolder of the core's media folder, but
 * only when that file is readable. UnlockMediaFile and RelockMediaFile rewrite a readable file
 * under the media folder in place through MediaScrambler, using the core's media key.
 */
#include "core/media_hooks.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/core_data.h"
#include "core/media_scrambler.h"
#include "platform/sys/paths.h"

namespace vexlor {

namespace sys = platform::sys;

void ResolveMediaPath(char* name, unsigned capacity) {
  if (!name) return;
  const CoreData& cd = *GetCoreData();
  char path[780];
  const int folderLength = static_cast<int>(::strnlen(cd.mediaFolder, sizeof cd.mediaFolder));
  const int n = std::snprintf(path, sizeof path, "%.*s\\media\\%s", folderLength,
                              cd.mediaFolder, name);
  // A path that would be cut, or a caller's buffer too small for it, leaves name as it was.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return;  // too long to be a media file
  if (!sys::fileReadable(path)) return;
  if (static_cast<unsigned>(n) + 1 > capacity) return;  // would not fit: leave the name
  std::memcpy(name, path, static_cast<size_t>(n) + 1);
}

namespace {

void transformMediaFile(const char* name, bool relock) {
  if (!name) return;
  const CoreData& cd = *GetCoreData();
  const size_t folderLength = ::strnlen(cd.mediaFolder, sizeof cd.mediaFolder);
  // Only names that begin with the media folder, ignoring case, are touched, and key 0 leaves
  // every file as it is.
  if (::strncasecmp(name, cd.mediaFolder, folderLength) != 0) return;
  if (cd.mediaKey == 0 || !sys::fileReadable(name)) return;
  std::string bytes;
  if (!sys::readFile(name, bytes)) return;
  const MediaScrambler scrambler(cd.mediaKey);
  if (relock)
    scrambler.relock(bytes);
  else
    scrambler.unlock(bytes);
  sys::writeFileReplacing(name, bytes);
}

}  // namespace

void UnlockMediaFile(const char* name) { transformMediaFile(name, false); }
void RelockMediaFile(const char* name) { transformMediaFile(name, true); }

}  // namespace vexlor
