/*
 * Turns Windows-style names into local paths: backslashes become slashes and a drive prefix is
 * dropped. A name that then exists is returned at once. Otherwise the path is rebuilt component by
 * component, each matched without regard to case inside the path built so far. The file helpers
 * translate first and then work on the result.
 */
#include "platform/sys/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <vector>

namespace vexlor::platform::sys {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals component without regard to case, or the
// component itself when there is none (an exact match wins).
std::string matchComponent(const std::string& dir, const std::string& component) {
  const std::string base = dir.empty() ? "." : dir;
  // An exact match is checked first, so it wins without scanning the folder.
  if (exists(dir.empty() ? component : dir + "/" + component)) return component;
  DIR* d = ::opendir(base.c_str());
  if (!d) return component;
  std::string found = component;
  while (dirent* e = ::readdir(d)) {
    // The first case-insensitive match in readdir order is taken when several names differ only by
    // case.
    if (::strcasecmp(e->d_name, component.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string translatePath(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '\\') c = '/';
  // A drive letter names the root of "the drive": here that is the file system root.
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
    // "C:foo" becomes "/foo" and "C:" alone becomes "/".
    s.erase(0, 2);
    if (s.empty() || s[0] != '/') s.insert(0, "/");
  }
  if (s.empty() || exists(s)) return s;

  const bool absolute = s[0] == '/';
  std::vector<std::string> parts;
  std::string part;
  for (char c : s) {
    if (c == '/') {
      // Empty parts from "//" are dropped, so repeated slashes collapse to one.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);

  std::string out = absolute ? "/" : "";
  std::string dir = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    // "." and ".." are kept literally, since they are not names in the folder.
    std::string matched = (p == "." || p == "..") ? p : matchComponent(dir, p);
    if (!out.empty() && out.back() != '/') out += '/';
    out += matched;
    // The rebuilt prefix, including components kept as written, is where the next component is
    // looked up; once one is missing, opendir fails and later ones stay as written.
    dir = out;
  }
  // A trailing separator survives, so "Media\" gives "media/".
  if (!s.empty() && s.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

bool fileReadable(const std::string& name) {
  const std::string path = translatePath(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // stat alone does not prove read permission, so the file is actually opened.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool readFile(const std::string& name, std::string& bytes) {
  const std::string path = translatePath(name);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeFileReplacing(const std::string& name, const std::string& bytes) {
  const std::string path = translatePath(name);
  // Write beside the target first so a failed write never loses the old file.
  const std::string temp = path + ".vxtmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  // A failed write, close or rename removes the temporary file, leaving the target untouched.
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace vexlor::platform::sys
