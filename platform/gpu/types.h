// The numbers and records of the graphics device. Every numeric code keeps the value
// programs and files already use (formats, states, vertex format bits, result codes), so
// a number stored by a caller means the same thing here.
#pragma once

#include <bit>
#include <cstdint>

namespace vexlor::platform::gpu {

// ---- Results ------------------------------------------------------------------------

using Result = std::int32_t;

// Each code keeps its stored value. The ones written as unsigned hex are cast, so their set high
// bit makes them negative Result values.
constexpr Result kOk = 0;
// This is the only non-zero code here with the high bit clear, so succeeded() treats it as success
// and failed() does not.
constexpr Result kNoAutoGen = 0x0876086F;
constexpr Result kInvalidCall = static_cast<Result>(0x8876086CU);
constexpr Result kNotAvailable = static_cast<Result>(0x8876086AU);
constexpr Result kOutOfVideoMemory = static_cast<Result>(0x8876017CU);
constexpr Result kDeviceLost = static_cast<Result>(0x88760868U);
constexpr Result kDeviceNotReset = static_cast<Result>(0x88760869U);
constexpr Result kNotFound = static_cast<Result>(0x88760866U);
constexpr Result kWasStillDrawing = static_cast<Result>(0x8876021CU);
constexpr Result kDriverInternalError = static_cast<Result>(0x88760827U);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000EU);
constexpr Result kFail = static_cast<Result>(0x80004005U);

// Success is any non-negative code, not just kOk. The two tests split every value with no overlap.
constexpr bool succeeded(Result r) { return r >= 0; }
constexpr bool failed(Result r) { return r < 0; }

// The version number callers pass when creating the graphics system.
constexpr std::uint32_t kSdkVersion = 32;

// ---- Formats --------------------------------------------------------------------------

constexpr std::uint32_t fourCc(char a, char b, char c, char d) {
  // The first character lands in the lowest byte and each next one eight bits higher, so the
  // characters read in order when the value is stored least significant byte first. Casting
  // through uint8_t first keeps a negative char from sign-extending into the higher bytes.
  return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
         std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

// The numbering has gaps, so a Format cannot serve as a dense array index.
enum class Format : std::uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  R3G3B2 = 27,
  A8 = 28,
  A8R3G3B2 = 29,
  X4R4G4B4 = 30,
  A2B10G10R10 = 31,
  A8B8G8R8 = 32,
  X8B8G8R8 = 33,
  G16R16 = 34,
  A2R10G10B10 = 35,
  A16B16G16R16 = 36,
  A8P8 = 40,
  P8 = 41,
  L8 = 50,
  A8L8 = 51,
  A4L4 = 52,
  V8U8 = 60,
  L6V5U5 = 61,
  X8L8V8U8 = 62,
  Q8W8V8U8 = 63,
  V16U16 = 64,
  A2W10V10U10 = 67,
  D16Lockable = 70,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
  D32FLockable = 82,
  D24FS8 = 83,
  VertexData = 100,
  Index16 = 101,
  Index32 = 102,
  // fourCc puts 'D' in the low byte and nonzero characters above it, so these values sit far above
  // 102 and cannot collide with the numbered formats.
  Dxt1 = fourCc('D', 'X', 'T', '1'),
  Dxt2 = fourCc('D', 'X', 'T', '2'),
  Dxt3 = fourCc('D', 'X', 'T', '3'),
  Dxt4 = fourCc('D', 'X', 'T', '4'),
  Dxt5 = fourCc('D', 'X', 'T', '5'),
};

// ---- Resource descriptions ------------------------------------------------------------

enum class Pool : std::uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

// Starts at 1, so 0 is not a resource type.
enum class ResourceType : std::uint32_t {
  Surface = 1,
  Volume = 2,
  Texture = 3,
  VolumeTexture = 4,
  CubeTexture = 5,
  VertexBuffer = 6,
  IndexBuffer = 7,
};

