// File blocks and folder blocks: whole trees through a block and back, and blocks that
// try to write outside the folder they are read into.
#include <sys/stat.h>

#include <map>
#include <set>

#include "tests/files/files_fixture.h"

namespace vexlor::testing {
namespace {

using Tree = std::map<std::string, std::string>;  // path with "/" -> contents

// Fixture that builds and inspects real folder trees and reads and writes folder-block bytes by
// hand, so the tests check the block format without going through the module's own reader.
class FileBlocks : public FilesTest {
 protected:
  // Creates root even for an empty tree; writeFile makes each entry's parent folders as needed.
  static void makeTree(const fs::path& root, const Tree& tree) {
    fs::create_directories(root);
    for (const auto& [path, contents] : tree) writeFile(root / path, contents);
  }

  // Every regular file below root; links are reported as such, never followed.
  static Tree treeOf(const fs::path& root) {
    Tree out;
    // A folder that was never created reads as an empty tree, so a refused extraction compares
    // cleanly instead of throwing.
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string rel = e.path().lexically_relative(root).string();
      // The link check comes first because is_regular_file follows links and would read the
      // target's contents; the iterator does not descend into linked folders by default.
      if (e.is_symlink())
        out[rel] = "<link>";
      else if (e.is_regular_file()) {
        const Bytes b = readFile(e.path());
        out[rel] = std::string(b.begin(), b.end());
      }
    }
    return out;
  }

  // One stored file: its name without the trailing zero, and its raw contents.
  struct Entry {
    std::string name;
    std::string contents;
  };

  // Layout, all numbers little-endian: a u32 entry count, then for each entry a u32 name length
  // that counts a trailing zero, the name bytes, a u32 size and the contents. For example, "a.txt"
  // holding "abc" takes 4+6+4+3 = 17 bytes. The caller's at ends just past the last entry read, so
  // a test can check what follows the block.
  static std::vector<Entry> parseFolderBlock(const Bytes& b, std::size_t& at) {
    // b.at throws on reads past the end, so a short block fails the test instead of reading out of
    // bounds.
    auto u32 = [&](std::size_t p) {
      return std::uint32_t(b.at(p)) | std::uint32_t(b.at(p + 1)) << 8 |
             std::uint32_t(b.at(p + 2)) << 16 | std::uint32_t(b.at(p + 3)) << 24;
    };
    std::vector<Entry> out;
    const std::uint32_t count = u32(at);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t nameLength = u32(at);
      at += 4;
      EXPECT_EQ(b.at(at + nameLength - 1), 0) << "names end with a zero";
      Entry e;
      e.name.assign(b.begin() + at, b.begin() + at + nameLength - 1);
      at += nameLength;
      const std::uint32_t size = u32(at);
      at += 4;
      e.contents.assign(b.begin() + at, b.begin() + at + size);
      at += size;
      out.push_back(e);
    }
    return out;
  }

  // Writes the same layout as parseFolderBlock, so tests can craft blocks with names the module
  // would never write itself.
  static Bytes folderBlock(const std::vector<Entry>& entries) {
    Bytes out;
    put32(out, std::uint32_t(entries.size()));
    for (const Entry& e : entries) {
      // The +1 counts the zero pushed after the name.
      put32(out, std::uint32_t(e.name.size() + 1));
      putText(out, e.name);
      out.push_back(0);
      put32(out, std::uint32_t(e.contents.size()));
      putText(out, e.contents);
    }
    return out;
  }

  // Every path below the test's folder, links included.
  std::set<std::string> everything() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      out.insert(e.path().lexically_relative(dir).string());
    return out;
  }
};

