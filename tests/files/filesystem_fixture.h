// The file module with the system module beside it (for the result-list queries), in a
// fresh folder of its own, with the console's printing caught.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/files/files_fixture.h"
#include "vexlor/core.h"
#include "vexlor/filesystem.h"
#include "vexlor/system.h"

namespace vexlor::testing {

class FileSystemTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    printed().clear();
    GetCoreData()->PrintText = [](const char* text, bool newline) {
      auto& lines = printed();
      if (lines.empty() || lines.back().ends_with('\n')) lines.emplace_back();
      lines.back() += text ? text : "";
      if (newline) lines.back() += '\n';
    };
    ModuleLink& system = GetLinkTable().system;
    system.Constructor(0, 0, 0, 0);
    system.SetErrorHandler(GetErrorCell());
    system.PassCoreData(GetCoreData());
  }
  void TearDown() override {
    GetLinkTable().system.Destructor();
    FilesTest::TearDown();
  }

  static std::vector<std::string>& printed() {
    static std::vector<std::string> lines;
    return lines;
  }

  // A returned string as a std::string ("(null)" for none), freed.
  static std::string take(char* text) {
    std::string s = text ? text : "(null)";
    FreeString(text);
    return s;
  }

  // The result list as "text:valueA" items (values only when it has them).
  static std::vector<std::string> results() {
    std::vector<std::string> out;
    const bool values = GetCoreData()->ResultList.hasValues;
    for (int i = 1; i <= ResultCount(); ++i)
      out.push_back(take(ResultString(nullptr, i)) +
                    (values ? ":" + std::to_string(ResultValueA(i)) : ""));
    return out;
  }
};

}  // namespace vexlor::testing
