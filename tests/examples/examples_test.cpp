// Every example runs headless under a script (tests/examples/<name>.script, or a default
// that looks at the first second) on the virtual clock, and the pictures its script takes
// are set side by side and compared, pixel for pixel, with tests/examples/<name>.png.
//
// When a change moves pixels on purpose, write the new pictures with
//   VEXLOR_UPDATE_REFERENCES=1 scripts/test -R '^examples\.'
// and look at them before committing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/imagefile/image_file.h"

// The POSIX process environment, copied into the child's.
extern char** environ;

namespace vexlor {
namespace {

namespace fs = std::filesystem;
namespace imagefile = platform::imagefile;

// Example sources and data files; each built program sits at kPrograms/<name>/<name>.
const fs::path kSources = fs::path(VEXLOR_SOURCE_DIR) / "examples";
const fs::path kPrograms = fs::path(VEXLOR_BINARY_DIR) / "examples";
// Scripts and reference pictures live in the source tree; run folders and .actual.png and
// .diff.png files go under the build tree.
const fs::path kReferences = fs::path(VEXLOR_SOURCE_DIR) / "tests" / "examples";
const fs::path kOutput = fs::path(VEXLOR_BINARY_DIR) / "tests" / "examples";

// Without a script an example is looked at once, a second into its run.
constexpr const char* kDefaultScript = "1000 shot frame.png\n1000 quit\n";
constexpr int kGap = 8;  // grey columns between the pictures of one sheet
constexpr std::uint32_t kGapColour = 0xFF808080u;
// A wall-clock limit for each run, separate from the virtual clock the script advances.
constexpr auto kTimeout = std::chrono::seconds(40);

// VEXLOR_EXAMPLE_NAMES is a comma-separated list; empty entries are skipped, so "a,,b," gives a
// and b.
std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  std::istringstream list(VEXLOR_EXAMPLE_NAMES);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

// A file that cannot be opened gives an empty string.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows top first
  // No bounds check; callers keep 0 <= x < width and 0 <= y < height.
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Loads as A8R8G8B8 and copies the first level row by row, because the file's pitch may be wider
// than width x 4 while Picture rows are packed.
bool loadPicture(const fs::path& file, Picture& out, std::string& error) {
  imagefile::LoadOptions options;
  options.format = imagefile::PixelFormat::A8R8G8B8;
  imagefile::Image image;
  if (!imagefile::loadFile(file.string(), options, image, error)) return false;
  const imagefile::Level& level = image.levels.at(0);
  out.width = int(level.width);
  out.height = int(level.height);
  out.pixels.resize(std::size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[std::size_t(y) * out.width], level.bytes.data() + y * level.pitch,
                std::size_t(out.width) * 4);
  return true;
}

// Writes a single level whose pitch is exactly width x 4, matching Picture's packed rows.
bool savePicture(const fs::path& file, const Picture& picture, std::string& error) {
  imagefile::Image image;
  image.format = imagefile::PixelFormat::A8R8G8B8;
  image.width = std::uint32_t(picture.width);
  image.height = std::uint32_t(picture.height);
  imagefile::Level level;
  level.width = image.width;
  level.height = image.height;
  level.pitch = image.width * 4;
  level.bytes.resize(picture.pixels.size() * 4);
  std::memcpy(level.bytes.data(), picture.pixels.data(), level.bytes.size());
  image.levels.push_back(std::move(level));
  return imagefile::saveFile(file.string(), imagefile::FileKind::Png, image, error);
}

// The files a script's shot actions write, in order.
std::vector<std::string> shotsOf(const std::string& script) {
  // A whole part must be a number, the word shot and one file name; "100 type shot x.png" does not
  // match.
  static const std::regex shot(R"(^\s*\d+\s+shot\s+(\S+)\s*$)");
  std::vector<std::string> files;
  std::string command;
  std::istringstream in(script);
  while (std::getline(in, command)) {
    std::istringstream parts(command);
    // A line may hold several actions split by ';'; a part beginning with '#' ends the line, so
    // shots after it are not counted.
    for (std::string part; std::getline(parts, part, ';');) {
      const auto start = part.find_first_not_of(" \t");
      if (start != std::string::npos && part[start] == '#') break;  // the rest is a comment
      std::smatch m;
      if (std::regex_match(part, m, shot)) files.push_back(m[1]);
    }
  }
  return files;
}

// Runs the program in `folder` with the script; its output goes to output.txt there.
// Returns the exit status, or a message when it did not end by itself.
int runProgram(const fs::path& program, const fs::path& folder, const fs::path& script,
               std::string& problem) {
  // These four replace any variable of the same name already in the environment.
  const std::vector<std::string> ours = {"VEXLOR_VIDEO=headless", "VEXLOR_TERMINAL=off",
                                         "VEXLOR_CLOCK=virtual",
                                         "VEXLOR_SCRIPT=@" + script.string()};
  std::vector<std::string> env = ours;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : ours)
      replaced = replaced || entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  // envp points into env's strings, which stay put because env is not changed after this.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string path = program.string(), log = (folder / "output.txt").string(),
                    where = folder.string();

