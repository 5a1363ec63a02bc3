// Dorvalo played the way a player plays it: the program runs on the sdl backend in a real
// window on a private X server, keys are real X key events typed with xdotool, and what the
// window shows is read back from the X server, never from the engine.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/xvfb/need_x_server.h"
#include "core/xvfb/x_client.h"
#include "platform/gpu/resources.h"
#include "tests/core/engine_fixture.h"
#include "vexlor.h"

extern char** environ;

namespace vexlor::testing {
namespace {

namespace x = testing::x;

constexpr std::uint32_t kGreen = 0x00FF00, kWhite = 0xFFFFFF, kRed = 0xFF0000,
                        kBlue = 0x0000FF, kBlack = 0x000000;
const char* const kPrizes[] = {"A Brand New Car", "A trip to Hawaii",
                               "A Zonk: Nacho Cheese Hot Tub"};

// Starts a program with its output kept in a file; kills it if the test leaves it running.
class Program {
 public:
  explicit Program(std::vector<std::string> args, std::vector<std::string> env = {}) {
    char path[] = "/tmp/vexlor-play-XXXXXX";
    const int out = ::mkstemp(path);
    outputPath_ = path;
    std::vector<std::string> environment = std::move(env);
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      const std::string name(*e, eq ? eq - *e + 1 : std::strlen(*e));
      bool replaced = false;
      for (const std::string& mine : environment) replaced |= mine.rfind(name, 0) == 0;
      if (!replaced) environment.emplace_back(*e);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out, 1);
      posix_spawn_file_actions_adddup2(&actions, out, 2);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    if (out >= 0) ::close(out);
  }
  ~Program() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::unlink(outputPath_.c_str());
  }
  bool started() const { return pid_ > 0; }
  bool running() {
    if (pid_ <= 0 || exited_) return false;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
  }
  // The exit code once the program has ended by itself; -1 while it runs or after a signal.
  int exitCode() {
    if (running() || !exited_ || !WIFEXITED(status_)) return -1;
    return WEXITSTATUS(status_);
  }
  std::string output() const {
    std::ifstream in(outputPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pid_t pid_ = 0;
  int status_ = 0;
  bool exited_ = false;
  std::string outputPath_;
};

// Runs xdotool to its end; true when it succeeded.
bool xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  Program p(std::move(args));
  if (!p.started()) return false;
  x::waitFor([&] { return !p.running(); });
  return p.exitCode() == 0;
}

int inkIn(const x::Image& image, int left, int top, int right, int bottom) {
  int n = 0;
  for (int row = top; row < bottom; ++row)
    for (int col = left; col < right; ++col) n += image.at(col, row) == kWhite;
  return n;
}

bool showsTheDoors(const x::Image& i) {
  return i.width == 640 && i.height == 480 && i.at(5, 470) == kGreen &&
         i.at(230, 120) == kRed && i.at(330, 120) == kBlue && i.at(430, 120) == kBlack;
}

// For failure messages: the size and the pixels showsTheDoors looks at.
std::string describe(const x::Image& i) {
  if (i.width < 640 || i.height < 480)
    return std::to_string(i.width) + "x" + std::to_string(i.height);
  char text[160];
  std::snprintf(text, sizeof text, "%dx%d, background %06x, doors %06x %06x %06x", i.width,
                i.height, i.at(5, 470), i.at(230, 120), i.at(330, 120), i.at(430, 120));
  return text;
}

// Rows [top, bottom) of the image.
std::vector<std::uint32_t> rows(const x::Image& image, int top, int bottom) {
  return {image.pixels.begin() + static_cast<std::ptrdiff_t>(top) * image.width,
          image.pixels.begin() + static_cast<std::ptrdiff_t>(bottom) * image.width};
}

class SdlDorvaloPlay : public EngineTest {
 protected:
  void SetUp() override {
    VEXLOR_NEED_PRIVATE_X_SERVER();
    if (!xdotool({"version"}))
      GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it), so no real key "
                      "events can be typed";
    // Whatever this program draws itself stays off the X server.
    os::forceBackend(os::Backend::Headless);
    EngineTest::SetUp();
    server_ = std::make_unique<x::Client>();
    ASSERT_TRUE(server_->connected());
  }

  // Starts Dorvalo in a real window and waits until the window shows the doors, which is
  // when the game is reading the answer.
  void startGame() {
    game_ = std::make_unique<Program>(std::vector<std::string>{VEXLOR_DORVALO},
                                      std::vector<std::string>{"VEXLOR_VIDEO=sdl"});
    ASSERT_TRUE(game_->started());
    const bool shown = x::waitFor([&] {
      if (!game_->running()) return true;
      if (!window_) window_ = server_->find("Dorvalo");
      return window_ && server_->read(window_, frame_) && showsTheDoors(frame_);
    });
    ASSERT_TRUE(game_->running()) << "Dorvalo ended early:\n" << game_->output();
    ASSERT_TRUE(shown) << (window_ ? "the window titled Dorvalo shows " + describe(frame_)
                                   : std::string("no window is titled Dorvalo"))
                       << "; Dorvalo printed:\n"
                       << game_->output();
    // Keys go to the window with the input focus; without a window manager nobody else
    // gives it one.
    ASSERT_TRUE(x::waitFor([&] { return server_->focus(window_); }));
  }

