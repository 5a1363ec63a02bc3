// ---- Display module ------------------------------------------------------------------
// Lifecycle   Constructor (returns success), Destructor, SetErrorHandler,
//             PassCoreData(core, 0) then (core, 1), RefreshD3D. Module table row "display":
//             constructed by StartEngine before the mode is set; set-up 2 (the second
//             PassCoreData); torn down last, after the device reset; not refreshed (its
//             RefreshD3D is the broadcast to every other module, in the table's order).
// CoreData    reads  mainWindow, parentWindow, windowMode, programPath, presentHole, cutOuts,
//                    cutOutCount, AllocString
//             writes backBuffer, depthBuffer, currentSurface, currentBitmap, displayWidth,
//                    displayHeight, displayDepth, windowX, windowY, windowWidth, windowHeight,
//                    mainWindow (when embedded), windowActivated, softwareVertexFallback,
//                    ResultList
// Calls       every module's RefreshD3D (through the module table)
// Offers      DisplayLink: GetDevice (the device every module reaches through
//             displayDevice()), BeginScene, EndScene, Present, OverrideHWND, SetDisplayMode,
//             ResetDevice, ClearScreen, SetGamma
// -------------------------------------------------------------------------------------
//
// The display module's own state and its entries for the core: the graphics system and
// device, the mode list, the frame bracket (begin, end, present), device-loss recovery,
// and the window settings the window commands apply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/link_table.h"
#include "platform/gpu/device.h"
#include "platform/gpu/graphics.h"
#include "platform/gpu/resources.h"
#include "platform/gpu/types.h"
#include "platform/os/window.h"

namespace vexlor {

namespace gpu = platform::gpu;

struct DisplayAdapter {
  std::string name;  // at most 255 characters of the identifier's description
  gpu::Caps caps;
  gpu::AdapterIdentifier identifier;
  gpu::DisplayMode currentMode;
  // Every listed mode of the formats we present in; one entry per run of refresh rates.
  std::vector<gpu::DisplayMode> modes;
};

struct DisplayState {
  gpu::Ref<gpu::Graphics> graphics;
  gpu::Ref<gpu::Device> device;
  bool haveSettings = false;
  gpu::PresentParameters settings;

  std::vector<DisplayAdapter> adapters;
  int currentAdapter = 0;
  std::string cardName;
  gpu::DisplayMode desktop;

  int displayWidth = 0;
  int displayHeight = 0;
  int displayDepth = 0;
  int windowed = 1;
  std::uint32_t vertexProcessing = 0;
  bool lockable = false;
  int excessX = 0;
  int excessY = 0;
  gpu::Format depthStencilFormat = gpu::Format::Unknown;
  bool sceneOpen = false;
  bool deviceLost = false;
  int modeSets = 0;  // successful mode sets so far

  platform::os::WindowHandle mainWindow = 0;  // the window the device presents to
  platform::os::WindowHandle coreWindow = 0;  // the core's own window (hidden when embedded)
  bool embedded = false;

  int gammaRed = 255, gammaGreen = 255, gammaBlue = 255;
  bool gammaSet = false;  // a program ramp, given again to every new device

  CoreData* core = nullptr;
  int* errorCell = nullptr;

  // Window settings applied together by applyWindow.
  std::string title;
  std::uint32_t style = 0x00CF0000;
  int clientWidth = 0, clientHeight = 0;
  int frameWidth = 0, frameHeight = 0;
  int measuredFrameWidth = 0, measuredFrameHeight = 0;
  int showCommand = 10;
  platform::os::IconHandle icon = 0;
  platform::os::IconHandle rememberedIcon = 0;
  platform::os::IconHandle loadedIcon = 0;  // loaded by SetWindowIcon, ours to destroy

  // The locked back buffer.
  gpu::Ref<gpu::Surface> lockedSurface;
  void* lockedBits = nullptr;
  int lockedWidth = 0, lockedHeight = 0, lockedDepth = 0, lockedPitch = 0;

  // Frame-rate measurement.
  bool sceneBegunSinceQuery = false;
  int framesCounted = 0;
  double lastMeasureSeconds = 0.0;
  float frameRate = 0.0f;
};

DisplayState& displayState();

// Bits of colour of a format (0 for the formats we do not count).
int formatDepth(gpu::Format format);

namespace display {

// Lifecycle.
bool Constructor();
void Destructor();
void SetErrorHandler(int* cell);
void PassCoreData(CoreData* data, int flag);
void RefreshD3D(int mode);

// The mode set as the core asks for it (no refresh broadcast around it).
bool SetDisplayMode(int width, int height, int depth, int windowed, int vertexMode,
                    int lockable);
// Re-creates the display at a new size around a RefreshD3D(0) / RefreshD3D(1) pair.
bool ChangeMode(int width, int height, int depth);

gpu::Device* GetDevice();
void BeginScene();
void EndScene();
void Present();
void CheckDevice();
void ResetDevice();
void ClearScreen(int red, int green, int blue);

// Takes the device's render target and depth surface into CoreData, or lets them go.
void acquireScreenSurfaces();
void releaseScreenSurfaces();
void unlockBackbuffer();

// The embedding look-up of PassCoreData(…, 0).
void findEmbeddingWindow();
// The value of key in [section] of an ".ini" text (case-insensitive names), or empty.
std::string iniValue(const std::string& text, const std::string& section,
                     const std::string& key);

// Window settings applied to the device window; full = also title, style, place, icon.
void applyWindow(bool full);

// The presentation interval new devices get: one (paced) unless immediate was chosen.
std::uint32_t presentationInterval();

}  // namespace display
}  // namespace vexlor