// Usage bits.
constexpr std::uint32_t kUsageRenderTarget = 0x1;
// Usage bits are single bits combined with |; a dynamic, write-only buffer has usage 0x208.
constexpr std::uint32_t kUsageDepthStencil = 0x2;
constexpr std::uint32_t kUsageWriteOnly = 0x8;
constexpr std::uint32_t kUsageSoftwareProcessing = 0x10;
constexpr std::uint32_t kUsageDynamic = 0x200;
constexpr std::uint32_t kUsageAutoGenMipMap = 0x400;

// Lock flags.
constexpr std::uint32_t kLockReadOnly = 0x10;
// Lock flags are single bits combined with |. kLockReadOnly has the same value as
// kUsageSoftwareProcessing, so a word must be read as one set or the other.
constexpr std::uint32_t kLockNoOverwrite = 0x1000;
constexpr std::uint32_t kLockDiscard = 0x2000;
constexpr std::uint32_t kLockNoSysLock = 0x800;
constexpr std::uint32_t kLockDoNotWait = 0x4000;
constexpr std::uint32_t kLockNoDirtyUpdate = 0x8000;

enum class CubeFace : std::uint32_t {
  // The values run 0 to 5 in the order shown, so a face can index a six-element array.
  PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5,
};

enum class MultiSample : std::uint32_t { None = 0, NonMaskable = 1 };

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Right and bottom count as one past the last column and row: left 2 and right 5 give width 3. A
  // rect with right below left gives a negative width.
  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  std::int32_t x = 0, y = 0;
};

