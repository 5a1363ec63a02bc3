// The registry: keys and named values (32-bit numbers and 8-bit texts) that outlive the
// program, kept in files of our own.
//
// Each root is one text file in the registry's export form (registry_text.h):
//   $VEXLOR_REGISTRY_DIR/<root>.reg            when that variable is set (tests)
//   $XDG_CONFIG_HOME/vexlor/registry/<root>.reg otherwise
//   ~/.config/vexlor/registry/<root>.reg        when XDG_CONFIG_HOME is unset
// e.g. local_machine.reg for the local-machine root. Folders are made on the first write.
//
// Key paths are components joined by backslashes ("Software\Game"; leading and trailing
// backslashes are ignored). Key and value names match without regard to letter case and
// keep the case they were first written with. An empty value name is the key's default
// value. Names and paths may hold any byte but the control characters.
//
// A value read as the other type (a number read as text, or a text read as a number)
// reads as missing, just like a value that does not exist.
//
// Every write reads the file, changes it and writes it back whole while holding an
// exclusive lock on "<root>.reg.lock" beside it, through a temporary file renamed over the
// old one: programs writing at the same time lose nothing, and a crash mid-write leaves
// the old file. A file that does not parse is never rewritten: writes to it fail and reads
// find nothing, until someone mends or removes it.
#pragma once

#include <cstdint>
#include <string>

namespace vexlor::platform::sys {

enum class RegistryRoot { LocalMachine, CurrentUser };

std::string registryFile(RegistryRoot root);

bool writeRegistryNumber(RegistryRoot root, const std::string& path, const std::string& name,
                         std::uint32_t value);
bool writeRegistryText(RegistryRoot root, const std::string& path, const std::string& name,
                       const std::string& text);
// False when the key, the value or a value of that type is missing, or the file is
// unreadable.
bool readRegistryNumber(RegistryRoot root, const std::string& path, const std::string& name,
                        std::uint32_t& value);
bool readRegistryText(RegistryRoot root, const std::string& path, const std::string& name,
                      std::string& text);

}  // namespace vexlor::platform::sys
