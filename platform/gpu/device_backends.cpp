/*
 * Holds a fixed table of device backends and chooses one by name. A null, empty or unknown name
 * falls back to the first row, and an unknown name also gets a note that lists every known name.
 * deviceBackend() makes the choice once per process from VEXLOR_GPU.
 */
#include "platform/gpu/device_backends.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/soft/software_device.h"

namespace vexlor::platform::gpu {

namespace {

// The first row is the default.
const DeviceBackend kBackends[] = {
    {"soft", "Vexlor Software Rasterizer", soft::softwareCaps, soft::createSoftwareDevice},
};

}  // namespace

std::span<const DeviceBackend> deviceBackends() { return kBackends; }

const DeviceBackend& chooseDeviceBackend(const char* value, std::string& note) {
  note.clear();
  if (!value || !*value) return kBackends[0];
  for (const DeviceBackend& b : kBackends)
    if (std::strcmp(b.name, value) == 0) return b;
  std::string known;
  // Joins the names with ", ". With the single-row table the note therefore lists just "soft".
  for (const DeviceBackend& b : kBackends) known += (known.empty() ? "" : ", ") + std::string(b.name);
  note = "VEXLOR_GPU=" + std::string(value) + " names no graphics device of this build (it has: " + known +
         "); using " + kBackends[0].name;
  return kBackends[0];
}

const DeviceBackend& deviceBackend() {
  // The lambda initialises a function-local static, so it runs once, thread-safely. The
  // environment is read and any note printed only on the first call.
  static const DeviceBackend& chosen = []() -> const DeviceBackend& {
    std::string note;
    const DeviceBackend& b = chooseDeviceBackend(std::getenv("VEXLOR_GPU"), note);
    if (!note.empty()) std::fprintf(stderr, "vexlor: %s\n", note.c_str());
    return b;
  }();
  return chosen;
}

}  // namespace vexlor::platform::gpu
