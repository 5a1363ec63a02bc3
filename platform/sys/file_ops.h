// Whole-file and whole-folder operations on local (already translated) paths. Nothing
// here ever replaces an existing name, and nothing deletes through a symbolic link.
#pragma once

#include <cstdint>
#include <string>

namespace vexlor::platform::sys {

enum class PlaceResult { Done, TargetExists, Failed };

// Moves (renames) a file or folder. A target name that exists in any form, a link to
// nothing included, is never replaced, even if it appears while we move. A file moves
// between file systems by copy and delete; a folder only within one.
PlaceResult moveNoReplace(const std::string& from, const std::string& to);

// Copies a regular file with its permission bits and modification time into a new
// file; an existing target is left as it is. A copy that fails half way is removed.
PlaceResult copyNoReplace(const std::string& from, const std::string& to);

// Deletes the folder at path with everything below it. Symbolic links inside are
// removed, never followed, and a path whose last part is a link is not a folder here.
// Entries that cannot be deleted stay, and so do the folders that hold them.
enum class TreeResult { Deleted, Partly, NotAFolder };
TreeResult deleteTree(const std::string& path);

// One byte of a file, at 0 <= position < size. False when there is no such byte.
bool readByteAt(const std::string& path, std::int64_t position, std::uint8_t& value);
// Writes one byte in place at 0 <= position < size; the rest of the file is not touched.
// False when the file cannot be opened for writing, the position is outside it or the
// write failed.
bool writeByteAt(const std::string& path, std::int64_t position, std::uint8_t value);

}  // namespace vexlor::platform::sys
