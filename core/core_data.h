// ---- Core -----------------------------------------------------------------------------
// Lifecycle   none of its own: the core runs everyone else's. StartEngine constructs the
//             display and walks the module table's set-up order, CloseEngine its tear-down
//             order, and the display's RefreshD3D its refresh order (core/module_table.cpp).
// CoreData    owns it: FillCoreData writes the start values; start-up writes the window,
//             display size, instance and the seven core entries (AllocString,
//             PumpMessages, PrintText, ResolveMediaPath, UnlockMediaFile, RelockMediaFile,
//             SetMouseCursor); the window procedure writes mouseX, mouseY, mouseButtons,
//             entryBuffer, windowActivated, parentWindow; the console writes printCursorX,
//             printCursorY; the frame cycle writes renderPass, polygonsDrawn, drawCalls
// Calls       every entry of the link table: lifecycle entries through the module table;
//             display.BeginScene, EndScene, Present, ClearScreen, SetDisplayMode, ...;
//             text.Text, SetTextFont, TextWidth, TextHeight (the console); the frame entries
//             of input, sound, music, animation, sprite, camera, object, matrix, world,
//             particle (frame_cycle.cpp)
// Offers      CoreData's entries and the operations below
// -------------------------------------------------------------------------------------
//
// The module link table and the core operations modules use. CoreData itself is public
// (include/vexlor/core_data.h): programs read it too.
#pragma once

#include <cstdint>

#include "vexlor/core_data.h"

namespace vexlor {

namespace platform::gpu {
class Texture;
}  // namespace platform::gpu

// ---------------------------------------------------------------------------------
// The module link table. Every entry may be null; the core skips null entries. Each
// module's slot is filled by the module itself (its filler, named in core/link_table.h
// and called through the module table, core/module_table.h); routines one module lends
// another are entries of the lender's slot too.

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
  // Level 0 as packed rows and back, for memory blocks. releaseFlag 1 hands out the rows
  // (size 1 and null when the texture cannot be locked, size 0 when there is no image);
  // any other flag frees what was handed out.
  std::uint8_t* (*GetImageData)(int image, int releaseFlag, std::uint32_t* size, int* width,
                                int* height, int* depth);
  void (*MakeImageFromData)(int image, int width, int height, int depth, const void* data);
};

struct UpdateLink {
  ModuleLink life;
  void (*Update)();  // per-frame entry
};

struct WaveFormat {  // the 18-byte wave format header, as stored in files and blocks
  std::uint16_t formatTag; std::uint16_t channels; std::uint32_t samplesPerSecond;
  std::uint32_t averageBytesPerSecond; std::uint16_t blockAlign; std::uint16_t bitsPerSample;
  std::uint16_t extraSize;
};
struct SoundLink {
  ModuleLink life;
  void (*Update)();
  void (*GetSoundData)(int sound, int* bitsPerSecond, int* samplesPerSecond, int* seconds,
                       unsigned char** data, int* size, int mode, WaveFormat* format);
  void (*MakeSoundFromData)(int sound, int formatTag, int channels, int samplesPerSecond,
                            const unsigned char* data, int size, WaveFormat format);
};

struct BitmapLink {
  ModuleLink life;
  // Bitmap (0: the screen) to packed rows and back, for memory blocks. release 1 hands out
  // a new buffer; any other value frees the one handed out.
  bool (*GetBitmapData)(int bitmap, int release, int& width, int& height, int& depth,
                        std::uint8_t*& data, std::uint32_t& size);
  void (*MakeBitmapFromData)(int depth, int bitmap, int width, int height,
                             const std::uint8_t* data, std::uint32_t size);
};

struct SpriteLink {
  ModuleLink life;
  void (*Update)();      // pre-render frame update
  void (*Draw)();        // draw the sprite list
  void (*AfterBegin)();  // after a new scene was begun
  // Lent to the image module (bound by its SetSpriteLink): draws an image now, unrotated,
  // blended when transparency is 1; and re-reads every sprite's image after an image changed.
  void (*PasteImage)(int image, int x, int y, float uScale, float vScale, int transparency);
  void (*RefreshImages)();
};

// A camera as the camera module keeps it, for the modules that read cameras (objects,
// the tiled grid, vectors) through CameraLink::GetCameraData. The projection matrix comes
// first and the view matrix next: the vector module copies them from there by offset.
// Matrices are row-major and transform row vectors; angles are degrees.
struct CameraVector {
  float x = 0, y = 0, z = 0;
};
struct CameraViewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};
struct CameraData {
  float projection[4][4] = {};
  float view[4][4] = {};
  // The camera's axes in world space, remade with every view update.
  CameraVector look{0, 0, 1}, up{0, 1, 0}, right{1, 0, 0};
  CameraVector position;
  CameraViewport fullViewport;    // the whole display when the camera was made
  CameraViewport activeViewport;  // where the camera draws (SetCameraView)
  int renderImage = 0;            // 0: draws to the screen, else the image it renders into
  int renderMode = 0;             // SetCameraToImage's mode
  int backdropOn = 0;
  std::uint32_t backdropColor = 0;
  // Set by turning, pitching and rolling: the orientation comes from `rotation` (the
  // view's own rotation, the inverse of the camera's) instead of the three angles.
  unsigned char useRotationMatrix = 0;
  float rotation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  CameraVector angles;
  float aspect = 0;
  float aspectOverride = 0;  // 0: the viewport's own width / height
  float fov = 0;             // vertical field of view
  float nearRange = 0, farRange = 0;
  // 1: the angles turn about x, then y, then z; 0: z, then y, then x.
  unsigned char rotationOrderXYZ = 1;
  int clipMode = 0;             // 0 none, 1 user clip plane, 2 reflected in the plane
  float clipPlane[4] = {};      // a, b, c, d in world space
};