  const pid_t child = ::fork();
  if (child == 0) {
    // The child runs in the example's folder, so the files it reads and the shots it writes are
    // found there by relative name; 126 marks a failed setup and 127 an execve that returned, both
    // reported as a non-zero status.
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    // stdout goes to output.txt, stderr into the same file, and stdin reads nothing.
    if (!std::freopen(log.c_str(), "w", stdout) || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0 ||
        !std::freopen("/dev/null", "r", stdin))
      ::_exit(126);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execve(path.c_str(), argv, envp.data());
    ::_exit(127);
  }
  if (child < 0) {
    problem = "cannot start it";
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  int status = 0;
  // Polls every 5 ms; on timeout the child is killed and then waited for so it is reaped.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      problem = "it was still running after its script ended; killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A signal is reported as a problem; otherwise the exit code is returned.
  if (WIFSIGNALED(status)) {
    problem = "it was ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
  }
  return WEXITSTATUS(status);
}

// The pictures side by side, with grey between them.
Picture sheetOf(const std::vector<Picture>& pictures) {
  // Width is the sum of widths plus kGap between neighbours and height the tallest; 640 x 480 and
  // 320 x 240 give 968 x 480. Grey shows in the gaps and below shorter pictures, and every copied
  // pixel is made opaque.
  Picture sheet;
  for (const Picture& p : pictures) {
    sheet.width += p.width + (sheet.width ? kGap : 0);
    sheet.height = std::max(sheet.height, p.height);
  }
  sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, kGapColour);
  int left = 0;
  for (const Picture& p : pictures) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        sheet.pixels[std::size_t(y) * sheet.width + left + x] = p.at(x, y) | 0xFF000000u;
    left += p.width + kGap;
  }
  return sheet;
}

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, RunsHeadlessAndShowsItsReferencePicture) {
  const std::string name = GetParam();
  const fs::path program = kPrograms / name / name;
  ASSERT_TRUE(fs::exists(program)) << program << " is not built";

  // A folder of its own, with the example's files, to run in.
  const fs::path folder = kOutput / "run" / name;
  // Emptied first so shots from an earlier run cannot be taken for this run's.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(kSources / name)) {
    const std::string extension = entry.path().extension().string();
    // Everything but C++ sources is copied, so the program finds its data files beside it.
    if (entry.is_regular_file() && extension != ".cpp" && extension != ".h")
      fs::copy_file(entry.path(), folder / entry.path().filename());
  }
  const fs::path scriptFile = kReferences / (name + ".script");
  const std::string script = fs::exists(scriptFile) ? readText(scriptFile) : kDefaultScript;
  const std::vector<std::string> shots = shotsOf(script);
  // A script that takes no pictures would leave nothing to compare.
  ASSERT_FALSE(shots.empty()) << scriptFile << " takes no pictures";
  {
    // The stream is closed at the end of this block, before the program reads the script.
    std::ofstream(folder / "script.txt") << script;
  }

  std::string problem;
  const int status = runProgram(program, folder, folder / "script.txt", problem);
  const std::string output = readText(folder / "output.txt");
  // The problem is checked first, since runProgram then returns -1 rather than an exit status.
  ASSERT_TRUE(problem.empty()) << name << ": " << problem << "\n" << output;
  ASSERT_EQ(status, 0) << name << " failed:\n" << output;

  std::vector<Picture> pictures(shots.size());
  for (std::size_t i = 0; i < shots.size(); ++i) {
    std::string error;
    ASSERT_TRUE(loadPicture(folder / shots[i], pictures[i], error))
        << name << ": no picture " << shots[i] << " (" << error << ")\n" << output;
  }
  const Picture sheet = sheetOf(pictures);
  const fs::path reference = kReferences / (name + ".png");

  // Any value starting with '1' writes this run's sheet as the reference and skips the comparison.
  if (const char* update = std::getenv("VEXLOR_UPDATE_REFERENCES"); update && *update == '1') {
    std::string error;
    ASSERT_TRUE(savePicture(reference, sheet, error)) << error;
    std::printf("examples: wrote %s\n", reference.c_str());
    fs::remove_all(folder);
    return;
  }

  const std::string again =
      "\nIf the change is meant, write the new pictures with\n"
      "  VEXLOR_UPDATE_REFERENCES=1 scripts/test -R '^examples\\.'\n"
      "and look at them before committing.";
  Picture expected;
  std::string error;
  const fs::path actual = kOutput / (name + ".actual.png");
  // Without a usable reference, this run's sheet is saved as .actual.png under the build tree and
  // the test fails; FAIL returns from the test.
  if (!loadPicture(reference, expected, error)) {
    savePicture(actual, sheet, error);
    FAIL() << name << " has no reference picture " << reference << "; this run's is " << actual
           << again;
  }
  if (expected.width != sheet.width || expected.height != sheet.height) {
    savePicture(actual, sheet, error);
    FAIL() << name << ": the picture is " << sheet.width << " x " << sheet.height
           << ", the reference " << expected.width << " x " << expected.height << " (see "
           << actual << ")" << again;
  }
  // Differing pixels in red over a dimmed copy of the reference.
  Picture diff = expected;
  long differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < sheet.height; ++y) {
    for (int x = 0; x < sheet.width; ++x) {
      std::uint32_t& d = diff.pixels[std::size_t(y) * diff.width + x];
      // Only RGB is compared; alpha is ignored.
      if ((sheet.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF)) {
        if (differing++ == 0) firstX = x, firstY = y;
        d = 0xFFFF0000u;
      } else {
        // Matching pixels keep a quarter of each channel, so 0xC8 becomes 0x32 and the red
        // differences stand out.
        d = 0xFF000000u | ((d >> 2) & 0x3F3F3F);
      }
    }
  }
  // On a match the run folder and any .actual.png and .diff.png left by an earlier failing run are
  // removed.
  if (differing == 0) {
    fs::remove_all(folder);
    fs::remove(actual);
    fs::remove(kOutput / (name + ".diff.png"));
    return;
  }
  savePicture(actual, sheet, error);
  savePicture(kOutput / (name + ".diff.png"), diff, error);
  char first[96];
  // snprintf cuts the message to fit the 96-byte buffer.
  std::snprintf(first, sizeof first, "first at (%d, %d): 0x%06X where the reference has 0x%06X",
                firstX, firstY, sheet.at(firstX, firstY) & 0xFFFFFF,
                expected.at(firstX, firstY) & 0xFFFFFF);
  FAIL() << name << ": " << differing << " pixels differ from " << reference << ", " << first
         << ". This run's picture is " << actual << ", the differences in red "
         << (kOutput / (name + ".diff.png")) << again;
}

