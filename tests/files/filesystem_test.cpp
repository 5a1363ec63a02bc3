// Folders, the folder search, the listings, whole files and folders, on a real folder tree.
// Warnings leave the error cell alone, so each case checks what the command did to the
// files, and that the cell stayed clear.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "tests/files/filesystem_fixture.h"

namespace vexlor::testing {
namespace {

using FileSystem = FileSystemTest;

std::string ctimeOf(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  char buffer[64] = {};
  ::ctime_r(&t, buffer);
  return std::string(buffer, 24);
}

void setModified(const fs::path& path, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST_F(FileSystem, ListingsComeInOneOrderWithoutCase) {
  writeFile("b.txt", "b");
  writeFile("A.txt", "a");
  writeFile("c", "");
  fs::create_directory("Sub");
  fs::create_directory_symlink("Sub", "link");
  fs::create_symlink("nowhere", "dangling");

  Dir();
  EXPECT_EQ(printed(), (std::vector<std::string>{dir.string() + ":\n", "<dir>.\n", "<dir>..\n",
                                                  "A.txt\n", "b.txt\n", "c\n", "dangling\n",
                                                  "<dir>link\n", "<dir>Sub\n"}));
  ListFiles();
  EXPECT_EQ(results(), (std::vector<std::string>{".:1", "..:1", "A.txt:0", "b.txt:0", "c:0",
                                                 "dangling:0", "link:1", "Sub:1"}));

  SetDir("SUB");
  EXPECT_EQ(take(GetDir(nullptr)), (dir / "Sub").string());
  SetDir("..");
  EXPECT_EQ(takeError(), 0);
  for (const char* bad : {static_cast<const char*>(nullptr), "missing", "b.txt"}) {
    SetDir(bad);
    EXPECT_EQ(takeError(), 8003) << (bad ? bad : "null");
    EXPECT_EQ(take(GetDir(nullptr)), dir.string());
  }
}

TEST_F(FileSystem, TheSearchWalksTheListingAndStopsAtItsEnd) {
  writeFile("one.txt", "1");
  fs::create_directory("Two");

  // Without a search there is no entry, and stepping does nothing.
  EXPECT_EQ(GetFileType(), -1);
  EXPECT_EQ(take(GetFileName(nullptr)), "");
  EXPECT_EQ(take(GetFileDate(nullptr)), "");
  FindNext();
  EXPECT_EQ(takeError(), 0);

  FindFirst();
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) FindNext();
    seen.push_back(take(GetFileName(nullptr)) + ":" + std::to_string(GetFileType()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{".:1", "..:1", "one.txt:0", "Two:1"}));
  EXPECT_EQ(takeError(), 0);

  FindNext();  // past the last entry: no type, the last name stays
  EXPECT_EQ(GetFileType(), -1);
  EXPECT_EQ(take(GetFileName(nullptr)), "Two");
  EXPECT_EQ(takeError(), 0);
  FindNext();
  EXPECT_EQ(takeError(), 8002);

  // Dir ends the search.
  FindFirst();
  Dir();
  EXPECT_EQ(take(GetFileName(nullptr)), "");
  EXPECT_EQ(GetFileType(), -1);

  // A folder that was removed under us lists nothing: the queries show no entry, not the
  // last search's.
  FindFirst();
  fs::create_directory("gone");
  SetDir("gone");
  fs::remove(dir / "gone");
  FindFirst();
  EXPECT_EQ(take(GetFileName(nullptr)), "");
  EXPECT_EQ(GetFileType(), -1);
  EXPECT_EQ(takeError(), 0);
  SetDir(dir.c_str());
}

TEST_F(FileSystem, DatesAreTheFilesOwnInCtimeForm) {
  writeFile("dated.txt", "x");
  const std::int64_t written = 981173106;  // 2001-02-03 04:05:06 UTC
  setModified("dated.txt", written);
  struct statx sx;
  ASSERT_EQ(::statx(AT_FDCWD, "dated.txt", 0, STATX_BTIME, &sx), 0);
  const std::int64_t born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : written;

  FindFirst();
  FindNext();
  FindNext();
  ASSERT_EQ(take(GetFileName(nullptr)), "dated.txt");
  const std::string date = take(GetFileDate(nullptr));
  EXPECT_EQ(date, ctimeOf(written));
  EXPECT_EQ(date.size(), 24u);
  EXPECT_EQ(take(GetFileCreation(nullptr)), ctimeOf(born));
}

TEST_F(FileSystem, DrivesAndWhereThingsAre) {
  DriveList();
  EXPECT_EQ(printed(), std::vector<std::string>{"C:\n"});

  ListDrives();
  EXPECT_EQ(results(), (std::vector<std::string>{"a:\\", "c:\\"}));
  ResultValueA(1);
  EXPECT_EQ(takeError(), 9004);  // drives have no values

  EXPECT_EQ(take(AppName(nullptr)), fs::read_symlink("/proc/self/exe").string());
  const std::string windows = take(WindowsDir(nullptr));
  EXPECT_EQ(windows, "/usr/share");
  EXPECT_EQ(PathExist((windows + "\\Fonts").c_str()), 1);
}

TEST_F(FileSystem, MakeDeleteAndAskAfterFiles) {
  MakeFile("new.txt");
  EXPECT_TRUE(fs::is_regular_file("new.txt"));
  EXPECT_EQ(fs::file_size("new.txt"), 0u);
  writeFile("full.txt", "data");
  MakeFile("FULL.TXT");  // the existing file, emptied
  EXPECT_EQ(readFile("full.txt"), Bytes{});
  MakeFile("nofolder\\x.txt");
  EXPECT_FALSE(fs::exists("nofolder"));

  writeFile("sized.bin", Bytes(70000, 7));
  EXPECT_EQ(FileSize("Sized.BIN"), 70000);
  EXPECT_EQ(FileSize("missing"), 0);
  EXPECT_EQ(FileExist("new.txt"), 1);
  EXPECT_EQ(FileExist("missing"), 0);
  EXPECT_EQ(FileExist("."), 0);  // a folder is not a file
  EXPECT_EQ(PathExist("."), 1);
  EXPECT_EQ(PathExist("NEW.txt"), 1);
  EXPECT_EQ(PathExist("missing"), 0);

  DeleteFile("NEW.TXT");
  EXPECT_FALSE(fs::exists("new.txt"));
  DeleteFile("new.txt");  // gone already: a warning
  fs::create_directory("keep");
  DeleteFile("keep");
  EXPECT_TRUE(fs::is_directory("keep"));
  // A link is deleted, not what it points at.
  writeFile("target.txt", "t");
  fs::create_symlink("target.txt", "alias");
  DeleteFile("alias");
  EXPECT_FALSE(fs::is_symlink("alias"));
  EXPECT_EQ(readFile("target.txt"), Bytes{'t'});

  // A name found through the media folder exists like any other.
  std::strcpy(GetCoreData()->mediaFolder, dir.c_str());
  writeFile("media/door.dat", "d");
  fs::create_directory("elsewhere");
  SetDir("elsewhere");
  EXPECT_EQ(FileExist("door.dat"), 1);
  EXPECT_EQ(FileSize("door.dat"), 1);
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSystem, CopiesNeverReplace) {
  writeFile("src.txt", "source");
  fs::permissions("src.txt", fs::perms(0640));
  setModified("src.txt", 1000000000);

  CopyFile("SRC.TXT", "copy.txt");
  EXPECT_EQ(readFile("copy.txt"), (Bytes{'s', 'o', 'u', 'r', 'c', 'e'}));
  EXPECT_EQ(fs::status("copy.txt").permissions(), fs::perms(0640));
  struct stat st;
  ASSERT_EQ(::stat("copy.txt", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);

  writeFile("dst.txt", "keep me");
  CopyFile("src.txt", "dst.txt");
  EXPECT_EQ(readFile("dst.txt"), (Bytes{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // A link to nowhere is a name that exists: nothing is written through it.
  fs::create_directory("elsewhere");
  fs::create_symlink(dir / "elsewhere" / "victim.txt", "trap");
  CopyFile("src.txt", "trap");
  EXPECT_FALSE(fs::exists(dir / "elsewhere" / "victim.txt"));
  CopyFile("missing.txt", "x.txt");
  EXPECT_FALSE(fs::exists("x.txt"));
  CopyFile("src.txt", "nofolder\\x.txt");
  EXPECT_FALSE(fs::exists("nofolder"));
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSystem, RenamesAndMovesNeverReplace) {
  writeFile("a.txt", "A");
  writeFile("b.txt", "B");
  fs::create_symlink("nowhere", "dangling");
  for (const char* taken : {"b.txt", "B.TXT", "dangling"}) {
    RenameFile("a.txt", taken);
    MoveFile("a.txt", taken);
    EXPECT_EQ(readFile("a.txt"), Bytes{'A'}) << taken;
    EXPECT_EQ(readFile("b.txt"), Bytes{'B'}) << taken;
  }
  EXPECT_FALSE(fs::exists("nowhere"));

  RenameFile("A.TXT", "c.txt");
  EXPECT_FALSE(fs::exists("a.txt"));
  EXPECT_EQ(readFile("c.txt"), Bytes{'A'});
  fs::create_directory("Folder");
  MoveFile("c.txt", "folder\\c.txt");
  EXPECT_EQ(readFile("Folder/c.txt"), Bytes{'A'});
  // Only the letter case changes: the file takes the new spelling.
  RenameFile("Folder\\c.txt", "Folder\\C.TXT");
  EXPECT_EQ(readFile("Folder/C.TXT"), Bytes{'A'});
  EXPECT_FALSE(fs::exists("Folder/c.txt"));
  MoveFile("Folder", "Moved");
  EXPECT_EQ(readFile("Moved/C.TXT"), Bytes{'A'});
  RenameFile("missing.txt", "m.txt");
  EXPECT_FALSE(fs::exists("m.txt"));

  // Onto another file system a file is copied and the old one removed.
  struct stat here, shm;
  if (::stat(dir.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev) {
    const fs::path away = "/dev/shm/vexlor_moved_" + std::to_string(::getpid());
    MoveFile("b.txt", away.c_str());
    EXPECT_EQ(readFile(away), Bytes{'B'});
    EXPECT_FALSE(fs::exists("b.txt"));
    fs::remove(away);
  }
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSystem, OneByteIsReadAndWrittenInPlace) {
  writeFile("bytes.bin", Bytes{1, 200, 3});
  EXPECT_EQ(ReadByteFromFile("bytes.bin", 0), 1);
  EXPECT_EQ(ReadByteFromFile("Bytes.Bin", 1), -56);
  EXPECT_EQ(ReadByteFromFile("bytes.bin", -1), 0);
  EXPECT_EQ(ReadByteFromFile("bytes.bin", 3), 0);

  // Written in place: a second name for the same file sees the change, which it would
  // not if the file had been rewritten as a new one.
  fs::create_hard_link("bytes.bin", "twin.bin");
  WriteByteToFile("BYTES.BIN", 2, 0x1FF);
  EXPECT_EQ(readFile("bytes.bin"), (Bytes{1, 200, 255}));
  EXPECT_EQ(readFile("twin.bin"), (Bytes{1, 200, 255}));
  WriteByteToFile("bytes.bin", -1, 7);
  WriteByteToFile("bytes.bin", 3, 7);
  EXPECT_EQ(readFile("bytes.bin"), (Bytes{1, 200, 255}));

  WriteByteToFile("missing.bin", 0, 1);
  EXPECT_FALSE(fs::exists("missing.bin"));
  EXPECT_EQ(ReadByteFromFile("missing.bin", 0), 0);
  EXPECT_EQ(takeError(), 0);
}

TEST_F(FileSystem, FoldersAreMadeOneAtATime) {
  MakeDirectory("made");
  EXPECT_TRUE(fs::is_directory("made"));
  MakeDirectory("MADE\\inner");
  EXPECT_TRUE(fs::is_directory("made/inner"));
  MakeDirectory("made");
  MakeDirectory("no\\such\\parent");
  EXPECT_FALSE(fs::exists("no"));
  EXPECT_EQ(takeError(), 0);
}

// The named tree goes, and nothing else: not what its links point at, not the current
// folder's files when the name is not a folder.
TEST_F(FileSystem, DeleteDirectoryDeletesTheNamedTreeOnly) {
  writeFile("tree/a.txt", "a");
  writeFile("tree/sub/b.txt", "b");
  writeFile("tree/sub/deeper/c.txt", "c");
  fs::create_directory("tree/empty");
  writeFile("outside/keep.txt", "k");
  writeFile("outside/inner/keep2.txt", "k");
  fs::create_directory_symlink(dir / "outside", "tree/sub/to_outside");
  fs::create_symlink(dir / "outside" / "keep.txt", "tree/file_link");
  fs::create_directory_symlink("../../..", "tree/sub/deeper/up");
  writeFile("bystander.txt", "b");

  DeleteDirectory("TREE");
  EXPECT_FALSE(fs::exists("tree"));
  EXPECT_EQ(readFile("outside/keep.txt"), Bytes{'k'});
  EXPECT_EQ(readFile("outside/inner/keep2.txt"), Bytes{'k'});
  EXPECT_EQ(readFile("bystander.txt"), Bytes{'b'});

  DeleteDirectory("bystander.txt");
  fs::create_directory_symlink("outside", "outside_link");
  DeleteDirectory("outside_link");
  DeleteDirectory("missing");
  EXPECT_EQ(readFile("bystander.txt"), Bytes{'b'});
  EXPECT_TRUE(fs::is_symlink("outside_link"));
  EXPECT_EQ(readFile("outside/keep.txt"), Bytes{'k'});
  EXPECT_EQ(readFile("outside/inner/keep2.txt"), Bytes{'k'});

  // The current folder by name: its contents go, then the folder itself.
  writeFile("here/x.txt", "x");
  SetDir("here");
  DeleteDirectory(".");
  SetDir(dir.c_str());
  EXPECT_FALSE(fs::exists("here"));
  EXPECT_EQ(takeError(), 0);
}

}  // namespace
}  // namespace vexlor::testing
