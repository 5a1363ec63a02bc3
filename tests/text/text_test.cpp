/*
 * Tests the text module's commands on the TextTest fixture's own device: settings and their
 * limits, measuring rules for the console face and a scalable face, exact glyph pixels checked
 * against masks the font library renders directly, opaque backgrounds, centring, control bytes,
 * batching into draw calls, restored device states, double-byte fonts, 3D text, font listing and
 * terminal echo. Each test starts on a back buffer cleared to kPaper inside an open scene, so
 * marked() returns exactly the pixels a command touched. A global environment shuts the font
 * library down once, after every test has run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/font/font.h"
#include "platform/os/window.h"
#include "tests/text/text_fixture.h"
#include "vexlor/core.h"

namespace vexlor::testing {
namespace {

namespace font = platform::font;

// Shuts the font library down once for the whole executable, not after each test.
class FontLibraryEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { font::shutdownFonts(); }
};
// gtest takes ownership of the environment; the variable exists only so the registration runs
// during static initialisation.
const auto* const kFontEnvironment =
    ::testing::AddGlobalTestEnvironment(new FontLibraryEnvironment);

// TextFont hands back an allocated string or null; it is copied and freed here so no check leaks
// it, and null reads as "<null>".
std::string textFont() {
  char* s = TextFont(nullptr);
  std::string out = s ? s : "<null>";
  FreeString(s);
  return out;
}

TEST_F(TextTest, SettingsRoundTrip) {
  EXPECT_EQ(textFont(), "fixedsys");
  EXPECT_EQ(TextSize(), 12);
  EXPECT_EQ(TextStyle(), 0);
  EXPECT_EQ(TextBackgroundType(), 0);

  struct SizeCase { int asked, stored; };
  // The stored size has a ceiling of 100: asking 150 or -1 both store 100, while 7 and 20 are kept
  // as asked.
  for (SizeCase c : {SizeCase{20, 20}, {150, 100}, {-1, 100}, {100, 100}, {7, 7}}) {
    SetTextSize(c.asked);
    EXPECT_EQ(TextSize(), c.stored) << c.asked;
  }

  // Style codes: italic 1, bold 2, bold italic 3, normal 0.
  struct StyleCase { void (*set)(); int style; };
  for (StyleCase c : {StyleCase{SetTextToBold, 2}, {SetTextToBoldItalic, 3},
                      {SetTextToItalic, 1}, {SetTextToNormal, 0}}) {
    c.set();
    EXPECT_EQ(TextStyle(), c.style);
  }
  SetTextOpaque();
  EXPECT_EQ(TextBackgroundType(), 1);
  SetTextTransparent();
  EXPECT_EQ(TextBackgroundType(), 0);

  SetTextFont("DejaVu Sans");
  EXPECT_EQ(textFont(), "DejaVu Sans");
  // A null name leaves the current face in place; a 120-character name keeps only its first 79
  // characters.
  SetTextFont(nullptr);
  EXPECT_EQ(textFont(), "DejaVu Sans");
  const std::string longName(120, 'x');
  SetTextFont(longName.c_str());
  EXPECT_EQ(textFont(), std::string(79, 'x'));

  // A device reset starts the module afresh.
  link.life.RefreshD3D(0);
  link.life.RefreshD3D(1);
  EXPECT_EQ(textFont(), "fixedsys");
  EXPECT_EQ(TextSize(), 12);
  // Text still marks pixels after the reset, so drawing works again, not only the settings.
  Text(10, 10, "ok");
  EXPECT_FALSE(marked().empty());
}

TEST_F(TextTest, MeasuringRules) {
  // The console face: an 8-pixel advance in a 16-pixel cell, whatever the size.
  EXPECT_EQ(TextWidth("abc"), 24);
  EXPECT_EQ(TextHeight("a"), 16);
  SetTextSize(40);
  // The console face ignores the size: three characters at 8 pixels each give 24 at size 40 just
  // as at the default 12.
  EXPECT_EQ(TextWidth("abc"), 24);
  EXPECT_EQ(TextHeight("a"), 16);

  EXPECT_EQ(TextWidth(nullptr), 0);
  EXPECT_EQ(TextHeight(nullptr), 0);
  EXPECT_EQ(TextWidth(""), 0);
  EXPECT_EQ(TextHeight(""), 0);
  // Characters below 32 neither advance nor count for height.
  EXPECT_EQ(TextWidth("\r\n\t"), 0);
  EXPECT_EQ(TextHeight("\r\n\t"), 0);
  // Control bytes between letters add nothing, so "a\rb\nc" measures exactly as "abc".
  EXPECT_EQ(TextWidth("a\rb\nc"), TextWidth("abc"));

  SetTextFont("DejaVu Sans");
  SetTextSize(30);
  EXPECT_EQ(TextHeight("M"), 30);
  EXPECT_GT(TextWidth("MMMM"), TextWidth("iiii"));
  // The size is the cell height, also where no whole em size gives that cell.
  for (int size : {12, 17, 23, 27, 32, 37, 42, 47}) {
    SetTextSize(size);
    EXPECT_EQ(TextHeight("W"), size) << size;
  }
  SetTextFont("Fixedsys");
  EXPECT_EQ(TextHeight("W"), 16);
  EXPECT_EQ(TextWidth("W"), 8);
}

TEST_F(TextTest, GlyphsLandInTheInkOverUntouchedPixels) {
  const std::uint32_t ink = 0xFFC86432;  // no channel survives a 4-bit round trip
  GetCoreData()->inkForeground = ink;
  Text(100, 50, "H");

  // The exact mask the font draws for the same face, placed at (100, 50).
  auto f = font::Font::create({"Fixedsys", 0, font::kNormalWeight, false, 0, false});
  ASSERT_TRUE(f);
  std::vector<std::uint32_t> buffer(32 * 32, 0);
  f->render({buffer.data(), 32 * 4, 32, 32}, 0, 0, "H", 1, {});
  PixelSet expected;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (buffer[std::size_t(y) * 32 + x] & 0xFFFFFF) expected.insert({x + 100, y + 50});
  ASSERT_FALSE(expected.empty());

  EXPECT_EQ(marked(), expected);
  for (auto [x, y] : expected) ASSERT_EQ(pixel(x, y), ink & 0xFFFFFF) << x << "," << y;
}

// A wide face at 15 pixels needs more rows than the texture its height suggests: the last
// characters must still come out whole.
TEST_F(TextTest, LastCharactersOfAWideFaceAreDrawnExactly) {
  SetTextFont("DejaVu Sans");
  SetTextSize(15);
  Text(100, 50, "\xff\xfe");

  // Same face at 15 pixels, both bytes rendered into 64x32; a last glyph cut short in the module's
  // texture would show as expected pixels missing from marked().
  auto f = font::Font::create({"DejaVu Sans", 15, font::kNormalWeight, false, 0, false});
  ASSERT_TRUE(f);
  std::vector<std::uint32_t> buffer(64 * 32, 0);
  f->render({buffer.data(), 64 * 4, 64, 32}, 0, 0, "\xff\xfe", 2, {});
  PixelSet expected;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      if (buffer[std::size_t(y) * 64 + x] & 0xFFFFFF) expected.insert({x + 100, y + 50});
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(marked(), expected);
}

TEST_F(TextTest, OpaqueBackgroundFillsTheCell) {
  GetCoreData()->inkForeground = 0xFFFF0000;
  GetCoreData()->inkBackground = 0xFF0000FF;
  SetTextOpaque();
  Text(100, 50, "H");
  // Every pixel of the w by h cell must be either the ink or the background colour, both must
  // occur, and pixels just past each edge stay paper.
  const int w = TextWidth("H"), h = TextHeight("H");
  int ink = 0, background = 0;
  for (int y = 50; y < 50 + h; ++y)
    for (int x = 100; x < 100 + w; ++x) {
      const std::uint32_t p = pixel(x, y);
      ASSERT_TRUE(p == 0xFF0000 || p == 0x0000FF) << x << "," << y << " " << std::hex << p;
      (p == 0xFF0000 ? ink : background)++;
    }
  EXPECT_GT(ink, 0);
  EXPECT_GT(background, 0);
  EXPECT_EQ(pixel(99, 50), kPaper);
  EXPECT_EQ(pixel(100, 49), kPaper);
  EXPECT_EQ(pixel(100 + w + 1, 50), kPaper);
  EXPECT_EQ(pixel(100, 50 + h + 1), kPaper);

  // The colours are in the texture now: a new foreground ink must still reach the glyphs.
  paper();
  GetCoreData()->inkForeground = 0xFF00FF00;
  Text(100, 50, "H");
  int green = 0;
  for (int y = 50; y < 50 + h; ++y)
    for (int x = 100; x < 100 + w; ++x) {
      ASSERT_NE(pixel(x, y), 0xFF0000u);
      green += pixel(x, y) == 0x00FF00u;
    }
  // The green count must equal the earlier red count: the same glyph pixels take the new ink and
  // no red from the first draw remains.
  EXPECT_EQ(green, ink);
}

TEST_F(TextTest, CenterTextStartsHalfTheWidthLeft) {
  SetTextFont("DejaVu Sans");
  SetTextSize(20);
  // Odd widths show the rounding towards zero.
  for (const char* s : {"Door", "Prize!", "il"}) {
    const int w = TextWidth(s);
    // Integer division rounds towards zero: a width of 35 starts at 319 - 17 = 302, the place
    // CenterText must also choose.
    Text(319 - w / 2, 100, s);
    const PixelSet direct = marked();
    ASSERT_FALSE(direct.empty());
    paper();
    CenterText(319, 100, s);
    EXPECT_EQ(marked(), direct) << s << " width " << w;
    paper();
  }
}

TEST_F(TextTest, LineFeedAndControlBytes) {
  // A line feed moves down one cell, the height of a space plus one pixel.
  const int cell = TextHeight(" ") + 1;
  Text(40, 40, "A");
  Text(40, 40 + cell, "B");
  const PixelSet separate = marked();
  paper();
  Text(40, 40, "A\nB");
  EXPECT_EQ(marked(), separate);
  paper();

  Text(40, 40, "AB");
  const PixelSet plain = marked();
  paper();
  // The literal is split so the hex escape \x01 does not swallow the B; \r, \x01 and \t draw and
  // advance nothing, so the result matches "AB".
  Text(40, 40, "\rA\x01" "B\t");
  EXPECT_EQ(marked(), plain);
}

TEST_F(TextTest, DrawsInBatchesOfFiftyCharacters) {
  struct Case { int length; std::uint64_t drawCalls; };
  // Each character is two triangles and one draw call holds up to 50 characters: 51 needs 2 calls,
  // 150 needs 3.
  for (Case c : {Case{1, 1}, {50, 1}, {51, 2}, {60, 2}, {150, 3}}) {
    paper();
    Text(0, 0, std::string(std::size_t(c.length), 'x').c_str());
    EXPECT_EQ(dev->statistics().drawCalls, c.drawCalls) << c.length;
    EXPECT_EQ(dev->statistics().primitives, std::uint64_t(2 * c.length)) << c.length;
  }
  paper();
  // Strings with only control bytes, and null, make no draw calls at all.
  Text(0, 0, "\r\n");
  Text(0, 0, nullptr);
  EXPECT_EQ(dev->statistics().drawCalls, 0u);
}

TEST_F(TextTest, DrawingLeavesTheDeviceStatesAsItFoundThem) {
  // Values set here are read back after drawing; texture stage 0 must also be empty again.
  dev->setRenderState(gpu::RenderState::AlphaBlendEnable, 0);
  dev->setRenderState(gpu::RenderState::CullMode, std::uint32_t(gpu::Cull::None));
  dev->setRenderState(gpu::RenderState::ZEnable, 1);
  Text(0, 0, "abc");
  std::uint32_t v = 0;
  dev->getRenderState(gpu::RenderState::AlphaBlendEnable, &v);
  EXPECT_EQ(v, 0u);
  dev->getRenderState(gpu::RenderState::CullMode, &v);
  EXPECT_EQ(v, std::uint32_t(gpu::Cull::None));
  dev->getRenderState(gpu::RenderState::ZEnable, &v);
  EXPECT_EQ(v, 1u);
  gpu::Texture* t = nullptr;
  dev->getTexture(0, &t);
  EXPECT_EQ(t, nullptr);
  if (t) t->release();
}

TEST_F(TextTest, DoubleByteFontsDrawStraightOntoTheSurface) {
  GetCoreData()->inkForeground = 0xFF00FF00;
  // With character set 128 the glyphs are written straight onto the surface, with no draw calls,
  // and every marked pixel carries the full green ink.
  SetTextFont("DejaVu Sans", 128);
  Text(20, 20, "Hi");
  EXPECT_EQ(dev->statistics().drawCalls, 0u);
  PixelSet first = marked();
  ASSERT_FALSE(first.empty());
  for (auto [x, y] : first) ASSERT_EQ(pixel(x, y), 0x00FF00u);

  // Set 0 afterwards keeps the last non-zero set.
  paper();
  SetTextFont("DejaVu Sans", 0);
  Text(20, 20, "Hi");
  EXPECT_EQ(dev->statistics().drawCalls, 0u);
  EXPECT_FALSE(marked().empty());
}

TEST_F(TextTest, Text3DDrawsTwoTrianglesPerCharacterAndRestoresTheWorld) {
  gpu::Matrix world;
  world.m[3][0] = 5.0f;
  dev->setTransform(gpu::TransformState::World, world);
  // "ab\nc" has three printable characters, so 6 triangles in one call; the world transform set
  // beforehand must read back unchanged.
  Text3D("ab\nc");
  EXPECT_EQ(dev->statistics().drawCalls, 1u);
  EXPECT_EQ(dev->statistics().primitives, 6u);
  gpu::Matrix after;
  dev->getTransform(gpu::TransformState::World, after);
  EXPECT_EQ(after, world);
}

TEST_F(TextTest, ListFontsFillsTheResultList) {
  ListFonts();
  const ResultListData& list = GetCoreData()->ResultList;
  // A font listing holds names only: filled, with strings, without values.
  EXPECT_TRUE(list.filled);
  EXPECT_TRUE(list.hasStrings);
  EXPECT_FALSE(list.hasValues);
  ASSERT_GT(list.count, 0);
  bool found = false;
  for (int i = 0; i < list.count; ++i) found |= std::strcmp(list.items[i].text, "DejaVu Sans") == 0;
  EXPECT_TRUE(found);
  // A second listing reuses the items.
  const int count = list.count;
  ListFonts();
  EXPECT_EQ(list.count, count);
}

TEST_F(TextTest, TextCommandsEchoToTheTerminalButTheConsoleEntryDoesNot) {
  // With terminal mode on, Text and CenterText each echo their string plus a newline to stdout;
  // the link's own Text entry draws without echoing.
  platform::os::headless::setTerminalMode(true);
  ::testing::internal::CaptureStdout();
  Text(0, 0, "Heading");
  CenterText(320, 0, "Prize");
  link.Text(0, 20, "console line");
  const std::string out = ::testing::internal::GetCapturedStdout();
  platform::os::headless::setTerminalMode(false);
  EXPECT_EQ(out, "Heading\nPrize\n");
}

}  // namespace
}  // namespace vexlor::testing
