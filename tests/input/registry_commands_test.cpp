// Registry commands: numbers and texts under the local-machine root, in a folder of the
// test's own.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "input/input_module.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/registry.h"

namespace vexlor::testing {
namespace {

// Each test gets a fresh directory from mkdtemp, named in VEXLOR_REGISTRY_DIR before the engine
// starts; TearDown removes it.
class RegistryCommandsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    char pattern[] = "/tmp/vexlor-registry-commands-XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds the created
    // directory's path.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    ::setenv("VEXLOR_REGISTRY_DIR", dir.c_str(), 1);
    ASSERT_EQ(start(), 0);
  }
  void TearDown() override {
    EngineTest::TearDown();
    ::unsetenv("VEXLOR_REGISTRY_DIR");
    std::filesystem::remove_all(dir);
  }

  // Copies the text and frees the engine's string; a null answer reads "<null>", so it stays
  // distinct from an empty text.
  static std::string text(const char* path, const char* name) {
    char* s = GetRegistryString(nullptr, path, name);
    std::string out = s ? s : "<null>";
    FreeString(s);
    return out;
  }

  std::string dir;
};

TEST_F(RegistryCommandsTest, NumbersAndTextsRoundTrip) {
  // A missing number reads 0 and a missing text reads as empty, not null.
  EXPECT_EQ(GetRegistry("Software\\Dorvalo", "Wins"), 0);
  EXPECT_EQ(text("Software\\Dorvalo", "Player"), "");

  WriteToRegistry("Software\\Dorvalo", "Wins", 3);
  WriteToRegistry("Software\\Dorvalo", "Debt", -250);
  WriteToRegistryString("Software\\Dorvalo", "Player", "Ann");
  // The path and the name are written in other cases than when they were stored, so the lookups
  // ignore case.
  EXPECT_EQ(GetRegistry("software\\dorvalo", "WINS"), 3);
  EXPECT_EQ(GetRegistry("Software\\Dorvalo", "Debt"), -250);
  EXPECT_EQ(text("Software\\Dorvalo", "player"), "Ann");

  // Texts of any length are kept whole.
  for (std::size_t length : {255u, 256u, 257u, 4000u}) {
    // Lengths just under, at and over 256, plus one far longer.
    const std::string longText(length, 'q');
    WriteToRegistryString("Software\\Dorvalo", "Long", longText.c_str());
    EXPECT_EQ(text("Software\\Dorvalo", "Long"), longText) << length;
  }

  // The other type reads as missing.
  EXPECT_EQ(GetRegistry("Software\\Dorvalo", "Player"), 0);
  EXPECT_EQ(text("Software\\Dorvalo", "Wins"), "");

  // The old string is freed (the sanitizers check it).
  char* s = GetRegistryString(nullptr, "Software\\Dorvalo", "Player");
  // Passing the previous string back hands it to the command, which frees it before answering.
  s = GetRegistryString(s, "Software\\Dorvalo", "Player");
  EXPECT_STREQ(s, "Ann");
  FreeString(s);
  EXPECT_EQ(errorCell, 0);
}

// 255 characters is the first refused length, whether in the path or the name, and 254 is still
// accepted.
TEST_F(RegistryCommandsTest, PathsAndNamesOf255CharactersAreRefused) {
  const std::string limit(255, 'k');
  const std::string under(254, 'k');
  WriteToRegistry(limit.c_str(), "Value", 1);
  WriteToRegistry("Key", limit.c_str(), 1);
  WriteToRegistryString(limit.c_str(), "Value", "x");
  // The three refused writes leave no registry file behind at all.
  EXPECT_FALSE(std::filesystem::exists(dir + "/local_machine.reg"));
  WriteToRegistry(under.c_str(), under.c_str(), 7);
  EXPECT_EQ(GetRegistry(under.c_str(), under.c_str()), 7);
  EXPECT_EQ(GetRegistry(limit.c_str(), "Value"), 0);
  EXPECT_EQ(text("Key", limit.c_str()), "");
}

}  // namespace
}  // namespace vexlor::testing
