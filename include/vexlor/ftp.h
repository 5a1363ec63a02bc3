// FTP: one connection at a time, in passive mode. Every command blocks while the server
// works, except FtpProceed, which moves a step-by-step download on by at most 3072 bytes
// so a program can call it once a frame and keep drawing.
//
// Problems never stop the program: a failed command leaves FtpGetFailure at 1 (read once)
// and FtpGetError holds the server's reply that came with the first failure since the
// flag was last read. The password is never shown there or anywhere else.
//
// FtpConnect's server is a host name or address, optionally with ":port" (21 otherwise).
// The window flag is accepted for older programs: there is no dial-up connection to make
// on this system, so it changes nothing, nor does FtpDisconnect's hang-up flag.
//
// Downloads: FtpGetFile(remote, local) fetches the whole file; with stepwise not 0 it
// opens the download and FtpProceed fetches it step by step. FtpGetProgress is then 0..100
// (1 when the size is unknown) and -1 once the file is whole, terminated or abandoned:
// a download that brings no byte for ten seconds is given up. The local file appears,
// whole, when the download ends; until then (and after a failure) an older file of that
// name is left as it was.
#pragma once

namespace vexlor {

void FtpConnect(const char* server, const char* user, const char* password);
void FtpConnect(const char* server, const char* user, const char* password, int window);
void FtpDisconnect();
void FtpDisconnect(int hangUp);
// Relative to the current remote folder, or absolute ("/..."); ".." climbs.
void FtpSetDir(const char* dir);
// The server's name for the current remote folder; empty when not connected. Frees
// oldString.
char* FtpGetDir(char* oldString);

// Listing the current folder one entry at a time: FtpFindFirst takes the first, each
// FtpFindNext the next; after the last, the type reads -1.
void FtpFindFirst();
void FtpFindNext();
char* FtpGetFileName(char* oldString);
int FtpGetFileType();  // 0 file, 1 folder, -1 none
int FtpGetFileSize();  // bytes; 0 for 4 GiB and more

// Sends a local file into the current remote folder under its own name (its folders
// left off).
void FtpPutFile(const char* localFile);
void FtpGetFile(const char* remoteFile, const char* localFile);
void FtpGetFile(const char* remoteFile, const char* localFile, int stepwise);
void FtpProceed();
void FtpTerminate();
void FtpDeleteFile(const char* remoteFile);

int FtpGetProgress();
int FtpGetStatus();   // 1 while connected
int FtpGetFailure();  // 1 once after a failure, then 0
char* FtpGetError(char* oldString);

}  // namespace vexlor
