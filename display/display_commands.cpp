// Display queries and commands: sizes, mode checks and lists, graphics-card queries,
// frame rate, gamma, render-state switches and the locked back buffer.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/result_list.h"
#include "display/display_module.h"
#include "vexlor/display.h"

namespace vexlor {

namespace os = platform::os;

namespace {

// Only the first adapter's modes are used; null when no adapter was found, so callers report zero
// or nothing.
const std::vector<gpu::DisplayMode>* adapterModes() {
  const DisplayState& s = displayState();
  return s.adapters.empty() ? nullptr : &s.adapters[0].modes;
}

// Uses the core's allocator when it has one bound, so strings come from the same allocator the
// core uses.
void allocString(char** slot, unsigned size) {
  const CoreData* cd = displayState().core;
  if (cd && cd->AllocString)
    cd->AllocString(slot, size);
  else
    AllocString(slot, size);
}

// Without a device the render state is silently ignored.
void setState(gpu::RenderState state, int value) {
  if (gpu::Device* d = displayState().device.get())
    d->setRenderState(state, static_cast<std::uint32_t>(value));
}

}  // namespace

int DisplayWidth() {
  const CoreData* cd = displayState().core;
  // Reads the size the core holds, not the size stored in the display state.
  return cd ? cd->displayWidth : 0;
}

int DisplayHeight() {
  const CoreData* cd = displayState().core;
  return cd ? cd->displayHeight : 0;
}

int DisplayDepth() { return displayState().displayDepth; }

// Only depths 16 and 32 are accepted; 32 also matches the 24-bit R8G8B8 format. Example: 800, 600,
// 32 returns 1 when an 800x600 X8R8G8B8 mode is listed.
int CheckDisplayMode(int width, int height, int depth) {
  const auto* modes = adapterModes();
  if (!modes || (depth != 16 && depth != 32)) return 0;
  for (const gpu::DisplayMode& m : *modes) {
    if (int(m.width) != width || int(m.height) != height) continue;
    const gpu::Format f = m.format;
    const bool sixteen = f == gpu::Format::R5G6B5 || f == gpu::Format::X1R5G5B5 ||
                         f == gpu::Format::A1R5G5B5;
    const bool thirtyTwo = f == gpu::Format::X8R8G8B8 || f == gpu::Format::A8R8G8B8 ||
                           f == gpu::Format::R8G8B8;
    if ((depth == 16 && sixteen) || (depth == 32 && thirtyTwo)) return 1;
  }
  return 0;
}

int DisplayModeCount() {
  const auto* modes = adapterModes();
  return modes ? int(modes->size()) : 0;
}

void DisplayModeText(int index, char* buffer, int size) {
  const auto* modes = adapterModes();
  // A null or empty buffer, or an index out of range, leaves the buffer untouched.
  if (!buffer || size < 1) return;
  if (!modes || index < 0 || index >= int(modes->size())) return;
  const gpu::DisplayMode& m = (*modes)[std::size_t(index)];
  const gpu::Format f = m.format;
  // Every format other than the three 24/32-bit ones is reported as 16, and snprintf truncates to
  // `size`; a 1024x768 X8R8G8B8 mode gives "1024 x 768 x 32".
  const long depth = (f == gpu::Format::R8G8B8 || f == gpu::Format::A8R8G8B8 ||
                      f == gpu::Format::X8R8G8B8)
                         ? 32
                         : 16;
  std::snprintf(buffer, std::size_t(size), "%ld x %ld x %ld", long(m.width), long(m.height),
                depth);
}

int AdapterCount() { return int(displayState().adapters.size()); }

char* CurrentGraphicsCard(char* oldString) {
  // The old string goes back to the allocator with size 0 before a new one of the name's length
  // plus its terminator is made.
  if (oldString) allocString(&oldString, 0);
  const std::string& name = displayState().cardName;
  char* out = nullptr;
  allocString(&out, unsigned(name.size() + 1));
  if (!out) {
    RaiseRuntimeError(101);
    return nullptr;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return out;
}

void ListDisplayModes() {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  const auto* source = adapterModes();
  if (!cd || !source) return;

  // One entry per size and depth: the last of each group stays.
  std::vector<gpu::DisplayMode> modes = *source;
  // Each earlier duplicate is marked by zeroing its size: for 800x600 R5G6B5 followed by 800x600
  // X1R5G5B5, both 16 deep, the first is zeroed.
  for (std::size_t i = 0; i < modes.size(); ++i) {
    for (std::size_t j = i + 1; j < modes.size(); ++j) {
      if (modes[j].width == modes[i].width && modes[j].height == modes[i].height &&
          formatDepth(modes[j].format) == formatDepth(modes[i].format)) {
        modes[i].width = modes[i].height = 0;
        break;
      }
    }
  }
  ResultListData& list = cd->ResultList;
  list.hasValues = true;
  list.hasStrings = true;
  // The counting pass uses the same filter as the filling pass below, so exactly `wanted` items
  // are written into the reserved list.
  int wanted = 0;
  for (const gpu::DisplayMode& m : modes)
    if (m.width != 0 && m.height != 0 && formatDepth(m.format) > 15) ++wanted;
  if (!reserveResults(*cd, wanted)) {
    RaiseRuntimeError(101);
    return;
  }
  int filled = 0;
  for (const gpu::DisplayMode& m : modes) {
    const int depth = formatDepth(m.format);
    if (m.width == 0 || m.height == 0 || depth <= 15) continue;
    // Each item holds text such as "800x600x16" plus width, height and depth as values.
    ResultItem& item = list.items[filled++];
    char text[32];
    std::snprintf(text, sizeof text, "%dx%dx%d", int(m.width), int(m.height), depth);
    setResultText(*cd, item, text, 32);
    item.values[0] = int(m.width);
    item.values[1] = int(m.height);
    item.values[2] = depth;
  }
  list.count = filled;
  list.filled = filled > 0;
}

// One text item per adapter, in adapter order, with no numeric values.
void ListGraphicsCards() {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  if (!cd) return;
  ResultListData& list = cd->ResultList;
  list.hasValues = false;
  list.hasStrings = true;
  const int count = int(s.adapters.size());
  if (!reserveResults(*cd, count)) {
    RaiseRuntimeError(101);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const std::string& name = s.adapters[std::size_t(i)].name;
    setResultText(*cd, list.items[i], name.c_str(), unsigned(name.size() + 1));
  }
  list.count = count;
  list.filled = count > 0;
}

int IsHardwareDevice() {
  // Reports 1 only for a hardware (Hal) device; no device or a failed caps query gives 0.
  gpu::Device* d = displayState().device.get();
  if (!d) return 0;
  gpu::Caps caps;
  if (gpu::failed(d->getDeviceCaps(caps))) return 0;
  return caps.deviceType == gpu::DeviceType::Hal ? 1 : 0;
}

int FrameRate() {
  DisplayState& s = displayState();
  // One frame is counted per query, and only when a scene has begun since the last query, so
  // querying more often than frames are drawn does not raise the count.
  if (s.sceneBegunSinceQuery) {
    const std::uint64_t frequency = os::performanceFrequency();
    // Seconds come from the performance counter, or from the millisecond tick count when no
    // frequency is available.
    const double now = frequency ? double(os::performanceCounter()) / double(frequency)
                                 : double(os::tickCount()) * 0.001;
    ++s.framesCounted;
    const double passed = now - s.lastMeasureSeconds;
    // The rate is recomputed only once over a second has passed: 90 frames over 1.5 s give 60; in
    // between the last rate is returned, truncated to an int.
    if (passed > 1.0) {
      s.frameRate = float(double(s.framesCounted) / passed);
      s.framesCounted = 0;
      s.lastMeasureSeconds = now;
    }
    s.sceneBegunSinceQuery = false;
  }
  return int(s.frameRate);
}

void SetGamma(int red, int green, int blue) {
  DisplayState& s = displayState();
  // The values are stored so createDevice() can apply them again to a new device.
  s.gammaRed = red;
  s.gammaGreen = green;
  s.gammaBlue = blue;
  s.gammaSet = true;
  gpu::GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    // 16-bit arithmetic: values above 257 wrap, as programs tuned for it expect.
    ramp.red[i] = std::uint16_t(unsigned(i) * unsigned(red));
    ramp.green[i] = std::uint16_t(unsigned(i) * unsigned(green));
    ramp.blue[i] = std::uint16_t(unsigned(i) * unsigned(blue));
  }
  if (s.device) s.device->setGammaRamp(0, 0, ramp);
}

void GetGamma(int* red, int* green, int* blue) {
  const DisplayState& s = displayState();
  // The error is reported, yet every non-null pointer is still filled.
  if (!red || !green || !blue) ShowErrorMessage("Invalid pointers passed to GetGamma");
  if (red) *red = s.gammaRed;
  if (green) *green = s.gammaGreen;
  if (blue) *blue = s.gammaBlue;
}

void SetDither(int value) { setState(gpu::RenderState::DitherEnable, value); }
void SetShadeMode(int value) { setState(gpu::RenderState::ShadeMode, value); }
void SetLighting(int value) { setState(gpu::RenderState::Lighting, value); }
void SetCullMode(int value) { setState(gpu::RenderState::CullMode, value); }
void SetSpecular(int value) { setState(gpu::RenderState::SpecularEnable, value); }
// The value comes first and the state second; the state number goes to the device unchecked.
void SetRenderStateValue(int value, int state) {
  setState(static_cast<gpu::RenderState>(static_cast<std::uint32_t>(state)), value);
}

void LockBackbuffer() {
  DisplayState& s = displayState();
  // Only one lock at a time; a second call while locked does nothing.
  if (s.lockedSurface || !s.device) return;
  gpu::Surface* surface = nullptr;
  if (gpu::failed(s.device->getBackBuffer(0, 0, &surface)) || !surface) return;
  // The adopted reference releases the surface on any early return; it moves into the display
  // state only after the lock succeeds.
  auto held = gpu::Ref<gpu::Surface>::adopt(surface);
  gpu::SurfaceDesc desc;
  held->getDesc(desc);
  gpu::LockedRect locked;
  if (gpu::failed(held->lockRect(locked, nullptr, gpu::kLockNoSysLock))) return;
  s.lockedSurface = std::move(held);
  s.lockedBits = locked.bits;
  s.lockedWidth = int(desc.width);
  s.lockedHeight = int(desc.height);
  s.lockedDepth = formatDepth(desc.format);
  s.lockedPitch = locked.pitch;
}

void UnlockBackbuffer() { display::unlockBackbuffer(); }

// Every field is reset, so the Backbuffer queries return -1 after unlocking.
void display::unlockBackbuffer() {
  DisplayState& s = displayState();
  if (!s.lockedSurface) return;
  s.lockedSurface->unlockRect();
  s.lockedSurface.reset();
  s.lockedBits = nullptr;
  s.lockedWidth = s.lockedHeight = s.lockedDepth = s.lockedPitch = 0;
}

// Each query returns -1 while no back buffer is locked.
std::intptr_t BackbufferPointer() {
  const DisplayState& s = displayState();
  return s.lockedSurface ? reinterpret_cast<std::intptr_t>(s.lockedBits) : -1;
}
int BackbufferWidth() {
  const DisplayState& s = displayState();
  return s.lockedSurface ? s.lockedWidth : -1;
}
int BackbufferHeight() {
  const DisplayState& s = displayState();
  return s.lockedSurface ? s.lockedHeight : -1;
}
int BackbufferDepth() {
  const DisplayState& s = displayState();
  return s.lockedSurface ? s.lockedDepth : -1;
}
int BackbufferPitch() {
  const DisplayState& s = displayState();
  return s.lockedSurface ? s.lockedPitch : -1;
}

// All four commands raise the same runtime error and change nothing.
void SetEmulationOn() { RaiseRuntimeError(116); }
void SetEmulationOff() { RaiseRuntimeError(116); }
void SetHardwareTransformOn() { RaiseRuntimeError(116); }
void SetHardwareTransformOff() { RaiseRuntimeError(116); }

}  // namespace vexlor
