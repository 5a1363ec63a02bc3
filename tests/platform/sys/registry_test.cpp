// The registry store: its text form, round trips, letter case, a corrupt file, and other
// processes reading and writing the same file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/sys/registry.h"
#include "platform/sys/registry_text.h"
#include "tests/support/child_process.h"

namespace vexlor::platform::sys {
namespace {

namespace fs = std::filesystem;
using vexlor::testing::ChildProcess;

// Every fixture test uses the local-machine root, stored as local_machine.reg.
constexpr RegistryRoot kRoot = RegistryRoot::LocalMachine;

// Each test gets a fresh temporary folder as XDG_CONFIG_HOME, so its registry files land under dir
// and are removed with it.
class RegistryTest : public ::testing::Test {
 protected:
  // VEXLOR_REGISTRY_DIR is cleared because, when it is set, it takes the place of the XDG folder,
  // as the last test shows.
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern afterwards names the folder it created.
    char pattern[] = "/tmp/vexlor-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    ::unsetenv("VEXLOR_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The path the store should use under XDG_CONFIG_HOME: vexlor/registry/ and then the root's
  // file.
  std::string file() const { return dir + "/vexlor/registry/local_machine.reg"; }
  std::string fileText() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Writes the file directly, without going through the store, to plant content such as a corrupt
  // file.
  void setFileText(const std::string& text) const {
    fs::create_directories(fs::path(file()).parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  static std::string readText(const std::string& path, const std::string& name) {
    std::string t;
    // "<missing>" and -1 stand for a failed read, so each read compares against a single value. A
    // 32-bit unsigned number widened to long long can never be -1.
    return readRegistryText(kRoot, path, name, t) ? t : "<missing>";
  }
  static long long readNumber(const std::string& path, const std::string& name) {
    std::uint32_t v = 0;
    return readRegistryNumber(kRoot, path, name, v) ? static_cast<long long>(v) : -1;
  }

  std::string dir;
};

TEST_F(RegistryTest, ValuesRoundTripInTheExportForm) {
  EXPECT_EQ(registryFile(kRoot), file());
  const std::string longText(3000, 'x');
  struct Case {
    const char* path;
    const char* name;
    std::string text;
  };
  // Quotes, backslashes, the unnamed default value, control characters, high bytes, the root key
  // itself and the empty string each get a line checked in the file text below.
  const Case texts[] = {{"Software\\Game", "Player", "Ann \"the bold\" Lee"},
                        {"Software\\Game", "Folder", "C:\\Games\\Dorvalo\\"},
                        {"Software\\Game", "", "the default value"},
                        {"Software\\Game\\Long", "Text", longText},
                        {"Software\\Game", "Lines", "one\r\ntwo\tthree"},
                        {"Software\\Game", "Accents", "caf\xE9 \x80 \xFF"},
                        {"", "AtTheRoot", "root"},
                        {"Software\\Game", "Empty", ""}};
  for (const Case& c : texts) ASSERT_TRUE(writeRegistryText(kRoot, c.path, c.name, c.text)) << c.name;
  ASSERT_TRUE(writeRegistryNumber(kRoot, "Software\\Game", "Lives", 42));
  // 0xFFFFFFFF is the largest 32-bit number, and it must read back as itself rather than as the -1
  // of a failed read.
  ASSERT_TRUE(writeRegistryNumber(kRoot, "Software\\Game", "Mask", 0xFFFFFFFFu));
  for (const Case& c : texts) EXPECT_EQ(readText(c.path, c.name), c.text) << c.name;
  EXPECT_EQ(readNumber("Software\\Game", "Lives"), 42);
  EXPECT_EQ(readNumber("Software\\Game", "Mask"), 0xFFFFFFFFll);

  const std::string text = fileText();
  // rfind at position 0 checks that the header starts the file.
  EXPECT_EQ(text.rfind("REGEDIT4\r\n", 0), 0u) << text;
  // The parent key gets its own section even though no value was written there. Numbers are
  // written as eight lowercase hex digits (42 as 0000002a), the unnamed value as @, values of the
  // root under the bare root name, and text holding control characters in hex(1) form instead of
  // quotes.
  for (const char* line :
       {"[HKEY_LOCAL_MACHINE\\Software]\r\n", "[HKEY_LOCAL_MACHINE\\Software\\Game]\r\n",
        "\"Player\"=\"Ann \\\"the bold\\\" Lee\"\r\n",
        "\"Folder\"=\"C:\\\\Games\\\\Dorvalo\\\\\"\r\n", "@=\"the default value\"\r\n",
        "\"Lives\"=dword:0000002a\r\n", "\"Mask\"=dword:ffffffff\r\n",
        "\"Lines\"=hex(1):6f,6e,65,0d,0a,74,77,6f,09,74,68,72,65,65,00\r\n",
        "[HKEY_LOCAL_MACHINE]\r\n\"AtTheRoot\"=\"root\"\r\n", "\"Empty\"=\"\"\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;

  // Leading and trailing backslashes name the same key.
  EXPECT_EQ(readNumber("\\Software\\Game\\", "Lives"), 42);
}

// Writes with other letter case reach the same key and value. The names keep the spelling of their
// first write, and later writes change only the number.
TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(writeRegistryNumber(kRoot, "Software\\MyGame", "HighScore", 1));
  ASSERT_TRUE(writeRegistryNumber(kRoot, "SOFTWARE\\mygame", "HIGHSCORE", 2));
  ASSERT_TRUE(writeRegistryNumber(kRoot, "software\\MYGAME\\Levels", "Last", 3));
  ASSERT_TRUE(writeRegistryText(kRoot, "Software\\Caf\xC9", "\xC9t\xE9", "yes"));
  EXPECT_EQ(readNumber("software\\mygame", "highscore"), 2);
  EXPECT_EQ(readNumber("Software\\MyGame\\LEVELS", "last"), 3);
  // The 8-bit letters are matched without case too: this read spells the key and name with other
  // bytes and still finds the value.
  EXPECT_EQ(readText("SOFTWARE\\CAF\xE9", "\xE9T\xC9"), "yes");
  const std::string text = fileText();
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\MyGame]\r\n\"HighScore\"=dword:00000002"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\MyGame\\Levels]"), std::string::npos);
  // No later spelling appears anywhere in the file.
  EXPECT_EQ(text.find("SOFTWARE"), std::string::npos) << text;
  EXPECT_EQ(text.find("mygame"), std::string::npos) << text;
}

TEST_F(RegistryTest, OtherTypesAndMissingValuesReadAsMissing) {
  ASSERT_TRUE(writeRegistryNumber(kRoot, "Game", "Number", 7));
  ASSERT_TRUE(writeRegistryText(kRoot, "Game", "Text", "7"));
  // A read asks for one type, and a value of another type reads as missing.
  EXPECT_EQ(readText("Game", "Number"), "<missing>");
  EXPECT_EQ(readNumber("Game", "Text"), -1);
  EXPECT_EQ(readNumber("Game", "Absent"), -1);
  EXPECT_EQ(readNumber("Absent", "Number"), -1);
  // A write changes the type along with the value.
  ASSERT_TRUE(writeRegistryText(kRoot, "Game", "number", "now text"));
  EXPECT_EQ(readText("Game", "Number"), "now text");
  EXPECT_EQ(readNumber("Game", "Number"), -1);
  // Names and paths with control characters cannot stand in the file.
  EXPECT_FALSE(writeRegistryNumber(kRoot, "Game", "two\nlines", 1));
  EXPECT_FALSE(writeRegistryNumber(kRoot, "Ga\tme", "x", 1));
  // A doubled backslash leaves an empty key name between the two and is refused.
  EXPECT_FALSE(writeRegistryNumber(kRoot, "Game\\\\Gap", "x", 1));
}

TEST_F(RegistryTest, ACorruptFileIsRefusedWithoutLoss) {
  const std::string corrupt =
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Game]\r\n\"Score\"=dword:zz\r\n";
  setFileText(corrupt);
  // A file that fails to parse makes the write fail, and the file is left byte for byte as it was.
  // Reads of it fail too.
  EXPECT_FALSE(writeRegistryNumber(kRoot, "Game", "Score", 1));
  EXPECT_EQ(fileText(), corrupt);
  EXPECT_EQ(readNumber("Game", "Score"), -1);
  // No temporary file is left behind either: only the file and its lock.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fs::path(file()).parent_path()))
    ++entries;
  // The two entries are the .reg file and the lock file beside it.
  EXPECT_EQ(entries, 2);
}

// Checks the text parser on its own, with no files. Comments, blank lines, hex lines continued
// with a backslash, bare line feeds and a repeated key are all accepted.
TEST(RegistryTextTest, AcceptsItsFormAndRefusesEverythingElse) {
  const std::string good =
      "REGEDIT4\r\n"
      "; a comment\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\A]\r\n"
      "\"n\"=dword:2A\r\n"
      "\"t\"=\"x\\\"y\\\\\"\r\n"
      "\"h\"=hex(1):61,62,\\\r\n"
      "  63,00\r\n"
      "\"b\"=hex:01,02\r\n"
      "\"e\"=hex(2):41,00\r\n"
      "[hkey_local_machine\\a]\n"  // the same key again, another case, a bare line feed
      "\"N\"=dword:1\n";
  RegistryDocument doc;
  std::string error;
  // The root passed in must match the root in every key line; HKEY_CURRENT_USER is refused in the
  // bad list below.
  ASSERT_TRUE(parseRegistryText(good, "HKEY_LOCAL_MACHINE", doc, &error)) << error;
  ASSERT_EQ(doc.keys.size(), 1u);
  const std::vector<RegistryValue>& v = doc.keys[0].values;
  // Five values, not six: "N" in the repeated key merges into "n".
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].number, 1u);  // given twice: the later wins, under the first spelling
  EXPECT_EQ(v[0].name, "n");
  EXPECT_EQ(v[1].text, "x\"y\\");
  EXPECT_EQ(v[2].text, "abc");
  // A hex: value is kept as Other, with its text after the equals sign stored as is.
  EXPECT_EQ(v[3].type, RegistryValue::Type::Other);
  EXPECT_EQ(v[3].text, "hex:01,02");
  // What it writes it reads back the same.
  RegistryDocument again;
  // Formatting the parsed document and parsing it again gives back the same names, texts and
  // numbers.
  ASSERT_TRUE(parseRegistryText(formatRegistryText(doc), "HKEY_LOCAL_MACHINE", again, &error))
      << error;
  ASSERT_EQ(again.keys.size(), 1u);
  ASSERT_EQ(again.keys[0].values.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(again.keys[0].values[i].name, v[i].name);
    EXPECT_EQ(again.keys[0].values[i].text, v[i].text);
    EXPECT_EQ(again.keys[0].values[i].number, v[i].number);
  }

