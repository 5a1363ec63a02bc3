// File slots: the byte formats of typed values and lines, the line-ending rule, the end
// flag, which failures are errors and which are warnings, and names.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "tests/files/files_fixture.h"
#include "vexlor/core.h"

namespace vexlor::testing {
namespace {

using FileSlots = FilesTest;

// ReadString with a null first argument returns a new string that FreeString releases; a null
// return becomes "(null)" so it shows as a mismatch.
std::string readLine(int slot) {
  char* text = ReadString(nullptr, slot);
  std::string line = text ? text : "(null)";
  FreeString(text);
  return line;
}

// One round trip: write runs on slot 1, bytes is the expected file, and readBack reads the same
// file on slot 2.
struct Item {
  const char* name;
  std::function<void()> write;
  Bytes bytes;
  std::function<void()> readBack;  // expectations on the read of the same bytes
};

TEST_F(FileSlots, TypedValuesAndLinesHaveTheirByteFormats) {
  // Numbers are little-endian. 1.5f is 0x3FC00000 and -0.25f is 0xBE800000, so they are written 00
  // 00 C0 3F and 00 00 80 BE. 500 is F4 01 and -9 is F7 FF FF FF. ReadWord is unsigned, so FF FF
  // reads as 65535, while ReadLong is signed.
  const Item items[] = {
      {"byte keeps the low 8 bits", [] { WriteByte(1, 0x1FF); }, {0xFF},
       [] { EXPECT_EQ(ReadByte(2), 255); }},
      {"word keeps the low 16 bits", [] { WriteWord(1, 0x12345); }, {0x45, 0x23},
       [] { EXPECT_EQ(ReadWord(2), 0x2345); }},
      {"word FF FF", [] { WriteWord(1, -1); }, {0xFF, 0xFF},
       [] { EXPECT_EQ(ReadWord(2), 65535); }},
      {"long", [] { WriteLong(1, 0x01020304); }, {4, 3, 2, 1},
       [] { EXPECT_EQ(ReadLong(2), 0x01020304); }},
      {"long FF FF FF FF", [] { WriteLong(1, -1); }, {0xFF, 0xFF, 0xFF, 0xFF},
       [] { EXPECT_EQ(ReadLong(2), -1); }},
      {"float", [] { WriteFloat(1, 1.5f); }, {0, 0, 0xC0, 0x3F},
       [] { EXPECT_EQ(ReadFloat(2), 1.5f); }},
      {"string", [] { WriteString(1, "Hi\tthere"); }, {'H', 'i', 9, 't', 'h', 'e', 'r', 'e', 13, 10},
       [] { EXPECT_EQ(readLine(2), "Hi\tthere"); }},
      {"empty string", [] { WriteString(1, ""); }, {13, 10}, [] { EXPECT_EQ(readLine(2), ""); }},
      {"null string", [] { WriteString(1, nullptr); }, {13, 10}, [] { EXPECT_EQ(readLine(2), ""); }},
      {"reference forms",
       [] {
         WriteByte(1, 7);
         WriteWord(1, 500);
         WriteLong(1, -9);
         WriteFloat(1, -0.25f);
       },
       {7, 0xF4, 0x01, 0xF7, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0xBE},
       [] {
         std::uint8_t b = 0;
         std::uint16_t w = 0;
         std::int32_t l = 0;
         float f = 0;
         // The two-argument forms return the value and also store it in the variable.
         EXPECT_EQ(ReadByte(2, b), 7);
         EXPECT_EQ(ReadWord(2, w), 500);
         EXPECT_EQ(ReadLong(2, l), -9);
         EXPECT_EQ(ReadFloat(2, f), -0.25f);
         EXPECT_EQ(b, 7);
         EXPECT_EQ(w, 500);
         EXPECT_EQ(l, -9);
         EXPECT_EQ(f, -0.25f);
       }},
  };
  int serial = 0;
  for (const Item& item : items) {
    SCOPED_TRACE(item.name);
    // Each item gets its own file because OpenToWrite refuses a name that already exists.
    const std::string name = "value" + std::to_string(++serial) + ".dat";
    OpenToWrite(1, name.c_str());
    item.write();
    CloseFile(1);
    EXPECT_EQ(readFile(name), item.bytes);
    OpenToRead(2, name.c_str());
    item.readBack();
    // Reading exactly the bytes written leaves the end flag clear.
    EXPECT_EQ(FileEnd(2), 0);
    CloseFile(2);
    EXPECT_EQ(takeError(), 0);
  }
}

TEST_F(FileSlots, LinesEndAtControlBytesAndACarriageReturnTakesOneMoreByte) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // then FileEnd is 1
  } cases[] = {
      {"CR LF, then a last line without one", "AB\r\nC", {"AB", "C", ""}},
      {"a CR eats the byte after it", "X\rYZ\r\n", {"X", "Z", ""}},
      {"LF alone ends a line", "one\ntwo\n", {"one", "two", ""}},
      {"other control bytes end a line; tabs and high bytes stay",
       std::string("a\x01" "b\t\xE9\0c", 7), {"a", "b\t\xE9", "c", ""}},
      {"a CR at the very end", "end\r", {"end", ""}},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "lines" + std::to_string(++serial) + ".txt";
    writeFile(name, c.bytes);
    OpenToRead(1, name.c_str());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(readLine(1), c.lines[i]) << "line " << i;
      // The read before the final "" may already reach the end, as "C" does in the first case, so
      // the flag is checked only before the last two reads.
      if (i + 2 < c.lines.size()) {
        EXPECT_EQ(FileEnd(1), 0) << "line " << i;
      }
    }
    EXPECT_EQ(FileEnd(1), 1);
    CloseFile(1);
  }

  // Lines have no length limit.
  const std::string longLine(5000, 'q');
  writeFile("long.txt", longLine + "\r\n");
  OpenToRead(1, "long.txt");
  EXPECT_EQ(readLine(1), longLine);
  CloseFile(1);
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSlots, TheEndFlagFollowsTheFirstReadThatComesUpShort) {
  writeFile("two.dat", Bytes{1, 2, 3});
  OpenToRead(1, "two.dat");
  EXPECT_EQ(ReadWord(1), 0x0201);
  EXPECT_EQ(ReadByte(1), 3);
  EXPECT_EQ(FileEnd(1), 0);  // the last byte was read, but no read came up short yet
  // A read past the end returns 0 and only then sets the flag.
  EXPECT_EQ(ReadByte(1), 0);
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);
  EXPECT_EQ(FileEnd(1), 0);  // cleared with the slot

  writeFile("three.dat", Bytes{1, 2, 3});
  OpenToRead(1, "three.dat");
  // A partial long gives 0, not the three bytes it found.
  EXPECT_EQ(ReadLong(1), 0);  // three bytes of four
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSlots, SkipBytesReadsForwardWithoutAllocatingTheCount) {
  Bytes data(200000);
  // The byte at offset i is i % 251, so any position's expected value can be computed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i % 251);
  writeFile("skip.dat", data);
  OpenToRead(1, "skip.dat");
  SkipBytes(1, 150001);
  EXPECT_EQ(ReadByte(1), 150001 % 251);
  SkipBytes(1, 0);
  // A negative count skips nothing.
  SkipBytes(1, -100);  // nothing, not a 4 GiB request
  EXPECT_EQ(ReadByte(1), 150002 % 251);
  EXPECT_EQ(FileEnd(1), 0);
  // Skipping past the end sets the end flag like a short read.
  SkipBytes(1, 0x7FFFFFFF);
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);
  EXPECT_EQ(takeError(), 0);
}

