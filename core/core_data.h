// CoreData: the engine-wide state block every module receives through PassCoreData,
// the module link table, and the runtime-error convention.
//
// 64-bit build: every field that holds an address (window handles, module handles,
// surfaces, function entries, the result list) is pointer-sized here, where the engine
// was first laid out with 32-bit handles.
#pragma once

#include <cstdint>

#include "platform/os/window.h"

namespace vexlor {

namespace platform::gpu {
class Surface;
class Device;
}  // namespace platform::gpu

using ModuleHandle = std::uintptr_t;
using WindowHandle = platform::os::WindowHandle;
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

// ---------------------------------------------------------------------------------
// The module link table. Every entry may be null; the core skips null entries.

// Lifecycle entries every module offers. Constructor arguments are the handles the
// set-up order gives each module (display handle, image handle, instance or main
// window); unused arguments are zero.
struct ModuleLink {
  void (*Constructor)(ModuleHandle a, ModuleHandle b, ModuleHandle c, ModuleHandle d);
  void (*Destructor)();
  void (*SetErrorHandler)(int* cell);
  void (*PassCoreData)(CoreData* data);
  void (*RefreshD3D)(int mode);
};

struct DisplayLink {
  bool (*Constructor)();
  void (*Destructor)();
  void (*SetErrorHandler)(int* cell);
  void (*PassCoreData)(CoreData* data, int flag);
  void (*RefreshD3D)(int mode);
  platform::gpu::Device* (*GetDevice)();
  void (*BeginScene)();
  void (*EndScene)();
  void (*Present)();
  void (*OverrideHWND)(WindowHandle window);
  bool (*SetDisplayMode)(int width, int height, int depth, int windowed, int vertexMode,
                         int lockable);
  void (*ResetDevice)();
  void (*ClearScreen)(int red, int green, int blue);
  void (*SetGamma)(int red, int green, int blue);
};

struct TextLink {
  ModuleLink life;
  void (*Text)(int x, int y, const char* text);
  void (*SetTextFont)(const char* face, int charset);
  int (*TextWidth)(const char* text);
  int (*TextHeight)(const char* text);
};

struct Gfx2DLink {
  ModuleLink life;
  void (*Box)(int left, int top, int right, int bottom);
  void (*Ink)(std::uint32_t foreground, std::uint32_t background);
  void (*Circle)(int x, int y, int radius);
  void (*CopyArea)(int destX, int destY, int width, int height, int sourceX, int sourceY);
};

struct ImageLink {
  ModuleLink life;
  void (*SetSpriteLink)(ModuleHandle spriteModule);
  void (*SetColorKey)(int red, int green, int blue);
};

struct UpdateLink {
  ModuleLink life;
  void (*Update)();  // per-frame entry
};

struct SpriteLink {
  ModuleLink life;
  void (*Update)();      // pre-render frame update
  void (*Draw)();        // draw the sprite list
  void (*AfterBegin)();  // after a new scene was begun
};

struct CameraLink {
  ModuleLink life;
  void (*StartCameraScene)(int skipClear);
  int (*GetRenderCameraNumber)();
  int (*FinishCameraScene)(int prepareNext);
};

struct ObjectLink {
  ModuleLink life;
  void (*Update)();
  void (*PrepareReflection)();
  void (*DrawOpaque)();
  void (*DrawSorted)();
  void (*DrawStencil)();
  void (*DrawOverlay)();
  void (*AfterFrame)();
};

struct MatrixLink {
  ModuleLink life;
  void (*DrawFirst)();
  void (*DrawSecond)();
};

struct WorldLink {
  ModuleLink life;
  void (*Update)();
  void (*Draw)();
  void (*AfterFrame)();
};

struct MemblockLink {
  ModuleLink life;
  // Entries for other modules (numbers 1 to 257, no runtime errors).
  unsigned char* (*MakeBlock)(int block, int size);  // frees an existing block first; null on failure
  void (*DeleteBlock)(int block);
  int (*BlockSize)(int block);                        // 0 if none
  void (*SetBlockSize)(int block, int size);          // never above the allocation
  unsigned char* (*BlockData)(int block);             // null if none
  // The conversions, with the commands' own checks and codes.
  void (*MakeMemoryBlockFromImage)(int block, int image);
  void (*MakeImageFromMemoryBlock)(int image, int block);
  void (*MakeMemoryBlockFromBitmap)(int block, int bitmap);
  void (*MakeBitmapFromMemoryBlock)(int bitmap, int block);
  void (*MakeMemoryBlockFromSound)(int block, int sound);
  void (*MakeSoundFromMemoryBlock)(int sound, int block);
  void (*MakeMemoryBlockFromMesh)(int block, int mesh);
  void (*MakeMeshFromMemoryBlock)(int mesh, int block);
};

struct ParticleLink {
  ModuleLink life;
  void (*Draw)();
};

struct LinkTable {
  DisplayLink display;
  Gfx2DLink gfx2d;
  TextLink text;
  ImageLink image;
  SpriteLink sprite;
  UpdateLink input;
  ModuleLink system;
  UpdateLink sound;
  UpdateLink music;
  ModuleLink file;
  ModuleLink ftp;
  MemblockLink memblock;
  UpdateLink animation;
  ModuleLink bitmap;
  ModuleLink multiplayer;
  CameraLink camera;
  ModuleLink light;
  MatrixLink matrix;
  ObjectLink object;
  WorldLink world;
  ModuleLink vector;
  ParticleLink particle;
};

// ---------------------------------------------------------------------------------
// Core operations.

bool FillCoreData();
CoreData* GetCoreData();
LinkTable& GetLinkTable();
void SetErrorHandler(int* cell);
int* GetErrorCell();

void RaiseRuntimeError(int code);
void RaiseWarning(int code);
void RaiseWarning2(int code);
void ShowErrorMessage(const char* text);
void ShowInfoMessage(const char* text, const char* caption);
void ShowEarlyExitMessage();

// The engine's string allocator (CoreData's AllocString).
void AllocString(char** slot, unsigned size);

// Module link fillers: each module that exists provides one; link_table.cpp calls them.
}  // namespace vexlor
