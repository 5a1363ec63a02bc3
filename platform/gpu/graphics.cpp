/*
 * Models a single adapter. Graphics::create takes its desktop mode and mode list from the
 * process-wide AdapterSettings, or builds them from the screen size, and keeps the backend
 * deviceBackend() chose. Every query answers only for adapter 0 and, where a device type is given,
 * only for Hal. The format checks rest on the pixel_format predicates. createDevice validates the
 * request against the settings and the mode list, then passes it to the backend's create function
 * together with the desktop mode.
 */
#include "platform/gpu/graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/device.h"
#include "platform/gpu/device_backends.h"
#include "platform/gpu/pixel_format.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu {

// A function-local static, so the settings exist on first use. Whatever tests write through the
// reference is seen by every later create and createDevice.
AdapterSettings& adapterSettings() {
  static AdapterSettings settings;
  return settings;
}

void resetAdapterSettings() { adapterSettings() = AdapterSettings{}; }

// Adds each row that fits inside the screen at 60 Hz, and again at 75 Hz when crt is set. The
// screen's own size is added at 60 Hz only if no row matched it. For 1366x768, that row matches,
// and 1152x864 and 1280x800 are skipped on height. For 1600x1000, no row matches, so 1600x1000 is
// appended last.
std::vector<DisplayMode> defaultDisplayModes(Format format, int screenWidth, int screenHeight) {
  std::vector<DisplayMode> out;
  // Like a typical flat panel: 32-bit and 16-bit modes, none in the other formats.
  if (format != Format::X8R8G8B8 && format != Format::R5G6B5) return out;
  struct Size { int w, h; bool crt; };
  static constexpr Size kSizes[] = {
      {640, 480, true},    {720, 480, false},   {800, 600, true},    {1024, 768, true},
      {1152, 864, true},   {1280, 720, false},  {1280, 768, false},  {1280, 800, false},
      {1280, 960, true},   {1280, 1024, true},  {1360, 768, false},  {1366, 768, false},
      {1440, 900, false},  {1600, 900, false},  {1600, 1200, false}, {1680, 1050, false},
      {1920, 1080, false}, {1920, 1200, false}, {2560, 1440, false}, {3840, 2160, false}};
  bool screenListed = false;
  for (const Size& s : kSizes) {
    if (s.w > screenWidth || s.h > screenHeight) continue;
    if (s.w == screenWidth && s.h == screenHeight) screenListed = true;
    out.push_back({std::uint32_t(s.w), std::uint32_t(s.h), 60, format});
    // The older 4:3 and 5:4 sizes also come at 75 Hz, so one size has several rates.
    if (s.crt) out.push_back({std::uint32_t(s.w), std::uint32_t(s.h), 75, format});
  }
  // A zero or negative screen size adds no extra entry.
  if (!screenListed && screenWidth > 0 && screenHeight > 0)
    out.push_back({std::uint32_t(screenWidth), std::uint32_t(screenHeight), 60, format});
  return out;
}

Graphics* Graphics::create(std::uint32_t sdkVersion) {
  if (sdkVersion != kSdkVersion) return nullptr;
  auto* g = new Graphics(deviceBackend());
  const AdapterSettings& s = adapterSettings();
  int sw = os::screenWidth(), sh = os::screenHeight();
  // Sizes are clamped to at least 1, so a screen that reports zero still gives a nonzero desktop
  // mode.
  g->desktop_ = s.desktop ? *s.desktop
                          : DisplayMode{std::uint32_t(std::max(sw, 1)), std::uint32_t(std::max(sh, 1)),
                                        60, Format::X8R8G8B8};
  // An override list is taken whole, whatever its formats; every query filters by format
  // afterwards.
  if (s.modes) {
    g->modes_ = *s.modes;
  } else {
    // The sizes come from desktop_, so an overridden desktop also bounds the default modes. Of
    // these six formats, only X8R8G8B8 and R5G6B5 add entries.
    for (Format f : {Format::X8R8G8B8, Format::A8R8G8B8, Format::X1R5G5B5, Format::A1R5G5B5,
                     Format::R5G6B5, Format::A2R10G10B10}) {
      auto m = defaultDisplayModes(f, int(g->desktop_.width), int(g->desktop_.height));
      g->modes_.insert(g->modes_.end(), m.begin(), m.end());
    }
  }
  return g;
}

Result Graphics::getAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                                      AdapterIdentifier& out) const {
  if (adapter != 0) return kInvalidCall;
  out = AdapterIdentifier{};
  std::strncpy(out.driver, "vexlor_gpu", sizeof out.driver - 1);
  std::strncpy(out.description, backend_->description, sizeof out.description - 1);
  std::strncpy(out.deviceName, "\\\\.\\DISPLAY1", sizeof out.deviceName - 1);
  return kOk;
}

// Applies the same format filter as enumAdapterModes, so every index below this count is one that
// enumAdapterModes accepts.
std::uint32_t Graphics::getAdapterModeCount(std::uint32_t adapter, Format format) const {
  if (adapter != 0) return 0;
  return std::uint32_t(std::count_if(modes_.begin(), modes_.end(),
                                     [&](const DisplayMode& m) { return m.format == format; }));
}

Result Graphics::enumAdapterModes(std::uint32_t adapter, Format format, std::uint32_t mode,
                                  DisplayMode& out) const {
  if (adapter != 0) return kInvalidCall;
  std::uint32_t i = 0;
  for (const DisplayMode& m : modes_) {
    if (m.format != format) continue;
    // i counts only entries of the requested format, so mode indexes that filtered sequence in
    // list order.
    if (i++ == mode) {
      out = m;
      return kOk;
    }
  }
  return kInvalidCall;
}