struct CameraLink {
  ModuleLink life;
  void (*StartCameraScene)(int skipClear);
  int (*GetRenderCameraNumber)();
  int (*FinishCameraScene)(int prepareNext);
  // Lent to the vector and object modules (bound with their CoreData): the record of a
  // camera number, a CameraData; null when the camera does not exist.
  const void* (*GetCameraData)(int camera);
  // Lent to the object and tiled grid modules, called after they make something of that
  // size at that place: the current camera frames it while auto-framing is on, and the
  // first one switches the backdrop on.
  void (*AutoFrameObject)(float x, float y, float z, float size);
};

// What the camera module takes from an object for SetCameraToObjectOrientation (the
// object module fills it; angles are degrees, matrices as in CameraData).
struct ObjectOrientation {
  CameraVector look, up, right;
  CameraVector angles;
  unsigned char useRotationMatrix = 0;
  float rotation[4][4] = {};
  int rotationOrder = 0;  // the object's own rotation order code
};

// The 3D object module's meshes as vertex data, for memory blocks.
struct MeshDataLink {
  // release 1: the mesh as a plain triangle list (no index list): its flexible-vertex-format
  // code, bytes per vertex, vertex count and a new buffer of count x bytes-per-vertex bytes
  // in *data with that byte count in *size; nothing for a missing mesh. Any other release
  // frees *data.
  void (*GetMeshData)(int mesh, std::uint32_t* format, int* vertexSize, int* vertexCount,
                      unsigned char** data, int* size, int release);
  // Builds the mesh (replacing one of that number) from vertexCount vertices, each
  // consecutive three a triangle.
  void (*MakeMeshFromData)(int mesh, std::uint32_t format, int vertexSize,
                           const unsigned char* vertices, int vertexCount);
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
  // Lent to the image module (bound with its CoreData): drops every reference to a
  // texture before an image releases it.
  void (*ClearObjectsOfTextureRef)(platform::gpu::Texture* texture);
  // Lent to the memory block module: meshes to and from plain vertex data.
  MeshDataLink meshData;
  // Lent to the camera module: fills `out` and returns true when the object exists.
  bool (*GetObjectOrientation)(int object, ObjectOrientation* out);
  // Lent to the shader module: readies every mesh of an existing object for a vertex
  // shader (no effect, no alpha mapping, stage 0 a plain modulate without a cube texture).
  void (*PrepareForVertexShader)(int object);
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

// Lent by the vector module to the camera, light, matrix and object modules: each Get
// fills `out` (2, 3, 4 or 16 floats) with the item, or zeros (and error 7801) when it is
// missing or of another kind. SetVector3 and MathItemExist are the commands of those names.
struct VectorLink {
  ModuleLink life;
  float* (*GetVector2)(float* out, int number);
  float* (*GetVector3)(float* out, int number);
  float* (*GetVector4)(float* out, int number);
  float* (*GetMatrix)(float* out, int number);
  void (*SetVector3)(int number, float x, float y, float z);
  int (*MathItemExist)(int number);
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

// Lent by the shaders module to the object manager, which draws each mesh of an object
// between BeginMesh (the object's shaders on the device, or none) and, once a pass is
// drawn, EndPass (the fixed-function stages back). ForgetObject drops what an object was
// given, for a deleted object.
struct ShaderLink {
  int (*BeginMesh)(int object);  // kMeshVertexShader | kMeshPixelShader: what the mesh draws with
  void (*EndPass)();
  void (*ForgetObject)(int object);
  void (*Clear)();  // at close: every slot and assignment released
};
// BeginMesh's bits: with a vertex shader the declaration is set too and the manager sets
// no vertex format; with a pixel shader it sets up no texture stages.
constexpr int kMeshVertexShader = 1;
constexpr int kMeshPixelShader = 2;

struct LinkTable {
  DisplayLink display;
  Gfx2DLink gfx2d;
  TextLink text;
  ImageLink image;
  SpriteLink sprite;
  UpdateLink input;
  ModuleLink system;
  SoundLink sound;
  UpdateLink music;
  ModuleLink file;
  ModuleLink ftp;
  MemblockLink memblock;
  UpdateLink animation;
  BitmapLink bitmap;
  ModuleLink multiplayer;
  CameraLink camera;
  ModuleLink light;
  MatrixLink matrix;
  ObjectLink object;
  WorldLink world;
  VectorLink vector;
  ParticleLink particle;
  ShaderLink shaders;  // not a row of the module table: it has no lifecycle of its own
};

// ---------------------------------------------------------------------------------
// Core operations.

namespace detail {
// The core's link table; reach it through GetLinkTable().
extern constinit LinkTable linkTable;
}  // namespace detail

// Inline: every draw asks for the device through it.
inline LinkTable& GetLinkTable() { return detail::linkTable; }

void RaiseRuntimeError(int code);
void RaiseWarning(int code);
void RaiseWarning2(int code);
void ShowErrorMessage(const char* text);
void ShowInfoMessage(const char* text, const char* caption);
void ShowEarlyExitMessage();

// The engine's string allocator (CoreData's AllocString).
void AllocString(char** slot, unsigned size);

// The display device, asked of the display module's GetDevice entry: the one way every
// module reaches the device. Ask at each use and keep nothing: a refresh or a mode set
// replaces the device, and a kept pointer would outlive it. Null while there is none.
// Inline and kept to one load and one call: small 2D commands ask on every call.
inline platform::gpu::Device* displayDevice() {
  auto get = detail::linkTable.display.GetDevice;
  return get ? get() : nullptr;
}

}  // namespace vexlor
