// Embedding the display in another program's window: the ".ini" file beside the
// program names a top-level window and, inside it, the child window to present to.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_module.h"
#include "platform/sys/paths.h"

namespace vexlor::display {

namespace os = platform::os;

namespace {

constexpr std::size_t kMaxIniValue = 259;  // values are read into 260-byte buffers

std::string trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

os::WindowHandle findChildTitled(os::WindowHandle parent, const std::string& title, int depth) {
  if (depth > 64) return 0;  // no window tree is that deep; stops a cycle all the same
  for (os::WindowHandle child : os::childWindows(parent)) {
    if (os::windowText(child) == title) return child;
    if (os::WindowHandle found = findChildTitled(child, title, depth + 1)) return found;
  }
  return 0;
}

}  // namespace

std::string iniValue(const std::string& text, const std::string& section,
                     const std::string& key) {
  bool inSection = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const std::size_t close = line.find(']');
      inSection = close != std::string::npos && sameName(trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || !sameName(trim(line.substr(0, eq)), key)) continue;
    std::string value = trim(line.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxIniValue) value.resize(kMaxIniValue);
    return value;
  }
  return {};
}

void findEmbeddingWindow() {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  if (!cd || !cd->programPath) return;
  std::string path = cd->programPath;
  if (path.size() <= 4) return;
  path.replace(path.size() - 4, 4, ".ini");
  std::string text;
  if (!platform::sys::readFile(path, text)) return;
  const std::string mainName = iniValue(text, "External", "Main Window");
  const std::string childName = iniValue(text, "External", "Child Window");
  if (mainName.empty()) return;

  // A top-level window qualifies when the first letter of its title occurs anywhere in
  // the configured name, so a host whose caption changes is still found.
  for (os::WindowHandle top : os::topLevelWindows()) {
    const std::string title = os::windowText(top);
    if (title.empty() || mainName.find(title[0]) == std::string::npos) continue;
    if (os::WindowHandle child = findChildTitled(top, childName, 0)) {
      s.mainWindow = child;
      cd->mainWindow = child;
      s.embedded = true;
      return;
    }
  }
}

}  // namespace vexlor::display
