// The FTP module's one state record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "platform/net/ftp_client.h"

namespace vexlor::ftp {

struct FtpState {
  CoreData* core = nullptr;
  int* errorCell = nullptr;
  std::unique_ptr<platform::net::FtpClient> client;
  bool connected = false;
  int windowFlag = 0;
  std::string server, user;  // the password stays with the client only

  // Failures: the first one's text is kept until FtpGetFailure reads the flag.
  bool failure = false;
  std::string response;

  // The listing and its current entry.
  bool listing = false;
  std::vector<platform::net::FtpEntry> entries;
  std::size_t next = 0;
  std::string entryName;
  int entryType = -1;  // -1 none, 1 folder, 0 file
  int entrySize = 0;

  // The step-by-step download.
  std::FILE* localFile = nullptr;
  std::string localName;  // where the file goes once whole
  std::string localTemp;  // where it grows until then
  std::int64_t written = 0;
  int progress = -1;
  std::int64_t expected = 0;
  std::int64_t received = 0;
  std::int64_t lastCount = 0;
  std::uint32_t lastChange = 0;
};

FtpState& ftpState();

// received x 100 / expected in 64 bits, at most 100 while the download runs; 1 when the
// size is not known.
int downloadProgress(std::int64_t received, std::int64_t expected);

}  // namespace vexlor::ftp

namespace vexlor::ftp {

// Keeps the server's last reply as the failure text unless a failure is already waiting
// to be read; the listing's entry type becomes -1.
void recordFailure();
// Asks the server to enter the current folder again; when even that fails, the
// connection is closed (as FtpDisconnect does).
void checkConnection();
// Closes everything and returns the state to "not connected".
void disconnect();
// Stops a step-by-step download and removes what it wrote so far.
void terminateDownload();
void takeEntry(const platform::net::FtpEntry& entry);
// A returned string per the engine's convention: frees oldString.
char* returnString(char* oldString, const std::string& text);

}  // namespace vexlor::ftp
