// A private X server for the tests of the real window backend.
//
// Each test program that opens real windows starts its own Xvfb, which picks a free display
// number itself (-displayfd), so programs running side by side, in this checkout or
// another, never share a server or race for a number; a developer's desktop is never
// used. The server lives until the program ends (it dies with the program even when the
// program is killed).
#pragma once

#include <string>

namespace vexlor::testing::x {

enum class ServerState {
  Ready,         // DISPLAY names the private server
  NotInstalled,  // no Xvfb: the window tests cannot run here
  Failed,        // Xvfb is there but did not come up
};

// Starts the server once per program and points DISPLAY (and SDL) at it. `detail` says
// why when the state is not Ready.
ServerState startPrivateServer(std::string& detail);

}  // namespace vexlor::testing::x

