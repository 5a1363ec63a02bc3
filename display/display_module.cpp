// Display module set-up and tear-down: the graphics system, the adapter table with its
// mode lists, the screen surfaces in CoreData and the RefreshD3D broadcast.
#include "display/display_module.h"

#include <cstdlib>
#include <cstring>

#include "vexlor/display.h"

namespace vexlor {

namespace os = platform::os;

// The one DisplayState every display function shares. It is a function-local static, so it is
// built on the first call and is never copied.
DisplayState& displayState() {
  static DisplayState state;
  return state;
}

// Returns 0 for any format not listed. Formats of equal depth count as the same depth, so X8R8G8B8
// and A8R8G8B8 both give 32.
int formatDepth(gpu::Format format) {
  using F = gpu::Format;
  switch (format) {
    case F::R8G8B8:
      return 24;
    case F::A8R8G8B8:
    case F::X8R8G8B8:
    case F::A2B10G10R10:
    case F::G16R16:
      return 32;
    case F::R5G6B5:
    case F::X1R5G5B5:
    case F::A1R5G5B5:
    case F::A4R4G4B4:
    case F::A8R3G3B2:
    case F::X4R4G4B4:
    case F::A8L8:
      return 16;
    case F::A8:
    case F::R3G3B2:
    case F::A8P8:
    case F::P8:
    case F::L8:
    case F::A4L4:
      return 8;
    default:
      return 0;
  }
}

namespace display {

namespace {

// The formats whose modes make up an adapter's list, in list order.
constexpr gpu::Format kListedFormats[] = {gpu::Format::X8R8G8B8, gpu::Format::A8R8G8B8,
                                          gpu::Format::X1R5G5B5, gpu::Format::A1R5G5B5,
                                          gpu::Format::R5G6B5,   gpu::Format::A2R10G10B10};

// Failed queries are reported, but filling the adapter goes on. In that case the fields keep
// whatever the query left in them. The name is limited with strnlen, so a description with no
// terminator within 255 bytes is cut at 255.
void findHardwareInfo(std::uint32_t index, DisplayAdapter& adapter) {
  gpu::Graphics& g = *displayState().graphics;
  if (gpu::failed(g.getAdapterDisplayMode(index, adapter.currentMode)))
    ShowErrorMessage("Failed to get adapter display mode");
  if (gpu::failed(g.getDeviceCaps(index, gpu::DeviceType::Hal, adapter.caps)))
    ShowErrorMessage("Failed to get device caps");
  if (gpu::failed(g.getAdapterIdentifier(index, 0, adapter.identifier)))
    ShowErrorMessage("Failed to get adapter identifier");
  adapter.name.assign(adapter.identifier.description,
                      strnlen(adapter.identifier.description, 255));

  // The first pass only counts modes, so the list is reserved once before the second pass fills
  // it.
  std::size_t total = 0;
  for (gpu::Format f : kListedFormats) total += g.getAdapterModeCount(index, f);
  adapter.modes.clear();
  adapter.modes.reserve(total);
  for (gpu::Format f : kListedFormats) {
    const std::uint32_t count = g.getAdapterModeCount(index, f);
    for (std::uint32_t i = 0; i < count; ++i) {
      gpu::DisplayMode m;
      if (gpu::failed(g.enumAdapterModes(index, f, i, m))) {
        ShowErrorMessage("Failed to enumerate adapter display modes");
        // This stops only the current format. The loop goes on with the next format in
        // kListedFormats.
        break;
      }
      // Several refresh rates of one size and depth keep one entry: the last one.
      if (!adapter.modes.empty()) {
        gpu::DisplayMode& last = adapter.modes.back();
        // Only the newest entry is compared, so merging needs matching modes to be next to each
        // other. For example, 640x480 X8R8G8B8 at 60 Hz then at 75 Hz leaves a single 75 Hz entry.
        // Because depth is compared rather than format, the last X8R8G8B8 mode can also be
        // replaced by an equal-size A8R8G8B8 mode at the start of that format's list.
        if (last.width == m.width && last.height == m.height &&
            formatDepth(last.format) == formatDepth(m.format)) {
          last = m;
          continue;
        }
      }
      adapter.modes.push_back(m);
    }
  }
}

// The order matters. The locked back buffer is unlocked before the surfaces are dropped, and an
// open scene is ended before the device goes. The device is released before the graphics system
// that made it. The loaded icon is taken off the main window only while it is still that window's
// icon, and then it is destroyed.
void releaseEverything() {
  DisplayState& s = displayState();
  unlockBackbuffer();
  releaseScreenSurfaces();
  if (s.device && s.sceneOpen) s.device->endScene();
  s.sceneOpen = false;
  s.device.reset();
  s.haveSettings = false;
  s.graphics.reset();
  s.adapters.clear();
  if (s.loadedIcon) {
    if (os::isWindow(s.mainWindow) && os::windowIcon(s.mainWindow) == s.loadedIcon)
      os::setWindowIcon(s.mainWindow, 0);
    os::destroyIcon(s.loadedIcon);
  }
  s.loadedIcon = 0;
}

}  // namespace

bool Constructor() {
  releaseEverything();
  DisplayState& s = displayState();
  CoreData* core = s.core;
  int* cell = s.errorCell;
  // Clearing the whole state also resets modeSets and the gamma values. The core pointer and error
  // cell are carried over, because SetErrorHandler and PassCoreData may have set them before
  // construction.
  s = DisplayState{};
  s.core = core;
  s.errorCell = cell;
  s.windowed = 1;
  s.clientWidth = os::screenWidth();
  s.clientHeight = os::screenHeight();

  s.graphics = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
  if (!s.graphics) {
    ShowErrorMessage("Unable to create Direct3D interface");
    return false;
  }
  s.adapters.resize(s.graphics->getAdapterCount());
  s.mainWindow = os::foregroundWindow();
  s.gammaRed = s.gammaGreen = s.gammaBlue = 255;
  for (std::uint32_t i = 0; i < s.adapters.size(); ++i) findHardwareInfo(i, s.adapters[i]);

  if (!s.adapters.empty()) s.cardName = s.adapters[0].name;
  // The result is not checked. Adapter 0 is used as the desktop mode even when the table is empty.
  s.graphics->getAdapterDisplayMode(0, s.desktop);
  // The screen saver needs no switching here: the desktop keeps its own idle policy
  // while a window is presenting, and nothing is left to restore at the end.
  return true;
}

// The core pointer and error cell survive, so a later Constructor can reuse them.
void Destructor() {
  releaseEverything();
  DisplayState& s = displayState();
  s.modeSets = 0;
  s.embedded = false;
}

void SetErrorHandler(int* cell) { displayState().errorCell = cell; }

// A null data pointer clears the stored core and does nothing more. Flag 0 records the window and
// looks for an embedding host. Any other flag clears the screen and hands the device surfaces to
// CoreData.
void PassCoreData(CoreData* data, int flag) {
  DisplayState& s = displayState();
  s.core = data;
  if (!data) return;
  if (flag == 0) {
    s.mainWindow = data->mainWindow;
    s.coreWindow = data->mainWindow;
    findEmbeddingWindow();
    return;
  }
  ClearScreen(0, 0, 0);
  acquireScreenSurfaces();
}

gpu::Device* GetDevice() { return displayState().device.get(); }

void releaseScreenSurfaces() {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  if (!cd) return;
  // This is cleared first so currentSurface never points at a released back buffer.
  if (cd->currentSurface == cd->backBuffer) cd->currentSurface = nullptr;
  if (cd->backBuffer) cd->backBuffer->release();
  if (cd->depthBuffer) cd->depthBuffer->release();
  cd->backBuffer = nullptr;
  cd->depthBuffer = nullptr;
}

// Any held surfaces are released first, so repeated calls do not pile up references. With no
// device, CoreData is left with null surfaces. The depth surface may be null and is still bound.
void acquireScreenSurfaces() {
  DisplayState& s = displayState();
  CoreData* cd = s.core;
  if (!cd) return;
  releaseScreenSurfaces();
  if (!s.device) return;
  gpu::Surface* target = nullptr;
  gpu::Surface* depth = nullptr;
  s.device->getRenderTarget(0, &target);
  s.device->getDepthStencilSurface(&depth);
  if (target) s.device->setRenderTarget(0, target);
  s.device->setDepthStencilSurface(depth);
  cd->backBuffer = target;  // each keeps the reference the device handed out
  cd->depthBuffer = depth;
  cd->currentSurface = target;
  cd->currentBitmap = 0;
}

// Mode 0, which comes before a reset, unlocks and drops the display's surfaces. Mode 1, which
// comes after, takes them back. Both happen before the other modules hear the mode. Any other mode
// is only broadcast.
void RefreshD3D(int mode) {
  if (mode == 0) {
    unlockBackbuffer();
    releaseScreenSurfaces();
  } else if (mode == 1) {
    acquireScreenSurfaces();
  }
  LinkTable& t = GetLinkTable();
  ModuleLink* order[] = {&t.text.life,      &t.gfx2d.life,   &t.sprite.life,  &t.image.life,
                         &t.input.life,     &t.system,       &t.memblock.life, &t.bitmap,
                         &t.animation.life, &t.multiplayer,  &t.object.life,  &t.camera.life,
                         &t.matrix.life,    &t.light,        &t.particle.life, &t.vector,
                         &t.sound.life,     &t.music.life};
  // Modules that leave RefreshD3D null are skipped. The rest are called in the array's fixed
  // order.
  for (ModuleLink* m : order)
    if (m->RefreshD3D) m->RefreshD3D(mode);
  // Every module is linked into the program, so there is no list of separately
  // loaded modules to tell as well.
}

// For example, VEXLOR_PRESENT=one paces even a headless run. Any other value falls back to the
// backend's default.
std::uint32_t presentationInterval() {
  // Pacing a virtual screen helps nobody, so headless runs present at once unless
  // VEXLOR_PRESENT asks otherwise ("immediate" or "one").
  const char* choice = std::getenv("VEXLOR_PRESENT");
  if (choice && std::strcmp(choice, "immediate") == 0) return gpu::kPresentIntervalImmediate;
  if (choice && std::strcmp(choice, "one") == 0) return gpu::kPresentIntervalOne;
  return os::backend() == os::Backend::Headless ? gpu::kPresentIntervalImmediate
                                                : gpu::kPresentIntervalOne;
}

}  // namespace display

namespace {
bool setDisplayModeEntry(int width, int height, int depth, int windowed, int vertexMode,
                         int lockable) {
  // All six arguments are forwarded unchanged, and the bool result goes to the link entry.
  return display::SetDisplayMode(width, height, depth, windowed, vertexMode, lockable);
}
}  // namespace

// Each entry points straight at this module's functions, except SetDisplayMode, which goes through
// the forwarding wrapper above.
void fillDisplayLink(DisplayLink& link) {
  link.Constructor = display::Constructor;
  link.Destructor = display::Destructor;
  link.SetErrorHandler = display::SetErrorHandler;
  link.PassCoreData = display::PassCoreData;
  link.RefreshD3D = display::RefreshD3D;
  link.GetDevice = display::GetDevice;
  link.BeginScene = display::BeginScene;
  link.EndScene = display::EndScene;
  link.Present = display::Present;
  link.OverrideHWND = OverrideHWND;
  link.SetDisplayMode = setDisplayModeEntry;
  link.ResetDevice = display::ResetDevice;
  link.ClearScreen = display::ClearScreen;
  link.SetGamma = SetGamma;
}

}  // namespace vexlor