Result Graphics::getAdapterDisplayMode(std::uint32_t adapter, DisplayMode& out) const {
  if (adapter != 0) return kInvalidCall;
  out = desktop_;
  return kOk;
}

Result Graphics::getDeviceCaps(std::uint32_t adapter, DeviceType type, Caps& out) const {
  if (adapter != 0 || type != DeviceType::Hal) return kInvalidCall;
  out = backend_->caps();
  return kOk;
}

Result Graphics::checkDeviceType(std::uint32_t adapter, DeviceType type, Format displayFormat,
                                 Format backBufferFormat, bool windowed) const {
  if (adapter != 0) return kInvalidCall;
  if (type != DeviceType::Hal) return kNotAvailable;
  // A8R8G8B8 is refused as a display format here, although the format table marks it kDisplay.
  if (!isDisplayFormat(displayFormat) || displayFormat == Format::A8R8G8B8) return kNotAvailable;
  // An unknown back-buffer format passes only in windowed mode.
  if (backBufferFormat == Format::Unknown && windowed) return kOk;
  // Otherwise the back buffer must be a render-target format with the same formatBits as the
  // display format.
  if (!isRenderTargetFormat(backBufferFormat) || formatBits(backBufferFormat) != formatBits(displayFormat))
    return kNotAvailable;
  return kOk;
}

Result Graphics::checkDeviceFormat(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                                   std::uint32_t usage, ResourceType resourceType,
                                   Format checkFormat) const {
  if (adapter != 0) return kInvalidCall;
  if (type != DeviceType::Hal || !isDisplayFormat(adapterFormat)) return kNotAvailable;
  // Depth-stencil usage is tested first and overrides any render-target bit; only surfaces and
  // plain textures qualify.
  if (usage & kUsageDepthStencil) {
    return isDepthFormat(checkFormat) &&
                   (resourceType == ResourceType::Surface || resourceType == ResourceType::Texture)
               ? kOk : kNotAvailable;
  }
  if (usage & kUsageRenderTarget) {
    // R8G8B8 is a render-target format in the table, but it is refused here for render-target
    // usage.
    if (!isRenderTargetFormat(checkFormat) || checkFormat == Format::R8G8B8) return kNotAvailable;
    return kOk;
  }
  // With neither usage bit set, the resource type decides. Any type not listed below is never
  // available.
  switch (resourceType) {
    case ResourceType::Texture: case ResourceType::CubeTexture: case ResourceType::Surface:
      return isTextureFormat(checkFormat) ? kOk : kNotAvailable;
    case ResourceType::VertexBuffer:
      return checkFormat == Format::VertexData ? kOk : kNotAvailable;
    case ResourceType::IndexBuffer:
      return checkFormat == Format::Index16 || checkFormat == Format::Index32 ? kOk : kNotAvailable;
    default: return kNotAvailable;
  }
}

Result Graphics::checkDepthStencilMatch(std::uint32_t adapter, DeviceType type,
                                        Format adapterFormat, Format renderTargetFormat,
                                        Format depthStencilFormat) const {
  if (adapter != 0) return kInvalidCall;
  if (type != DeviceType::Hal || !isDisplayFormat(adapterFormat)) return kNotAvailable;
  if (!isRenderTargetFormat(renderTargetFormat) || !isDepthFormat(depthStencilFormat))
    return kNotAvailable;
  return kOk;
}

Result Graphics::createDevice(std::uint32_t adapter, DeviceType type, std::uintptr_t focusWindow,
                              std::uint32_t behaviorFlags, PresentParameters& params,
                              Device** out) {
  // out is cleared before any other check, so every later failure leaves the caller a null device.
  if (!out) return kInvalidCall;
  *out = nullptr;
  if (adapter != 0) return kInvalidCall;
  if (type != DeviceType::Hal) return kNotAvailable;
  const AdapterSettings& settings = adapterSettings();
  // An injected failure from the settings is returned before the flags or parameters are
  // validated.
  if (settings.createDeviceResult != kOk) return settings.createDeviceResult;
  // Exactly one vertex-processing flag must be set. No flag, or software together with hardware,
  // masks to a value equal to none of the three, and the call fails.
  std::uint32_t vp = behaviorFlags & (kCreateSoftwareVertexProcessing |
                                      kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing);
  if (vp != kCreateSoftwareVertexProcessing && vp != kCreateHardwareVertexProcessing &&
      vp != kCreateMixedVertexProcessing)
    return kInvalidCall;
  // Hardware and mixed processing both need hardwareVertexProcessing in the settings.
  if (vp != kCreateSoftwareVertexProcessing && !settings.hardwareVertexProcessing)
    return kInvalidCall;
  if (!focusWindow && !params.deviceWindow) return kInvalidCall;
  // Full screen needs a listed mode with the back buffer's width and height and the same
  // formatBits; the refresh rate is not compared.
  if (!params.windowed) {
    // Full screen needs a listed mode.
    bool listed = std::any_of(modes_.begin(), modes_.end(), [&](const DisplayMode& m) {
      return m.width == params.backBufferWidth && m.height == params.backBufferHeight &&
             formatBits(m.format) == formatBits(params.backBufferFormat);
    });
    if (!listed) return kInvalidCall;
  }
  // The backend completes params and sets *out. DeviceCreation gives it this adapter as creator,
  // the window, the flags and the desktop mode.
  return backend_->create(DeviceCreation{this, focusWindow, behaviorFlags, desktop_}, params, out);
}

}  // namespace vexlor::platform::gpu
