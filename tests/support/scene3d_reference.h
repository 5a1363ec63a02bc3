// One fixed-function 3D frame written down as plain data, so the same frame can be drawn by
// our device and by the OpenGL reference (gl_reference.h) and the two pictures compared.
// Nothing here depends on the device: a test or benchmark turns a Scene into device calls
// on one side and hands it to GlReference on the other.
//
// Conventions are the device's throughout:
// - Matrices are row-major and transform row vectors: clip = v * world * view * projection.
//   Camera space is left-handed (the camera looks down +z), clip z runs 0..1.
// - Screen pixels have their centres at integer coordinates, (0, 0) is the top-left pixel,
//   y grows downwards. A triangle whose vertices run clockwise on screen is front-facing.
// - Packed colours are 32-bit 0xAARRGGBB values; light and material colours are floats.
// - Enumerations keep the device's numeric codes, so a value maps onto its render state
//   with a cast.
//
// Defaults are the plain case (no lighting, no fog, no texture, depth test and write on,
// counter-clockwise faces culled), not necessarily the device's power-on states: the device
// side sets every state from the description.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vexlor::reference {

// ---- Maths ----------------------------------------------------------------------------

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

inline Matrix translation(float x, float y, float z) {
  Matrix r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

inline Matrix scaling(float x, float y, float z) {
  Matrix r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

// Turns about the y axis by `radians`, +z towards +x.
inline Matrix rotationY(float radians) {
  Matrix r;
  const float c = std::cos(radians), s = std::sin(radians);
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// Perspective projection for a left-handed camera: vertical field of view in radians,
// width / height, and the distances of the near and far planes (clip z 0 at near, 1 at far).
inline Matrix perspective(float fovY, float aspect, float zNear, float zFar) {
  Matrix r;
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  r.m[0][0] = xs;
  r.m[1][1] = ys;
  r.m[2][2] = zFar / (zFar - zNear);
  r.m[2][3] = 1;
  r.m[3][2] = -zNear * zFar / (zFar - zNear);
  r.m[3][3] = 0;
  return r;
}

// A view matrix for a camera at `eye` looking at `at`, `up` roughly up.
inline Matrix lookAt(Vec3 eye, Vec3 at, Vec3 up) {
  auto sub = [](Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; };
  auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  auto unit = [&](Vec3 a) {
    const float l = std::sqrt(dot(a, a));
    return Vec3{a.x / l, a.y / l, a.z / l};
  };
  const Vec3 z = unit(sub(at, eye)), x = unit(cross(up, z)), y = cross(z, x);
  Matrix r;
  r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x;
  r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y;
  r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z;
  r.m[3][0] = -dot(x, eye), r.m[3][1] = -dot(y, eye), r.m[3][2] = -dot(z, eye);
  return r;
}

// An orthographic projection whose x and y are screen pixels of a width x height viewport
// and whose z passes unchanged: a vertex at (12, 7, 0.5) lands on pixel centre (12, 7) at
// depth 0.5. With exact binary fractions in the vertices the whole transform stays exact,
// which is what worked-value tests of rasterization rules need.
inline Matrix screenProjection(int width, int height) {
  Matrix r;
  r.m[0][0] = 2.0f / float(width);
  r.m[1][1] = -2.0f / float(height);
  r.m[3][0] = -1;
  r.m[3][1] = 1;
  return r;
}

// ---- Colours --------------------------------------------------------------------------

struct ColorF {
  float r = 0, g = 0, b = 0, a = 0;
};

constexpr std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// ---- Geometry -------------------------------------------------------------------------

enum class Primitive : std::uint32_t {
  PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6,
};

// Which parts of Vertex a mesh carries; the rest is ignored. A missing diffuse colour
// counts as opaque white and a missing specular colour as black, as on the device.
struct VertexFormat {
  bool normal = false;
  bool diffuse = false;
  bool specular = false;
  bool pointSize = false;
  int texCoordSets = 0;  // 0, 1 or 2 (u, v) pairs
};

struct Vertex {
  Vec3 position;
  Vec3 normal;
  std::uint32_t diffuse = 0xFFFFFFFF;
  std::uint32_t specular = 0;
  float tex[2][2] = {{0, 0}, {0, 0}};
  float pointSize = 1;
};

// Vertices and optional indices; draws refer to meshes by their place in Scene::meshes so
// that many draws (objects) can share one set of buffers.
struct Mesh {
  VertexFormat format;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // empty: drawn unindexed
  int indexBits = 16;                  // 16 or 32: the index buffer's width
};

// ---- Textures -------------------------------------------------------------------------

// An A8R8G8B8 texture: levels[0] is width x height texels, each further level half the
// last (at least 1), rows top first, texels 0xAARRGGBB. Texture coordinate (0, 0) is the
// top-left corner of texel (0, 0).
struct Texture {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint32_t>> levels;
};

// Adds the full chain of box-filtered levels below level 0 (replacing any present), so
// that both renderers sample the very same mip levels.
inline void buildMipChain(Texture& t) {
  t.levels.resize(1);
  int w = t.width, h = t.height;
  while (w > 1 || h > 1) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    const std::vector<std::uint32_t>& src = t.levels.back();
    std::vector<std::uint32_t> dst(std::size_t(nw) * std::size_t(nh));
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        const std::uint32_t q[4] = {src[std::size_t(y0 * w + x0)], src[std::size_t(y0 * w + x1)],
                                    src[std::size_t(y1 * w + x0)], src[std::size_t(y1 * w + x1)]};
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          std::uint32_t sum = 2;  // rounds to nearest
          for (std::uint32_t v : q) sum += v >> shift & 0xFF;
          out |= (sum / 4) << shift;
        }
        dst[std::size_t(y * nw + x)] = out;
      }
    t.levels.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
}

// ---- States ---------------------------------------------------------------------------

enum class Cull : std::uint32_t { None = 1, Cw = 2, Ccw = 3 };  // which winding is dropped
enum class ShadeMode : std::uint32_t { Flat = 1, Gouraud = 2 };  // flat: the first vertex's colour
enum class Compare : std::uint32_t {
  Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8,
};
enum class BlendFactor : std::uint32_t {
  Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6, DestAlpha = 7,
  InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11,
};

struct DepthState {
  bool test = true;
  bool write = true;
  Compare func = Compare::LessEqual;
};

struct BlendState {
  bool enable = false;
  BlendFactor src = BlendFactor::One;
  BlendFactor dest = BlendFactor::Zero;
};

struct AlphaTest {
  bool enable = false;
  Compare func = Compare::Always;
  std::uint32_t ref = 0;  // 0..255
};

enum class LightType : std::uint32_t { Point = 1, Spot = 2, Directional = 3 };

// A light in world space. Range, theta, phi and falloff follow the device's rules; see
// gl_reference.h for where GL cannot follow them.
struct Light {
  bool enabled = false;
  LightType type = LightType::Directional;
  ColorF diffuse{1, 1, 1, 1};
  ColorF specular{0, 0, 0, 0};
  ColorF ambient{0, 0, 0, 0};
  Vec3 position;
  Vec3 direction{0, 0, 1};
  float range = 1000;
  float falloff = 1;
  float attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
  float theta = 0;  // inner cone, full angle in radians
  float phi = 0;    // outer cone, full angle in radians
};

struct Material {
  ColorF diffuse{1, 1, 1, 1};
  ColorF ambient{0, 0, 0, 0};
  ColorF specular{0, 0, 0, 0};
  ColorF emissive{0, 0, 0, 0};
  float power = 0;
};

// Where a lit colour's material part comes from.
enum class MaterialSource : std::uint32_t { Material = 0, Color1 = 1, Color2 = 2 };

constexpr int kMaxLights = 8;

struct Lighting {
  bool enable = false;
  std::array<Light, kMaxLights> lights{};
  Material material;
  std::uint32_t ambient = 0;  // global ambient, 0xAARRGGBB
  bool specularEnable = false;  // also adds the unlit vertex's specular colour when off
  bool localViewer = true;
  bool normalizeNormals = false;
  bool colorVertex = true;  // vertex colours may stand in for material colours
  MaterialSource diffuseSource = MaterialSource::Color1;
  MaterialSource ambientSource = MaterialSource::Material;
  MaterialSource specularSource = MaterialSource::Color2;
  MaterialSource emissiveSource = MaterialSource::Material;
};

enum class FogMode : std::uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };

