// How many draws each pixel routine took. The totals are there for tests; with gpu among
// the topics of VEXLOR_DEBUG (VEXLOR_DEBUG=gpu) the counts also go to standard error once
// a second, so a slow scene shows which routine it ends up in, with the draws each shader
// took and its instruction count.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vexlor::platform::gpu::soft {

// Is `topic` one of the comma- or space-separated words of VEXLOR_DEBUG?
bool debugTopic(const char* topic);

class RoutineCounts {
 public:
  static constexpr int kMaxRoutines = 16;

  RoutineCounts();
  ~RoutineCounts();  // reports the part of a second left over
  RoutineCounts(const RoutineCounts&) = delete;
  RoutineCounts& operator=(const RoutineCounts&) = delete;

  void count(int routine) {
    ++totals_[routine];
    if (reporting_) countForReport(routine);
  }
  std::uint64_t draws(int routine) const { return totals_[routine]; }
  // A draw through a shader (only kept while reporting). `shader` names it for the second
  // being counted and is never followed.
  void countShader(const void* shader, bool pixel, int instructions) {
    if (reporting_) countShaderForReport(shader, pixel, instructions);
  }

 private:
  void countForReport(int routine);
  void countShaderForReport(const void* shader, bool pixel, int instructions);
  void report(std::uint32_t now);

  bool reporting_ = false;
  std::uint32_t since_ = 0;  // start of the second being counted, in clock milliseconds
  std::array<std::uint64_t, kMaxRoutines> totals_{};
  std::array<std::uint64_t, kMaxRoutines> window_{};
  struct ShaderDraws {
    const void* shader;
    bool pixel;
    int instructions;
    std::uint64_t draws;
  };
  std::vector<ShaderDraws> shaders_;  // of the second being counted, in the order first drawn
};

}  // namespace vexlor::platform::gpu::soft