TEST_F(FileBlocks, FileBlocksCarryWholeFilesAndMakeEveryFolderOnTheWay) {
  // The explicit length keeps the embedded zero byte; ten bytes in all.
  writeFile("source.bin", std::string("\0\1binary\r\n", 10));
  OpenToWrite(1, "blocks.dat");
  // "Source.BIN" finds source.bin, so names match without regard to case.
  WriteFileBlock(1, "Source.BIN");
  WriteFileBlock(1, "missing.bin");  // nothing is written for it
  // The long sits right after the one real block, which proves the missing file added no bytes at
  // all.
  WriteLong(1, 77);
  CloseFile(1);
  Bytes expected;
  put32(expected, 10);
  putText(expected, std::string("\0\1binary\r\n", 10));
  put32(expected, 77);
  EXPECT_EQ(readFile("blocks.dat"), expected);

  // Nine folders deep, none of them there yet.
  const char* deep = "a\\b\\c\\d\\e\\f\\g\\h\\i\\copy.bin";
  OpenToRead(2, "blocks.dat");
  ReadFileBlock(2, deep);
  // Reading 77 next proves the block read took exactly 4+10 bytes.
  EXPECT_EQ(ReadLong(2), 77);
  CloseFile(2);
  EXPECT_EQ(readFile("a/b/c/d/e/f/g/h/i/copy.bin"), readFile("source.bin"));

  // A block cut short gives the bytes that came, not a file padded to the size it
  // claimed; FileEnd tells.
  for (std::uint32_t claimed : {100u, 0xFFFFFFFFu}) {
    Bytes cut;
    put32(cut, claimed);
    putText(cut, "ten bytes!");
    writeFile("cut.dat", cut);
    OpenToRead(3, "cut.dat");
    ReadFileBlock(3, "out\\cut.bin");
    EXPECT_EQ(FileEnd(3), 1);
    CloseFile(3);
    // Skipping the four size bytes leaves the ten bytes that really came.
    EXPECT_EQ(readFile("out/cut.bin"), Bytes(cut.begin() + 4, cut.end())) << claimed;
  }
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileBlocks, FoldersGoThroughABlockAndBackWhateverTheirDepth) {
  Tree tree = {{"a.txt", "alpha"},
               {"sub/b.txt", "bravo"},
               {"empty.dat", ""},
               {"bin/raw.dat", std::string("\0\xFF\r\n\x1A", 5)}};
  std::string deepPath;
  // Builds "level1/level2/.../level12/".
  for (int level = 1; level <= 12; ++level) deepPath += "level" + std::to_string(level) + "/";
  tree[deepPath + "deep.txt"] = "down here";
  makeTree("src", tree);
  // An empty folder yields no entry: it is absent from the names below, and treeOf lists only
  // files.
  fs::create_directories("src/nothing/inside");

  OpenToWrite(1, "tree.dat");
  // "SRC" finds the "src" folder regardless of case.
  WriteDirBlock(1, "SRC");
  WriteLong(1, 0x5A5A5A5A);
  CloseFile(1);

  const Bytes block = readFile("tree.dat");
  std::size_t at = 0;
  std::set<std::string> names;
  for (const Entry& e : parseFolderBlock(block, at)) names.insert(e.name);
  std::string deepName = deepPath + "deep.txt";
  // Stored names use backslashes and are relative to the packed folder, without its own name.
  for (char& c : deepName)
    if (c == '/') c = '\\';
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub\\b.txt", "empty.dat", "bin\\raw.dat",
                                          deepName}));
  // The parser stops at the four marker bytes, so the block holds nothing else.
  EXPECT_EQ(at, block.size() - 4);

  OpenToRead(2, "tree.dat");
  // dst\copy does not exist yet; reading the block creates it.
  ReadDirBlock(2, "dst\\copy");
  EXPECT_EQ(ReadLong(2), 0x5A5A5A5A);  // the slot is just past the block
  EXPECT_EQ(FileEnd(2), 0);
  CloseFile(2);
  EXPECT_EQ(treeOf("dst/copy"), tree);
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileBlocks, ABlockThatWouldLeaveItsFolderIsRefusedWhole) {
  fs::create_directories("box");
  // An absolute path to a sibling of box, built from the test folder.
  const std::string outside = (dir / "outside").string();
  const std::string outsideBackslashed = [&] {
    std::string s = outside;
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }();
  // Names climb with "..", are absolute with either separator, carry a drive letter, or are
  // drive-relative. "ok\\..\\x" would stay inside the target, so any ".." part is refused.
  const std::string hostile[] = {
      "..\\..\\x",
      "../../x",
      "sub\\..\\..\\..\\x",
      "ok\\..\\x",
      outside + "/x",
      outsideBackslashed + "\\x",
      "C:" + outsideBackslashed + "\\x",
      "c:x",
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    // The bad name sits between two good ones; since good.txt is not written either, every name is
    // checked before anything is written.
    Bytes bytes = folderBlock({{"good.txt", "fine"}, {name, "pwned"}, {"later.txt", "fine"}});
    put32(bytes, 0x600D);
    writeFile("hostile.dat", bytes);
    // The snapshot is taken after hostile.dat exists, so only the extraction's effects are
    // compared.
    std::set<std::string> expected = everything();

    OpenToRead(1, "hostile.dat");
    ReadDirBlock(1, "box\\target");
    EXPECT_EQ(ReadLong(1), 0x600D);  // the whole block was consumed
    CloseFile(1);
    EXPECT_EQ(everything(), expected);  // nothing at all was written, the folder included
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_FALSE(fs::exists(outside));
  }
  EXPECT_EQ(takeError(), 0);  // reported as a warning, like every block read
}