// Table fog (per pixel, from eye depth) is used when tableMode is not None, else vertex
// fog (per vertex, from eye depth, or from the distance to the eye when `range` is set).
struct Fog {
  bool enable = false;
  FogMode vertexMode = FogMode::None;
  FogMode tableMode = FogMode::None;
  float start = 0, end = 1, density = 1;
  std::uint32_t color = 0;  // 0xAARRGGBB; alpha unused
  bool range = false;
};

enum class TextureOp : std::uint32_t {
  Disable = 1, SelectArg1 = 2, SelectArg2 = 3, Modulate = 4, Modulate2x = 5, Modulate4x = 6, Add = 7,
  AddSigned = 8, AddSigned2x = 9, Subtract = 10, BlendDiffuseAlpha = 12, BlendTextureAlpha = 13,
  BlendFactorAlpha = 14, BlendCurrentAlpha = 16,
};

// Texture stage arguments, with the device's codes and modifier bits.
namespace arg {
constexpr std::uint32_t kDiffuse = 0x0;
constexpr std::uint32_t kCurrent = 0x1;
constexpr std::uint32_t kTexture = 0x2;
constexpr std::uint32_t kTFactor = 0x3;
constexpr std::uint32_t kSpecular = 0x4;
constexpr std::uint32_t kComplement = 0x10;      // 1 - x
constexpr std::uint32_t kAlphaReplicate = 0x20;  // the argument's alpha in every channel
}  // namespace arg

