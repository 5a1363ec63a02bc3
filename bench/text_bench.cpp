// Text: the HUD load of workloads.h (2,000 strings of 17 to 25 characters, DejaVu Sans at
// size 16, white, no background, at their places on a 640 x 480 screen) through Text, the
// same through CenterText and the console's Print, and with an opaque background. Each
// iteration draws all the strings; per_string is the time of one. Five repetitions, and
// their best, so that a machine busy with other work shows its quietest run.
// sdl_peer.cpp draws the same strings at the same places with SDL2_ttf.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/core_data.h"
#include "vexlor/console.h"
#include "vexlor/core.h"
#include "vexlor/gfx2d.h"
#include "vexlor/text.h"
#include "workloads.h"

namespace {

using bench::kHeight;
using bench::kWidth;

int gErrorCell = 0;

bool startEngine() {
  static bool started = false;
  if (started) return true;
  setenv("VEXLOR_VIDEO", "headless", 1);
  setenv("VEXLOR_TERMINAL", "off", 1);
  vexlor::FillCoreData();
  vexlor::SetErrorHandler(&gErrorCell);
  if (vexlor::StartEngine(1, kWidth, kHeight, 32, 0, "text") != 0) return false;
  started = true;
  return true;
}

const std::vector<bench::TextLine>& lines() {
  static const std::vector<bench::TextLine> l = bench::textLines(bench::kTextLines);
  return l;
}

// The font and the ink pair; a background ink of 0 is "no background colour".
void useFont(std::uint32_t background, bool opaque) {
  vexlor::SetTextFont(bench::kTextFace);
  vexlor::SetTextSize(bench::kTextSize);
  if (opaque) vexlor::SetTextOpaque();
  else vexlor::SetTextTransparent();
  vexlor::Ink(0xFFFFFFFF, background);
  vexlor::Cls(0xFF000000);
}

void perString(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * bench::kTextLines);
  state.counters["per_string"] = benchmark::Counter(
      bench::kTextLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (gErrorCell) state.SkipWithError("runtime error");
}

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_Text(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  useFont(0, false);
  for (auto _ : state)
    for (const bench::TextLine& l : lines()) vexlor::Text(l.x, l.y, l.text.c_str());
  perString(state);
}
BENCHMARK(BM_Text)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best);

void BM_CenterText(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  useFont(0, false);
  for (auto _ : state)
    for (const bench::TextLine& l : lines()) vexlor::CenterText(l.x + 100, l.y, l.text.c_str());
  perString(state);
}
BENCHMARK(BM_CenterText)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best);

// Opaque cells in the background ink: the colours are in the glyph texture then.
void BM_TextOpaque(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  useFont(0xFF203060, true);
  for (auto _ : state)
    for (const bench::TextLine& l : lines()) vexlor::Text(l.x, l.y, l.text.c_str());
  perString(state);
  useFont(0, false);
}
BENCHMARK(BM_TextOpaque)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best);

// The console: line after line from the top, back to the top before the screen would
// scroll (scrolling is a copy of the screen, not text).
void BM_Print(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no engine");
  useFont(0, false);
  vexlor::CoreData* core = vexlor::GetCoreData();
  for (auto _ : state) {
    for (const bench::TextLine& l : lines()) {
      if (core->printCursorY > kHeight - 40) core->printCursorY = 0;
      vexlor::Print(l.text.c_str());
    }
  }
  perString(state);
}
BENCHMARK(BM_Print)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("best", best);

}  // namespace

BENCHMARK_MAIN();
