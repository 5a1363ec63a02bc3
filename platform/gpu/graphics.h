// The graphics system: one adapter, its display modes, caps and format checks, and device
// creation. The device implementation behind the adapter is the one VEXLOR_GPU chose
// (device_backends.h); the adapter answers for it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"

namespace vexlor::platform::gpu {

class Device;
struct DeviceBackend;

// Process-wide adapter settings, read when a graphics system is created (and, for the
// device creation result, at each creation). Tests replace them; resetAdapterSettings()
// goes back to the defaults.
struct AdapterSettings {
  // Replaces the mode list of every format (entries of other formats are ignored).
  std::optional<std::vector<DisplayMode>> modes;
  // Replaces the desktop mode (default: the screen's size, 60 Hz, X8R8G8B8).
  std::optional<DisplayMode> desktop;
  // Whether hardware vertex processing may be asked for.
  bool hardwareVertexProcessing = true;
  // A failure every device creation reports instead of creating (kOk: none).
  Result createDeviceResult = kOk;
};
AdapterSettings& adapterSettings();
void resetAdapterSettings();

// The default modes for a format on a screen of the given size.
std::vector<DisplayMode> defaultDisplayModes(Format format, int screenWidth, int screenHeight);

class Graphics final : public RefCounted {
 public:
  // Null for a version number other than kSdkVersion.
  static Graphics* create(std::uint32_t sdkVersion);

  std::uint32_t getAdapterCount() const { return 1; }
  Result getAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                              AdapterIdentifier& out) const;
  std::uint32_t getAdapterModeCount(std::uint32_t adapter, Format format) const;
  Result enumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                          DisplayMode& out) const;
  Result getAdapterDisplayMode(std::uint32_t adapter, DisplayMode& out) const;
  Result getDeviceCaps(std::uint32_t adapter, DeviceType type, Caps& out) const;
  Result checkDeviceType(std::uint32_t adapter, DeviceType type, Format displayFormat,
                         Format backBufferFormat, bool windowed) const;
  // Can a resource of this type and usage be made in `checkFormat`?
  Result checkDeviceFormat(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                           std::uint32_t usage, ResourceType resourceType,
                           Format checkFormat) const;
  // Can this depth-stencil format be used with this render-target format?
  Result checkDepthStencilMatch(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                                Format renderTargetFormat, Format depthStencilFormat) const;

  // Creates a device. Zero back-buffer sizes in windowed mode take the window's client
  // size, an unknown format the desktop's, a zero count 1; the parameters are updated.
  Result createDevice(std::uint32_t adapter, DeviceType type, std::uintptr_t focusWindow,
                      std::uint32_t behaviorFlags, PresentParameters& params, Device** out);

  // The device implementation this adapter creates.
  const DeviceBackend& backend() const { return *backend_; }

 private:
  explicit Graphics(const DeviceBackend& backend) : backend_(&backend) {}
  const DeviceBackend* backend_;
  std::vector<DisplayMode> modes_;
  DisplayMode desktop_;
};

}  // namespace vexlor::platform::gpu