// Opening and memory-block transfers raise errors; the other commands only warn, which
// leaves the error cell alone.
TEST_F(FileSlots, ErrorsAndWarnings) {
  writeFile("here.dat", Bytes{1, 2, 3, 4});
  // The steps run in order and share state: slot 64, opened by the fourth step, stays open for
  // reading and is used by later steps. Each step expects the error cell to hold the given code,
  // or 0 when it only warns.
  struct Step {
    const char* name;
    std::function<void()> run;
    int code;
  } steps[] = {
      {"OpenToRead slot 0", [] { OpenToRead(0, "here.dat"); }, 8213},
      {"OpenToRead slot 65", [] { OpenToRead(65, "here.dat"); }, 8213},
      {"OpenToRead a missing file", [] { OpenToRead(1, "nothere.dat"); }, 105},
      {"OpenToRead slot 64", [] { OpenToRead(64, "here.dat"); }, 0},
      {"OpenToRead an open slot", [] { OpenToRead(64, "here.dat"); }, 8203},
      {"OpenToWrite slot 0", [] { OpenToWrite(0, "new.dat"); }, 8213},
      {"OpenToWrite an open slot", [] { OpenToWrite(64, "new.dat"); }, 0},
      {"OpenToWrite an existing file", [] { OpenToWrite(2, "here.dat"); }, 0},
      {"a write on the slot that did not open", [] { WriteLong(2, 5); }, 0},
      {"a read on a closed slot", [] { ReadLong(3); }, 0},
      {"a read on slot 65", [] { ReadByte(65); }, 0},
      {"a line from a closed slot", [] { FreeString(ReadString(nullptr, 3)); }, 0},
      {"a write to a reading slot", [] { WriteByte(64, 1); }, 0},
      {"CloseFile of a closed slot", [] { CloseFile(3); }, 0},
      {"FileOpen of slot 0", [] { FileOpen(0); }, 0},
      {"file blocks on a closed slot", [] { ReadFileBlock(3, "x"); WriteDirBlock(3, "."); }, 0},
      {"WriteMemoryBlock on slot 65", [] { WriteMemoryBlock(65, 1); }, 8213},
      {"WriteMemoryBlock on a closed slot", [] { WriteMemoryBlock(3, 1); }, 8204},
      {"ReadMemoryBlock into block 256", [] { ReadMemoryBlock(64, 256); }, 5101},
      {"MakeMemoryBlockFromFile on a closed slot", [] { MakeMemoryBlockFromFile(1, 3); }, 8204},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(takeError(), s.code) << s.name;
  }
  // Slot 2 never opened, because here.dat existed, so the file is unchanged.
  EXPECT_EQ(FileOpen(2), 0);
  EXPECT_EQ(readFile("here.dat"), (Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(fs::exists("new.dat"));
  // Slot 64 still reads from its first byte; the failed open and write on it moved nothing.
  EXPECT_EQ(ReadLong(64), 0x04030201);
  CloseFile(64);
}

// Created exclusively: a name that exists in any form, even a link to nowhere that a
// check for the file would pass over, is never written through.
TEST_F(FileSlots, OpenToWriteNeverWritesThroughAnExistingName) {
  fs::create_directory("elsewhere");
  // A link to a file that does not exist.
  fs::create_symlink(dir / "elsewhere" / "victim.dat", "trap.dat");
  OpenToWrite(1, "trap.dat");
  // The open fails, so the following write only warns and victim.dat is never created.
  EXPECT_EQ(FileOpen(1), 0);
  WriteLong(1, 1);
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "victim.dat"));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSlots, NamesAreWrittenTheWindowsWay) {
  writeFile("media/save.dat", Bytes{42});
  OpenToRead(1, "Media\\Save.DAT");
  EXPECT_EQ(ReadByte(1), 42);
  CloseFile(1);
  // "MEDIA" matches the existing media folder, and the new file keeps the case it was given.
  OpenToWrite(2, "MEDIA\\New.dat");  // lands in the existing folder
  WriteByte(2, 9);
  CloseFile(2);
  EXPECT_EQ(readFile("media/New.dat"), Bytes{9});
  // Only the case differs, so the name exists and the exclusive open fails.
  OpenToWrite(2, "media\\NEW.DAT");  // the same file: it exists
  EXPECT_EQ(FileOpen(2), 0);

  // Through the media folder: a bare name finds the copy under <folder>\media\.
  std::strcpy(GetCoreData()->mediaFolder, dir.c_str());
  writeFile("media/door.dat", Bytes{7});
  fs::create_directory("other");
  // In "other" the plain name finds nothing, so the read can only come from the media folder.
  fs::current_path("other");
  OpenToRead(3, "door.dat");
  EXPECT_EQ(FileOpen(3), 1);
  EXPECT_EQ(ReadByte(3), 7);
  CloseFile(3);
  EXPECT_EQ(takeError(), 0);
}

}  // namespace
}  // namespace vexlor::testing
