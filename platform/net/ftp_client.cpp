/*
 * FTP client built on libcurl, with the server's replies kept in lastResponse_ and the password
 * masked out. connect must succeed first. Every blocking call then reuses one easy handle through
 * perform(). perform drives a multi handle until the request ends or nothing has arrived for
 * idleLimit ms, counted from lastActivity, which every callback refreshes. The working folder
 * lives only in dir_, and each request carries it as an absolute URL. One step-by-step download
 * can run beside the blocking calls on the same multi handle: beginDownload, then step repeatedly,
 * then endDownload. Its data is buffered in pending.
 */
#include "platform/net/ftp_client.h"

#include <curl/curl.h>
#include <strings.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vexlor::platform::net {

namespace {

// A download that runs ahead of the program's steps stops reading past this much.
constexpr std::size_t kPendingCap = 256 * 1024;
// libcurl's own give-up time for a reply: longer than our idle limit, so ours decides;
// it only bounds the goodbye to a server that went silent.
constexpr long kResponseTimeoutS = 15;

// The value wraps in about 49.7 days. Callers subtract in uint32_t, so differences stay right
// across the wrap. Example: last 4294967000, now 200 gives 496.
std::uint32_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void globalInit() {
  static std::once_flag once;
  // curl_global_init is not thread-safe and must run once before any handle is made, so call_once
  // guards it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Bytes below 0x20 and DEL. A CR or LF in a name would end an FTP command line early.
bool hasControl(const std::string& s) {
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

void wipe(std::string& s) {
  // explicit_bzero overwrites the bytes in a way the compiler may not drop as a dead store.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// "host", "host:port", "[v6]", "[v6]:port", or a bare v6 address; false for anything
// that is not a plain host name or address (a URL, a user part, a path ...).
bool parseServer(const std::string& server, std::string& hostForUrl, long& port) {
  port = 21;
  std::string host = server;
  std::string portText;
  bool hasPort = false;
  auto addressChars = [](const std::string& h) {
    for (char c : h)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return !h.empty();
  };
  // Three forms: a leading '[' means a bracketed address, two or more colons mean a bare IPv6
  // address, anything else is a host with an optional ":port". Example: "[::1]:2121" gives host
  // "[::1]" and port 2121, while "fe80::1" keeps port 21.
  const std::size_t colon = server.find(':');
  if (!server.empty() && server[0] == '[') {
    const std::size_t close = server.find(']');
    if (close == std::string::npos) return false;
    host = server.substr(1, close - 1);
    const std::string rest = server.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      hasPort = true;
      portText = rest.substr(1);
    }
    if (!addressChars(host)) return false;
    hostForUrl = "[" + host + "]";
  } else if (colon != std::string::npos && server.find(':', colon + 1) != std::string::npos) {
    if (!addressChars(host)) return false;  // a bare v6 address: no port
    hostForUrl = "[" + host + "]";
  } else {
    if (colon != std::string::npos) {
      host = server.substr(0, colon);
      hasPort = true;
      portText = server.substr(colon + 1);
    }
    if (host.empty()) return false;
    for (char c : host)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
        return false;
    hostForUrl = host;
  }
  if (!hasPort) return true;
  // At most 5 digits, so p cannot overflow before the 1 to 65535 check.
  if (portText.empty() || portText.size() > 5) return false;
  long p = 0;
  for (char c : portText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    p = p * 10 + (c - '0');
  }
  if (p < 1 || p > 65535) return false;
  port = p;
  return true;
}

// mkstemp makes its file private to us; a downloaded file gets the permissions any new
// file of the user's gets.
void givePlainPermissions(int fd) {
  // umask can only be read by setting it, so it is set to 0 and restored at once. With a mask of
  // 022 the file gets 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

// Empty parts are dropped, so "//a//b/" gives {"a", "b"}.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// dir must not be empty, since its first character is read. ".." at the root stays at the root.
// Example: current "/pub/x" with dir "../y/./z" gives "/pub/y/z".
std::string resolve(const std::string& current, const std::string& dir) {
  std::vector<std::string> parts = dir[0] == '/' ? std::vector<std::string>{} : splitPath(current);
  for (const std::string& p : splitPath(dir)) {
    if (p == ".") continue;
    if (p == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(p);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// 257 "/a ""quoted"" name" is the current directory.
bool parsePwd(const std::string& reply, std::string& out) {
  // Reads from the first quote to the next single quote, turning doubled quotes into one. Example:
  // 257 "/a ""b""" gives /a "b". A reply with no closing quote fails.
  if (reply.compare(0, 3, "257") != 0) return false;
  const std::size_t open = reply.find('"');
  if (open == std::string::npos) return false;
  out.clear();
  for (std::size_t i = open + 1; i < reply.size(); ++i) {
    if (reply[i] == '"') {
      if (i + 1 < reply.size() && reply[i + 1] == '"') {
        out += '"';
        ++i;
        continue;
      }
      return true;
    }
    out += reply[i];
  }
  return false;
}

// MLSD lines: "type=file;size=6;modify=...; name".
void parseMlsd(const std::string& text, std::vector<FtpEntry>& out) {
  // Facts run up to the first space and the name is everything after it, so names may hold spaces.
  // The trailing ';' leaves an empty fact, which is skipped for having no '='. cdir and pdir lines
  // are dropped. A size that does not parse reads as 0.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space + 1 >= line.size()) continue;
    FtpEntry e;
    e.name = line.substr(space + 1);
    bool skip = false;
    std::size_t f = 0;
    const std::string facts = line.substr(0, space);
    while (f < facts.size()) {
      std::size_t semi = facts.find(';', f);
      if (semi == std::string::npos) semi = facts.size();
      const std::string fact = facts.substr(f, semi - f);
      f = semi + 1;
      const std::size_t eq = fact.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = fact.substr(0, eq);
      const std::string value = fact.substr(eq + 1);
      if (strcasecmp(key.c_str(), "type") == 0) {
        if (strcasecmp(value.c_str(), "cdir") == 0 || strcasecmp(value.c_str(), "pdir") == 0)
          skip = true;
        e.directory = strcasecmp(value.c_str(), "dir") == 0;
      } else if (strcasecmp(key.c_str(), "size") == 0) {
        e.size = std::strtoull(value.c_str(), nullptr, 10);
      }
    }
    if (!skip) out.push_back(std::move(e));
  }
}

}  // namespace

struct FtpClient::Impl {
  explicit Impl(FtpClient& o) : owner(o) {
    errorBuffer[0] = 0;
  }

  FtpClient& owner;
  // Used for every idle-limit check. setClock can replace it.
  Clock clock = monotonicMs;
  std::uint32_t idleLimit = 10000;
  CURLM* multi = nullptr;
  CURL* easy = nullptr;  // blocking operations
  // The handle perform() is waiting on, so takeMessages can tell its end from the step download's.
  CURL* current = nullptr;
  std::string base;      // "ftp://host:port"
  std::string user, password;
  char errorBuffer[CURL_ERROR_SIZE];
  std::uint32_t lastActivity = 0;
  // describeFailure uses it to keep a server refusal heard in this operation over a local error
  // text.
  bool replied = false;  // the server said something during this operation
  int lastCode = 0;
  // partial builds up a multi-line reply. multilineCode holds the three-digit code that opened it
  // and is empty between replies.
  std::string partial;
  std::string multilineCode;

  // Where a blocking operation's data goes.
  std::string* sink = nullptr;
  std::FILE* file = nullptr;
  std::vector<FtpEntry>* wildcard = nullptr;

  // The step-by-step download.
  CURL* stepEasy = nullptr;
  std::string pending;
  // Set when onStepWrite has paused the transfer because pending was full. step() resumes it.
  bool stepPaused = false;
  bool stepStarted = false;
  bool stepFinished = false;
  CURLcode stepResult = CURLE_OK;
  char stepErrorBuffer[CURL_ERROR_SIZE] = {};

  struct HeaderContext {
    Impl* impl;
    bool step;
  };
  // Two contexts let the shared header callback know whether a line came from the step handle.
  HeaderContext mainContext{this, false};
  HeaderContext stepContext{this, true};

  void touch() { lastActivity = clock(); }

  void setReply(std::string text) {
    if (!password.empty()) {
      // The search resumes 4 bytes after each hit, just past the "****" written there, so a
      // password that occurs in the mask cannot loop forever.
      for (std::size_t at = text.find(password); at != std::string::npos;
           at = text.find(password, at + 4))
        text.replace(at, password.size(), "****");
    }
    // atoi reads the leading code, so local messages with no code set lastCode to 0.
    lastCode = std::atoi(text.c_str());
    owner.lastResponse_ = std::move(text);
    replied = true;
  }

  // Every reply line of the server comes through here; libcurl's own made-up header
  // lines (sizes and dates of files) do not look like replies and are passed over.
  void line(const char* data, std::size_t size, bool step) {
    std::string text(data, size);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    touch();
    const bool coded = text.size() >= 3 && std::isdigit(static_cast<unsigned char>(text[0])) &&
                       std::isdigit(static_cast<unsigned char>(text[1])) &&
                       std::isdigit(static_cast<unsigned char>(text[2]));
    // "230-Welcome", "hello", "230 OK" make one three-line reply with code 230. A code followed by
    // any character other than '-' or ' ' is not a reply.
    if (multilineCode.empty()) {
      if (!coded) return;
      if (text.size() > 3 && text[3] == '-') {
        multilineCode = text.substr(0, 3);
        partial = text;
        return;
      }
      if (text.size() > 3 && text[3] != ' ') return;
      // 150 or 125 on the step handle means the server has begun sending. beginDownload waits for
      // that.
      if (step && (text.compare(0, 3, "150") == 0 || text.compare(0, 3, "125") == 0))
        stepStarted = true;
      setReply(text);
      return;
    }
    partial += "\n" + text;
    if (coded && text.compare(0, 3, multilineCode) == 0 && (text.size() == 3 || text[3] == ' ')) {
      multilineCode.clear();
      setReply(partial);
    }
  }

  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* c = static_cast<HeaderContext*>(user);
    c->impl->line(data, size * count, c->step);
    // Returning the full size tells libcurl the line was taken. Any other value aborts the
    // transfer.
    return size * count;
  }

  static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* impl = static_cast<Impl*>(user);
    const std::size_t n = size * count;
    impl->touch();
    if (impl->sink) impl->sink->append(data, n);
    // Returning less than n makes libcurl end the transfer with a write error, so a full disk
    // fails the download.
    if (impl->file && std::fwrite(data, 1, n, impl->file) != n) return 0;
    return n;
  }

  static std::size_t onStepWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* impl = static_cast<Impl*>(user);
    // The cap is checked before appending, so pending can pass it by one chunk. Example: 255 KiB
    // plus a 16 KiB chunk gives 271 KiB, and the next chunk pauses.
    if (impl->pending.size() >= kPendingCap) {
      impl->stepPaused = true;
      return CURL_WRITEFUNC_PAUSE;  // libcurl keeps these bytes and offers them again
    }
    impl->touch();
    impl->pending.append(data, size * count);
    return size * count;
  }

  static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* user) {
    auto* impl = static_cast<Impl*>(user);
    impl->touch();
    const std::size_t n = std::fread(data, 1, size * count, impl->file);
    // 0 at end of file ends the upload normally. A read error aborts it instead.
    if (n == 0 && std::ferror(impl->file)) return CURL_READFUNC_ABORT;
    return n;
  }

  // With wildcard matching, libcurl calls this once per matched remote name. Returning skip
  // records the entry without fetching the file.
  static long onChunkBegin(const void* info, void* user, int) {
    const auto* fi = static_cast<const curl_fileinfo*>(info);
    auto* impl = static_cast<Impl*>(user);
    impl->touch();
    if (impl->wildcard && fi->filename) {
      const std::string name = fi->filename;
      if (name != "." && name != "..") {
        FtpEntry e;
        e.name = name;
        e.directory = fi->filetype == CURLFILETYPE_DIRECTORY;
        e.size = (fi->flags & CURLFINFOFLAG_KNOWN_SIZE) ? std::uint64_t(fi->size) : 0;
        impl->wildcard->push_back(std::move(e));
      }
    }
    return CURL_CHUNK_BGN_FUNC_SKIP;  // the names are all we want, not the files
  }

  void prepare(CURL* e, const std::string& url, bool step = false) {
    // Resetting clears every option of the previous request, such as NOBODY, UPLOAD or the custom
    // MLSD request. Each request then states all of its own.
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, password.c_str());
    // SINGLECWD sends the whole path in one CWD. dirUrl's leading %2F makes that path absolute.
    curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutS);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, step ? &stepContext : &mainContext);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, step ? stepErrorBuffer : errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, step ? onStepWrite : onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  }

  std::string escape(const std::string& part) {
    // Encodes one path part, so spaces and reserved characters survive inside the URL. It needs
    // easy, which exists only while connected.
    char* e = curl_easy_escape(easy, part.c_str(), int(part.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
  }

  // With one CWD per request, "%2F" makes the path absolute on the server.
  std::string dirUrl(const std::string& dir) {
    std::string url = base + "/%2F";
    bool first = true;
    for (const std::string& p : splitPath(dir)) {
      url += (first ? "" : "/") + escape(p);
      first = false;
    }
    return url + "/";
  }

  // Both handles share the multi handle, so a step download's end is recorded here even while a
  // blocking call is waiting.
  void takeMessages(bool& done, CURLcode& result) {
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      if (m->easy_handle == stepEasy) {
        stepFinished = true;
        stepResult = m->data.result;
      } else if (m->easy_handle == current) {
        done = true;
        result = m->data.result;
      }
    }
  }

  // The server's own refusal says most; without one, what went wrong on our side.
  void describeFailure(CURLcode result, bool timedOut, const char* buffer) {
    // A 4xx or 5xx reply heard during this operation is kept as it stands.
    if (replied && lastCode >= 400) return;
    if (timedOut)
      setReply("no reply from the server in time");
    else
      setReply(buffer && buffer[0] ? buffer : curl_easy_strerror(result));
  }

  // The limit counts from the last callback, not from the start, so a long but steady transfer
  // goes on. The multi handle also drives an open step download while this waits. Each poll lasts
  // at most 10 ms.
  CURLcode perform(CURL* e) {
    replied = false;
    errorBuffer[0] = 0;
    current = e;
    touch();
    curl_multi_add_handle(multi, e);
    bool done = false, timedOut = false;
    CURLcode result = CURLE_OK;
    for (;;) {
      int running = 0;
      curl_multi_perform(multi, &running);
      takeMessages(done, result);
      if (done) break;
      if (clock() - lastActivity > idleLimit) {
        timedOut = true;
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      curl_multi_poll(multi, nullptr, 0, 10, nullptr);
    }
    // Taken out before it ended, the connection is dropped without waiting for the
    // server's goodbye.
    curl_multi_remove_handle(multi, e);
    current = nullptr;
    if (result != CURLE_OK) describeFailure(result, timedOut, errorBuffer);
    return result;
  }

  // A request that only visits the folder: login if needed, then CWD, then the commands.
  CURLcode visit(const std::string& dir, const std::vector<std::string>& after = {}) {
    prepare(easy, dirUrl(dir));
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_slist* commands = nullptr;
    for (const std::string& c : after) commands = curl_slist_append(commands, c.c_str());
    if (commands) curl_easy_setopt(easy, CURLOPT_POSTQUOTE, commands);
    const CURLcode r = perform(easy);
    curl_slist_free_all(commands);
    return r;
  }

  // Can be called any number of times, since each handle is nulled once freed. The step handle
  // leaves the multi handle before the multi handle is cleaned up.
  void closeAll() {
    if (stepEasy) {
      curl_multi_remove_handle(multi, stepEasy);
      curl_easy_cleanup(stepEasy);
      stepEasy = nullptr;
    }
    pending.clear();
    if (multi) curl_multi_cleanup(multi);  // closes the connection it keeps
    if (easy) curl_easy_cleanup(easy);
    multi = nullptr;
    easy = nullptr;
    wipe(password);
    user.clear();
    base.clear();
  }
};

FtpClient::FtpClient() : impl_(std::make_unique<Impl>(*this)) {}

FtpClient::~FtpClient() { disconnect(); }

void FtpClient::setClock(Clock clock) { impl_->clock = clock ? clock : monotonicMs; }

void FtpClient::setIdleLimitMs(std::uint32_t limit) { impl_->idleLimit = limit; }

bool FtpClient::connect(const std::string& server, const std::string& user,
                        const std::string& password) {
  // Any earlier session is closed first. Bad input then fails before any handle exists.
  disconnect();
  Impl& m = *impl_;
  std::string host;
  long port = 21;
  if (!parseServer(server, host, port)) {
    // Text with control characters is not echoed into lastResponse_.
    lastResponse_ = "not a server name: " + (hasControl(server) ? std::string("(unprintable)") : server);
    return false;
  }
  if (hasControl(user) || hasControl(password)) {
    lastResponse_ = "the user name or password holds a control character";
    return false;
  }
  globalInit();
  m.multi = curl_multi_init();
  m.easy = curl_easy_init();
  if (!m.multi || !m.easy) {
    m.closeAll();
    lastResponse_ = "out of memory";
    return false;
  }
  m.base = "ftp://" + host + ":" + std::to_string(port);
  m.user = user;
  m.password = password;
  // Fetching the root with NOBODY performs the login alone, so a wrong password fails here.
  m.prepare(m.easy, m.base + "/");
  curl_easy_setopt(m.easy, CURLOPT_NOBODY, 1L);
  if (m.perform(m.easy) != CURLE_OK) {
    m.closeAll();
    return false;
  }
  char* entry = nullptr;
  curl_easy_getinfo(m.easy, CURLINFO_FTP_ENTRY_PATH, &entry);
  // The folder the server put us in at login becomes the starting folder, normalised. Example:
  // "/home//u/" becomes "/home/u". Without an absolute entry path the start is "/".
  dir_ = entry && entry[0] == '/' ? resolve("/", entry) : "/";
  connected_ = true;
  return true;
}

void FtpClient::disconnect() {
  impl_->closeAll();
  connected_ = false;
  dir_ = "/";
}

namespace {
constexpr const char* kNotConnected = "not connected";
}

bool FtpClient::changeDir(const std::string& dir) {
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  if (dir.empty() || hasControl(dir)) {
    lastResponse_ = "not a folder name";
    return false;
  }
  // The path is resolved locally and checked by visiting it. dir_ changes only if the server
  // accepts it.
  const std::string next = resolve(dir_, dir);
  if (impl_->visit(next) != CURLE_OK) return false;
  dir_ = next;
  return true;
}

bool FtpClient::check() {
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  // Visits the current folder again, which shows both that the connection works and that the
  // folder still exists.
  return impl_->visit(dir_) == CURLE_OK;
}

bool FtpClient::workingDir(std::string& out) {
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  // PWD runs after the CWD to dir_, so its reply read by parsePwd is the server's name for that
  // folder.
  return impl_->visit(dir_, {"PWD"}) == CURLE_OK && parsePwd(lastResponse_, out);
}

bool FtpClient::list(std::vector<FtpEntry>& out) {
  out.clear();
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  Impl& m = *impl_;
  std::string text;
  m.prepare(m.easy, m.dirUrl(dir_));
  curl_easy_setopt(m.easy, CURLOPT_CUSTOMREQUEST, "MLSD");
  m.sink = &text;
  // The MLSD listing goes to the data connection and is gathered into text through sink.
  const CURLcode r = m.perform(m.easy);
  m.sink = nullptr;
  if (r == CURLE_OK) {
    parseMlsd(text, out);
    return true;
  }
  // A server without MLSD says so with a 50x; its plain listing is read by libcurl.
  if (m.lastCode < 500 || m.lastCode > 504) return false;
  // A handle of its own: libcurl lets the names it parsed go only with the handle.
  CURL* lister = curl_easy_init();
  if (!lister) return false;
  m.prepare(lister, m.dirUrl(dir_) + "*");
  curl_easy_setopt(lister, CURLOPT_WILDCARDMATCH, 1L);
  curl_easy_setopt(lister, CURLOPT_CHUNK_BGN_FUNCTION, Impl::onChunkBegin);
  curl_easy_setopt(lister, CURLOPT_CHUNK_DATA, &m);
  m.wildcard = &out;
  const CURLcode w = m.perform(lister);
  m.wildcard = nullptr;
  curl_easy_cleanup(lister);
  // An empty folder matches nothing, which libcurl counts as a missing file.
  return w == CURLE_OK || w == CURLE_REMOTE_FILE_NOT_FOUND;
}

bool FtpClient::upload(const std::string& localPath, const std::string& remoteName) {
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  if (remoteName.empty() || hasControl(remoteName) || remoteName.find('/') != std::string::npos) {
    lastResponse_ = "not a file name";
    return false;
  }
  Impl& m = *impl_;
  std::FILE* f = std::fopen(localPath.c_str(), "rb");
  if (!f) {
    lastResponse_ = "the local file cannot be read";
    return false;
  }
  std::fseek(f, 0, SEEK_END);
  // If the size cannot be found, ftell gives -1 and no size is announced to libcurl.
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // The name cannot contain '/', so the file lands in dir_.
  m.prepare(m.easy, m.dirUrl(dir_) + m.escape(remoteName));
  curl_easy_setopt(m.easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(m.easy, CURLOPT_READFUNCTION, Impl::onRead);
  curl_easy_setopt(m.easy, CURLOPT_READDATA, &m);
  if (size >= 0) curl_easy_setopt(m.easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
  m.file = f;
  const CURLcode r = m.perform(m.easy);
  m.file = nullptr;
  std::fclose(f);
  return r == CURLE_OK;
}

bool FtpClient::download(const std::string& remoteName, const std::string& localPath) {
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  if (remoteName.empty() || hasControl(remoteName) || remoteName.find('/') != std::string::npos) {
    lastResponse_ = "not a file name";
    return false;
  }
  Impl& m = *impl_;
  // The transfer goes to a unique temporary file beside the target. localPath is replaced only
  // after the whole file arrived and closed without error, so it is never left half-written.
  std::string temp = localPath + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd >= 0) givePlainPermissions(fd);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    lastResponse_ = "the local file cannot be written";
    return false;
  }
  m.prepare(m.easy, m.dirUrl(dir_) + m.escape(remoteName));
  m.file = f;
  const CURLcode r = m.perform(m.easy);
  m.file = nullptr;
  const bool closed = std::fclose(f) == 0;
  if (r != CURLE_OK || !closed || std::rename(temp.c_str(), localPath.c_str()) != 0) {
    ::unlink(temp.c_str());
    // A transfer failure keeps the server's or libcurl's message. This text is set only when the
    // local close or the rename failed.
    if (r == CURLE_OK) lastResponse_ = "the local file cannot be written";
    return false;
  }
  return true;
}

bool FtpClient::remove(const std::string& remoteName) {
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  if (remoteName.empty() || hasControl(remoteName)) {
    lastResponse_ = "not a file name";
    return false;
  }
  // The name goes into the DELE command as given, after a CWD to dir_.
  return impl_->visit(dir_, {"DELE " + remoteName}) == CURLE_OK;
}

bool FtpClient::beginDownload(const std::string& remoteName) {
  // Any earlier step download is dropped first, so at most one runs.
  endDownload();
  if (!connected_) {
    lastResponse_ = kNotConnected;
    return false;
  }
  if (remoteName.empty() || hasControl(remoteName) || remoteName.find('/') != std::string::npos) {
    lastResponse_ = "not a file name";
    return false;
  }
  Impl& m = *impl_;
  m.stepEasy = curl_easy_init();
  if (!m.stepEasy) {
    lastResponse_ = "out of memory";
    return false;
  }
  // The step handle gets onStepWrite, its own error buffer and the step header context.
  m.prepare(m.stepEasy, m.dirUrl(dir_) + m.escape(remoteName), true);
  m.stepErrorBuffer[0] = 0;
  m.replied = false;
  m.touch();
  curl_multi_add_handle(m.multi, m.stepEasy);
  // Until the server has agreed to send (or refused, or sent it all already).
  bool timedOut = false;
  for (;;) {
    int running = 0;
    bool unused = false;
    CURLcode ignored = CURLE_OK;
    curl_multi_perform(m.multi, &running);
    m.takeMessages(unused, ignored);
    // The loop stops once the server has started, refused, finished, or already sent data. A
    // refusal is then reported here instead of from step.
    if (m.stepStarted || m.stepFinished || !m.pending.empty()) break;
    if (m.clock() - m.lastActivity > m.idleLimit) {
      timedOut = true;
      break;
    }
    curl_multi_poll(m.multi, nullptr, 0, 10, nullptr);
  }
  // A small file may be complete already. That still returns true, and step hands out pending and
  // then reports Done.
  if (timedOut || (m.stepFinished && m.stepResult != CURLE_OK)) {
    m.describeFailure(timedOut ? CURLE_OPERATION_TIMEDOUT : m.stepResult, timedOut,
                      m.stepErrorBuffer);
    endDownload();
    return false;
  }
  return true;
}

// Returns at most max bytes, waiting up to waitMs of the monotonic clock rather than the settable
// one. Example: max 4096 with 10000 pending gives Data of 4096, leaving 5904. No data with the
// transfer still running gives Waiting.
FtpClient::Step FtpClient::step(std::string& out, std::size_t max, unsigned waitMs) {
  out.clear();
  Impl& m = *impl_;
  if (!m.stepEasy) return Step::Failed;
  const std::uint32_t start = monotonicMs();
  for (;;) {
    if (m.pending.size() >= max || m.stepFinished) break;
    // Once step() has drained pending below the cap, the paused transfer is resumed and libcurl
    // offers the held bytes again.
    if (m.stepPaused && m.pending.size() < kPendingCap) {
      m.stepPaused = false;
      curl_easy_pause(m.stepEasy, CURLPAUSE_CONT);
    }
    int running = 0;
    bool unused = false;
    CURLcode ignored = CURLE_OK;
    curl_multi_perform(m.multi, &running);
    m.takeMessages(unused, ignored);
    if (m.pending.size() >= max || m.stepFinished) break;
    const std::uint32_t spent = monotonicMs() - start;
    if (spent >= waitMs) break;
    // Each poll waits at most 10 ms, or less when less time remains.
    curl_multi_poll(m.multi, nullptr, 0, int(std::min<std::uint32_t>(waitMs - spent, 10)), nullptr);
  }
  if (!m.pending.empty()) {
    const std::size_t n = std::min(max, m.pending.size());
    out.assign(m.pending, 0, n);
    m.pending.erase(0, n);
    return Step::Data;
  }
  if (!m.stepFinished) return Step::Waiting;
  if (m.stepResult == CURLE_OK) return Step::Done;
  m.describeFailure(m.stepResult, false, m.stepErrorBuffer);
  return Step::Failed;
}

void FtpClient::endDownload() {
  Impl& m = *impl_;
  if (m.stepEasy) {
    // Removing a handle whose transfer has not ended drops that transfer. The flags are reset so
    // the next beginDownload starts clean.
    curl_multi_remove_handle(m.multi, m.stepEasy);
    curl_easy_cleanup(m.stepEasy);
    m.stepEasy = nullptr;
  }
  m.pending.clear();
  m.stepPaused = m.stepStarted = m.stepFinished = false;
  m.stepResult = CURLE_OK;
}

// True from a successful beginDownload until endDownload or disconnect. Stays true after the
// transfer ends until the caller ends it.
bool FtpClient::downloading() const { return impl_->stepEasy != nullptr; }

}  // namespace vexlor::platform::net
