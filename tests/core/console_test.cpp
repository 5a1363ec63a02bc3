#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/console_state.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/console.h"
#include "vexlor/display.h"

namespace vexlor::testing {
namespace {

// A text module of 8 x 16 cells and a 2D module that log what the console asks of them.
struct Drawn {
  std::vector<std::string> texts;  // "x,y:text"
  std::vector<std::string> calls;  // boxes, copies and ink changes
};
Drawn gDrawn;
std::function<void(int)> gOnPump;  // runs on every pump pass, given the pass number
int gPass = 0;

void fakeText(int x, int y, const char* text) {
  gDrawn.texts.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + text);
}
int fakeWidth(const char* text) { return 8 * static_cast<int>(std::strlen(text)); }
int fakeHeight(const char* text) { return *text ? 16 : 0; }
void fakeBox(int l, int t, int r, int b) {
  gDrawn.calls.push_back("box " + std::to_string(l) + " " + std::to_string(t) + " " +
                         std::to_string(r) + " " + std::to_string(b));
}
void fakeInk(std::uint32_t f, std::uint32_t b) {
  GetCoreData()->inkForeground = f;
  GetCoreData()->inkBackground = b;
  gDrawn.calls.push_back("ink " + std::to_string(f) + " " + std::to_string(b));
}
void fakeCopy(int dx, int dy, int w, int h, int sx, int sy) {
  gDrawn.calls.push_back("copy " + std::to_string(dx) + " " + std::to_string(dy) + " " +
                         std::to_string(w) + " " + std::to_string(h) + " " +
                         std::to_string(sx) + " " + std::to_string(sy));
}

class ConsoleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LinkTable& t = GetLinkTable();
    t.text.Text = fakeText;
    t.text.TextWidth = fakeWidth;
    t.text.TextHeight = fakeHeight;
    t.gfx2d.Box = fakeBox;
    t.gfx2d.Ink = fakeInk;
    t.gfx2d.CopyArea = fakeCopy;
    t.music.Update = [] {
      ++gPass;
      if (gOnPump) gOnPump(gPass);
    };
    ASSERT_EQ(start(), 0);
    coreState().displayActive = true;  // the device console, drawn through the fakes
    gDrawn = Drawn{};
    gPass = 0;
    gOnPump = nullptr;
  }
  void TearDown() override {
    gOnPump = nullptr;
    EngineTest::TearDown();
  }
  std::string readTyped(const std::string& keys) {
    os::headless::typeText(keys, window());
    char* line = Input(nullptr);
    std::string out = line ? line : "<null>";
    FreeString(line);
    return out;
  }
};

TEST_F(ConsoleTest, InputEditsTheLine) {
  struct Case {
    std::string keys, line;
  };
  const Case cases[] = {{"ab\bc\n", "ac"},      {"\b\bx\n", "x"}, {"\n", ""},
                        {"door 2\n", "door 2"}, {"ab\x1b", "ab"}, {"12\rleft", "12"}};
  for (const Case& c : cases) {
    GetCoreData()->escapeKeyEnabled = 0;  // Escape ends the line without quitting
    EXPECT_EQ(readTyped(c.keys), c.line);
  }
}

TEST_F(ConsoleTest, InputEchoesAtTheCursorAndMovesToTheNextLine) {
  SetPrintCursor(40, 32);
  EXPECT_EQ(readTyped("hi\n"), "hi");
  EXPECT_EQ(gDrawn.texts.back(), "40,32:hi");
  EXPECT_EQ(GetCoreData()->printCursorX, 0);
  EXPECT_EQ(GetCoreData()->printCursorY, 48);
}

TEST_F(ConsoleTest, BackspaceEchoErasesInTheBackgroundInk) {
  GetCoreData()->inkForeground = 7;
  GetCoreData()->inkBackground = 3;
  readTyped("ab\b\n");
  // After the Backspace the line is 8 pixels shorter: the freed cell is erased.
  const std::vector<std::string> erase = {"ink 3 3", "box 8 0 16 16", "ink 7 3"};
  EXPECT_NE(std::search(gDrawn.calls.begin(), gDrawn.calls.end(), erase.begin(), erase.end()),
            gDrawn.calls.end());
  EXPECT_EQ(GetCoreData()->inkForeground, 7u);
}

