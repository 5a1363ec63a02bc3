// An FTP client for one server at a time, on libcurl.
//
// connect() logs in at once, so a wrong password is known there. Later operations reuse
// that connection (libcurl logs in again by itself if the server dropped it). The client
// keeps the remote folder itself, as an absolute path starting at the folder the login
// gave, and names every folder and file to the server by that path; each part is escaped
// in the URL, so spaces, '#' and '%' in names are plain characters. Passive mode always.
//
// Waiting: every operation blocks until it ends, but gives up when neither the server
// nor the data connection has brought a byte for idleLimitMs on the client's clock (the
// engine hands in its own replaceable clock, so tests need not wait the time out).
// Step-by-step downloads never block for long: each step waits at most the time given.
//
// Texts: lastResponse() is the server's last complete reply (multi-line replies joined
// with '\n'); when an operation failed before the server said anything, a short
// description of what went wrong instead. The password is never put in a URL, printed or
// logged, and is masked out of any reply that repeats it.
//
// Names holding control characters (a line break could smuggle a second command to the
// server) are refused before anything is sent, as are server names that are not a host
// name or address with an optional ":port".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexlor::platform::net {

struct FtpEntry {
  std::string name;
  bool directory = false;
  std::uint64_t size = 0;
};

class FtpClient {
 public:
  using Clock = std::uint32_t (*)();  // milliseconds, wrapping

  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  void setClock(Clock clock);
  void setIdleLimitMs(std::uint32_t limit);  // default 10000

  // server: "host", "host:port", "[v6 address]" or "[v6 address]:port"; port 21 unless
  // given.
  bool connect(const std::string& server, const std::string& user, const std::string& password);
  // Closes the connection (and any download) and forgets the password.
  void disconnect();
  bool connected() const { return connected_; }
  const std::string& lastResponse() const { return lastResponse_; }

  // Folders: relative to the current one or absolute ("/..."); "." and ".." as usual.
  // The folder changes only when the server could enter it.
  bool changeDir(const std::string& dir);
  const std::string& dir() const { return dir_; }
  // Whether the server can still enter the current folder: the cheapest full round trip.
  bool check();
  // The server's own name for its working folder in the current folder (PWD).
  bool workingDir(std::string& out);

  // The entries of the current folder, without "." and "..".
  bool list(std::vector<FtpEntry>& out);
  bool upload(const std::string& localPath, const std::string& remoteName);
  // Into a temporary file beside localPath, renamed over it once whole: a failed download
  // leaves an existing file as it was.
  bool download(const std::string& remoteName, const std::string& localPath);
  bool remove(const std::string& remoteName);

  // Step-by-step download: begin() returns once the server has started sending (or
  // refused); each step() hands over up to max bytes.
  enum class Step {
    Data,     // out holds 1..max bytes
    Waiting,  // nothing arrived within the wait; the transfer goes on
    Done,     // the transfer ended whole and every byte was handed over
    Failed,   // the transfer ended in failure
  };
  bool beginDownload(const std::string& remoteName);
  Step step(std::string& out, std::size_t max, unsigned waitMs);
  void endDownload();  // stops a running download
  bool downloading() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  bool connected_ = false;
  std::string lastResponse_;
  std::string dir_ = "/";
};

}  // namespace vexlor::platform::net