enum class Filter : std::uint32_t { None = 0, Point = 1, Linear = 2 };
enum class Address : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

struct Sampler {
  Filter minFilter = Filter::Point, magFilter = Filter::Point, mipFilter = Filter::None;
  Address addressU = Address::Wrap, addressV = Address::Wrap;
  std::uint32_t borderColor = 0;
};

// Texture coordinates a stage makes from camera-space values instead of reading a vertex's
// set; the device's codes. Camera space is the device's (left-handed, looking down +z).
enum class TexGen : std::uint32_t {
  None = 0,
  CameraSpaceNormal = 0x10000,            // the transformed normal
  CameraSpacePosition = 0x20000,          // the vertex's camera-space position
  CameraSpaceReflectionVector = 0x30000,  // the eye-to-vertex direction mirrored in the normal
  SphereMap = 0x40000,
};

// A stage's texture transform: the stage's coordinate (a vertex's (u, v) taken as
// (u, v, 1, 0), or a generated (x, y, z, 1)) times `matrix` as a row vector, of which the
// first `count` components are kept (0: no transform); `projected` divides u and v by the
// last of them.
struct TextureTransform {
  int count = 0;  // 0, 2, 3 or 4
  bool projected = false;
  Matrix matrix;
};

struct TextureStage {
  int texture = -1;  // index into Scene::textures; -1: none bound
  TextureOp colorOp = TextureOp::Disable;
  std::uint32_t colorArg1 = arg::kTexture, colorArg2 = arg::kCurrent;
  TextureOp alphaOp = TextureOp::Disable;
  std::uint32_t alphaArg1 = arg::kTexture, alphaArg2 = arg::kCurrent;
  int texCoordIndex = 0;  // which of the vertex's coordinate sets this stage reads
  Sampler sampler;
};

// Where a stage's coordinates come from beyond its set: made from camera-space values,
// and transformed (kept beside TextureStage so stages can be written out field by field).
struct StageCoordinates {
  TexGen generate = TexGen::None;
  TextureTransform transform;
};

// A plane a*x + b*y + c*z + d = 0 in world space; points where the sum is negative are cut.
struct ClipPlane {
  float a = 0, b = 0, c = 0, d = 0;
};

constexpr int kMaxClipPlanes = 6;

struct PointState {
  float size = 1;  // used when the mesh has no per-vertex sizes
  float min = 1, max = 64;
  bool sprite = false;  // texture coordinates run (0, 0) to (1, 1) across the point, top-left first
  bool scale = false;   // size in camera-space units, scaled by distance and viewport height
  float a = 1, b = 0, c = 0;
};

// One draw: a whole mesh with its primitive type and every state it draws with.
struct Draw {
  int mesh = 0;
  Primitive primitive = Primitive::TriangleList;
  Matrix world, view, projection;
  Cull cull = Cull::Ccw;
  ShadeMode shade = ShadeMode::Gouraud;
  DepthState depth;
  // Added to a triangle's depth: `depthBias` in the 0..1 range, and `slopeScaleDepthBias`
  // times the larger of its depth's steps per pixel across and down.
  float depthBias = 0, slopeScaleDepthBias = 0;
  BlendState blend;
  AlphaTest alphaTest;
  Lighting lighting;
  Fog fog;
  std::array<TextureStage, 2> stages{};
  std::array<StageCoordinates, 2> coordinates{};  // one per stage
  std::uint32_t textureFactor = 0xFFFFFFFF;
  std::array<ClipPlane, kMaxClipPlanes> clipPlanes{};
  std::uint32_t clipPlaneMask = 0;  // bit i enables clipPlanes[i]
  PointState points;
};

// A rendered picture as the device's back buffer holds it: 32-bit 0xAARRGGBB words (bytes
// B, G, R, A in memory), top row first, no padding between rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The whole frame: a render target of the viewport's size (32-bit colour, 24-bit depth
// with stencil) cleared, then every draw in order.
struct Scene {
  int width = 64, height = 64;
  float minZ = 0, maxZ = 1;  // viewport depth range
  bool clearTarget = true, clearDepth = true;
  std::uint32_t clearColor = 0xFF000000;
  float clearZ = 1;
  std::vector<Mesh> meshes;
  std::vector<Texture> textures;
  std::vector<Draw> draws;
};

}  // namespace vexlor::reference