// Every field starts at a zero value except type, which starts as Surface.
struct SurfaceDesc {
  Format format = Format::Unknown;
  ResourceType type = ResourceType::Surface;
  std::uint32_t usage = 0;
  Pool pool = Pool::Default;
  MultiSample multiSample = MultiSample::None;
  std::uint32_t multiSampleQuality = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A locked area: `bits` points at the first byte of the area (an address, so a real
// pointer), `pitch` is the distance in bytes between rows (between block rows for
// compressed formats).
struct LockedRect {
  std::int32_t pitch = 0;
  void* bits = nullptr;
};

struct VertexBufferDesc {
  // format and type start at the values a vertex buffer carries. fvf holds the vertex format bits
  // defined under Drawing.
  Format format = Format::VertexData;
  ResourceType type = ResourceType::VertexBuffer;
  std::uint32_t usage = 0;
  Pool pool = Pool::Default;
  std::uint32_t size = 0;
  std::uint32_t fvf = 0;
};

struct IndexBufferDesc {
  // Defaults to 16-bit indices; Index32 marks 32-bit ones.
  Format format = Format::Index16;
  ResourceType type = ResourceType::IndexBuffer;
  std::uint32_t usage = 0;
  Pool pool = Pool::Default;
  std::uint32_t size = 0;
};

// ---- Adapter and device creation ------------------------------------------------------

struct DisplayMode {
  // The defaulted == compares every field, so two modes match only if refresh rate and format also
  // agree.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;
  Format format = Format::Unknown;
  bool operator==(const DisplayMode&) const = default;
};

// Starts at 1, so a zeroed field is not a device type.
enum class DeviceType : std::uint32_t { Hal = 1, Ref = 2, Software = 3, NullRef = 4 };

// Behaviour flags for device creation.
constexpr std::uint32_t kCreateFpuPreserve = 0x2;
// Behaviour flags are single bits combined with |. The three vertex-processing flags 0x20, 0x40
// and 0x80 are separate bits, not values of one field.
constexpr std::uint32_t kCreateMultithreaded = 0x4;
constexpr std::uint32_t kCreatePureDevice = 0x10;
constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr std::uint32_t kCreateMixedVertexProcessing = 0x80;

enum class SwapEffect : std::uint32_t { Discard = 1, Flip = 2, Copy = 3 };

// Present-parameter flags.
constexpr std::uint32_t kPresentFlagLockableBackBuffer = 0x1;
constexpr std::uint32_t kPresentFlagDiscardDepthStencil = 0x2;
constexpr std::uint32_t kPresentFlagDeviceClip = 0x4;

// Presentation intervals.
constexpr std::uint32_t kPresentIntervalDefault = 0;
// One to Four are distinct bits (1, 2, 4, 8), so Caps::presentationIntervals can list several at
// once. Default is 0, and Immediate uses the top bit.
constexpr std::uint32_t kPresentIntervalOne = 1;
constexpr std::uint32_t kPresentIntervalTwo = 2;
constexpr std::uint32_t kPresentIntervalThree = 4;
constexpr std::uint32_t kPresentIntervalFour = 8;
constexpr std::uint32_t kPresentIntervalImmediate = 0x80000000U;

// By default this describes a windowed device with discard swapping, a zero back-buffer size and
// no automatic depth buffer.
struct PresentParameters {
  std::uint32_t backBufferWidth = 0;
  std::uint32_t backBufferHeight = 0;
  Format backBufferFormat = Format::Unknown;
  std::uint32_t backBufferCount = 0;
  MultiSample multiSampleType = MultiSample::None;
  std::uint32_t multiSampleQuality = 0;
  SwapEffect swapEffect = SwapEffect::Discard;
  std::uintptr_t deviceWindow = 0;  // a window handle: pointer-sized
  bool windowed = true;
  bool enableAutoDepthStencil = false;
  Format autoDepthStencilFormat = Format::Unknown;
  // Takes the kPresentFlag bits, combined with |.
  std::uint32_t flags = 0;
  std::uint32_t fullScreenRefreshRate = 0;
  std::uint32_t presentationInterval = kPresentIntervalDefault;
};

// The name buffers are fixed-size char arrays zero-filled by default, so text shorter than a
// buffer stays terminated.
struct AdapterIdentifier {
  char driver[512] = {};
  char description[512] = {};
  char deviceName[32] = {};
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
  std::uint32_t subSysId = 0;
  std::uint32_t revision = 0;
};

// Capability bits we report.
constexpr std::uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr std::uint32_t kPrimitiveMiscCapsColorWriteEnable = 0x80;
constexpr std::uint32_t kPrimitiveMiscCapsClipPlaneScaledPoints = 0x100;
constexpr std::uint32_t kPrimitiveMiscCapsBlendOp = 0x800;
constexpr std::uint32_t kPrimitiveMiscCapsSeparateAlphaBlend = 0x20000;
constexpr std::uint32_t kRasterCapsFogVertex = 0x80;
constexpr std::uint32_t kRasterCapsFogTable = 0x100;
constexpr std::uint32_t kRasterCapsMipMapLodBias = 0x2000;
constexpr std::uint32_t kRasterCapsFogRange = 0x10000;
constexpr std::uint32_t kRasterCapsWFog = 0x100000;
constexpr std::uint32_t kRasterCapsColorPerspective = 0x400000;
constexpr std::uint32_t kRasterCapsScissorTest = 0x1000000;
constexpr std::uint32_t kRasterCapsSlopeScaleDepthBias = 0x2000000;
constexpr std::uint32_t kRasterCapsDepthBias = 0x4000000;
constexpr std::uint32_t kTextureCapsProjected = 0x400;
// The low 16 bits of fvfCaps hold a count of texture coordinate sets rather than flags.
// kFvfCapsPSize is a single flag above that field.
constexpr std::uint32_t kFvfCapsTexCoordCountMask = 0xFFFF;
constexpr std::uint32_t kFvfCapsPSize = 0x100000;
// Vertex processing: texture coordinate generation, every material colour source,
// directional and positional lights, the local viewer, sphere maps.
constexpr std::uint32_t kVertexProcessingCapsTexGen = 0x1;
constexpr std::uint32_t kVertexProcessingCapsMaterialSource7 = 0x2;
constexpr std::uint32_t kVertexProcessingCapsDirectionalLights = 0x8;
constexpr std::uint32_t kVertexProcessingCapsPositionalLights = 0x10;
constexpr std::uint32_t kVertexProcessingCapsLocalViewer = 0x20;
constexpr std::uint32_t kVertexProcessingCapsTexGenSphereMap = 0x100;

// Every field defaults to zero except deviceType, which defaults to Hal.
struct Caps {
  DeviceType deviceType = DeviceType::Hal;
  std::uint32_t adapterOrdinal = 0;
  std::uint32_t devCaps = 0;
  std::uint32_t primitiveMiscCaps = 0;
  std::uint32_t rasterCaps = 0;
  std::uint32_t zCmpCaps = 0;
  std::uint32_t srcBlendCaps = 0;
  std::uint32_t destBlendCaps = 0;
  std::uint32_t alphaCmpCaps = 0;
  std::uint32_t shadeCaps = 0;
  std::uint32_t textureCaps = 0;
  std::uint32_t textureFilterCaps = 0;
  std::uint32_t cubeTextureFilterCaps = 0;
  std::uint32_t textureAddressCaps = 0;
  std::uint32_t lineCaps = 0;
  std::uint32_t maxTextureWidth = 0;
  std::uint32_t maxTextureHeight = 0;
  std::uint32_t maxTextureRepeat = 0;
  std::uint32_t maxTextureAspectRatio = 0;
  std::uint32_t stencilCaps = 0;
  std::uint32_t fvfCaps = 0;
  std::uint32_t textureOpCaps = 0;
  std::uint32_t maxTextureBlendStages = 0;
  std::uint32_t maxSimultaneousTextures = 0;
  std::uint32_t vertexProcessingCaps = 0;
  std::uint32_t maxActiveLights = 0;
  std::uint32_t maxUserClipPlanes = 0;
  std::uint32_t maxVertexBlendMatrices = 0;
  std::uint32_t maxVertexBlendMatrixIndex = 0;
  float maxPointSize = 0;
  std::uint32_t maxPrimitiveCount = 0;
  std::uint32_t maxVertexIndex = 0;
  std::uint32_t maxStreams = 0;
  std::uint32_t maxStreamStride = 0;
  std::uint32_t vertexShaderVersion = 0;
  std::uint32_t pixelShaderVersion = 0;
  std::uint32_t presentationIntervals = 0;
  std::uint32_t numSimultaneousRts = 0;
};

// ---- Clearing, viewports, copies ------------------------------------------------------

constexpr std::uint32_t kClearTarget = 0x1;
// Clear bits combine with |; clearing target and depth together is 0x3.
constexpr std::uint32_t kClearZBuffer = 0x2;
constexpr std::uint32_t kClearStencil = 0x4;

// The default depth range is 0 to 1. The defaulted == compares all six fields, floats included.
struct Viewport {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
  bool operator==(const Viewport&) const = default;
};

enum class TextureFilter : std::uint32_t {
  // The values skip 4 and 5.
  None = 0, Point = 1, Linear = 2, Anisotropic = 3, PyramidalQuad = 6, GaussianQuad = 7,
};

// ---- Drawing --------------------------------------------------------------------------

enum class PrimitiveType : std::uint32_t {
  // Starts at 1, so 0 is not a primitive type.
  PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5,
  TriangleFan = 6,
};

// Vertex format bits.
constexpr std::uint32_t kFvfXyz = 0x002;
// The position kinds from kFvfXyz to kFvfXyzB5 are values of the field picked by kFvfPositionMask,
// not bits. kFvfXyzB3 (0xA) contains both kFvfXyz (0x2) and kFvfXyzB2 (0x8), so find a kind by
// comparing fvf & kFvfPositionMask with one value, not by testing a bit.
constexpr std::uint32_t kFvfXyzRhw = 0x004;
constexpr std::uint32_t kFvfXyzB1 = 0x006;
constexpr std::uint32_t kFvfXyzB2 = 0x008;
constexpr std::uint32_t kFvfXyzB3 = 0x00A;
constexpr std::uint32_t kFvfXyzB4 = 0x00C;
constexpr std::uint32_t kFvfXyzB5 = 0x00E;
// This is kFvfXyz plus bit 0x4000, which lies inside kFvfPositionMask, so masking keeps it apart
// from plain kFvfXyz.
constexpr std::uint32_t kFvfXyzW = 0x4002;
constexpr std::uint32_t kFvfPositionMask = 0x400E;
constexpr std::uint32_t kFvfNormal = 0x010;
constexpr std::uint32_t kFvfPSize = 0x020;
constexpr std::uint32_t kFvfDiffuse = 0x040;
constexpr std::uint32_t kFvfSpecular = 0x080;
// Set count = (fvf & kFvfTexCountMask) >> kFvfTexCountShift; for kFvfTex2 that is 0x200 >> 8 = 2.
// kFvfTex1 and kFvfTex2 are counts, so OR-ing them gives 0x300, a count of 3.
constexpr std::uint32_t kFvfTexCountMask = 0xF00;
constexpr std::uint32_t kFvfTexCountShift = 8;
constexpr std::uint32_t kFvfTex1 = 0x100;
constexpr std::uint32_t kFvfTex2 = 0x200;
// Both bits lie outside the position mask and the texture count field.
constexpr std::uint32_t kFvfLastBetaUByte4 = 0x1000;
constexpr std::uint32_t kFvfLastBetaColor = 0x8000;
// Size of texture coordinate set i: 2 bits at 16 + 2 i (0 = two floats, 1 = three,
// 2 = four, 3 = one).
constexpr std::uint32_t fvfTexCoordSize1(int i) { return 3u << (16 + 2 * i); }
// Two floats is code 0, so this returns 0 for every set and OR-ing it changes nothing. An fvf
// without these bits gives every set two floats.
constexpr std::uint32_t fvfTexCoordSize2(int) { return 0u; }
constexpr std::uint32_t fvfTexCoordSize3(int i) { return 1u << (16 + 2 * i); }
constexpr std::uint32_t fvfTexCoordSize4(int i) { return 2u << (16 + 2 * i); }

// The types are numbered without gaps from 0, so Unused (17) is one past the last real type.
enum class DeclType : std::uint8_t {
  Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6,
  Short4 = 7, UByte4N = 8, Short2N = 9, Short4N = 10, UShort2N = 11, UShort4N = 12,
  UDec3 = 13, Dec3N = 14, Float16x2 = 15, Float16x4 = 16, Unused = 17,
};

enum class DeclUsage : std::uint8_t {
  Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PSize = 4, TexCoord = 5,
  Tangent = 6, Binormal = 7, TessFactor = 8, PositionT = 9, Color = 10, Fog = 11, Depth = 12,
  Sample = 13,
};

// The defaulted == compares all six fields; it is how a list's end is recognised against kDeclEnd.
struct VertexElement {
  std::uint16_t stream = 0;
  std::uint16_t offset = 0;
  DeclType type = DeclType::Float3;
  std::uint8_t method = 0;
  DeclUsage usage = DeclUsage::Position;
  std::uint8_t usageIndex = 0;
  bool operator==(const VertexElement&) const = default;
};
// Marks the end of an element list.
constexpr VertexElement kDeclEnd{0xFF, 0, DeclType::Unused, 0, DeclUsage::Position, 0};

// kMaxTextureStages equals the eight transforms Texture0 to Texture7 below.
constexpr int kMaxStreams = 16;
constexpr int kMaxTextureStages = 8;
constexpr int kMaxSamplers = 16;
constexpr int kMaxTextureCoordSets = 8;

// ---- Render states (by number) --------------------------------------------------------

enum class RenderState : std::uint32_t {
  // The numbers are sparse, starting at 7, and gaps are not states. Wrap8 to Wrap15 sit apart from
  // Wrap0 to Wrap7, so past wrap 7 the state for wrap i is not Wrap0 + i.
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  LastPixel = 16,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  FogColor = 34,
  FogTableMode = 35,
  FogStart = 36,
  FogEnd = 37,
  FogDensity = 38,
  RangeFogEnable = 48,
  StencilEnable = 52,
  StencilFail = 53,
  StencilZFail = 54,
  StencilPass = 55,
  StencilFunc = 56,
  StencilRef = 57,
  StencilMask = 58,
  StencilWriteMask = 59,
  TextureFactor = 60,
  Wrap0 = 128,
  Wrap1 = 129,
  Wrap2 = 130,
  Wrap3 = 131,
  Wrap4 = 132,
  Wrap5 = 133,
  Wrap6 = 134,
  Wrap7 = 135,
  Clipping = 136,
  Lighting = 137,
  Ambient = 139,
  FogVertexMode = 140,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  VertexBlend = 151,
  ClipPlaneEnable = 152,
  PointSize = 154,
  PointSizeMin = 155,
  PointSpriteEnable = 156,
  PointScaleEnable = 157,
  PointScaleA = 158,
  PointScaleB = 159,
  PointScaleC = 160,
  MultiSampleAntialias = 161,
  MultiSampleMask = 162,
  PatchEdgeStyle = 163,
  DebugMonitorToken = 165,
  PointSizeMax = 166,
  IndexedVertexBlendEnable = 167,
  ColorWriteEnable = 168,
  TweenFactor = 170,
  BlendOp = 171,
  PositionDegree = 172,
  NormalDegree = 173,
  ScissorTestEnable = 174,
  SlopeScaleDepthBias = 175,
  AntialiasedLineEnable = 176,
  MinTessellationLevel = 178,
  MaxTessellationLevel = 179,
  AdaptiveTessX = 180,
  AdaptiveTessY = 181,
  AdaptiveTessZ = 182,
  AdaptiveTessW = 183,
  EnableAdaptiveTessellation = 184,
  TwoSidedStencilMode = 185,
  CcwStencilFail = 186,
  CcwStencilZFail = 187,
  CcwStencilPass = 188,
  CcwStencilFunc = 189,
  ColorWriteEnable1 = 190,
  ColorWriteEnable2 = 191,
  ColorWriteEnable3 = 192,
  BlendFactor = 193,
  SrgbWriteEnable = 194,
  DepthBias = 195,
  Wrap8 = 198,
  Wrap9 = 199,
  Wrap10 = 200,
  Wrap11 = 201,
  Wrap12 = 202,
  Wrap13 = 203,
  Wrap14 = 204,
  Wrap15 = 205,
  SeparateAlphaBlendEnable = 206,
  SrcBlendAlpha = 207,
  DestBlendAlpha = 208,
  BlendOpAlpha = 209,
};
// This is one more than the highest state, BlendOpAlpha (209), so a table indexed by state number
// needs 210 entries, many of which match no state.
constexpr std::uint32_t kRenderStateCount = 210;

// Render states that hold a number with a fraction (fog start and end, point sizes, ...)
// hold the bits of a float.
constexpr std::uint32_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr float bitsFloat(std::uint32_t u) { return std::bit_cast<float>(u); }

// Values of render states.
enum class ZBufferType : std::uint32_t { False = 0, True = 1, UseW = 2 };
// FillMode through StencilOp start at 1, so a zeroed state word matches none of their members.
// ZBufferType, FogMode, MaterialColorSource and VertexBlendFlags do have a member at 0.
enum class FillMode : std::uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : std::uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
enum class Cull : std::uint32_t { None = 1, Cw = 2, Ccw = 3 };
enum class Cmp : std::uint32_t {
  Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7,
  Always = 8,
};
enum class Blend : std::uint32_t {
  Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6,
  DestAlpha = 7, InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
  BothSrcAlpha = 12, BothInvSrcAlpha = 13, BlendFactor = 14, InvBlendFactor = 15,
};
enum class BlendOp : std::uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class StencilOp : std::uint32_t {
  Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8,
};
enum class FogMode : std::uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class MaterialColorSource : std::uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
enum class VertexBlendFlags : std::uint32_t {
  // Tweening (255) and Weights0 (256) break the run 0 to 3, so these values are not a plain weight
  // count.
  Disable = 0, Weights1 = 1, Weights2 = 2, Weights3 = 3, Tweening = 255, Weights0 = 256,
};

// ClipPlaneEnable: bit i switches user clip plane i on.
constexpr std::uint32_t clipPlaneBit(int i) { return 1u << i; }

// Channel bits combine with |; all four channels is 0xF.
constexpr std::uint32_t kColorWriteRed = 0x1;
constexpr std::uint32_t kColorWriteGreen = 0x2;
constexpr std::uint32_t kColorWriteBlue = 0x4;
constexpr std::uint32_t kColorWriteAlpha = 0x8;

// ---- Sampler states -------------------------------------------------------------------

enum class SamplerState : std::uint32_t {
  AddressU = 1, AddressV = 2, AddressW = 3, BorderColor = 4, MagFilter = 5, MinFilter = 6,
  MipFilter = 7, MipMapLodBias = 8, MaxMipLevel = 9, MaxAnisotropy = 10, SrgbTexture = 11,
  ElementIndex = 12, DMapOffset = 13,
};
// This is one more than DMapOffset (13), and value 0 is not a sampler state.
constexpr std::uint32_t kSamplerStateCount = 14;

enum class TextureAddress : std::uint32_t {
  Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5,
};

// ---- Texture stage states -------------------------------------------------------------

enum class TextureStageState : std::uint32_t {
  // The states are sparse, from 1 to 32; the numbers in between that are not listed are not
  // states.
  ColorOp = 1, ColorArg1 = 2, ColorArg2 = 3, AlphaOp = 4, AlphaArg1 = 5, AlphaArg2 = 6,
  BumpEnvMat00 = 7, BumpEnvMat01 = 8, BumpEnvMat10 = 9, BumpEnvMat11 = 10,
  TexCoordIndex = 11, BumpEnvLScale = 22, BumpEnvLOffset = 23, TextureTransformFlags = 24,
  ColorArg0 = 26, AlphaArg0 = 27, ResultArg = 28, Constant = 32,
};
// One more than Constant (32), so a per-stage table indexed by state number needs 33 entries.
constexpr std::uint32_t kTextureStageStateCount = 33;

enum class TextureOp : std::uint32_t {
  // Consecutive from Disable (1) to Lerp (26).
  Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4, Modulate2x = 5, Modulate4x = 6,
  Add = 7, AddSigned = 8, AddSigned2x = 9, Subtract = 10, AddSmooth = 11,
  BlendDiffuseAlpha = 12, BlendTextureAlpha = 13, BlendFactorAlpha = 14,
  BlendTextureAlphaPm = 15, BlendCurrentAlpha = 16, PreModulate = 17,
  ModulateAlphaAddColor = 18, ModulateColorAddAlpha = 19, ModulateInvAlphaAddColor = 20,
  ModulateInvColorAddAlpha = 21, BumpEnvMap = 22, BumpEnvMapLuminance = 23, DotProduct3 = 24,
  MultiplyAdd = 25, Lerp = 26,
};

// Texture arguments and their modifiers.
constexpr std::uint32_t kTaSelectMask = 0x0F;
// An argument is one source in the low four bits plus modifier bits. kTaTexture | kTaComplement is
// 0x12, and 0x12 & kTaSelectMask gives back kTaTexture (0x2).
constexpr std::uint32_t kTaDiffuse = 0x0;
constexpr std::uint32_t kTaCurrent = 0x1;
constexpr std::uint32_t kTaTexture = 0x2;
constexpr std::uint32_t kTaTFactor = 0x3;
constexpr std::uint32_t kTaSpecular = 0x4;
constexpr std::uint32_t kTaTemp = 0x5;
constexpr std::uint32_t kTaConstant = 0x6;
constexpr std::uint32_t kTaComplement = 0x10;
constexpr std::uint32_t kTaAlphaReplicate = 0x20;

// TexCoordIndex: the low 16 bits name the vertex's coordinate set, the high bits choose
// coordinates made from the vertex instead, in camera space.
constexpr std::uint32_t kTssTciPassThru = 0x00000;
// The generation modes step by 0x10000, so they are values of the high field, not bits.
// kTssTciSphereMap | 1 is 0x40001: generation 0x40000 through kTssTciGenerationMask, set index 1
// from the low 16 bits.
constexpr std::uint32_t kTssTciCameraSpaceNormal = 0x10000;
constexpr std::uint32_t kTssTciCameraSpacePosition = 0x20000;
constexpr std::uint32_t kTssTciCameraSpaceReflectionVector = 0x30000;
constexpr std::uint32_t kTssTciSphereMap = 0x40000;
constexpr std::uint32_t kTssTciGenerationMask = 0xFFFF0000;

// TextureTransformFlags: how many components of the transformed coordinate the stage
// uses (0 leaves the coordinate untransformed), and whether the rest are divided by the
// last of them.
constexpr std::uint32_t kTtffDisable = 0;
// The counts are the values 0 to 4 and kTtffProjected is a separate bit, so three components
// projected is 3 | 256 = 259.
constexpr std::uint32_t kTtffCount1 = 1;
constexpr std::uint32_t kTtffCount2 = 2;
constexpr std::uint32_t kTtffCount3 = 3;
constexpr std::uint32_t kTtffCount4 = 4;
constexpr std::uint32_t kTtffProjected = 256;

// ---- Transforms and state blocks ------------------------------------------------------

enum class TransformState : std::uint32_t {
  // World sits at 256, far from the view, projection and texture slots.
  View = 2, Projection = 3, Texture0 = 16, Texture1 = 17, Texture2 = 18, Texture3 = 19,
  Texture4 = 20, Texture5 = 21, Texture6 = 22, Texture7 = 23, World = 256,
};

struct Matrix {
  // Defaults to the identity.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  bool operator==(const Matrix&) const = default;
};

enum class StateBlockType : std::uint32_t { All = 1, PixelState = 2, VertexState = 3 };

// ---- Lights, materials, clip planes ---------------------------------------------------

// Colours of lights and materials: floats, 1.0 full; they may run past 1 or below 0.
struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vector3&) const = default;
};

