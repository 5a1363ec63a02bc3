// The registry's export text: the form a registry file is kept in on disk.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Game]
//   "Lives"=dword:00000003
//   "Player"="Ann \"the bold\" Lee"
//   "Note"=hex(1):6c,69,6e,65,0a,00
//   @="the key's default value"
//
// One section per key, parents before their children, each key's values below it. Value
// names and texts escape backslash and double quote with a backslash. A text holding a
// control character (a line break, a tab, ...) cannot stand between quotes on one line,
// so it is written as hex(1): its bytes and a terminating 00. Texts are 8-bit bytes kept
// as they are. Values of other types (hex:, hex(2):, ...) are kept as written and read as
// neither number nor text. Lines starting with ';' are comments; a line ending in a
// backslash inside a hex list continues on the next line.
//
// The parser reads files that anyone may have edited: it accepts exactly this form and
// refuses anything else, whole, so a store never rewrites a file it did not understand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor::platform::sys {

struct RegistryValue {
  enum class Type { Number, Text, Other };
  std::string name;  // empty: the key's default value ("@")
  Type type = Type::Text;
  std::uint32_t number = 0;
  std::string text;   // Text: the bytes; Other: what followed '=' as written
};

struct RegistryKey {
  std::string path;  // below the root, components joined by '\'; empty for the root itself
  std::vector<RegistryValue> values;
};

struct RegistryDocument {
  std::string root;  // the section prefix, e.g. "HKEY_LOCAL_MACHINE"
  std::vector<RegistryKey> keys;
};

// Letter case folded the way key and value names compare (ASCII and the Western
// European letters of the 8-bit set).
std::string foldRegistryName(std::string_view name);

// Parses text written for the given root. False (with a reason) when the text is not in
// the form above, has sections of another root, or is larger than the store accepts.
bool parseRegistryText(std::string_view text, const std::string& root, RegistryDocument& out,
                       std::string* error = nullptr);
std::string formatRegistryText(const RegistryDocument& document);

}  // namespace vexlor::platform::sys