TEST_F(ConsoleTest, LineCapacityDoublesWhenTheThirtiethCharacterArrives) {
  EXPECT_EQ(readTyped(std::string(29, 'x') + "\n").size(), 29u);
  EXPECT_EQ(consoleState().lineCapacity, 32);
  EXPECT_EQ(readTyped(std::string(30, 'x') + "\n").size(), 30u);
  EXPECT_EQ(consoleState().lineCapacity, 64);
  EXPECT_EQ(readTyped(std::string(70, 'y') + "\n"), std::string(70, 'y'));
  EXPECT_EQ(consoleState().lineCapacity, 128);
}

TEST_F(ConsoleTest, QuitEndsInputWithWhatWasTyped) {
  gOnPump = [&](int pass) {
    if (pass == 30) os::headless::close(window());  // long after both keys were read
  };
  os::headless::typeText("ab", window());
  char* line = Input(nullptr);
  EXPECT_STREQ(line, "ab");
  FreeString(line);
  // Every later input returns at once.
  line = Input(nullptr);
  EXPECT_STREQ(line, "");
  FreeString(line);
}

TEST_F(ConsoleTest, EscapeEndsInputAndQuitsWhileEnabled) {
  // Input takes one character per pass, so a quit cuts off what it has not read yet.
  gOnPump = [&](int pass) {
    if (pass == 30) os::headless::typeText("\x1b", window());
  };
  EXPECT_EQ(readTyped("no"), "no");
  EXPECT_EQ(PumpMessages(), 1);
}

TEST_F(ConsoleTest, NumberInput) {
  os::headless::typeText("12abc\n", window());
  EXPECT_EQ(InputInteger(), 12);
  os::headless::typeText("abc\n", window());
  EXPECT_EQ(InputInteger(), 0);
  os::headless::typeText("-9223372036854775808\n", window());
  EXPECT_EQ(InputInteger(), INT64_MIN);
  os::headless::typeText("2.5e1\n", window());
  EXPECT_DOUBLE_EQ(InputFloat(), 25.0);
}

TEST_F(ConsoleTest, NumberFormats) {
  PrintFloat(0.1);
  PrintFloat(1.0 / 3.0);
  PrintInteger(INT64_MIN);
  PrintFloatNoNewline(1e20);
  PrintIntegerNoNewline(42);
  const std::vector<std::string> expected = {"0,0:0.1", "0,16:0.333333",
                                             "0,32:-9223372036854775808", "0,48:1e+20",
                                             "40,48:42"};
  EXPECT_EQ(gDrawn.texts, expected);
}

TEST_F(ConsoleTest, EmptyPrintAdvancesByTheHeightOfASpace) {
  SetPrintCursor(24, 0);
  PrintEmptyLine();
  EXPECT_EQ(GetCoreData()->printCursorY, 16);
  EXPECT_EQ(GetCoreData()->printCursorX, 0);
  Print(nullptr);  // nothing at all
  EXPECT_EQ(GetCoreData()->printCursorY, 16);
}

TEST_F(ConsoleTest, PrintingPastTheBottomScrollsByTheOverflow) {
  // The display is 480 high and fills the client area: the last line that fits starts at 464.
  GetCoreData()->inkBackground = 5;
  SetPrintCursor(0, 460);
  Print("last");
  const std::vector<std::string> expected = {"copy 0 0 1920 1080 0 12", "ink 5 5",
                                             "box 0 464 1920 1080", "ink 4294967295 5"};
  EXPECT_EQ(gDrawn.calls, expected);
  EXPECT_EQ(GetCoreData()->printCursorY, 464);
  gDrawn.calls.clear();
  SetPrintCursor(0, 448);
  Print("fits");
  EXPECT_TRUE(gDrawn.calls.empty());
  EXPECT_EQ(GetCoreData()->printCursorY, 464);
}

