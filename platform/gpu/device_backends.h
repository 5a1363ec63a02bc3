// The device implementations this build has, and the choice among them. VEXLOR_GPU names
// one at start-up, the way VEXLOR_VIDEO names the window backend; "soft", the software
// rasterizer, is the only one so far and the default. A hardware device joins by
// implementing Device and StateBlock and adding its row to the table.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

class Device;
class Graphics;

// What the adapter hands an implementation when it makes a device.
struct DeviceCreation {
  Graphics* graphics = nullptr;  // the creator; the device keeps a reference
  std::uintptr_t focusWindow = 0;
  std::uint32_t behaviorFlags = 0;
  DisplayMode desktop;
};

struct DeviceBackend {
  const char* name;         // the value of VEXLOR_GPU that picks it
  const char* description;  // what the adapter identifier calls it
  Caps (*caps)();
  // Makes a device and its swap chain, completing params as Graphics::createDevice says.
  Result (*create)(const DeviceCreation& how, PresentParameters& params, Device** out);
};

std::span<const DeviceBackend> deviceBackends();

// The backend a value of VEXLOR_GPU picks: the default for null or an empty value. For a
// name no backend has, the default too, with a sentence for the user in `note` (left
// empty otherwise).
const DeviceBackend& chooseDeviceBackend(const char* value, std::string& note);

// The backend in use, chosen from VEXLOR_GPU on first use; the note about an unknown name
// goes to standard error once.
const DeviceBackend& deviceBackend();

}  // namespace vexlor::platform::gpu
