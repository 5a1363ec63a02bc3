// FTP transfers: upload, whole and step-by-step downloads.
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/ftp_state.h"
#include "platform/os/window.h"
#include "platform/sys/paths.h"
#include "vexlor/ftp.h"

namespace vexlor {

namespace {

constexpr int kWarnPut = 8303;
constexpr int kWarnGet = 8305;
constexpr std::size_t kStepBytes = 3072;     // three 1 KiB blocks a step
constexpr unsigned kStepWaitMs = 20;         // at most this long waiting within one step
constexpr std::uint32_t kStallMs = 10000;    // no byte for this long gives the download up

std::string text(const char* s) { return s ? s : ""; }

platform::net::FtpClient* client() { return ftp::ftpState().client.get(); }

// The name as the program gave it, without its folders.
std::string remoteNameOf(const std::string& local) {
  const std::size_t slash = local.find_last_of("/\\");
  std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
  if (name.size() >= 2 && name[1] == ':' && slash == std::string::npos) name.erase(0, 2);
  return name;
}

// mkstemp makes its file private to us; a downloaded file gets the permissions any new
// file of the user's gets.
void givePlainPermissions(int fd) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

// Finishes a download whose last byte has been written: the file takes its name.
void completeDownload() {
  ftp::FtpState& s = ftp::ftpState();
  const bool closed = std::fclose(s.localFile) == 0;
  s.localFile = nullptr;
  if (!closed || std::rename(s.localTemp.c_str(), s.localName.c_str()) != 0)
    ::unlink(s.localTemp.c_str());
  s.localTemp.clear();
  s.localName.clear();
  client()->endDownload();
  s.progress = -1;
}

}  // namespace

void FtpPutFile(const char* localFile) {
  ftp::FtpState& s = ftp::ftpState();
  const std::string given = text(localFile);
  // Room for the media folder in front of the name.
  std::vector<char> name(std::max<std::size_t>(given.size() + 1, 1024));
  std::memcpy(name.data(), given.c_str(), given.size() + 1);
  CoreData* core = s.core;
  if (core && core->ResolveMediaPath) core->ResolveMediaPath(name.data(), unsigned(name.size()));
  if (core && core->UnlockMediaFile) core->UnlockMediaFile(name.data());
  const bool sent = client() && client()->upload(platform::sys::translatePath(name.data()),
                                                 remoteNameOf(given));
  if (core && core->RelockMediaFile) core->RelockMediaFile(name.data());
  if (sent) return;
  ftp::recordFailure();
  RaiseWarning(kWarnPut);
}

void FtpGetFile(const char* remoteFile, const char* localFile) {
  if (client() && client()->download(text(remoteFile), platform::sys::translatePath(text(localFile))))
    return;
  ftp::recordFailure();
  RaiseWarning(kWarnGet);
}

void FtpGetFile(const char* remoteFile, const char* localFile, int stepwise) {
  if (stepwise == 0) {
    FtpGetFile(remoteFile, localFile);
    return;
  }
  ftp::FtpState& s = ftp::ftpState();
  if (!client()) {
    RaiseWarning(kWarnGet);
    return;
  }
  ftp::terminateDownload();  // one download at a time
  const std::string remote = text(remoteFile);

  // The expected size comes from the folder's listing; this takes the place of the
  // program's own listing.
  s.expected = stepwise;
  s.listing = false;
  std::vector<platform::net::FtpEntry> entries;
  if (client()->list(entries)) {
    for (const platform::net::FtpEntry& e : entries) {
      if (strcasecmp(e.name.c_str(), remote.c_str()) != 0) continue;
      ftp::takeEntry(e);
      s.expected = static_cast<std::int64_t>(e.size);
      break;
    }
  }
  s.entries.clear();
  ftp::checkConnection();

  if (!client()->beginDownload(remote)) {
    ftp::recordFailure();
    ftp::checkConnection();
    RaiseWarning(kWarnGet);
    return;
  }
  s.localName = platform::sys::translatePath(text(localFile));
  std::string temp = s.localName + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd >= 0) givePlainPermissions(fd);
  s.localFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!s.localFile) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
    }
    s.localName.clear();
    client()->endDownload();
    RaiseWarning(kWarnGet);
    return;
  }
  s.localTemp = temp;
  s.written = 0;
  s.progress = 0;
  s.received = 0;
  s.lastCount = 0;
  s.lastChange = platform::os::tickCount();
}

void FtpProceed() {
  ftp::FtpState& s = ftp::ftpState();
  if (!s.localFile || !client() || !client()->downloading()) return;
  std::string bytes;
  switch (client()->step(bytes, kStepBytes, kStepWaitMs)) {
    case platform::net::FtpClient::Step::Data:
      if (std::fwrite(bytes.data(), 1, bytes.size(), s.localFile) != bytes.size()) {
        ftp::terminateDownload();
        return;
      }
      s.written += std::int64_t(bytes.size());
      s.received += std::int64_t(bytes.size());
      s.progress = ftp::downloadProgress(s.received, s.expected);
      break;
    case platform::net::FtpClient::Step::Done:
      // The transfer itself has ended and every byte is written: the file is whole.
      completeDownload();
      return;
    case platform::net::FtpClient::Step::Failed:
      ftp::terminateDownload();
      ftp::checkConnection();
      return;
    case platform::net::FtpClient::Step::Waiting:
      break;
  }
  const std::uint32_t now = platform::os::tickCount();
  if (s.received != s.lastCount) {
    s.lastCount = s.received;
    s.lastChange = now;
  } else if (now - s.lastChange > kStallMs) {
    ftp::terminateDownload();
    ftp::checkConnection();
  }
}

void FtpTerminate() { ftp::terminateDownload(); }

int FtpGetProgress() { return ftp::ftpState().progress; }

}  // namespace vexlor
