// The private X server (x_server.h) as a window test fixture asks for it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/xvfb/x_server.h"

// For a window fixture's SetUp: starts the server, or skips the test where Xvfb is not
// installed and fails it where Xvfb did not come up. (A macro: skipping and failing return
// from the function that uses it.)
#define VEXLOR_NEED_PRIVATE_X_SERVER()                                                        \
  do {                                                                                       \
    std::string vexlorXServerDetail;                                                         \
    switch (::vexlor::testing::x::startPrivateServer(vexlorXServerDetail)) {                 \
      case ::vexlor::testing::x::ServerState::Ready: break;                                  \
      case ::vexlor::testing::x::ServerState::NotInstalled: GTEST_SKIP() << vexlorXServerDetail; \
      case ::vexlor::testing::x::ServerState::Failed: FAIL() << vexlorXServerDetail;         \
    }                                                                                        \
  } while (false)
