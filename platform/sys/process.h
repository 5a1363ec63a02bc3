// Other programs, started as children of this process with posix_spawn: never through a
// shell, so nothing in a name or an argument is ever read as shell syntax.
//
// Children are remembered by process id. One seen to have ended is reaped at once, so it
// is never reported running and leaves no zombie behind; only remembered children can be
// stopped.
#pragma once

#include <string>
#include <vector>

namespace vexlor::platform::sys {

// Splits a command line into arguments by the rules Windows programs parse their own
// command lines with: spaces and tabs separate arguments; double quotes group (and are
// dropped), and a pair of them inside a quoted part stands for one; backslashes are plain
// unless they come before a double quote, where each pair gives one backslash and an odd
// one left over makes the quote a plain character. A line ending inside quotes ends the
// last argument there.
std::vector<std::string> splitCommandLine(const std::string& line);

struct StartRequest {
  std::string program;                 // a path (with a slash), or a name looked up in PATH
  std::vector<std::string> arguments;  // the arguments after the program's own name
  std::string folder;                  // the child's working folder; empty: ours
  bool raisePriority = false;          // granted only where the user may raise priorities
};

// Starts the program; its process id, or 0 when it could not be started (missing or not
// executable, or the folder cannot be entered). Our standard input, output and error are
// shared with the child; no other open file is.
int startProcess(const StartRequest& request);

// Opens a document or an address with the desktop's program for it (xdg-open), started
// like any other child; its process id, or 0.
int openWithDesktop(const std::string& target, const std::string& folder);

// Whether a process runs. A child of ours is reaped when it is found to have ended;
// another process counts as running while it exists and is not a zombie.
bool processRunning(int pid);

// Asks a running child of ours to end (SIGTERM, which lets it close cleanly). False, and
// nothing sent, for a process this one did not start or one that has ended.
bool stopProcess(int pid);

// Reaps every child of ours that has ended.
void reapChildren();

}  // namespace vexlor::platform::sys
