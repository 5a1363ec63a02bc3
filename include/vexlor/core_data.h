// CoreData: the engine-wide state block every module receives through PassCoreData and
// that programs may read, with the runtime-error cell and the core operations programs
// call before StartEngine.
//
// 64-bit build: every field that holds an address (window handles, module handles,
// surfaces, function entries, the result list) is pointer-sized here, where the engine
// was first laid out with 32-bit handles.
#pragma once

#include <cstdint>

namespace vexlor {

namespace platform::gpu {
class Surface;
class Device;
}  // namespace platform::gpu

using ModuleHandle = std::uintptr_t;
using WindowHandle = std::uintptr_t;  // the platform layer's window handle
using InstanceHandle = std::uintptr_t;

// One item of the result list that enumeration commands fill.
struct ResultItem {
  char* text;
  int values[4];
  float floats[4];
};

struct ResultListData {
  bool filled;
  bool hasValues;
  bool hasStrings;
  int count;
  int capacity;
  ResultItem* items;
};

struct RectInts {
  int left, top, right, bottom;
};

// Index of each module's created flag and handle.
enum ModuleId : int {
  kModuleDisplay,
  kModule2D,
  kModuleText,
  kModuleImage,
  kModuleSprite,
  kModuleInput,
  kModuleSystem,
  kModuleSound,
  kModuleMusic,
  kModuleFile,
  kModuleFtp,
  kModuleMemblock,
  kModuleAnimation,
  kModuleBitmap,
  kModuleMultiplayer,
  kModuleCamera,
  kModuleLight,
  kModuleMatrix,
  kModuleObject,
  kModuleWorld,
  kModuleVector,
  kModuleParticle,
  kModuleCount
};

struct CoreData {
  // Core entries.
  void (*AllocString)(char** slot, unsigned size);
  int (*PumpMessages)();
  void (*PrintText)(const char* text, bool newline);
  // capacity: size of the caller's name buffer; a resolved path that would not fit
  // leaves the name unchanged.
  void (*ResolveMediaPath)(char* name, unsigned capacity);
  void (*UnlockMediaFile)(const char* name);
  void (*RelockMediaFile)(const char* name);
  void (*SetMouseCursor)(int index);

  int* errorState;

  // Handles of modules built as separate loadable files: always zero in a statically
  // linked program, which is the only kind this engine builds.
  ModuleHandle displayModule;
  ModuleHandle module2D;
  ModuleHandle spriteModule;
  ModuleHandle imageModule;
  ModuleHandle object3DModule;   // the two further handles given to the 3D object
  ModuleHandle worldModule;      // and world modules
  ModuleHandle externalModules[5];
  ModuleHandle extensionModule;

  unsigned char moduleCreated[kModuleCount];

  char mediaFolder[260];
  int mediaKey;
  char* programPath;

  WindowHandle mainWindow;
  InstanceHandle instance;
  char* entryBuffer;
  unsigned char windowActivated;
  int windowWidth;
  int windowHeight;
  int windowMode;
  int windowX;
  int windowY;
  WindowHandle parentWindow;

  unsigned char mousePointerShown;
  int mouseX;
  int mouseY;
  int mouseButtons;

  int displayWidth;
  int displayHeight;
  int displayDepth;

  RectInts presentHole;
  int cutOutCount;
  RectInts* cutOuts;

  int currentBitmap;
  platform::gpu::Surface* currentSurface;
  platform::gpu::Surface* backBuffer;
  platform::gpu::Surface* depthBuffer;

  int printCursorX;
  int printCursorY;
  std::uint32_t inkForeground;
  std::uint32_t inkBackground;

  int renderingCamera;
  float cameraPosition[3];
  int currentCamera;
  std::uint32_t camera0BackdropColor;

  ResultListData ResultList;

  int fogEnabled;
  int renderPass;
  int renderPassCount;
  int objectCounters[3];
  int polygonsDrawn;
  int drawCalls;

  unsigned char escapeKeyEnabled;
  char* exitPromptText;
  char* exitPromptCaption;
  int softwareVertexFallback;
  void* externalModuleList;
};

// Zeroes CoreData, sets its start values and fills the module link table.
bool FillCoreData();
CoreData* GetCoreData();
// The program's error cell: runtime errors store their code there.
void SetErrorHandler(int* cell);
int* GetErrorCell();

}  // namespace vexlor
