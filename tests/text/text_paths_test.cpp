// Glyph quads read their texels one to one, so the software device draws them with its
// texel-copy routine (from runs of equal texels once the glyph texture has been drawn a
// few times). Every kind of string must come out byte for byte as the device's general
// routine draws it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "tests/platform/gpu/soft/draw_routes.h"
#include "tests/text/text_fixture.h"
#include "vexlor/text.h"

namespace vexlor::testing {
namespace {

TEST_F(TextTest, StringsDrawTheSameBytesThroughTheCopyRoutineAsThroughTheGeneralOne) {
  const char* hud = "Door prize: 1,250 points";
  const std::string longLine = "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs";
  struct Case {
    const char* name;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"plain", [&] { Text(100, 50, hud); }},
      {"clipped at the left edge", [&] { Text(-13, 200, hud); }},
      {"clipped at the top edge", [&] { Text(300, -7, hud); }},
      {"clipped at the right edge", [&] { Text(560, 300, hud); }},
      {"clipped at the bottom edge", [&] { Text(200, 470, hud); }},
      // Over 50 characters: two batches of quads.
      {"across a batch boundary", [&] { Text(4, 120, longLine.c_str()); }},
      {"centred", [&] { CenterText(320, 240, hud); }},
      {"with a background colour", [&] {
         SetTextOpaque();
         Text(60, 380, hud);
         Text(-9, 400, hud);
         SetTextTransparent();
       }},
      {"tinted, over other text", [&] {
         Text(100, 150, hud);
         GetCoreData()->inkForeground = 0x80FF8020;
         Text(103, 152, hud);
       }},
  };
  for (const char* face : {"DejaVu Sans", "Fixedsys"}) {
    SetTextFont(face);
    SetTextSize(16);
    for (const Case& c : cases) {
      auto picture = [&](bool generic, std::uint64_t& copies) {
        useGeneralRoutineOnly(*dev, generic);
        GetCoreData()->inkForeground = 0xFFFFFFFF;
        GetCoreData()->inkBackground = 0xFF203060;
        // Once to put the glyphs in the texture and let the device learn its runs.
        paper();
        c.draw();
        paper();
        GetCoreData()->inkForeground = 0xFFFFFFFF;
        const std::uint64_t before = copyDraws(*dev);
        c.draw();
        copies = copyDraws(*dev) - before;
        std::vector<std::uint32_t> out(640 * 480);
        for (int y = 0; y < 480; ++y) std::memcpy(&out[std::size_t(y) * 640], back->row(std::uint32_t(y)), 640 * 4);
        return out;
      };
      std::uint64_t fastCopies = 0, generalCopies = 0;
      const auto fast = picture(false, fastCopies);
      const auto general = picture(true, generalCopies);
      EXPECT_EQ(fast, general) << face << ", " << c.name;
      EXPECT_GT(fastCopies, 0u) << face << ", " << c.name << ": the copy routine was not taken";
      EXPECT_EQ(generalCopies, 0u) << face << ", " << c.name;
    }
  }
  useGeneralRoutineOnly(*dev, false);
  EXPECT_EQ(errorCell, 0);
}

}  // namespace
}  // namespace vexlor::testing
