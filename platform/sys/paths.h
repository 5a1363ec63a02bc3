// Windows-style path names on a Linux file system.
//
// Programs written for the engine name files the way they always have: backslashes,
// drive letters, any letter case. translatePath turns such a name into a local path:
// backslashes become slashes, a drive letter ("C:") is dropped so the path starts at the
// root, and each component is matched without regard to case against what exists, so
// "Media\X.PNG" finds "media/x.png". Components that do not exist are kept as written.
#pragma once

#include <string>

namespace vexlor::platform::sys {

std::string translatePath(const std::string& name);

// True when the (translated) name is an existing regular file that can be opened for
// reading.
bool fileReadable(const std::string& name);

// Whole-file helpers on translated names; false on any failure.
bool readFile(const std::string& name, std::string& bytes);
bool writeFileReplacing(const std::string& name, const std::string& bytes);

}  // namespace vexlor::platform::sys
