// The FTP module: its state, lifecycle, and the helpers its commands share.
#include <unistd.h>

#include <cstring>

#include "net/ftp_module.h"
#include "net/ftp_state.h"
#include "platform/os/window.h"

namespace vexlor {

namespace ftp {

namespace {

// The failure text kept from the server's last reply is cut to this many characters.
constexpr std::size_t kResponseLimit = 255;

// Only makes a client when there is none, so constructing again keeps the existing client and any
// open connection.
void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  FtpState& s = ftpState();
  if (!s.client) {
    s.client = std::make_unique<platform::net::FtpClient>();
    // Waits and the stall rule run on the engine's clock.
    s.client->setClock(platform::os::tickCount);
  }
}

// Disconnects before the client goes, so a running download's temporary file is removed and the
// connection closed while the client still exists.
void destruct() {
  disconnect();
  ftpState().client.reset();
}

void setErrorHandler(int* cell) { ftpState().errorCell = cell; }

void passCoreData(CoreData* data) { ftpState().core = data; }

}  // namespace

// One function-local static, made on first use and shared by every FTP command and helper.
FtpState& ftpState() {
  static FtpState s;
  return s;
}

// The multiplication is done in 64 bits so large files cannot overflow it. For example, 512 of
// 2048 bytes gives 25, and receiving more than expected is capped at 100.
int downloadProgress(std::int64_t received, std::int64_t expected) {
  if (expected <= 0) return 1;
  const std::int64_t percent = received * 100 / expected;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

void recordFailure() {
  FtpState& s = ftpState();
  // Only the first failure's reply is kept; later failures leave it alone until FtpGetFailure
  // clears the flag.
  if (!s.failure) {
    s.response = s.client ? s.client->lastResponse().substr(0, kResponseLimit) : "";
    s.failure = true;
  }
  s.entryType = -1;
}

void checkConnection() {
  FtpState& s = ftpState();
  // Having no client counts as a failed check.
  if (!s.client || !s.client->check()) disconnect();
}

void terminateDownload() {
  FtpState& s = ftpState();
  // A temporary file exists only while a download has one open; the final local name is never
  // created, so there is nothing else to remove.
  if (s.localFile) {
    std::fclose(s.localFile);
    s.localFile = nullptr;
    ::unlink(s.localTemp.c_str());  // the partial download goes
  }
  s.localTemp.clear();
  s.localName.clear();
  if (s.client) s.client->endDownload();
  // -1 means no download is running.
  s.progress = -1;
}

void disconnect() {
  FtpState& s = ftpState();
  // The download ends first, so its partial file goes before the connection is closed.
  terminateDownload();
  if (s.client) s.client->disconnect();
  s.connected = false;
  s.windowFlag = 0;
  s.failure = false;
  s.response.clear();
  s.listing = false;
  s.entries.clear();
  s.next = 0;
  s.entryName.clear();
  s.entryType = -1;
  s.entrySize = 0;
  s.written = s.expected = s.received = s.lastCount = 0;
  s.progress = -1;
  // Restarts the stall clock so the next download measures from now.
  s.lastChange = platform::os::tickCount();
}

void takeEntry(const platform::net::FtpEntry& e) {
  FtpState& s = ftpState();
  s.entryName = e.name;
  s.entryType = e.directory ? 1 : 0;
  // Sizes from 2 GiB up read negative, and from 4 GiB up as 0.
  s.entrySize = e.size >> 32 ? 0 : static_cast<int>(static_cast<std::uint32_t>(e.size));
}

char* returnString(char* oldString, const std::string& text) {
  CoreData* core = ftpState().core;
  void (*allocate)(char**, unsigned) = core && core->AllocString ? core->AllocString : AllocString;
  if (oldString) allocate(&oldString, 0);
  char* out = nullptr;
  allocate(&out, unsigned(text.size() + 1));
  if (!out) {
    RaiseRuntimeError(101);
    return nullptr;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace ftp

// Only these four lifecycle hooks are given to the core; the commands are reached through their
// own declarations.
void fillFtpLink(ModuleLink& link) {
  link.Constructor = ftp::construct;
  link.Destructor = ftp::destruct;
  link.SetErrorHandler = ftp::setErrorHandler;
  link.PassCoreData = ftp::passCoreData;
}

}  // namespace vexlor
