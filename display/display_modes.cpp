// Setting a display mode: checking the request, finding a listed mode (a larger one
// when the exact size is missing), the present settings and depth-stencil format,
// creating the device, and fitting the window to the mode.
#include <cstring>

#include "display/display_module.h"
#include "vexlor/display.h"

namespace vexlor {

namespace os = platform::os;

namespace display {

namespace {

// Depth-stencil candidates, best first; colour formats are in the list too and are
// simply refused by the format checks.
constexpr std::uint32_t kDepthCandidates[] = {75, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                              29, 30, 40, 41, 50, 51, 52, 60, 61, 62,
                                              63, 64, 70, 71, 73, 80, 77, 79};

constexpr std::uint32_t kHardwareVertices = gpu::kCreateHardwareVertexProcessing;
constexpr std::uint32_t kSoftwareVertices = gpu::kCreateSoftwareVertexProcessing;

// The static empty list lets callers loop over nothing when there is no adapter, and the returned
// reference stays valid.
const std::vector<gpu::DisplayMode>& modeList() {
  static const std::vector<gpu::DisplayMode> kNone;
  const DisplayState& s = displayState();
  return s.adapters.empty() ? kNone : s.adapters[0].modes;
}

// Replaces the device: an open scene is ended and the old device released before the new one is
// made, so both never exist at once.
bool createDevice() {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  gpu::DisplayMode current;
  s.graphics->getAdapterDisplayMode(0, current);
  if (s.device && s.sceneOpen) s.device->endScene();
  s.sceneOpen = false;
  s.device.reset();
  s.settings.deviceWindow = s.mainWindow;
  if (cd) cd->softwareVertexFallback = 0;

  gpu::Device* device = nullptr;
  // The parameters are copied again before the retry, so the software attempt starts from the
  // stored settings rather than from what the first attempt left; the ones that succeed are stored
  // back.
  gpu::PresentParameters params = s.settings;
  gpu::Result r = s.graphics->createDevice(0, gpu::DeviceType::Hal, s.mainWindow,
                                           s.vertexProcessing, params, &device);
  if (gpu::failed(r)) {
    params = s.settings;
    r = s.graphics->createDevice(0, gpu::DeviceType::Hal, s.mainWindow, kSoftwareVertices,
                                 params, &device);
    // The fallback is recorded in the core only when the software retry is the one that worked.
    if (gpu::succeeded(r) && cd) cd->softwareVertexFallback = 1;
  }
  if (gpu::failed(r) || !device) {
    ShowErrorMessage("Unable to create device");
    // Each of three known results raises its own runtime error; any other failure gives only the
    // message.
    if (r == gpu::kInvalidCall)
      RaiseRuntimeError(1511);
    else if (r == gpu::kNotAvailable)
      RaiseRuntimeError(1512);
    else if (r == gpu::kOutOfVideoMemory)
      RaiseRuntimeError(1513);
    return false;
  }
  s.device = gpu::Ref<gpu::Device>::adopt(device);
  s.settings = params;

  // An embedded display makes the core's main window follow the device window.
  if (s.embedded && cd) cd->mainWindow = s.mainWindow;
  gpu::Device& d = *s.device;
  const auto linear = static_cast<std::uint32_t>(gpu::TextureFilter::Linear);
  // Every new device starts from the same states: linear filtering on sampler 0, dithering, depth
  // test, Gouraud shading, lighting, no specular, no culling and a fixed ambient value.
  d.setSamplerState(0, gpu::SamplerState::MagFilter, linear);
  d.setSamplerState(0, gpu::SamplerState::MinFilter, linear);
  d.setSamplerState(0, gpu::SamplerState::MipFilter, linear);
  d.setRenderState(gpu::RenderState::DitherEnable, 1);
  d.setRenderState(gpu::RenderState::ZEnable, 1);
  d.setRenderState(gpu::RenderState::ShadeMode,
                   static_cast<std::uint32_t>(gpu::ShadeMode::Gouraud));
  d.setRenderState(gpu::RenderState::SpecularEnable, 0);
  d.setRenderState(gpu::RenderState::Lighting, 1);
  d.setRenderState(gpu::RenderState::CullMode, static_cast<std::uint32_t>(gpu::Cull::None));
  d.setRenderState(gpu::RenderState::Ambient, 0xFF323232u);
  // A ramp the program chose outlives the device it was first given to.
  if (s.gammaSet) SetGamma(s.gammaRed, s.gammaGreen, s.gammaBlue);
  // A display hosted in a parent window is not cleared.
  if (!cd || !cd->parentWindow) ClearScreen(0, 0, 0);
  return true;
}

bool setup() {
  DisplayState& s = displayState();
  if (!s.graphics) {
    ShowErrorMessage("Invalid D3D pointer for Setup ( )");
    // Without the graphics object no device can be made.
    RaiseRuntimeError(1510);
    return false;
  }
  // The back buffer takes the chosen mode's size: a request for 800x600 served by a 1024x768 mode
  // has excess 224 and 168, giving 1024x768.
  const std::uint32_t width = std::uint32_t(s.displayWidth + s.excessX);
  const std::uint32_t height = std::uint32_t(s.displayHeight + s.excessY);
  // Settings are rebuilt from defaults on every call, so nothing from an earlier mode carries
  // over.
  s.settings = gpu::PresentParameters{};
  s.haveSettings = true;
  gpu::PresentParameters& p = s.settings;
  p.backBufferWidth = width;
  p.backBufferHeight = height;
  p.backBufferCount = 1;
  p.multiSampleType = gpu::MultiSample::None;
  p.swapEffect = gpu::SwapEffect::Copy;  // the back buffer keeps its drawing between frames
  p.enableAutoDepthStencil = true;
  // Dots, point reads, circles, LockPixels and the back-buffer lock all lock the back
  // buffer; on one that refuses they would draw nothing and report nothing. Our device
  // keeps the back buffer in memory, so it is made lockable whatever the request (which
  // stays stored as it was made).
  p.flags = gpu::kPresentFlagLockableBackBuffer;
  p.fullScreenRefreshRate = 0;
  p.presentationInterval = presentationInterval();
  if (s.windowed) {
    // Our adapter needs no vendor-specific clipping or multisampling variant here.
    p.windowed = true;
    // A windowed back buffer uses the desktop's format.
    p.backBufferFormat = s.desktop.format;
  } else {
    p.windowed = false;
    // Full screen defaults to R8G8B8; the last listed mode of the exact back-buffer size and
    // requested depth replaces it.
    p.backBufferFormat = gpu::Format::R8G8B8;
    for (const gpu::DisplayMode& m : modeList())
      if (m.width == width && m.height == height && formatDepth(m.format) == s.displayDepth)
        p.backBufferFormat = m.format;
  }

  s.depthStencilFormat = gpu::Format::Unknown;
  // The first candidate the adapter accepts both as a depth-stencil surface and alongside the
  // back-buffer format wins.
  for (std::uint32_t candidate : kDepthCandidates) {
    const auto f = static_cast<gpu::Format>(candidate);
    if (gpu::succeeded(s.graphics->checkDeviceFormat(0, gpu::DeviceType::Hal, s.desktop.format,
                                                     gpu::kUsageDepthStencil,
                                                     gpu::ResourceType::Surface, f)) &&
        gpu::succeeded(s.graphics->checkDepthStencilMatch(0, gpu::DeviceType::Hal,
                                                          s.desktop.format, p.backBufferFormat,
                                                          f))) {
      s.depthStencilFormat = f;
      break;
    }
  }
  // With none found the device is still created; the depth format stays Unknown, and ClearScreen
  // then skips the depth clear.
  if (s.depthStencilFormat == gpu::Format::Unknown)
    ShowErrorMessage("Failed to find valid stencil buffer");
  p.autoDepthStencilFormat = s.depthStencilFormat;

  return createDevice();
}

void fitWindow(int width, int height) {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  const os::WindowHandle w = s.mainWindow;
  if (!cd || !os::isWindow(w)) return;
  // The window's icon is remembered before its size changes.
  s.rememberedIcon = os::windowIcon(w);
  const bool hosted = cd->parentWindow != 0;
  switch (cd->windowMode) {
    case 1:
      // The frame size is measured only on the first mode set and reused afterwards.
      if (s.modeSets == 0) {
        // Outer size less client size: the window may not have the display's size yet
        // (an embedding window, or one a program supplied).
        const os::Rect outer = os::windowRect(w);
        const os::Rect client = os::clientRect(w);
        s.measuredFrameWidth = outer.width() - client.width();
        s.measuredFrameHeight = outer.height() - client.height();
      }
      // A window hosted by a parent keeps its size; otherwise the outer size is the display size
      // plus the measured frame.
      if (!hosted) {
        os::setWindowSize(w, s.displayWidth + s.measuredFrameWidth,
                          s.displayHeight + s.measuredFrameHeight);
        os::showWindow(w, os::show::kShow);
        // Later window commands keep this size: moving the window must not resize it.
        s.clientWidth = s.displayWidth;
        s.clientHeight = s.displayHeight;
        s.frameWidth = s.measuredFrameWidth;
        s.frameHeight = s.measuredFrameHeight;
      }
      break;
    case 2:
      if (!hosted) {
        // Mode 2 fills the work area, mode 3 takes the given size even when hosted, mode 4 the
        // full screen; other modes leave the window alone.
        const os::Rect area = os::workArea();
        os::setWindowSize(w, area.width(), area.height());
      }
      break;
    case 3:
      os::setWindowSize(w, width, height);
      break;
    case 4:
      if (!hosted) os::setWindowSize(w, os::screenWidth(), os::screenHeight());
      break;
    default:
      break;
  }
}

}  // namespace

bool SetDisplayMode(int width, int height, int depth, int windowed, int vertexMode,
                    int lockable) {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  // Every check comes before any display state changes, so a rejected request keeps the previous
  // mode's state.
  if (width < 1 || height < 1) {
    ShowErrorMessage("Invalid display resolution");
    RaiseRuntimeError(1501);
    return false;
  }
  if (depth == 0) {
    // Depth 0 means the first adapter's current mode depth, which is also written to the core;
    // with no adapter it stays 0 and is refused below.
    depth = s.adapters.empty() ? 0 : formatDepth(s.adapters[0].currentMode.format);
    if (cd) cd->displayDepth = depth;
  }
  if (depth != 16 && depth != 32) {
    ShowErrorMessage("Invalid bit depth specified");
    // A depth of 24 gets its own error.
    RaiseRuntimeError(depth == 24 ? 1514 : 1502);
    return false;
  }
  // Only values above 1 are refused; any nonzero value below that, negative ones included, means
  // windowed.
  if (windowed > 1) {
    ShowErrorMessage("Invalid display mode specified");
    RaiseRuntimeError(1503);
    return false;
  }

  const gpu::DisplayMode* chosen = nullptr;
  // The exact size and depth is preferred; failing that, the first listed mode strictly larger in
  // both dimensions, in list order rather than the smallest.
  for (const gpu::DisplayMode& m : modeList()) {
    if (int(m.width) == width && int(m.height) == height && formatDepth(m.format) == depth) {
      chosen = &m;
      break;
    }
  }
  if (!chosen) {
    for (const gpu::DisplayMode& m : modeList()) {
      // Example: a request for 700x500 with modes 640x480, 800x600 and 1024x768 at that depth
      // chooses 800x600, with an excess of 100 by 100.
      if (int(m.width) > width && int(m.height) > height && formatDepth(m.format) == depth) {
        chosen = &m;
        break;
      }
    }
  }
  if (!chosen) {
    ShowErrorMessage("Display mode not supported");
    RaiseRuntimeError(depth == 16 ? 1505 : 1507);
    return false;
  }
  const int excessX = int(chosen->width) - width;
  const int excessY = int(chosen->height) - height;

  std::uint32_t vertices;
  // Mode 0 asks for hardware vertex processing, 1 and 2 for software; 32 and 64 are passed on as
  // raw creation flags, and anything else is refused.
  switch (vertexMode) {
    case 0:
      vertices = kHardwareVertices;
      break;
    case 1:
    case 2:
      vertices = kSoftwareVertices;
      break;
    case 64:
    case 32:
      vertices = std::uint32_t(vertexMode);
      break;
    default:
      ShowErrorMessage("Unknown vertex processing mode");
      RaiseRuntimeError(1508);
      return false;
  }
  if (lockable > 1) {
    ShowErrorMessage("Invalid lockable flag");
    RaiseRuntimeError(1509);
    return false;
  }

  s.displayWidth = width;
  s.displayHeight = height;
  s.displayDepth = depth;
  s.windowed = windowed != 0 ? 1 : 0;
  s.excessX = excessX;
  s.excessY = excessY;
  // The multithreaded flag is always added.
  s.vertexProcessing = vertices | gpu::kCreateMultithreaded;
  s.lockable = lockable != 0;
  if (!setup()) {
    ShowErrorMessage("Unable to setup 3D device");
    return false;
  }

  // The window is fitted only after the device exists, and a scene is begun so drawing can start
  // at once.
  fitWindow(width, height);
  BeginScene();
  // From the second successful mode set on, a live parent window gets the "EMBEDME" text; the
  // count rises only on success.
  if (s.modeSets > 0 && cd && cd->parentWindow && os::isWindow(cd->parentWindow))
    os::sendMessage(cd->parentWindow, os::msg::kSetText, 0,
                    reinterpret_cast<std::intptr_t>("EMBEDME"));
  ++s.modeSets;
  return true;
}

bool ChangeMode(int width, int height, int depth) {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  RefreshD3D(0);
  if (cd) {
    // The core's sizes are set before the mode is tried and stay even when it fails.
    cd->windowWidth = cd->displayWidth = width;
    cd->windowHeight = cd->displayHeight = height;
    cd->displayDepth = depth;
  }
  // Keeps the current windowed setting, asks for hardware vertices and passes lockable 1; on
  // failure modules are not told to rebuild their resources.
  if (!SetDisplayMode(width, height, depth, s.windowed, 0, 1)) return false;
  RefreshD3D(1);
  if (!cd || !cd->parentWindow) ClearScreen(0, 0, 0);
  return true;
}

void ClearScreen(int red, int green, int blue) {
  DisplayState& s = displayState();
  if (!s.device) return;
  // Each component keeps only its low 8 bits, so a red of 300 becomes 44; alpha is always full.
  const std::uint32_t color = 0xFF000000u | std::uint32_t(red & 0xFF) << 16 |
                              std::uint32_t(green & 0xFF) << 8 | std::uint32_t(blue & 0xFF);
  std::uint32_t flags = gpu::kClearTarget;
  // The depth buffer is cleared to 1.0 only when a depth format was found.
  if (s.settings.enableAutoDepthStencil && s.settings.autoDepthStencilFormat != gpu::Format::Unknown)
    flags |= gpu::kClearZBuffer;
  s.device->clear(0, nullptr, flags, color, 1.0f, 0);
}

void ResetDevice() {
  DisplayState& s = displayState();
  // Acts only on a full-screen device with stored settings, and switches it to windowed.
  if (!s.device || !s.haveSettings || s.settings.windowed) return;
  s.settings.windowed = true;
  s.windowed = 1;
  // The back-buffer lock and the screen surfaces are given up before the reset and taken again
  // after it.
  unlockBackbuffer();
  releaseScreenSurfaces();
  s.device->reset(s.settings);
  acquireScreenSurfaces();
}

}  // namespace display

namespace {

// A program's mode set: every module lets go of its device resources first and takes
// them again afterwards, so nothing keeps drawing into the surfaces of a released device.
bool setModeForProgram(int width, int height, int depth, int windowed, int vertexMode) {
  DisplayState& s = displayState();
  const bool hadDevice = static_cast<bool>(s.device);
  if (hadDevice) display::RefreshD3D(0);
  // Programs always pass lockable 0; setup() makes the back buffer lockable anyway.
  const bool ok = display::SetDisplayMode(width, height, depth, windowed, vertexMode, 0);
  if (ok && s.core) {
    s.core->windowWidth = s.core->displayWidth = width;
    s.core->windowHeight = s.core->displayHeight = height;
    // The core takes the resolved depth, so a requested 0 reports the depth actually used.
    s.core->displayDepth = s.displayDepth;
  }
  // After an earlier failed set there is no device to release, but every module still
  // has to make its resources again on the new one.
  if (s.device && (hadDevice || s.modeSets > 1)) display::RefreshD3D(1);
  return ok;
}

}  // namespace

gpu::Graphics* GetDirect3D() { return displayState().graphics.get(); }
gpu::Device* GetDirect3DDevice() { return displayState().device.get(); }

// The shorter overloads default to depth 16, full screen and hardware vertex processing.
bool SetDisplayMode(int width, int height) { return setModeForProgram(width, height, 16, 0, 0); }
bool SetDisplayMode(int width, int height, int depth) {
  return setModeForProgram(width, height, depth, 0, 0);
}
bool SetDisplayMode(int width, int height, int depth, int windowed) {
  return setModeForProgram(width, height, depth, windowed, 0);
}
bool SetDisplayMode(int width, int height, int depth, int windowed, int vertexMode) {
  return setModeForProgram(width, height, depth, windowed, vertexMode);
}

bool SetDisplayDebug() {
  // Only reports that the mode is off, and still returns success.
  ShowErrorMessage("SetDisplayDebug mode disabled");
  return true;
}

int IsWindowed() { return displayState().windowed; }

void OverrideHWND(WindowHandle window) {
  DisplayState& s = displayState();
  if (!window) ShowErrorMessage("Invalid window handle passed to OverrideHWND");
  // Even a null handle is stored; createDevice() uses this window as the device window.
  s.mainWindow = window;
}

}  // namespace vexlor
