/*
 * Converts between the export text and a RegistryDocument. Parsing first joins continued physical
 * lines into logical ones, each tagged with the number of its first physical line. It then walks
 * them: the header, then sections that open or reopen a key, then value lines checked against the
 * accepted forms; any departure fails the whole parse with a line-numbered reason. Keys and values
 * are indexed by case-folded name, so repeats merge under their first spelling. Formatting writes
 * the document back in its own key and value order.
 */
#include "platform/sys/registry_text.h"

#include <cstdio>
#include <map>

namespace vexlor::platform::sys {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
// Far beyond any settings file; keeps a hostile file from taking the memory.
constexpr std::size_t kMaxText = 64u << 20;

// Folds one byte and never changes a string's length. ASCII capitals and the 8-bit capitals below
// map to their small letters, for example 'G' (0x47) becomes 'g' (0x67); every other byte comes
// back unchanged.
unsigned char foldByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // The 8-bit set's accented capitals sit 32 below their small letters, except the
  // multiplication sign, which has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
  }
}

bool fail(std::string* error, const char* why, std::size_t line) {
  if (error) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "line %zu: %s", line, why);
    *error = buf;
  }
  return false;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Reads a quoted string with \\ and \" escapes starting at text[pos] == '"'; pos ends
// just past the closing quote.
bool readQuoted(std::string_view text, std::size_t& pos, std::string& out) {
  // Only backslash and quote may be escaped. A control character, any other escape or a missing
  // closing quote fails. For example, "a\"b" yields a"b, with pos left past the last quote.
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '"') return true;
    if (isControl(static_cast<unsigned char>(c))) return false;
    if (c == '\\') {
      if (pos >= text.size()) return false;
      const char e = text[pos++];
      if (e != '\\' && e != '"') return false;
      out += e;
    } else {
      out += c;
    }
  }
  return false;
}

// Writes no control characters specially, since they cannot stand between quotes;
// formatRegistryText sends texts that hold one to hex(1) through needsHex.
void writeQuoted(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "6c,69,00" -> bytes; spaces around the commas are allowed.
bool readHexBytes(std::string_view s, std::string& out) {
  out.clear();
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  skipSpace();
  if (i == s.size()) return true;
  for (;;) {
    skipSpace();
    // Each byte needs exactly two digits, so a trailing comma or a lone digit fails: both "6c,"
    // and "6" are refused. Input that is blank throughout is an empty list.
    if (i + 2 > s.size()) return false;
    const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
    skipSpace();
    if (i == s.size()) return true;
    if (s[i] != ',') return false;
    ++i;
  }
}

bool needsHex(std::string_view text) {
  for (char c : text)
    if (isControl(static_cast<unsigned char>(c))) return true;
  return false;
}

// A key path as written in a section, below the root: no empty or control-character
// components.
bool validPath(std::string_view path) {
  if (path.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    // A leading, trailing or doubled backslash gives an empty component, which is refused.
    if (part.empty()) return false;
    for (char c : part)
      if (isControl(static_cast<unsigned char>(c))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Joins physical lines into logical ones: a line ending in '\' continues on the next.
bool logicalLines(std::string_view text, std::vector<std::pair<std::string, std::size_t>>& lines,
                  std::string* error) {
  std::size_t pos = 0, number = 0;
  std::string pending;
  bool continuing = false;
  std::size_t startLine = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (continuing) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    } else {
      // Each logical line carries the number of its first physical line, for error messages.
      startLine = number;
      pending.clear();
    }
    // Only a hex list continues; elsewhere a trailing backslash is part of the text (and
    // would have had to be escaped inside quotes anyway).
    const bool more = !line.empty() && line.back() == '\\' &&
                      (continuing || line.find("=hex") != std::string_view::npos);
    if (more) line.remove_suffix(1);
    pending.append(line);
    continuing = more;
    if (!continuing) lines.emplace_back(pending, startLine);
  }
  if (continuing) return fail(error, "continuation at the end of the file", number);
  return true;
}

}  // namespace

// Works byte by byte, so a folded path or name is found by plain string equality.
std::string foldRegistryName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(foldByte(static_cast<unsigned char>(c)));
  return out;
}

