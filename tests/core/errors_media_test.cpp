/*
 * Checks the engine's error reporting, media folder lookup and media file scrambling, and its link
 * to a debugger window. Runtime errors and warnings are seen through the error cell the fixture
 * installs, and message boxes through the headless backend's log. MediaTest builds a per-process
 * temporary media folder holding one file and points the engine's media folder at it. The debugger
 * test registers a window whose procedure reads the shared map the engine fills, so the payload is
 * checked while the message is still being sent.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/media_hooks.h"
#include "core/media_scrambler.h"
#include "platform/sys/shared_map.h"
#include "tests/core/engine_fixture.h"

namespace vexlor::testing {
namespace {

namespace fs = std::filesystem;
using ErrorsTest = EngineTest;

// A runtime error only stores its code in the cell: a repeat keeps it, a warning leaves it, no box
// is shown, and with no cell set the call is dropped.
TEST_F(ErrorsTest, RuntimeErrorsOnlyFillTheCell) {
  RaiseRuntimeError(7201);
  RaiseRuntimeError(7201);
  EXPECT_EQ(errorCell, 7201);
  RaiseWarning(8301);
  EXPECT_EQ(errorCell, 7201);
  EXPECT_TRUE(os::headless::messageBoxLog().empty());
  SetErrorHandler(nullptr);
  RaiseRuntimeError(1);  // no cell: nothing happens
  SetErrorHandler(&errorCell);
  EXPECT_EQ(errorCell, 7201);
}

// The headless log stores each box as "caption|text", and showing boxes must not touch the error
// cell.
TEST_F(ErrorsTest, MessageBoxesShowTheirCaptionsAndLeaveTheCell) {
  errorCell = 55;
  ShowErrorMessage("Unable to create DirectInput interface");
  ShowInfoMessage("Saved", "Level editor");
  ShowEarlyExitMessage();
  const auto& log = os::headless::messageBoxLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "Runtime Error|Unable to create DirectInput interface");
  EXPECT_EQ(log[1], "Level editor|Saved");
  EXPECT_EQ(log[2], "Early Exit Error|You have hit a FUNCTION declaration mid-program!");
  EXPECT_EQ(errorCell, 55);
}

TEST_F(ErrorsTest, AllocStringAllocatesAndFrees) {
  char* s = nullptr;
  AllocString(&s, 16);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], 0);
  std::strcpy(s, "hello");
  // A size of zero frees the string, and a null slot pointer must be tolerated without crashing.
  AllocString(&s, 0);  // frees; the slot keeps its stale value
  AllocString(nullptr, 4);
}

class MediaTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The process id in the folder name keeps concurrent test runs from sharing one folder.
    root = fs::temp_directory_path() / ("vexlor_media_" + std::to_string(::getpid()));
    fs::create_directories(root / "media");
    std::ofstream(root / "media" / "x.png") << "picture";
    std::strncpy(GetCoreData()->mediaFolder, root.c_str(), 259);
  }
  void TearDown() override {
    fs::remove_all(root);
    EngineTest::TearDown();
  }
  fs::path root;
};

// A found file is rewritten as the media folder plus "\media\" and the name, even on this backend.
TEST_F(MediaTest, ResolveFindsFilesInTheMediaFolder) {
  char name[512] = "x.png";
  ResolveMediaPath(name, sizeof name);
  EXPECT_EQ(std::string(name), root.string() + "\\media\\x.png");

  char missing[512] = "y.png";
  ResolveMediaPath(missing, sizeof missing);
  EXPECT_STREQ(missing, "y.png");

  // The resolved path needs more than 8 bytes, so the buffer is left unchanged rather than cut
  // short.
  char small[8] = "x.png";  // the resolved path would not fit: left as it is
  ResolveMediaPath(small, sizeof small);
  EXPECT_STREQ(small, "x.png");

  ResolveMediaPath(nullptr, 0);
}

// The lookup ignores case but keeps the name as typed, so "X.PNG" finds x.png and stays upper
// case.
TEST_F(MediaTest, ResolveMatchesWithoutRegardToCase) {
  char name[512] = "X.PNG";
  ResolveMediaPath(name, sizeof name);
  EXPECT_EQ(std::string(name), root.string() + "\\media\\X.PNG");
}

TEST(MediaScrambler, RelockAndUnlockAreInverses) {
  for (size_t size : {1u, 7u, 1023u, 1024u, 5000u}) {
    std::string data(size, '\0');
    // Multiplying by 37 and adding 11 gives varied bytes, so a scramble that does nothing would be
    // noticed.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 37 + 11);
    for (int key : {1, -5, 123456}) {
      std::string bytes = data;
      const MediaScrambler scrambler(key);
      scrambler.relock(bytes);
      EXPECT_NE(bytes, data) << size << " " << key;
      scrambler.unlock(bytes);
      EXPECT_EQ(bytes, data) << size << " " << key;
    }
    std::string untouched = data;
    // Key 0 leaves the bytes unchanged, which is what makes an unset key harmless.
    MediaScrambler(0).relock(untouched);
    EXPECT_EQ(untouched, data);
  }
}

TEST_F(MediaTest, UnlockAndRelockRewriteFilesOnlyWithAKey) {
  const std::string file = (root / "media" / "x.png").string();
  auto read = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // With the media key still 0, relocking leaves the file on disk unchanged.
  RelockMediaFile(file.c_str());
  EXPECT_EQ(read(), "picture");  // key 0

  GetCoreData()->mediaKey = 4242;
  RelockMediaFile(file.c_str());
  EXPECT_NE(read(), "picture");
  UnlockMediaFile(file.c_str());
  EXPECT_EQ(read(), "picture");

  RelockMediaFile("/elsewhere/x.png");  // outside the media folder: ignored
}

// The debugger window reads the shared map while the message is being sent.
std::string gReceived;
// Handles only the user message 10 and reads a 4-byte little-endian length, then that many payload
// bytes, from the named map.
std::intptr_t debuggerProc(os::WindowHandle w, std::uint32_t message, std::uintptr_t wparam,
                           std::intptr_t lparam) {
  if (message != os::msg::kUser + 10) return os::defWindowProc(w, message, wparam, lparam);
  platform::sys::SharedMap map;
  if (!map.open("VEXLOREDITORMESSAGE")) return -1;
  const auto* bytes = static_cast<const unsigned char*>(map.data());
  const std::uint32_t length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
  gReceived = std::to_string(wparam) + ":" +
              std::string(reinterpret_cast<const char*>(bytes + 4), length);
  // A distinct result lets the test see that the engine passes the window's answer back.
  return 77;
}

TEST_F(ErrorsTest, DebuggerLinkSendsThroughTheSharedMap) {
  // No window with the debugger's class and title exists yet, so nothing is sent and 0 comes back.
  EXPECT_EQ(SendDebuggerMessage(5, "abc", 3), 0);  // no debugger window yet
  os::WindowClass cls;
  cls.name = "VexlorDebuggerClass";
  cls.proc = debuggerProc;
  os::registerClass(cls);
  const os::WindowHandle w =
      os::createWindow("VexlorDebuggerClass", "VexlorDebugger", os::style::kPopup, 0, 0, 10, 10, 0);
  ASSERT_NE(w, 0u);
  EXPECT_EQ(SendDebuggerMessage(5, "abc", 3), 77);
  EXPECT_EQ(gReceived, "5:abc");
  int cell = 0;
  SetEscapeCell(&cell);
  // Text goes out with wparam 31 and also sets the escape cell to 1.
  SendDebuggerText("stopped at line 12");
  EXPECT_EQ(gReceived, "31:stopped at line 12");
  EXPECT_EQ(cell, 1);
  SetEscapeCell(nullptr);
  EXPECT_EQ(SendDebuggerMessage(5, nullptr, -1), 0);
  os::destroyWindow(w);
  os::unregisterClass("VexlorDebuggerClass");
}

}  // namespace
}  // namespace vexlor::testing
