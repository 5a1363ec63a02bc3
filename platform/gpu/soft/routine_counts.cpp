/*
 * Keeps a running draw total per pixel routine. When the gpu topic is listed, it also keeps a
 * window of per-routine and per-shader counts that report prints to standard error and then
 * clears.
 */
#include "platform/gpu/soft/routine_counts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/soft/pixel_pipeline.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu::soft {

bool debugTopic(const char* topic) {
  const char* list = std::getenv("VEXLOR_DEBUG");
  if (!list) return false;
  const std::size_t n = std::strlen(topic);
  // Matches whole words only: a list of "shade, gpu" matches gpu, but "gpus" would not.
  for (const char* p = list; *p;) {
    while (*p == ',' || *p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ',' && *end != ' ') ++end;
    if (std::size_t(end - p) == n && std::strncmp(p, topic, n) == 0) return true;
    p = end;
  }
  return false;
}

RoutineCounts::RoutineCounts() : reporting_(debugTopic("gpu")) {
  if (reporting_) since_ = os::tickCount();
}

RoutineCounts::~RoutineCounts() {
  if (reporting_) report(os::tickCount());
}

void RoutineCounts::countForReport(int routine) {
  ++window_[routine];
  const std::uint32_t now = os::tickCount();
  // Unsigned subtraction stays right across a wrap of the millisecond clock. A report fires only
  // on a draw, so a quiet stretch is folded into the next report's span.
  if (now - since_ >= 1000) report(now);
}

void RoutineCounts::countShaderForReport(const void* shader, bool pixel, int instructions) {
  for (ShaderDraws& s : shaders_)
    if (s.shader == shader) {
      ++s.draws;
      return;
    }
  // Shaders are told apart by address alone, found by a linear search.
  shaders_.push_back({shader, pixel, instructions, 1});
}

void RoutineCounts::report(std::uint32_t now) {
  std::uint64_t all = 0;
  std::string line;
  const auto routines = pixelRoutines();
  for (std::size_t i = 0; i < routines.size(); ++i) {
    if (!window_[i]) continue;
    all += window_[i];
    line += ", " + std::string(routines[i].name) + " " + std::to_string(window_[i]);
  }
  for (const ShaderDraws& s : shaders_)
    line += std::string(", ") + (s.pixel ? "pixel" : "vertex") + " shader of " + std::to_string(s.instructions) +
            " instruction" + (s.instructions == 1 ? "" : "s") + " " + std::to_string(s.draws);
  // No line is printed when no routine draw was counted, though the shader entries are still
  // cleared.
  if (all) {
    std::fprintf(stderr, "vexlor gpu: %.2f s, %llu draw%s%s\n", double(now - since_) / 1000.0,
                 static_cast<unsigned long long>(all), all == 1 ? "" : "s", line.c_str());
  }
  shaders_.clear();
  window_.fill(0);
  since_ = now;
}

}  // namespace vexlor::platform::gpu::soft