bool parseRegistryText(std::string_view text, const std::string& root, RegistryDocument& out,
                       std::string* error) {
  out = RegistryDocument{};
  out.root = root;
  if (text.size() > kMaxText) return fail(error, "file too large", 0);
  if (text.empty()) return true;  // a new, empty store
  std::vector<std::pair<std::string, std::size_t>> lines;
  if (!logicalLines(text, lines, error)) return false;

  // valueIndex runs parallel to out.keys: entry i maps folded value names to their positions in
  // out.keys[i].values.
  std::map<std::string, std::size_t> keyIndex;  // folded path -> index in out.keys
  std::vector<std::map<std::string, std::size_t>> valueIndex;
  bool header = false;
  RegistryKey* key = nullptr;
  std::size_t keyAt = 0;
  const std::string rootFolded = foldRegistryName(root);

  for (const auto& [line, number] : lines) {
    std::string_view l = line;
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
    // Blank and comment lines are skipped even before the header, which must then be the first
    // other line, matching exactly.
    if (l.empty() || l.front() == ';') continue;
    if (!header) {
      if (l != kHeader) return fail(error, "not a registry text", number);
      header = true;
      continue;
    }
    if (l.front() == '[') {
      if (l.back() != ']') return fail(error, "unclosed section", number);
      const std::string_view full = l.substr(1, l.size() - 2);
      const std::size_t slash = full.find('\\');
      const std::string_view first = full.substr(0, slash);
      // The root part is compared folded, so a section starting hkey_local_machine belongs to
      // HKEY_LOCAL_MACHINE.
      if (foldRegistryName(first) != rootFolded) return fail(error, "section of another root", number);
      const std::string_view path =
          slash == std::string_view::npos ? std::string_view{} : full.substr(slash + 1);
      if (!validPath(path)) return fail(error, "bad key path", number);
      const std::string folded = foldRegistryName(path);
      // A path seen before, in any case, reopens its key under the first spelling. A new path gets
      // a key and an empty value index together, keeping the two vectors the same length.
      auto [it, added] = keyIndex.emplace(folded, out.keys.size());
      if (added) {
        out.keys.push_back(RegistryKey{std::string(path), {}});
        valueIndex.emplace_back();
      }
      keyAt = it->second;
      // Taken afresh at each section because push_back may move out.keys. No key is added between
      // value lines, so the pointer stays valid while they are read.
      key = &out.keys[keyAt];
      continue;
    }
    if (!key) return fail(error, "value outside a section", number);

    RegistryValue v;
    std::size_t pos = 0;
    // @ is the only way to write the default value; a quoted empty name is refused.
    if (l.front() == '@') {
      pos = 1;
    } else if (!readQuoted(l, pos, v.name) || v.name.empty()) {
      return fail(error, "bad value name", number);
    }
    if (pos >= l.size() || l[pos] != '=') return fail(error, "missing '='", number);
    ++pos;
    const std::string_view data = l.substr(pos);
    if (!data.empty() && data.front() == '"') {
      std::size_t p = 0;
      // The closing quote must end the line; anything after it fails.
      if (!readQuoted(data, p, v.text) || p != data.size()) return fail(error, "bad text", number);
      v.type = RegistryValue::Type::Text;
    } else if (data.substr(0, 6) == "dword:") {
      const std::string_view digits = data.substr(6);
      // At most eight digits, so the value fits in 32 bits without overflow: dword:00000003 gives
      // 3, while dword:123456789 fails.
      if (digits.empty() || digits.size() > 8) return fail(error, "bad number", number);
      std::uint32_t n = 0;
      for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) return fail(error, "bad number", number);
        n = n * 16 + std::uint32_t(d);
      }
      v.type = RegistryValue::Type::Number;
      v.number = n;
    } else if (data.substr(0, 7) == "hex(1):") {
      std::string bytes;
      if (!readHexBytes(data.substr(7), bytes)) return fail(error, "bad hex list", number);
      // The text ends at its terminator.
      const std::size_t nul = bytes.find('\0');
      // For example, 6c,69,00,41 reads as the text li.
      if (nul != std::string::npos) bytes.resize(nul);
      v.type = RegistryValue::Type::Text;
      v.text = std::move(bytes);
    } else if (data.substr(0, 3) == "hex") {
      // hex: or hex(n): of another type: kept as written, but it must be a hex list.
      const std::size_t colon = data.find(':');
      std::string bytes;
      if (colon == std::string_view::npos || !readHexBytes(data.substr(colon + 1), bytes))
        return fail(error, "bad hex list", number);
      const std::string_view kind = data.substr(0, colon);
      // The type tag must be hex or hex( followed by hex digits and ); hex() and hex(z) fail.
      // hex(1): never gets here, because the branch above takes it first.
      if (kind != "hex") {
        if (kind.size() < 6 || kind.substr(0, 4) != "hex(" || kind.back() != ')')
          return fail(error, "bad value type", number);
        for (char c : kind.substr(4, kind.size() - 5))
          if (hexDigit(c) < 0) return fail(error, "bad value type", number);
      }
      v.type = RegistryValue::Type::Other;
      // Keeps the whole data, prefix included, so formatting writes it back unchanged.
      v.text = std::string(data);
    } else {
      return fail(error, "bad value", number);
    }
    // A name given twice: the later value wins, as it would on import.
    auto [it, added] = valueIndex[keyAt].emplace(foldRegistryName(v.name), key->values.size());
    if (added) {
      key->values.push_back(std::move(v));
    } else {
      v.name = key->values[it->second].name;  // under its first spelling
      key->values[it->second] = std::move(v);
    }
  }
  // A file of only blank or comment lines has no header, so it fails.
  if (!header) return fail(error, "not a registry text", 0);
  return true;
}

// Every line ends in CRLF, and a blank line comes before each section. Keys and values are written
// in document order.
std::string formatRegistryText(const RegistryDocument& document) {
  std::string out(kHeader);
  out += "\r\n";
  for (const RegistryKey& key : document.keys) {
    out += "\r\n[";
    out += document.root;
    if (!key.path.empty()) {
      out += '\\';
      out += key.path;
    }
    out += "]\r\n";
    for (const RegistryValue& v : key.values) {
      if (v.name.empty())
        out += '@';
      else
        writeQuoted(out, v.name);
      out += '=';
      switch (v.type) {
        case RegistryValue::Type::Number: {
          char buf[16];
          // Eight lowercase hex digits: 3 gives dword:00000003.
          std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(v.number));
          out += buf;
          break;
        }
        case RegistryValue::Type::Text:
          // For example, the text a, line feed, b becomes hex(1):61,0a,62,00. The trailing 00 is
          // the terminator the parser cuts at.
          if (needsHex(v.text)) {
            out += "hex(1):";
            char buf[4];
            for (unsigned char c : v.text) {
              std::snprintf(buf, sizeof buf, "%02x,", unsigned(c));
              out += buf;
            }
            out += "00";
          } else {
            writeQuoted(out, v.text);
          }
          break;
        case RegistryValue::Type::Other:
          out += v.text;
          break;
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace vexlor::platform::sys