  // Each text breaks one rule: the header, the key line, a dword that is empty or has nine digits,
  // an unended or badly escaped string, junk after a value, malformed or dangling hex, an empty
  // quoted name, an unquoted name, or a "-" in place of a value.
  const char* bad[] = {
      "REGEDIT5\r\n",
      "[HKEY_LOCAL_MACHINE\\A]\r\n",  // no header
      "REGEDIT4\r\n\"n\"=dword:1\r\n",  // a value before any key
      "REGEDIT4\r\n[HKEY_CURRENT_USER\\A]\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\\\\B]\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"n\"=dword:123456789\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"n\"=dword:\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=\"open\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=\"a\\nb\"\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=\"a\" junk\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=hex(1):6\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=hex(1):61,,62\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=hex(zz):61\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=hex:61,\\\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"\"=\"unnamed but quoted\"\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\nnoquotes=\"x\"\r\n",
      "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"t\"=-\r\n",
  };
  for (const char* text : bad)
    EXPECT_FALSE(parseRegistryText(text, "HKEY_LOCAL_MACHINE", doc)) << text;
  // Empty text is accepted and clears doc, which still held the keys from the earlier parse.
  EXPECT_TRUE(parseRegistryText("", "HKEY_LOCAL_MACHINE", doc));
  EXPECT_TRUE(doc.keys.empty());
}