enum class LightType : std::uint32_t { Point = 1, Spot = 2, Directional = 3 };

// A light in world space, laid out as programs store it (104 bytes). Range, attenuation,
// falloff and the cones apply to point and spot lights; theta and phi are the full angles
// of the inner and outer cone in radians.
struct Light {
  LightType type{};  // 0 until set: not a type a light may have
  ColorValue diffuse, specular, ambient;
  Vector3 position, direction;
  float range = 0, falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
  bool operator==(const Light&) const = default;
};
// A 4-byte type, three 16-byte colours (48), two 12-byte vectors (24) and seven floats (28) add up
// to 104. The assert fails the build if padding or a change of field breaks the layout.
static_assert(sizeof(Light) == 104);

// What a light enabled at an index that was never set shines as.
constexpr Light kDefaultLight{LightType::Directional, {1, 1, 1, 0}, {}, {}, {}, {0, 0, 1}};

// The surface lighting sees, laid out as programs store it (68 bytes).
struct Material {
  ColorValue diffuse, ambient, specular, emissive;
  float power = 0;
  bool operator==(const Material&) const = default;
};
// Four 16-byte colours plus one float: 64 + 4 = 68.
static_assert(sizeof(Material) == 68);

constexpr int kMaxUserClipPlanes = 6;
constexpr int kMaxActiveLights = 8;

// ---- Gamma --------------------------------------------------------------------------

struct GammaRamp {
  // Unlike the other records these arrays have no initialisers, so a default-initialised ramp
  // holds indeterminate values until it is filled or value-initialised with {}.
  std::uint16_t red[256];
  std::uint16_t green[256];
  std::uint16_t blue[256];
};

// ---- Statistics ---------------------------------------------------------------------

struct DrawStatistics {
  // 64-bit counters, so long sessions do not wrap them.
  std::uint64_t drawCalls = 0;
  std::uint64_t primitives = 0;
  std::uint64_t clears = 0;
  std::uint64_t presents = 0;
};

}  // namespace vexlor::platform::gpu
