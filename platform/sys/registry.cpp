/*
 * Keeps registry values in one text file per root. A read loads the whole file, parses it into a
 * RegistryDocument and searches it by case-folded names. A write takes an exclusive lock on a side
 * file, reloads the document, changes it in memory, formats it and replaces the file by renaming a
 * synced temporary over it. Paths and names are checked before any file or folder is touched, so a
 * bad one fails with nothing created. Nothing is cached between calls: every call reads the file
 * afresh.
 */
#include "platform/sys/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/sys/registry_text.h"

namespace vexlor::platform::sys {

namespace {

const char* rootName(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

const char* fileStem(RegistryRoot root) {
  return root == RegistryRoot::LocalMachine ? "local_machine" : "current_user";
}

// Worked out on every call, so changing these variables between calls moves the store. With HOME
// unset or empty, the folder is relative to the current working folder.
std::string folder() {
  if (const char* dir = std::getenv("VEXLOR_REGISTRY_DIR"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/vexlor/registry";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/vexlor/registry";
}

// Makes each prefix that ends before a slash, then the whole path, with mode 0700. Starting at
// index 1 skips the empty prefix of an absolute path: for /a/b it makes /a, then /a/b. A prefix
// that already exists (EEXIST) is passed over.
bool makeFolders(const std::string& path) {
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i != path.size() && path[i] != '/') continue;
    const std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// "\Software\\Game\" -> "Software\Game"; false for control characters or an empty
// component in the middle.
bool normalisePath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t start = 0;
  std::size_t end = path.size();
  while (start < end && path[start] == '\\') ++start;
  while (end > start && path[end - 1] == '\\') --end;
  // An empty path, or one of only backslashes, names the root key: the result is true with no
  // parts.
  if (start == end) return true;
  std::string part;
  for (std::size_t i = start; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (isControl(c)) return false;
    if (c == '\\') {
      if (part.empty()) return false;
      parts.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(c);
    }
  }
  parts.push_back(part);
  return true;
}

// An empty name is allowed, since it is the key's default value, written as @.
bool validName(const std::string& name) {
  for (char c : name)
    if (isControl(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string join(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

// Reads the whole file; a missing file reads as empty. False on a read error.
bool readWhole(const std::string& file, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a missing file counts as an empty store. Any other open failure, such as a permission
  // error, returns false, so write refuses rather than replacing a file it could not read.
  if (fd < 0) return errno == ENOENT;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, std::size_t(n));
  }
  ::close(fd);
  return true;
}

// A missing or empty file gives an empty document with the root set. A read error or text that
// does not parse gives false.
bool load(RegistryRoot root, RegistryDocument& doc) {
  std::string bytes;
  if (!readWhole(registryFile(root), bytes)) return false;
  return parseRegistryText(bytes, rootName(root), doc);
}

const RegistryKey* findKey(const RegistryDocument& doc, const std::string& path) {
  const std::string folded = foldRegistryName(path);
  for (const RegistryKey& k : doc.keys)
    if (foldRegistryName(k.path) == folded) return &k;
  return nullptr;
}

// The result points into doc, which the caller owns, so doc must outlive every use of it. The file
// is loaded only after the path has proved valid.
const RegistryValue* findValue(RegistryRoot root, const std::string& path,
                               const std::string& name, RegistryDocument& doc) {
  std::vector<std::string> parts;
  if (!normalisePath(path, parts) || !load(root, doc)) return nullptr;
  const RegistryKey* key = findKey(doc, join(parts, parts.size()));
  if (!key) return nullptr;
  const std::string folded = foldRegistryName(name);
  for (const RegistryValue& v : key->values)
    if (foldRegistryName(v.name) == folded) return &v;
  return nullptr;
}

// The key of that path, made with its missing parents; each existing component keeps
// the spelling it was first written with.
RegistryKey& ensureKey(RegistryDocument& doc, const std::vector<std::string>& parts) {
  // A fresh lookup each time, rather than a kept pointer, because push_back below may move the
  // keys. The same reason makes the last line find the key again by its spelling.
  auto find = [&doc](const std::string& path) -> RegistryKey* {
    const std::string folded = foldRegistryName(path);
    for (RegistryKey& k : doc.keys)
      if (foldRegistryName(k.path) == folded) return &k;
    return nullptr;
  };
  if (parts.empty()) {
    if (RegistryKey* k = find("")) return *k;
    doc.keys.push_back(RegistryKey{});
    return doc.keys.back();
  }
  std::string spelled;
  // Walks every prefix so missing parents are added before their children. With "software" already
  // stored and parts Software, Game: the first step finds "software", and the second adds
  // "software\Game".
  for (const std::string& part : parts) {
    const std::string wanted = spelled.empty() ? part : spelled + "\\" + part;
    if (const RegistryKey* k = find(wanted)) {
      spelled = k->path;
    } else {
      doc.keys.push_back(RegistryKey{wanted, {}});
      spelled = wanted;
    }
  }
  return *find(spelled);
}

// A value with the same folded name is replaced in place and keeps its position; otherwise the
// value is appended.
void setValue(RegistryDocument& doc, const std::vector<std::string>& parts, RegistryValue value) {
  RegistryKey& key = ensureKey(doc, parts);
  const std::string folded = foldRegistryName(value.name);
  for (RegistryValue& v : key.values) {
    if (foldRegistryName(v.name) == folded) {
      value.name = v.name;  // the name keeps its first spelling
      v = std::move(value);
      return;
    }
  }
  key.values.push_back(std::move(value));
}

// Loops over short writes. A write that returns zero bytes counts as failure, so the loop cannot
// spin forever.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// Blocks until it holds an exclusive flock on a separate lock file. The data file is replaced by
// rename on each write, so a lock on the data file would stay with the old file and would not
// exclude later writers.
class FileLock {
 public:
  explicit FileLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool write(RegistryRoot root, const std::string& path, RegistryValue value) {
  std::vector<std::string> parts;
  if (!normalisePath(path, parts) || !validName(value.name)) return false;
  const std::string dir = folder();
  if (!makeFolders(dir)) return false;
  const std::string file = registryFile(root);
  // The lock is taken before load, so reading, changing and renaming form one step against any
  // other writer using the same lock file.
  FileLock lock(file + ".lock");
  if (!lock.held()) return false;
  RegistryDocument doc;
  if (!load(root, doc)) return false;  // never overwrite what we could not read
  setValue(doc, parts, std::move(value));
  const std::string bytes = formatRegistryText(doc);

  // The temporary sits in the same folder as the target, so the rename replaces the target in one
  // step. mkstemp fills in the X's and creates the file with mode 0600.
  std::string temp = file + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // The data is synced before the rename, so the file's name never points at content not yet on
  // disk. On any failure the temporary is removed and the old file stays.
  const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

}  // namespace

std::string registryFile(RegistryRoot root) {
  return folder() + "/" + fileStem(root) + ".reg";
}

bool writeRegistryNumber(RegistryRoot root, const std::string& path, const std::string& name,
                         std::uint32_t value) {
  RegistryValue v;
  v.name = name;
  v.type = RegistryValue::Type::Number;
  v.number = value;
  return write(root, path, std::move(v));
}

bool writeRegistryText(RegistryRoot root, const std::string& path, const std::string& name,
                       const std::string& text) {
  // A text ends at its first zero byte, as it would when read back.
  RegistryValue v;
  v.name = name;
  v.type = RegistryValue::Type::Text;
  v.text = text.substr(0, text.find('\0'));
  return write(root, path, std::move(v));
}

// value is set only on success. A value stored as text or of another type reads as missing.
bool readRegistryNumber(RegistryRoot root, const std::string& path, const std::string& name,
                        std::uint32_t& value) {
  RegistryDocument doc;
  const RegistryValue* v = findValue(root, path, name, doc);
  if (!v || v->type != RegistryValue::Type::Number) return false;
  value = v->number;
  return true;
}

bool readRegistryText(RegistryRoot root, const std::string& path, const std::string& name,
                      std::string& text) {
  RegistryDocument doc;
  const RegistryValue* v = findValue(root, path, name, doc);
  if (!v || v->type != RegistryValue::Type::Text) return false;
  text = v->text;
  return true;
}

}  // namespace vexlor::platform::sys