// An empty prefix and the example's name as the test name, so every name must be a valid test
// name.
INSTANTIATE_TEST_SUITE_P(, Example, ::testing::ValuesIn(exampleNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });
// An empty example list is then not reported as an error.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Example);

// A script or picture left behind when an example goes or is renamed would never be
// looked at again.
TEST(ExampleFiles, EveryScriptAndPictureBelongsToAnExample) {
  // Only .script and .png files count; each stem must name a folder under examples.
  for (const auto& entry : fs::directory_iterator(kReferences)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".script" && extension != ".png") continue;
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(fs::is_directory(kSources / stem))
        << entry.path() << " belongs to no example (examples/" << stem << " does not exist)";
  }
}

TEST(ExampleFiles, ShotsAreFoundInEveryFormAScriptMayTake) {
  // Covers leading spaces, several actions on one line and a comment after ';'.
  EXPECT_EQ(shotsOf("10 down Left\n 200 shot a.png \n300 shot b.png; 300 quit; # 400 shot c"),
            (std::vector<std::string>{"a.png", "b.png"}));
  // A '#' at the start hides the whole line, and "type shot" is not a shot.
  EXPECT_EQ(shotsOf("# 100 shot not.png; 200 shot nor.png\n100 type shot x.png\n"),
            std::vector<std::string>{});
  EXPECT_EQ(shotsOf(kDefaultScript), std::vector<std::string>{"frame.png"});
}

}  // namespace
}  // namespace vexlor