TEST_F(ConsoleTest, ScrollingFollowsTheDisplayWhateverSizeTheWindowHas) {
  // The display is stretched over the client area, so the limit moves with the difference
  // between the window's size now and the size the display gave it: the last line stays
  // at the display's bottom.
  struct Step {
    const char* name;
    std::function<void()> change;
    int displayHeight;
  };
  const Step steps[] = {
      {"created size", [] {}, 480},
      {"made smaller by the program", [] { SetWindowSize(640, 300); }, 480},
      {"dragged taller", [this] { os::setWindowSize(window(), 656, 618); }, 480},
      {"a new display mode", [] { ASSERT_TRUE(SetDisplayMode(800, 600, 32, 1)); }, 600},
      {"a frameless popup", [] { SetWindowLayout(0, 0, 0); }, 600},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const int last = step.displayHeight - 16;
    gDrawn.calls.clear();
    SetPrintCursor(0, last - 16);
    Print("fits");
    EXPECT_TRUE(gDrawn.calls.empty());
    EXPECT_EQ(GetCoreData()->printCursorY, last);
    Print("scrolls");
    ASSERT_FALSE(gDrawn.calls.empty());
    EXPECT_EQ(gDrawn.calls.front(), "copy 0 0 1920 1080 0 16");
    EXPECT_EQ(GetCoreData()->printCursorY, last);
  }
}

TEST_F(ConsoleTest, WaitKeyWaitsForAHeldKeyToGoUpFirst) {
  std::vector<int> seen;
  coreState().lastKeyCode = os::vk::kReturn;  // still held from the input line
  gOnPump = [&](int pass) {
    if (pass == 3) os::headless::keyDown('A', window());
    if (pass == 5) os::headless::keyUp(os::vk::kReturn, window());
    if (pass == 8) os::headless::keyDown('B', window());
    seen.push_back(coreState().lastKeyCode);
  };
  EXPECT_EQ(WaitKey(), 0);
  EXPECT_EQ(coreState().lastKeyCode, 'B');
  EXPECT_GE(gPass, 9);
}

TEST_F(ConsoleTest, WaitKeyReturnsAtOnceAfterAQuit) {
  os::headless::close(window());
  EXPECT_EQ(WaitKey(), 1);
  coreState().lastKeyCode = 'Q';
  EXPECT_EQ(WaitKey(), 'Q');  // a key still down when the quit ended the wait
  GetCoreData()->mouseButtons = 2;
  EXPECT_EQ(WaitMouse(), 2);
}

TEST_F(ConsoleTest, WaitMouseWaitsForAPress) {
  gOnPump = [&](int pass) {
    if (pass == 4) os::headless::mouseButton(0, true, window());
  };
  EXPECT_EQ(WaitMouse(), 0);
  EXPECT_EQ(GetCoreData()->mouseButtons, 1);
}

TEST_F(ConsoleTest, InkeyFollowsTheHeldKey) {
  os::headless::keyDown('A', window());
  PumpMessages();  // the key down is translated into its character
  char* key = Inkey(nullptr);
  EXPECT_STREQ(key, "a");
  os::headless::keyUp('A', window());
  PumpMessages();
  key = Inkey(key);
  EXPECT_STREQ(key, "");
  FreeString(key);
}

TEST_F(ConsoleTest, ClearConsoleClearsToBlackAndHomesTheCursor) {
  int cleared = -1;
  static int* sink;
  sink = &cleared;
  GetLinkTable().display.ClearScreen = [](int r, int g, int b) { *sink = r + g + b; };
  SetPrintCursor(10, 20);
  ClearConsole();
  EXPECT_EQ(cleared, 0);
  EXPECT_EQ(GetCoreData()->printCursorX, 0);
  EXPECT_EQ(GetCoreData()->printCursorY, 0);
}

TEST_F(ConsoleTest, WindowBitmapConsoleWithoutADisplay) {
  // An engine whose display module is missing keeps its console in a window bitmap.
  resetEngine();
  GetLinkTable().display = DisplayLink{};
  ASSERT_EQ(start(), 0);
  ASSERT_FALSE(coreState().displayActive);
  Print("Hello");
  EXPECT_GT(GetCoreData()->printCursorY, 0);
  PumpMessages();  // the invalidated window paints the console bitmap
  std::vector<std::uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(os::lastFrame(window(), pixels, w, h));
  int white = 0;
  for (int y = 0; y < GetCoreData()->printCursorY; ++y)
    for (int x = 0; x < 60; ++x) white += (pixels[y * w + x] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 20);
}

}  // namespace
}  // namespace vexlor::testing