  // Waits for the game to end by itself and checks that it ended well.
  void expectGameEnds() {
    const bool ended = x::waitFor([&] { return !game_->running(); });
    ASSERT_TRUE(ended) << "Dorvalo is still running";
    EXPECT_EQ(game_->exitCode(), 0) << game_->output();
  }

  // What this program's own engine draws for each prize, on the game's green, where the
  // game draws it: rows [top, bottom) of the screen.
  std::vector<std::vector<std::uint32_t>> prizeLines(int top, int bottom) {
    std::vector<std::vector<std::uint32_t>> lines;
    for (const char* prize : kPrizes) {
      Cls(Rgb(0, 255, 0));
      Ink(Rgb(255, 255, 255), Rgb(0, 255, 0));
      Text(319, 300, prize);
      platform::gpu::Surface* back = GetCoreData()->backBuffer;
      platform::gpu::LockedRect lr;
      EXPECT_EQ(back->lockRect(lr, nullptr, 0), platform::gpu::kOk);
      std::vector<std::uint32_t> line;
      for (int row = top; row < bottom; ++row)
        for (int col = 0; col < 640; ++col)
          line.push_back(static_cast<const std::uint32_t*>(lr.bits)[row * (lr.pitch / 4) + col] &
                         0xFFFFFF);
      back->unlockRect();
      lines.push_back(std::move(line));
    }
    return lines;
  }

  std::unique_ptr<x::Client> server_;
  std::unique_ptr<Program> game_;
  x::WindowId window_ = 0;
  x::Image frame_;
};

TEST_F(SdlDorvaloPlay, TypedDoorAndReturnShowThePrizeAndAHeldKeyEndsTheGame) {
  ASSERT_EQ(start(), 0);
  const int prizeTop = 300, prizeBottom = 300 + TextHeight("A") + 4;
  const auto prizes = prizeLines(prizeTop, prizeBottom);
  ASSERT_NO_FATAL_FAILURE(startGame());
  // The doors with their knobs on green, the heading centred on x = 319, the prompt at the
  // top left, and no prize yet.
  EXPECT_EQ(frame_.at(274, 199), kRed);  // the red door's last pixel
  EXPECT_EQ(frame_.at(275, 199), kGreen);
  EXPECT_EQ(frame_.at(215, 150), kWhite);  // knob rims
  EXPECT_EQ(frame_.at(315, 150), kWhite);
  EXPECT_EQ(frame_.at(415, 150), kWhite);
  EXPECT_EQ(frame_.at(210, 150), kRed);  // inside the knob, the door
  int left = 640, right = -1;
  for (int row = 275; row < 291; ++row)
    for (int col = 0; col < 640; ++col)
      if (frame_.at(col, row) == kWhite) left = std::min(left, col), right = std::max(right, col);
  ASSERT_GE(right, 0) << "no heading";
  EXPECT_NEAR((left + right) / 2.0, 319, 4) << "heading from " << left << " to " << right;
  EXPECT_GT(inkIn(frame_, 0, 0, 8, 16), 0);  // "E" of the prompt
  EXPECT_EQ(inkIn(frame_, 0, 16, 640, 32), 0);
  EXPECT_EQ(inkIn(frame_, 0, prizeTop, 640, prizeBottom), 0);

  ASSERT_TRUE(xdotool({"type", "2"}));
  // The answer is echoed on the line below the prompt.
  ASSERT_TRUE(x::waitFor([&] {
    return server_->read(window_, frame_) && inkIn(frame_, 0, 16, 16, 32) > 0;
  })) << "the typed 2 was not echoed";
  const x::Image answered = frame_;

  ASSERT_TRUE(xdotool({"key", "Return"}));
  // The prize line becomes one of the three, exactly as the engine draws it, and nothing
  // else on the screen changes.
  auto showsAPrize = [&] {
    const auto shown = rows(frame_, prizeTop, prizeBottom);
    return std::find(prizes.begin(), prizes.end(), shown) != prizes.end();
  };
  const bool prizeShown =
      x::waitFor([&] { return server_->read(window_, frame_) && showsAPrize(); });
  ASSERT_TRUE(prizeShown) << "no prize after Return: the prize line has "
                          << inkIn(frame_, 0, prizeTop, 640, prizeBottom)
                          << " white pixels, none of the three prizes; Dorvalo printed:\n"
                          << game_->output();
  EXPECT_EQ(rows(frame_, 0, prizeTop), rows(answered, 0, prizeTop));
  EXPECT_EQ(rows(frame_, prizeBottom, 480), rows(answered, prizeBottom, 480));

  // The game waits for a key; one held down until the game has seen it ends it, however
  // slowly the game's passes come round.
  EXPECT_TRUE(game_->running()) << "Dorvalo ended before a key was pressed";
  ASSERT_TRUE(xdotool({"keydown", "space"}));
  expectGameEnds();
  xdotool({"keyup", "space"});
}

TEST_F(SdlDorvaloPlay, EscapeDuringTheInputEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(startGame());
  ASSERT_TRUE(xdotool({"type", "3"}));
  ASSERT_TRUE(x::waitFor([&] {
    return server_->read(window_, frame_) && inkIn(frame_, 0, 16, 16, 32) > 0;
  })) << "the typed 3 was not echoed";
  // Escape is all it takes: no Return, no further key.
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  expectGameEnds();
}

TEST_F(SdlDorvaloPlay, TheWindowManagersCloseRequestEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(startGame());
  ASSERT_TRUE(server_->requestClose(window_));
  expectGameEnds();
}

}  // namespace
}  // namespace vexlor::testing
