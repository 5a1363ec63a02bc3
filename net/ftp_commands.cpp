// FTP commands: the connection, folders, listing, deleting and the status queries.
#include <string>

#include "net/ftp_state.h"
#include "vexlor/ftp.h"

namespace vexlor {

namespace {

constexpr int kWarnConnect = 8301;
constexpr int kWarnSetDir = 8302;
constexpr int kWarnDelete = 8304;

std::string text(const char* s) { return s ? s : ""; }

platform::net::FtpClient* client() { return ftp::ftpState().client.get(); }

}  // namespace

void FtpConnect(const char* server, const char* user, const char* password) {
  FtpConnect(server, user, password, 0);
}

void FtpConnect(const char* server, const char* user, const char* password, int window) {
  ftp::FtpState& s = ftp::ftpState();
  // An open connection stays as it is, credentials included.
  if (s.connected || !client()) {
    RaiseWarning(kWarnConnect);
    return;
  }
  s.server = text(server);
  s.user = text(user);
  s.windowFlag = window;
  // There is no dial-up connection to make here: the connection is tried at once.
  if (client()->connect(s.server, s.user, text(password))) {
    s.connected = true;
    return;
  }
  ftp::recordFailure();
  s.connected = false;
  RaiseWarning(kWarnConnect);
}

void FtpDisconnect() { ftp::disconnect(); }

void FtpDisconnect(int) { ftp::disconnect(); }  // nothing was dialled, so nothing hangs up

void FtpSetDir(const char* dir) {
  if (!client() || client()->changeDir(text(dir))) return;
  ftp::recordFailure();
  ftp::checkConnection();
  RaiseWarning(kWarnSetDir);
}

char* FtpGetDir(char* oldString) {
  std::string dir;
  if (!client() || !ftp::ftpState().connected || !client()->workingDir(dir)) dir.clear();
  return ftp::returnString(oldString, dir);
}

void FtpFindFirst() {
  ftp::FtpState& s = ftp::ftpState();
  s.listing = false;
  s.entries.clear();
  s.next = 0;
  if (!client() || !client()->list(s.entries)) {
    ftp::recordFailure();
    ftp::checkConnection();
    return;
  }
  s.listing = true;
  FtpFindNext();
}

void FtpFindNext() {
  ftp::FtpState& s = ftp::ftpState();
  if (!s.listing) return;
  if (s.next < s.entries.size()) {
    ftp::takeEntry(s.entries[s.next++]);
    return;
  }
  // Past the last entry the listing closes, and the connection is looked at.
  s.listing = false;
  s.entries.clear();
  s.entryType = -1;
  ftp::checkConnection();
}

char* FtpGetFileName(char* oldString) {
  return ftp::returnString(oldString, ftp::ftpState().entryName);
}

int FtpGetFileType() { return ftp::ftpState().entryType; }

int FtpGetFileSize() { return ftp::ftpState().entrySize; }

void FtpDeleteFile(const char* remoteFile) {
  if (client() && client()->remove(text(remoteFile))) return;
  RaiseWarning(kWarnDelete);
}

int FtpGetStatus() { return ftp::ftpState().connected ? 1 : 0; }

int FtpGetFailure() {
  ftp::FtpState& s = ftp::ftpState();
  const int failed = s.failure ? 1 : 0;
  s.failure = false;
  return failed;
}

char* FtpGetError(char* oldString) { return ftp::returnString(oldString, ftp::ftpState().response); }

}  // namespace vexlor