// The registry tool runs in its own process. The expected output shows that it finds the values
// under other letter case, and that it prints "missing" when text is read as a number.
TEST_F(RegistryTest, AnotherProcessReadsWhatThisOneWrote) {
  ASSERT_TRUE(writeRegistryNumber(kRoot, "Software\\Shared", "Count", 1234));
  ASSERT_TRUE(writeRegistryText(kRoot, "Software\\Shared", "Name", "written here"));
  struct Case {
    const char* command;
    const char* name;
    const char* expected;
  };
  for (const Case& c : {Case{"read-number", "count", "1234\n"},
                        Case{"read-text", "NAME", "written here\n"},
                        Case{"read-number", "Name", "missing\n"}}) {
    ChildProcess reader;
    ASSERT_TRUE(reader.start({VEXLOR_REGISTRY_TOOL, c.command, "SOFTWARE\\shared", c.name}));
    ASSERT_TRUE(reader.wait(20000));
    EXPECT_EQ(reader.output(), c.expected) << c.command << " " << c.name;
  }
}

// Two tool processes and this one each write 60 distinct names into "Race" at the same time. Every
// value, and the earlier "Before", must still be there afterwards, which holds only if no write
// replaces the file with a copy missing another writer's values.
TEST_F(RegistryTest, TwoWritersAtOnceLoseNothing) {
  constexpr int kEach = 60;
  ASSERT_TRUE(writeRegistryText(kRoot, "Race", "Before", "kept"));
  ChildProcess first, second;
  ASSERT_TRUE(first.start({VEXLOR_REGISTRY_TOOL, "write-many", "Race", "first", std::to_string(kEach)}));
  ASSERT_TRUE(second.start({VEXLOR_REGISTRY_TOOL, "write-many", "Race", "second", std::to_string(kEach)}));
  // This process writes too while they run.
  for (int i = 0; i < kEach; ++i)
    ASSERT_TRUE(writeRegistryNumber(kRoot, "Race", "third" + std::to_string(i), std::uint32_t(i)));
  ASSERT_TRUE(first.wait(60000));
  ASSERT_TRUE(second.wait(60000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(second.exitCode(), 0);
  for (const char* who : {"first", "second", "third"})
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(readNumber("Race", who + std::to_string(i)), i) << who << i;
  EXPECT_EQ(readText("Race", "Before"), "kept");
}

TEST_F(RegistryTest, TheFolderFollowsTheEnvironment) {
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // Without XDG_CONFIG_HOME the file goes under $HOME/.config, or under "." when HOME is unset.
  EXPECT_EQ(registryFile(kRoot), std::string(home ? home : ".") +
                                     "/.config/vexlor/registry/local_machine.reg");
  ::setenv("VEXLOR_REGISTRY_DIR", (dir + "/own").c_str(), 1);
  // VEXLOR_REGISTRY_DIR holds the .reg files directly, with no vexlor/registry folders in between.
  EXPECT_EQ(registryFile(RegistryRoot::CurrentUser), dir + "/own/current_user.reg");
  // The "own" folder does not exist yet, so this write has to create it.
  ASSERT_TRUE(writeRegistryNumber(RegistryRoot::CurrentUser, "K", "V", 5));
  EXPECT_TRUE(fs::exists(dir + "/own/current_user.reg"));
  ::unsetenv("VEXLOR_REGISTRY_DIR");
}

}  // namespace
}  // namespace vexlor::platform::sys
