// The system commands: a real library built beside the tests, the result list as the
// display and text modules fill it, memory figures, keys and the exit prompt.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/engine_fixture.h"
#include "platform/os/window.h"
#include "vexlor/display.h"
#include "vexlor/filesystem.h"
#include "vexlor/system.h"
#include "vexlor/text.h"

namespace vexlor::testing {
namespace {

namespace fs = std::filesystem;

const char* const kLibrary = VEXLOR_TEST_LIBRARY;

std::string take(char* text) {
  std::string s = text ? text : "(null)";
  FreeString(text);
  return s;
}

// The system module alone, as start-up wires it.
class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillCoreData();
    SetErrorHandler(&errorCell);
    ModuleLink& link = GetLinkTable().system;
    link.Constructor(0, 0, 0, 0);
    link.SetErrorHandler(GetErrorCell());
    link.PassCoreData(GetCoreData());
  }
  void TearDown() override {
    GetLinkTable().system.Destructor();
    SetErrorHandler(nullptr);
  }
  int takeError() {
    const int code = errorCell;
    errorCell = 0;
    return code;
  }
  int errorCell = 0;
};

using Libraries = SystemTest;

TEST_F(Libraries, FunctionsAreCalledWithZeroToTenArguments) {
  LoadDll(kLibrary, 1);
  ASSERT_EQ(DllExist(1), 1);
  EXPECT_EQ(CallDll(1, "answer"), 42);
  EXPECT_EQ(CallDll(1, "ordered3", 1, 2, 3), 42);
  EXPECT_EQ(CallDll(1, "received", 0), 1);
  EXPECT_EQ(CallDll(1, "received", 1), 2);
  EXPECT_EQ(CallDll(1, "received", 2), 3);
  EXPECT_EQ(CallDll(1, "weighted10", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 385);
  EXPECT_EQ(CallDll(1, "weighted10", -1, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);

  // Addresses go and come back whole.
  int local = 0;
  const auto address = reinterpret_cast<std::intptr_t>(&local);
  EXPECT_EQ(CallDll(1, "echo", address), address);
  EXPECT_EQ(CallDll(1, "echo", std::intptr_t{0x123456789AB}), 0x123456789AB);
  EXPECT_EQ(CallDll(1, "textLength", "hello"), 5);

  // The array form, up to its limit; past it nothing is called.
  std::intptr_t values[17];
  for (int i = 0; i < 17; ++i) values[i] = i + 1;
  EXPECT_EQ(CallDllArray(1, "weighted16", values, 16), 1496);
  EXPECT_EQ(CallDllArray(1, "ordered3", values, 3), 42);
  const std::intptr_t calls = CallDll(1, "calls");
  EXPECT_EQ(CallDllArray(1, "answer", values, 17), 0);
  EXPECT_EQ(CallDllArray(1, "answer", values, -1), 0);
  EXPECT_EQ(CallDll(1, "calls"), calls);

  EXPECT_EQ(DllCallExist(1, "answer"), 1);
  EXPECT_EQ(DllCallExist(1, "nothing"), 0);
  EXPECT_EQ(DllCallExist(2, "answer"), 0);

  // A library reaches CoreData through the address the engine hands out.
  EXPECT_EQ(CallDll(1, "escapeKeyEnabled", GetCoreDataAddress()), 1);
  DisableEscapeKey();
  EXPECT_EQ(CallDll(1, "escapeKeyEnabled", GetCoreDataAddress()), 0);
  EXPECT_EQ(GetCoreDataAddress(), reinterpret_cast<std::intptr_t>(GetCoreData()));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(Libraries, NamesTheWindowsWayAndTheErrorCodes) {
  // "NAME.DLL" in the library's folder, in another letter case, finds name.so.
  const fs::path so = kLibrary;
  std::string windowsName = (so.parent_path() / so.stem()).string() + ".DLL";
  const std::size_t at = windowsName.rfind('/') + 1;
  for (std::size_t i = at; i < windowsName.size(); ++i)
    windowsName[i] = char(std::toupper(static_cast<unsigned char>(windowsName[i])));
  LoadDll(windowsName.c_str(), 4);
  EXPECT_EQ(DllExist(4), 1);
  EXPECT_EQ(takeError(), 0);

  const struct {
    const char* name;
    std::function<std::intptr_t()> run;
    int code;
    std::intptr_t result;
  } steps[] = {
      {"load into 0", [] { LoadDll(kLibrary, 0); return 0; }, 9705, 0},
      {"load into 256", [] { LoadDll(kLibrary, 256); return 0; }, 9705, 0},
      {"load into 255", [] { LoadDll(kLibrary, 255); return DllExist(255); }, 0, 1},
      {"load into a used slot", [] { LoadDll(kLibrary, 255); return 0; }, 9703, 0},
      {"a library that is not there", [] { LoadDll("missing.dll", 3); return DllExist(3); }, 0, 0},
      {"a file that is no library", [] { LoadDll("/etc/passwd", 3); return DllExist(3); }, 0, 0},
      {"delete an empty slot", [] { DeleteDll(3); return 0; }, 9702, 0},
      {"delete slot 256", [] { DeleteDll(256); return 0; }, 9705, 0},
      {"exist of slot 0", [] { return std::intptr_t(DllExist(0)); }, 9705, 0},
      {"call exist of slot 256", [] { return std::intptr_t(DllCallExist(256, "answer")); }, 9705, 0},
      {"call an empty slot", [] { return CallDll(3, "answer"); }, 9702, 0},
      {"call slot 0", [] { return CallDll(0, "answer"); }, 9705, 0},
      {"call a missing function", [] { return CallDll(255, "nothing"); }, 9704, 0},
      {"call a null name", [] { return CallDll(255, nullptr); }, 9704, 0},
      {"delete slot 255", [] { DeleteDll(255); return std::intptr_t(DllExist(255)); }, 0, 0},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(s.run(), s.result) << s.name;
    EXPECT_EQ(takeError(), s.code) << s.name;
  }

  // The module's teardown frees every library.
  GetLinkTable().system.Destructor();
  EXPECT_EQ(DllExist(4), 0);
}

TEST_F(SystemTest, MemoryFiguresInMegabytes) {
  std::ifstream in("/proc/meminfo");
  std::string field, unit;
  long long kib = 0, totalKib = 0;
  while (in >> field >> kib >> unit)
    if (field == "MemTotal:") totalKib = kib;
  ASSERT_GT(totalKib, 0);
  const int total = TotalPhysicalMemory();
  EXPECT_GE(total, int(totalKib / 1024));
  EXPECT_LT(total, int(totalKib / 1024) * 2);
  EXPECT_GT(AvailablePhysicalMemory(), 0);
  EXPECT_LE(AvailablePhysicalMemory(), total);
  // The software renderer draws in system memory, and says so.
  EXPECT_EQ(DisplayMemory(), total);
}

TEST_F(SystemTest, ExitPromptKeepsCopies) {
  char text[] = "Really quit?";
  char caption[] = "Dorvalo";
  ExitPrompt(text, caption);
  std::strcpy(text, "changed");
  const CoreData& cd = *GetCoreData();
  EXPECT_STREQ(cd.exitPromptText, "Really quit?");
  EXPECT_STREQ(cd.exitPromptCaption, "Dorvalo");
  ExitPrompt(nullptr, "Other");
  EXPECT_STREQ(cd.exitPromptText, "Really quit?");
  EXPECT_STREQ(cd.exitPromptCaption, "Other");
  ExitPrompt("", nullptr);
  EXPECT_STREQ(cd.exitPromptText, "");
  EXPECT_STREQ(cd.exitPromptCaption, "Other");
}

// With the whole engine: the display and text modules fill the list, and the window
// procedure reads the Escape flag.
using SystemWithEngine = EngineTest;

TEST_F(SystemWithEngine, TheResultListAfterModesAndFonts) {
  ASSERT_EQ(start(), 0);
  ListDisplayModes();
  ASSERT_GT(ResultCount(), 0);
  for (int i = 1; i <= ResultCount(); ++i) {
    const std::string expected = std::to_string(ResultValueA(i)) + "x" +
                                 std::to_string(ResultValueB(i)) + "x" +
                                 std::to_string(ResultValueC(i));
    EXPECT_EQ(take(ResultString(nullptr, i)), expected);
  }
  EXPECT_EQ(ResultFloatA(1), 0.0f);
  EXPECT_EQ(errorCell, 0);

  ListFonts();
  ASSERT_GT(ResultCount(), 0);
  bool dejaVu = false;
  for (int i = 1; i <= ResultCount(); ++i)
    dejaVu = dejaVu || take(ResultString(nullptr, i)).find("DejaVu Sans") != std::string::npos;
  EXPECT_TRUE(dejaVu);
  EXPECT_EQ(errorCell, 0);
  ResultValueA(1);
  EXPECT_EQ(errorCell, 9004);  // fonts are names only
  errorCell = 0;

  // The checks come in order: filled, room for the index, the kind asked for, the count.
  ListDrives();  // two items, in a list with room for many more
  const ResultListData& list = GetCoreData()->ResultList;
  ASSERT_GT(list.capacity, 3);
  const struct {
    const char* name;
    std::function<void()> query;
    int code;
  } queries[] = {
      {"string 0", [] { FreeString(ResultString(nullptr, 0)); }, 9001},
      {"string past the room", [&] { FreeString(ResultString(nullptr, list.capacity + 1)); }, 9001},
      {"string past the count", [] { FreeString(ResultString(nullptr, 3)); }, 9002},
      {"value of a list without values", [] { ResultValueD(3); }, 9004},
      {"float of a list without values", [] { ResultFloatB(1); }, 9004},
      {"string 2", [] { EXPECT_EQ(take(ResultString(nullptr, 2)), "c:\\"); }, 0},
  };
  for (const auto& q : queries) {
    q.query();
    EXPECT_EQ(errorCell, q.code) << q.name;
    errorCell = 0;
  }
  ListFiles();  // names and values
  EXPECT_EQ(take(ResultString(nullptr, 1)), ".");
  EXPECT_EQ(ResultValueA(1), 1);
  EXPECT_EQ(errorCell, 0);

  // Cleared: every query but the count is 9005; the values read -1 and the texts are
  // empty, the floats stay.
  list.items[0].floats[0] = 2.5f;
  ClearResultList();
  EXPECT_EQ(ResultCount(), 0);
  EXPECT_EQ(list.items[0].values[0], -1);
  EXPECT_EQ(list.items[0].values[3], -1);
  EXPECT_STREQ(list.items[0].text, "");
  EXPECT_EQ(list.items[0].floats[0], 2.5f);
  for (const auto& query : std::vector<std::function<void()>>{
           [] { FreeString(ResultString(nullptr, 1)); }, [] { ResultValueA(1); },
           [] { ResultValueC(1); }, [] { ResultFloatA(1); }, [] { ResultFloatD(1); }}) {
    query();
    EXPECT_EQ(errorCell, 9005);
    errorCell = 0;
  }
}

TEST_F(SystemWithEngine, EscapeAndSystemKeys) {
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(GetCoreData()->escapeKeyEnabled, 1);
  DisableEscapeKey();
  os::headless::keyDown(os::vk::kEscape, window());
  os::headless::keyUp(os::vk::kEscape, window());
  EXPECT_EQ(PumpMessages(), 0);
  EnableEscapeKey();
  os::headless::keyDown(os::vk::kEscape, window());
  int quitting = 0;
  for (int i = 0; i < 10 && !quitting; ++i) quitting = PumpMessages();
  EXPECT_EQ(quitting, 1);

  DisableSystemKeys();
  EXPECT_TRUE(os::systemKeysBlocked());
  EnableSystemKeys();
  EXPECT_FALSE(os::systemKeysBlocked());
  // A program that ends with the keys taken gives them back.
  DisableSystemKeys();
  CloseEngine();
  EXPECT_FALSE(os::systemKeysBlocked());
}

}  // namespace
}  // namespace vexlor::testing