TEST_F(FileBlocks, ExtractionNeverFollowsALinkInTheTargetFolder) {
  fs::create_directories("outside");
  writeFile("outside/victim.txt", "untouched");
  fs::create_directories("dst");
  // dst/link points at a folder outside dst, and dst/evil.txt at a file there.
  fs::create_directory_symlink(dir / "outside", "dst/link");
  fs::create_symlink(dir / "outside" / "victim.txt", "dst/evil.txt");

  writeFile("links.dat", folderBlock({{"link\\x.txt", "pwned"},
                                      {"evil.txt", "pwned"},
                                      {"link\\deeper\\y.txt", "pwned"},
                                      {"fine\\z.txt", "zulu"}}));
  OpenToRead(1, "links.dat");
  ReadDirBlock(1, "dst");
  CloseFile(1);
  EXPECT_EQ(treeOf("outside"), (Tree{{"victim.txt", "untouched"}}));
  // The links stay links and only fine\z.txt is written, so unlike a bad name, a link on the way
  // skips just its own entries.
  EXPECT_EQ(treeOf("dst"), (Tree{{"link", "<link>"}, {"evil.txt", "<link>"}, {"fine/z.txt", "zulu"}}));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileBlocks, WriteDirBlockStoresNoLinksAndNoSpecialFiles) {
  makeTree("src", {{"a.txt", "alpha"}, {"sub/b.txt", "bravo"}});
  makeTree("secret", {{"key.txt", "do not pack"}});
  fs::create_directory_symlink(dir / "secret", "src/out");
  // A link back to src would recurse forever if it were followed.
  fs::create_directory_symlink(dir / "src", "src/sub/loop");  // round and round
  fs::create_symlink(dir / "src" / "a.txt", "src/alias.txt");
  // A named pipe is neither a link nor a regular file.
  ASSERT_EQ(mkfifo((dir / "src" / "pipe").c_str(), 0600), 0);  // opening it would hang

  OpenToWrite(1, "links.dat");
  WriteDirBlock(1, "src");
  CloseFile(1);
  const Bytes block = readFile("links.dat");
  std::size_t at = 0;
  std::map<std::string, std::string> stored;
  for (const Entry& e : parseFolderBlock(block, at)) stored[e.name] = e.contents;
  EXPECT_EQ(stored, (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"sub\\b.txt", "bravo"}}));
  // No marker was written, so the parser ends exactly at the block's end.
  EXPECT_EQ(at, block.size());

  // A folder that is not there gives an empty block, which reads back as nothing.
  OpenToWrite(2, "none.dat");
  WriteDirBlock(2, "no\\such\\folder");
  CloseFile(2);
  EXPECT_EQ(readFile("none.dat"), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileBlocks, TruncatedAndLyingFolderBlocksStopAtTheEndOfTheData) {
  // A count of four billion files and a name of four gigabytes cost what is really there.
  Bytes lying;
  // The count claims 0xFFFFFFFF entries when only one is complete.
  put32(lying, 0xFFFFFFFF);
  put32(lying, 6);
  // The six bytes include the string's terminating zero, matching the stored length.
  putText(lying, std::string("a.txt", 6));
  put32(lying, 3);
  putText(lying, "abc");
  // The second name claims 0xFFFFFFF0 bytes when four follow; reading stops there with a.txt
  // already extracted.
  put32(lying, 0xFFFFFFF0);
  putText(lying, "name");
  writeFile("lying.dat", lying);
  OpenToRead(1, "lying.dat");
  ReadDirBlock(1, "dst");
  EXPECT_EQ(FileEnd(1), 1);
  CloseFile(1);
  EXPECT_EQ(treeOf("dst"), (Tree{{"a.txt", "abc"}}));
  EXPECT_EQ(takeError(), 0);
}

}  // namespace
}  // namespace vexlor::testing
