/*
 * Renders a Scene with desktop OpenGL's fixed-function pipeline on a surfaceless EGL context, as
 * the reference the device renderer's pictures are compared against. create() makes the context
 * and sets the conventions that hold for every draw, and shared() keeps one instance per process.
 * load() first refuses scenes that GL cannot reproduce (check). It then sizes an offscreen RGBA8
 * and depth-stencil framebuffer, and uploads each mesh as interleaved GlVertex data with an index
 * buffer and each texture with its levels. drawFrame() clears, then for each draw binds that
 * mesh's buffers, sets all state through applyDraw and draws through drawMesh, before reading the
 * framebuffer back.
 */
#include "support/gl_reference.h"

// Makes the GL headers declare extension entry points such as glClipControl and
// glSecondaryColorPointer as ordinary prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace vexlor::reference {

namespace {

// One vertex in GL's buffers: everything a mesh may carry, at fixed places, colours as
// R, G, B, A bytes.
struct GlVertex {
  float position[3];
  float normal[3];
  // Bytes in R, G, B, A order, so glColorPointer with GL_UNSIGNED_BYTE reads them as they lie.
  std::uint8_t diffuse[4];
  std::uint8_t specular[4];
  // Room for two coordinate sets, 8 bytes apart; applyDraw points at set 0 or set 1 by offset.
  float tex[2][2];
};

// Reorders a packed A8R8G8B8 value into R, G, B, A bytes; for example, 0x80FF4020 becomes FF, 40,
// 20, 80.
void toRgbaBytes(std::uint32_t argbColor, std::uint8_t out[4]) {
  out[0] = std::uint8_t(argbColor >> 16);
  out[1] = std::uint8_t(argbColor >> 8);
  out[2] = std::uint8_t(argbColor);
  out[3] = std::uint8_t(argbColor >> 24);
}

// The same unpacking, but to floats in 0..1: 0x80FF0000 gives (1, 0, 0, 0.502). Alpha needs no
// mask because the shift leaves only eight bits.
void toFloats(std::uint32_t argbColor, float out[4]) {
  out[0] = float(argbColor >> 16 & 0xFF) / 255.0f;
  out[1] = float(argbColor >> 8 & 0xFF) / 255.0f;
  out[2] = float(argbColor & 0xFF) / 255.0f;
  out[3] = float(argbColor >> 24) / 255.0f;
}

GLenum glCompare(Compare c) {
  switch (c) {
    case Compare::Never: return GL_NEVER;
    case Compare::Less: return GL_LESS;
    case Compare::Equal: return GL_EQUAL;
    case Compare::LessEqual: return GL_LEQUAL;
    case Compare::Greater: return GL_GREATER;
    case Compare::NotEqual: return GL_NOTEQUAL;
    case Compare::GreaterEqual: return GL_GEQUAL;
    case Compare::Always: return GL_ALWAYS;
  }
  // Reached only for a value outside the enumeration.
  return GL_ALWAYS;
}

GLenum glBlendFactor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha: return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor: return GL_DST_COLOR;
    case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

GLenum glPrimitive(Primitive p) {
  switch (p) {
    case Primitive::PointList: return GL_POINTS;
    case Primitive::LineList: return GL_LINES;
    case Primitive::LineStrip: return GL_LINE_STRIP;
    case Primitive::TriangleList: return GL_TRIANGLES;
    case Primitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case Primitive::TriangleFan: return GL_TRIANGLE_FAN;
  }
  return GL_TRIANGLES;
}

// Every mode other than Exp and Exp2, None included, maps to linear. applyDraw calls this only
// when the chosen mode is not None.
GLenum glFogMode(FogMode m) {
  switch (m) {
    case FogMode::Exp: return GL_EXP;
    case FogMode::Exp2: return GL_EXP2;
    default: return GL_LINEAR;
  }
}

GLint glAddress(Address a) {
  switch (a) {
    case Address::Wrap: return GL_REPEAT;
    case Address::Mirror: return GL_MIRRORED_REPEAT;
    case Address::Clamp: return GL_CLAMP_TO_EDGE;
    case Address::Border: return GL_CLAMP_TO_BORDER;
  }
  return GL_REPEAT;
}

// GL folds the minification and mip filters into one value, and only Linear counts as linear for
// min. For example, min Linear with mip Point gives GL_LINEAR_MIPMAP_NEAREST, while mip None gives
// plain GL_LINEAR, which samples level 0 only.
GLint glMinFilter(Filter min, Filter mip) {
  const bool linear = min == Filter::Linear;
  switch (mip) {
    case Filter::None: return linear ? GL_LINEAR : GL_NEAREST;
    case Filter::Point: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case Filter::Linear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  return GL_NEAREST;
}

void setColor(GLenum light, GLenum which, const ColorF& c) {
  const float v[4] = {c.r, c.g, c.b, c.a};
  glLightfv(light, which, v);
}

void setMaterial(GLenum which, const ColorF& c) {
  const float v[4] = {c.r, c.g, c.b, c.a};
  glMaterialfv(GL_FRONT_AND_BACK, which, v);
}

const char* glErrorName(GLenum e) {
  switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "a GL error";
  }
}

// Reports the first pending error along with where it came from. It then reads out the rest of
// GL's error queue, so a later call sees only errors raised after this one.
bool glOk(const char* where, std::string& error) {
  const GLenum e = glGetError();
  if (e == GL_NO_ERROR) return true;
  error = std::string(glErrorName(e)) + " " + where;
  while (glGetError() != GL_NO_ERROR) {
  }
  return false;
}

// How a stage's operation becomes a GL_COMBINE function: the GL function, the scale, and
// which of the stage's two arguments go to GL's sources 0 and 1 (0: none); blends take
// their weight's alpha as source 2.
struct Combine {
  GLint function = GL_REPLACE;
  GLfloat scale = 1;
  // Stage argument numbers: 1 means arg1, 2 means arg2, and 0 leaves that GL source unset.
  int source0 = 1, source1 = 0;
  GLint weight = 0;  // GL source of a blend's alpha, 0 when not a blend
};

// Maps a stage operation to its combiner and returns false for Disable or an unknown value. For
// example, Modulate2x becomes GL_MODULATE at scale 2 on arg1 and arg2. The four blends interpolate
// arg1 and arg2, weighted by the alpha of the named GL source.
bool combineFor(TextureOp op, Combine& c) {
  switch (op) {
    case TextureOp::Disable: return false;
    case TextureOp::SelectArg1: c = {GL_REPLACE, 1, 1, 0, 0}; return true;
    case TextureOp::SelectArg2: c = {GL_REPLACE, 1, 2, 0, 0}; return true;
    case TextureOp::Modulate: c = {GL_MODULATE, 1, 1, 2, 0}; return true;
    case TextureOp::Modulate2x: c = {GL_MODULATE, 2, 1, 2, 0}; return true;
    case TextureOp::Modulate4x: c = {GL_MODULATE, 4, 1, 2, 0}; return true;
    case TextureOp::Add: c = {GL_ADD, 1, 1, 2, 0}; return true;
    case TextureOp::AddSigned: c = {GL_ADD_SIGNED, 1, 1, 2, 0}; return true;
    case TextureOp::AddSigned2x: c = {GL_ADD_SIGNED, 2, 1, 2, 0}; return true;
    case TextureOp::Subtract: c = {GL_SUBTRACT, 1, 1, 2, 0}; return true;
    case TextureOp::BlendDiffuseAlpha: c = {GL_INTERPOLATE, 1, 1, 2, GL_PRIMARY_COLOR}; return true;
    case TextureOp::BlendTextureAlpha: c = {GL_INTERPOLATE, 1, 1, 2, GL_TEXTURE}; return true;
    case TextureOp::BlendFactorAlpha: c = {GL_INTERPOLATE, 1, 1, 2, GL_CONSTANT}; return true;
    case TextureOp::BlendCurrentAlpha: c = {GL_INTERPOLATE, 1, 1, 2, GL_PREVIOUS}; return true;
  }
  return false;
}

// The GL source and operand of a stage argument; false for an argument GL has no source
// for (the specular colour) or an unknown one.
bool sourceFor(std::uint32_t a, bool alpha, GLint& source, GLint& operand) {
  // The low four bits pick the argument; the kComplement and kAlphaReplicate bits are read
  // separately below as modifiers.
  switch (a & 0x0F) {
    case arg::kDiffuse: source = GL_PRIMARY_COLOR; break;
    case arg::kCurrent: source = GL_PREVIOUS; break;
    case arg::kTexture: source = GL_TEXTURE; break;
    case arg::kTFactor: source = GL_CONSTANT; break;
    default: return false;
  }
  // An alpha half, or a colour argument with alpha replicated, reads the source's alpha; a
  // complement turns either into one minus it. For example, a complemented texture argument in the
  // colour half becomes GL_TEXTURE with GL_ONE_MINUS_SRC_COLOR.
  const bool complement = (a & arg::kComplement) != 0;
  if (alpha || (a & arg::kAlphaReplicate))
    operand = complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  else
    operand = complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
  return true;
}

// True only when the combiner actually reads the texture: arg1 when it is source 0, arg2 when it
// is either source, or a blend weighted by texture alpha. So SelectArg2 with arg1 set to the
// texture reads no texture, and passes check without one.
bool usesTexture(TextureOp op, std::uint32_t a1, std::uint32_t a2) {
  Combine c;
  if (!combineFor(op, c)) return false;
  return (c.source0 == 1 && (a1 & 0x0F) == arg::kTexture) || ((c.source0 == 2 || c.source1 == 2) && (a2 & 0x0F) == arg::kTexture) ||
         c.weight == GL_TEXTURE;
}

// Sets one half (colour or alpha) of a unit's combiner.
void applyCombine(bool alpha, TextureOp op, std::uint32_t a1, std::uint32_t a2) {
  Combine c;
  // For Disable or an unknown op, this half becomes a replace of GL_PREVIOUS, so the unit passes
  // that half on unchanged.
  if (!combineFor(op, c)) c = {GL_REPLACE, 1, 1, 0, 0}, a1 = arg::kCurrent;  // alpha left as it came
  const GLenum function = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum sources[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                             alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                             alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
  const GLenum operands[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                              alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                              alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
  glTexEnvi(GL_TEXTURE_ENV, function, c.function);
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, c.scale);
  // GL source slots 0 and 1 are set only where the combiner picks an argument; slot 2 is set only
  // for blends, always with the weight's alpha.
  const int picks[2] = {c.source0, c.source1};
  for (int i = 0; i < 2; ++i) {
    if (!picks[i]) continue;
    GLint source = GL_PREVIOUS, operand = GL_SRC_COLOR;
    // The result is not tested because check has already refused arguments without a GL source. If
    // sourceFor does refuse, the defaults GL_PREVIOUS and GL_SRC_COLOR stay.
    sourceFor(picks[i] == 1 ? a1 : a2, alpha, source, operand);
    glTexEnvi(GL_TEXTURE_ENV, sources[i], source);
    glTexEnvi(GL_TEXTURE_ENV, operands[i], operand);
  }
  if (c.weight) {
    glTexEnvi(GL_TEXTURE_ENV, sources[2], c.weight);
    glTexEnvi(GL_TEXTURE_ENV, operands[2], GL_SRC_ALPHA);
  }
}

// Which material colours the vertex colours stand in for, as GL's one tracked colour.
struct ColorTracking {
  GLenum mode = 0;         // 0: none; else GL_AMBIENT, GL_DIFFUSE, ...
  bool fromSpecular = false;  // the vertex's specular colour feeds it, else its diffuse
};

// Works out what GL_COLOR_MATERIAL must track for a lit draw. A material source counts as a vertex
// colour only when colorVertex is on and the mesh carries that colour, and specular counts only
// when it is enabled. Drawing material colours from both vertex colours, or feeding one colour
// into, say, diffuse and emissive, is refused with a reason. For example, diffuse and ambient both
// from Color1 give GL_AMBIENT_AND_DIFFUSE, fed from the diffuse bytes.
bool trackingFor(const Lighting& l, const VertexFormat& f, ColorTracking& out, std::string& error) {
  auto effective = [&](MaterialSource s) {
    if (!l.colorVertex) return MaterialSource::Material;
    if (s == MaterialSource::Color1 && f.diffuse) return s;
    if (s == MaterialSource::Color2 && f.specular) return s;
    return MaterialSource::Material;
  };
  const MaterialSource d = effective(l.diffuseSource), a = effective(l.ambientSource),
                       s = l.specularEnable ? effective(l.specularSource) : MaterialSource::Material,
                       e = effective(l.emissiveSource);
  // Reset first, so a draw that tracks nothing leaves mode 0, which applyDraw reads as leaving
  // GL_COLOR_MATERIAL off.
  out = {};
  for (MaterialSource source : {MaterialSource::Color1, MaterialSource::Color2}) {
    const bool td = d == source, ta = a == source, ts = s == source, te = e == source;
    const int count = int(td) + int(ta) + int(ts) + int(te);
    if (!count) continue;
    if (out.mode) {
      error = "GL's colour material tracks one vertex colour; this draw takes material colours from both";
      return false;
    }
    if (count == 1)
      out.mode = td ? GL_DIFFUSE : ta ? GL_AMBIENT : ts ? GL_SPECULAR : GL_EMISSION;
    else if (count == 2 && td && ta)
      out.mode = GL_AMBIENT_AND_DIFFUSE;
    else {
      error = "GL's colour material tracks one material colour (or ambient and diffuse together)";
      return false;
    }
    out.fromSpecular = source == MaterialSource::Color2;
  }
  return true;
}

// Coordinates made from camera-space values: GL's generation modes, on s, t and r.
void applyTexGen(TexGen g) {
  const GLenum coords[3] = {GL_S, GL_T, GL_R};
  const GLenum enables[3] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
  GLint mode = 0;
  // Any other TexGen, None included, leaves mode 0 and turns generation off for all three
  // coordinates.
  switch (g) {
    case TexGen::CameraSpaceNormal: mode = GL_NORMAL_MAP; break;
    case TexGen::CameraSpacePosition: mode = GL_EYE_LINEAR; break;
    case TexGen::CameraSpaceReflectionVector: mode = GL_REFLECTION_MAP; break;
    default: break;
  }
  for (int i = 0; i < 3; ++i) {
    if (!mode) {
      glDisable(enables[i]);
      continue;
    }
    glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, mode);
    glEnable(enables[i]);
  }
  // Only eye-linear needs planes; the normal and reflection maps need nothing more.
  if (mode != GL_EYE_LINEAR) return;
  // Eye planes are taken through the inverse of the model-view in force when given: with
  // none, the coordinates are the camera-space position itself.
  glMatrixMode(GL_MODELVIEW);
  // The push and pop keep the draw's model-view, already loaded by applyDraw, intact around the
  // identity used while the planes are given.
  glPushMatrix();
  glLoadIdentity();
  for (int i = 0; i < 3; ++i) {
    float plane[4] = {0, 0, 0, 0};
    plane[i] = 1;
    glTexGenfv(coords[i], GL_EYE_PLANE, plane);
  }
  glPopMatrix();
}

// The stage's transform as GL's texture matrix. GL multiplies a column vector and pads a
// vertex's (u, v) as (u, v, 0, 1) where the device takes (u, v, 1, 0), so for a vertex's
// set GL's third and fourth inputs swap places; GL divides s and t by q, which is the kept
// last component when projected and 1 otherwise.
void applyTextureTransform(const StageCoordinates& co) {
  glMatrixMode(GL_TEXTURE);
  const TextureTransform& t = co.transform;
  // A count of 0 means no transform, so the texture matrix is reset and an earlier draw's matrix
  // does not carry over.
  if (t.count == 0) {
    glLoadIdentity();
  } else {
    const bool generated = co.generate != TexGen::None;
    float g[16];  // column-major: g[column * 4 + row]
    for (int c = 0; c < 4; ++c) {
      // Column c of GL's matrix takes device row in. Columns 0 and 1 take rows 0 and 1; for a
      // vertex's own set, columns 2 and 3 take rows 3 and 2. The device row that multiplies its
      // constant 1 then meets GL's fourth input, which is 1. Generated coordinates keep their
      // order.
      const int in = generated || c < 2 ? c : 5 - c;
      for (int r = 0; r < 3; ++r) g[c * 4 + r] = r < t.count ? t.matrix.m[in][r] : 0.0f;
      // Only the first count outputs survive and the others are zeroed. When projected, q copies
      // the last kept output, so with count 3 GL yields s and t divided by the third output.
      // Otherwise q is the fourth input unchanged.
      g[c * 4 + 3] = t.projected ? t.matrix.m[in][t.count - 1] : c == 3 ? 1.0f : 0.0f;
    }
    glLoadMatrixf(g);
  }
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

// GL and EGL names of everything the instance owns. They are usable only with the context current,
// which is why load, drawFrame and the destructor make it current first.
struct GlReference::State {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  // The target is made on the first load and given new storage only when a scene of another size
  // arrives; targetWidth and targetHeight record its current size.
  GLuint framebuffer = 0, colorBuffer = 0, depthBuffer = 0;
  int targetWidth = 0, targetHeight = 0;
  // One sampler object per unit, bound once in create(). applyDraw rewrites their parameters on
  // every draw, and they take precedence over the texture objects' own parameters.
  GLuint samplers[2] = {0, 0};
  // A 1x1 opaque white texel, so the unit has a complete texture bound.
  GLuint white = 0;  // bound to a stage that reads no texture
  // Two names per mesh: buffers[2i] for its vertices and buffers[2i+1] for its indices, even when
  // the mesh has none.
  std::vector<GLuint> buffers;  // per mesh: vertices, indices
  std::vector<GLuint> textures;
  Scene scene;  // what load() took, vertices kept for per-vertex point sizes

  // Deletes only the per-scene buffers and textures; the framebuffer, samplers and white texture
  // last as long as the instance.
  void releaseScene() {
    if (!buffers.empty()) glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
    buffers.clear();
    textures.clear();
  }

  bool makeTarget(int width, int height, std::string& error);
  bool check(const Scene& s, std::string& error) const;
  void applyDraw(const Draw& d);
  void drawMesh(const Draw& d);
};

GlReference::GlReference(std::unique_ptr<State> state) : state_(std::move(state)) {}

GlReference::~GlReference() {
  if (!state_) return;
  if (state_->context != EGL_NO_CONTEXT) {
    // Made current first because GL's deletes act on the current context.
    eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, state_->context);
    state_->releaseScene();
    glDeleteSamplers(2, state_->samplers);
    glDeleteTextures(1, &state_->white);
    glDeleteFramebuffers(1, &state_->framebuffer);
    glDeleteRenderbuffers(1, &state_->colorBuffer);
    glDeleteRenderbuffers(1, &state_->depthBuffer);
    eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(state_->display, state_->context);
  }
  // The display stays initialised: EGL counts no references, and terminating it would pull
  // it from under any other instance of the process.
}

// Steps run in a fixed order: a surfaceless display, the desktop GL API, a 4.5 compatibility
// context without a config, made current with no surface. After that it sets state that no draw
// changes. Each failure leaves a sentence in error and returns null.
std::unique_ptr<GlReference> GlReference::create(std::string& error) {
  auto s = std::make_unique<State>();
  s->display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (s->display == EGL_NO_DISPLAY || !eglInitialize(s->display, &major, &minor)) {
    error = "EGL has no surfaceless display (Mesa's EGL driver missing?)";
    return nullptr;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL offers no desktop OpenGL";
    return nullptr;
  }
  // glClipControl needs 4.5 (or its extension); the fixed-function states need the
  // compatibility profile. No config: the context only ever draws into its own FBO.
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  s->context = eglCreateContext(s->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (s->context == EGL_NO_CONTEXT) {
    error = "EGL made no OpenGL 4.5 compatibility context without a config";
    return nullptr;
  }
  if (!eglMakeCurrent(s->display, EGL_NO_SURFACE, EGL_NO_SURFACE, s->context)) {
    error = "EGL cannot make a context current without a surface";
    eglDestroyContext(s->display, s->context);
    return nullptr;
  }

  // GL's window y runs up and Mesa's tie rule takes the bottom and left edges of a
  // picture seen that way. The projection is mirrored (y negated, see applyDraw), so GL's
  // window y runs down the device's picture: GL's first row is the device's top row, its
  // bottom edges are the device's top edges, and clockwise on the device's screen is
  // counter-clockwise in GL's window.
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // applyDraw's cull mapping (Ccw culls GL_BACK) depends on counter-clockwise being front here.
  glFrontFace(GL_CCW);
  // Flat shading takes each primitive's colour from its first vertex.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glDisable(GL_DITHER);
  // With dither and multisampling off, pixel values are not altered by dither patterns or coverage
  // sampling.
  glDisable(GL_MULTISAMPLE);
  glEnable(GL_POINT_SPRITE);
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);  // window y 0: the device's top
  // Lit, GL adds the specular term after texturing, as its own sum; applyDraw silences that term
  // through the material when specular is off.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  // Fog is computed from fragment depth rather than from a fog coordinate.
  glFogi(GL_FOG_COORD_SRC, GL_FRAGMENT_DEPTH);
  glHint(GL_FOG_HINT, GL_NICEST);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenSamplers(2, s->samplers);
  for (int unit = 0; unit < 2; ++unit) glBindSampler(GLuint(unit), s->samplers[unit]);
  glGenTextures(1, &s->white);
  glBindTexture(GL_TEXTURE_2D, s->white);
  const std::uint32_t white = 0xFFFFFFFF;
  // GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV reads one 32-bit value as A8R8G8B8, the packing the
  // scene's texels and the readback in drawFrame also use.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
  // A maximum level of 0 keeps the single level complete under any mip filter the sampler sets.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (!glOk("setting up the context", error)) return nullptr;
  return std::unique_ptr<GlReference>(new GlReference(std::move(s)));
}

// The instance and its failure text are function-local statics, created on the first call only. A
// failure is remembered, so later calls return the same null and sentence without trying again.
GlReference* GlReference::shared(std::string& error) {
  static std::string failure;
  static std::unique_ptr<GlReference> instance = create(failure);
  if (!instance) error = failure;
  return instance.get();
}

// Reads the renderer string of whatever context is current; this does not make the context
// current.
std::string GlReference::rendererName() const {
  const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return s ? s : "unknown";
}

// Keeps the framebuffer when the size matches. Otherwise it reallocates both renderbuffers, making
// the names only the first time, and attaches them again. The size is recorded only once the
// framebuffer is complete, so a failed attempt is repeated on the next load.
bool GlReference::State::makeTarget(int width, int height, std::string& error) {
  if (framebuffer && width == targetWidth && height == targetHeight) return true;
  if (!framebuffer) {
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glGenRenderbuffers(1, &depthBuffer);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the RGBA8 + depth 24 / stencil 8 target is not complete";
    return false;
  }
  targetWidth = width;
  targetHeight = height;
  return glOk("making the target", error);
}

// Refuses, with a sentence, any scene that GL's fixed function would draw differently from the
// device, or that would index out of range later; load, applyDraw and drawMesh rely on what it
// verifies. Each level must hold exactly width x height texels, halving each time: a 4x4 texture
// with three levels needs 16, 4 and 1 texels.
bool GlReference::State::check(const Scene& s, std::string& error) const {
  if (s.width <= 0 || s.height <= 0) {
    error = "the viewport has no pixels";
    return false;
  }
  for (const Texture& t : s.textures) {
    int w = t.width, h = t.height;
    if (w <= 0 || h <= 0 || t.levels.empty()) {
      error = "a texture has no texels";
      return false;
    }
    for (const auto& level : t.levels) {
      if (level.size() != std::size_t(w) * std::size_t(h)) {
        error = "a texture level's size is not its width x height";
        return false;
      }
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  }
  for (const Mesh& m : s.meshes) {
    // No more than two sets, since GlVertex has room for two.
    if (m.format.texCoordSets < 0 || m.format.texCoordSets > 2 || (m.indexBits != 16 && m.indexBits != 32)) {
      error = "a mesh has more than two coordinate sets or indices neither 16 nor 32 bits wide";
      return false;
    }
    for (std::uint32_t i : m.indices)
      if (i >= m.vertices.size() || (m.indexBits == 16 && i > 0xFFFF)) {
        error = "a mesh's index is out of range";
        return false;
      }
  }
  for (const Draw& d : s.draws) {
    if (d.mesh < 0 || std::size_t(d.mesh) >= s.meshes.size()) {
      error = "a draw names no mesh";
      return false;
    }
    const Mesh& m = s.meshes[std::size_t(d.mesh)];
    if (d.lighting.enable) {
      ColorTracking tracking;
      if (!trackingFor(d.lighting, m.format, tracking, error)) return false;
      if (d.lighting.material.power < 0 || d.lighting.material.power > 128) {
        error = "GL's specular power runs from 0 to 128";
        return false;
      }
    }
    for (std::size_t i = 0; i < d.stages.size(); ++i) {
      const TextureStage& st = d.stages[i];
      // Stages after the first disabled one are not checked, matching applyDraw, which turns them
      // off.
      if (st.colorOp == TextureOp::Disable) break;
      Combine c;
      GLint source, operand;
      // Alpha arguments are also passed with alpha false; refusal depends only on the low bits, so
      // the answer is the same.
      for (std::uint32_t a : {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2})
        if (!sourceFor(a, false, source, operand)) {
          error = "a texture stage argument has no GL source (the specular colour has none)";
          return false;
        }
      if (!combineFor(st.colorOp, c)) {
        error = "a texture stage operation has no GL combiner";
        return false;
      }
      if (st.texture >= 0 && std::size_t(st.texture) >= s.textures.size()) {
        error = "a texture stage names no texture";
        return false;
      }
      if (st.texture < 0 &&
          (usesTexture(st.colorOp, st.colorArg1, st.colorArg2) || usesTexture(st.alphaOp, st.alphaArg1, st.alphaArg2))) {
        error = "a texture stage reads a texture but has none";
        return false;
      }
      const StageCoordinates& co = d.coordinates[i];
      if (co.generate == TexGen::SphereMap) {
        // The device maps a sphere as a distant viewer sees it, GL from each vertex.
        error = "GL's sphere map differs from the device's";
        return false;
      }
      if (co.generate == TexGen::CameraSpaceReflectionVector && !d.lighting.localViewer) {
        error = "GL reflects the direction from the eye to each vertex, a local viewer's";
        return false;
      }
      // A count of 1 is refused; 0 means no transform.
      if (co.transform.count != 0 && (co.transform.count < 2 || co.transform.count > 4)) {
        error = "a texture transform keeps 2, 3 or 4 components";
        return false;
      }
      // Without generation the stage needs a real coordinate set, except for point sprites, whose
      // coordinates GL replaces across each point.
      if (co.generate == TexGen::None && (st.texCoordIndex < 0 || st.texCoordIndex >= m.format.texCoordSets)) {
        if (!(d.primitive == Primitive::PointList && d.points.sprite)) {
          error = "a texture stage reads a coordinate set the mesh does not have";
          return false;
        }
      }
    }
  }
  return true;
}

bool GlReference::load(const Scene& scene, std::string& error) {
  State& s = *state_;
  eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
  // The scene is checked before any GL object changes, so a refused scene leaves the previous
  // scene's buffers and textures loaded.
  if (!s.check(scene, error)) return false;
  if (!s.makeTarget(scene.width, scene.height, error)) return false;
  s.releaseScene();
  s.scene = scene;

  // Names for all meshes are made in one call; mesh i uses names 2i and 2i+1.
  s.buffers.assign(scene.meshes.size() * 2, 0);
  if (!s.buffers.empty()) glGenBuffers(GLsizei(s.buffers.size()), s.buffers.data());
  for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
    const Mesh& m = scene.meshes[i];
    std::vector<GlVertex> vertices(m.vertices.size());
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
      const Vertex& in = m.vertices[v];
      GlVertex& out = vertices[v];
      out.position[0] = in.position.x, out.position[1] = in.position.y, out.position[2] = in.position.z;
      out.normal[0] = in.normal.x, out.normal[1] = in.normal.y, out.normal[2] = in.normal.z;
      // A missing diffuse becomes opaque white and a missing specular becomes zero, so any array
      // pointed at them reads those values.
      toRgbaBytes(m.format.diffuse ? in.diffuse : 0xFFFFFFFF, out.diffuse);
      toRgbaBytes(m.format.specular ? in.specular : 0, out.specular);
      // Both sets are copied whatever the format says; applyDraw points only at sets below
      // texCoordSets.
      std::memcpy(out.tex, in.tex, sizeof out.tex);
    }
    glBindBuffer(GL_ARRAY_BUFFER, s.buffers[2 * i]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(GlVertex)), vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[2 * i + 1]);
    // 16-bit indices are narrowed into a separate array; check has ensured they fit.
    if (m.indexBits == 16) {
      std::vector<std::uint16_t> narrow(m.indices.begin(), m.indices.end());
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(narrow.size() * 2), narrow.data(), GL_STATIC_DRAW);
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 4), m.indices.data(), GL_STATIC_DRAW);
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  s.textures.assign(scene.textures.size(), 0);
  if (!s.textures.empty()) glGenTextures(GLsizei(s.textures.size()), s.textures.data());
  // The uploads go through unit 0, and the binding is cleared afterwards.
  glActiveTexture(GL_TEXTURE0);
  for (std::size_t i = 0; i < scene.textures.size(); ++i) {
    const Texture& t = scene.textures[i];
    glBindTexture(GL_TEXTURE_2D, s.textures[i]);
    int w = t.width, h = t.height;
    for (std::size_t level = 0; level < t.levels.size(); ++level) {
      glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   t.levels[level].data());
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
    // A chain that stops early is complete up to its last level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(t.levels.size()) - 1);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return glOk("loading the scene", error);
}

// Sets the complete fixed-function state for one draw, so a draw never depends on what earlier
// draws left. That covers transforms, lights and clip planes, rasterisation, lighting and colour
// tracking, fog, points, two texture units, and finally client arrays pointing into the buffer
// drawFrame has bound. Order matters: lights and clip planes are given while the model-view holds
// only the view, and the world matrix is multiplied in after them.
void GlReference::State::applyDraw(const Draw& d) {
  const Mesh& mesh = scene.meshes[std::size_t(d.mesh)];
  const VertexFormat& f = mesh.format;

  // Transforms. After the projection, y is mirrored (GL's window y then runs down the
  // device's picture) and the picture moved by half a pixel right and down: GL samples
  // pixel (x, y) at x + 0.5, y + 0.5, the device at x, y.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // GL applies this translation last. One pixel spans 2/width in clip space, so 1/width is half a
  // pixel; at width 640 that is a shift of 0.0015625.
  glTranslatef(1.0f / float(scene.width), 1.0f / float(scene.height), 0.0f);
  glScalef(1, -1, 1);
  // The scene's m[row][col] storage is read by GL as column-major, that is, transposed; view and
  // world are passed the same way.
  glMultMatrixf(&d.projection.m[0][0]);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(&d.view.m[0][0]);

  // World-space lights and clip planes are given while the model-view is the view alone.
  const Lighting& l = d.lighting;
  for (int i = 0; i < kMaxLights; ++i) {
    const GLenum gl = GLenum(GL_LIGHT0 + i);
    const Light& light = l.lights[std::size_t(i)];
    if (!l.enable || !light.enabled) {
      glDisable(gl);
      continue;
    }
    glEnable(gl);
    setColor(gl, GL_DIFFUSE, light.diffuse);
    setColor(gl, GL_SPECULAR, light.specular);
    setColor(gl, GL_AMBIENT, light.ambient);
    if (light.type == LightType::Directional) {
      // GL's directional light is a position at infinity, pointing towards the light, hence the
      // negated direction and w = 0. Cutoff and attenuation are reset so nothing from another use
      // of this light slot remains.
      const float position[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0};
      glLightfv(gl, GL_POSITION, position);
      glLightf(gl, GL_SPOT_CUTOFF, 180);
      glLightf(gl, GL_CONSTANT_ATTENUATION, 1);
      glLightf(gl, GL_LINEAR_ATTENUATION, 0);
      glLightf(gl, GL_QUADRATIC_ATTENUATION, 0);
      continue;
    }
    const float position[4] = {light.position.x, light.position.y, light.position.z, 1};
    glLightfv(gl, GL_POSITION, position);
    glLightf(gl, GL_CONSTANT_ATTENUATION, light.attenuation0);
    glLightf(gl, GL_LINEAR_ATTENUATION, light.attenuation1);
    glLightf(gl, GL_QUADRATIC_ATTENUATION, light.attenuation2);
    if (light.type == LightType::Spot) {
      const Vec3 v = light.direction;
      const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      // GL takes a unit spot direction, so it is normalised here.
      const float direction[3] = {v.x / length, v.y / length, v.z / length};
      glLightfv(gl, GL_SPOT_DIRECTION, direction);
      // The outer cone; see the header for what lies between the cones.
      const float halfPhi = std::min(light.phi / 2.0f, float(std::numbers::pi) / 2.0f);
      // Phi is the full outer angle in radians, while GL's cutoff is the half angle in degrees,
      // capped at 90; phi = pi/2 gives 45.
      glLightf(gl, GL_SPOT_CUTOFF, halfPhi * 180.0f / float(std::numbers::pi));
      // An exponent of 0 gives full intensity up to the cutoff.
      glLightf(gl, GL_SPOT_EXPONENT, 0);
    } else {
      glLightf(gl, GL_SPOT_CUTOFF, 180);
    }
  }
  for (int i = 0; i < kMaxClipPlanes; ++i) {
    const GLenum gl = GLenum(GL_CLIP_PLANE0 + i);
    if (!(d.clipPlaneMask >> i & 1)) {
      glDisable(gl);
      continue;
    }
    const ClipPlane& p = d.clipPlanes[std::size_t(i)];
    // GL stores a clip plane transformed by the inverse of the current model-view, here the view
    // alone, so planes given in world space stay in world space.
    const double equation[4] = {p.a, p.b, p.c, p.d};
    glClipPlane(gl, equation);
    glEnable(gl);
  }
  // Only now is the world matrix folded into the model-view, for the vertices that follow.
  glMultMatrixf(&d.world.m[0][0]);

  // Rasterization, depth, blending, alpha test.
  if (d.cull == Cull::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    // The device's Ccw culls faces that are counter-clockwise on its screen. In GL's mirrored
    // window those are clockwise, which with GL_CCW as front makes them GL's back faces.
    glCullFace(d.cull == Cull::Ccw ? GL_BACK : GL_FRONT);
  }
  glShadeModel(d.shade == ShadeMode::Flat ? GL_FLAT : GL_SMOOTH);
  if (d.depth.test) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(glCompare(d.depth.func));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(d.depth.write ? GL_TRUE : GL_FALSE);
  // GL's unit of offset is the implementation's least resolvable depth step. llvmpipe's
  // turns out to be two steps of its 24-bit buffer, 2^-23 (a constant bias of 0.00095 then
  // leaves a triangle behind a gap of 0.001 and 0.00105 takes it through, as on the device).
  if (d.depthBias != 0 || d.slopeScaleDepthBias != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // With 2^-23 per unit, a depthBias of 0.001 becomes about 8388.6 units. The slope scale passes
    // through unchanged as GL's factor.
    glPolygonOffset(d.slopeScaleDepthBias, d.depthBias * 8388608.0f);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  if (d.blend.enable) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(glBlendFactor(d.blend.src), glBlendFactor(d.blend.dest));
  } else {
    glDisable(GL_BLEND);
  }
  if (d.alphaTest.enable) {
    glEnable(GL_ALPHA_TEST);
    // The reference runs 0..255 on the device and 0..1 in GL; 128 becomes about 0.502.
    glAlphaFunc(glCompare(d.alphaTest.func), float(d.alphaTest.ref) / 255.0f);
  } else {
    glDisable(GL_ALPHA_TEST);
  }

  // Lighting and the colours that feed it.
  ColorTracking tracking;
  // trackingFor's failure is not tested, because check has refused every lit draw it would fail
  // on.
  std::string ignored;
  glDisable(GL_COLOR_MATERIAL);
  if (l.enable) {
    glEnable(GL_LIGHTING);
    trackingFor(l, f, tracking, ignored);
    const Material& m = l.material;
    setMaterial(GL_DIFFUSE, m.diffuse);
    setMaterial(GL_AMBIENT, m.ambient);
    // With specular off, a black material specular makes GL's separate specular term zero.
    setMaterial(GL_SPECULAR, l.specularEnable ? m.specular : ColorF{});
    setMaterial(GL_EMISSION, m.emissive);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.power);
    float ambient[4];
    toFloats(l.ambient, ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, l.localViewer ? GL_TRUE : GL_FALSE);
    // A missing normal is (0, 0, 0), which normalising would turn into NaN.
    if (l.normalizeNormals && f.normal)
      glEnable(GL_NORMALIZE);
    else
      glDisable(GL_NORMALIZE);
    if (tracking.mode) {
      glColorMaterial(GL_FRONT_AND_BACK, tracking.mode);
      glEnable(GL_COLOR_MATERIAL);
    }
  } else {
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
  }
  // Unlit, the specular colour is added only when asked; lit, GL always adds its separate
  // specular, which the material's zero specular silences when asked for none.
  if (!l.enable && l.specularEnable)
    glEnable(GL_COLOR_SUM);
  else
    glDisable(GL_COLOR_SUM);

  // Fog.
  const FogMode fogMode = d.fog.tableMode != FogMode::None ? d.fog.tableMode : d.fog.vertexMode;
  if (d.fog.enable && fogMode != FogMode::None) {
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GLint(glFogMode(fogMode)));
    glFogf(GL_FOG_START, d.fog.start);
    glFogf(GL_FOG_END, d.fog.end);
    glFogf(GL_FOG_DENSITY, d.fog.density);
    float color[4];
    toFloats(d.fog.color, color);
    glFogfv(GL_FOG_COLOR, color);
    // Range fog is a vertex-fog rule; table fog is always from depth.
    const bool range = d.fog.range && d.fog.tableMode == FogMode::None;
    // Range fog uses radial eye distance, and everything else absolute eye-plane depth, through
    // the NV fog distance extension.
    glFogi(GL_FOG_DISTANCE_MODE_NV, range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
  } else {
    glDisable(GL_FOG);
  }

  // Points.
  const bool scaled = d.points.scale;
  // Without scaling, attenuation (1, 0, 0) leaves the point size as given.
  const float attenuation[3] = {scaled ? d.points.a : 1.0f, scaled ? d.points.b : 0.0f, scaled ? d.points.c : 0.0f};
  glPointParameterfv(GL_POINT_DISTANCE_ATTENUATION, attenuation);
  glPointParameterf(GL_POINT_SIZE_MIN, d.points.min);
  glPointParameterf(GL_POINT_SIZE_MAX, d.points.max);
  // Scaled, the size is first multiplied by the viewport height, and GL then divides by the square
  // root of a + b·d + c·d². For example, size 0.1 at height 480 starts as 48 pixels.
  glPointSize(scaled ? d.points.size * float(scene.height) : d.points.size);

  // Texture stages: a unit per stage, the first disabled stage ending the chain.
  bool on = true;
  for (int i = 0; i < 2; ++i) {
    const TextureStage& st = d.stages[std::size_t(i)];
    // Once a stage is disabled, on stays false, so every later unit is turned off too.
    on = on && st.colorOp != TextureOp::Disable;
    glActiveTexture(GLenum(GL_TEXTURE0 + i));
    glClientActiveTexture(GLenum(GL_TEXTURE0 + i));
    // Sprite coordinate replacement is set for each unit, and only on units in use.
    glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, on && d.points.sprite ? GL_TRUE : GL_FALSE);
    if (!on) {
      glDisable(GL_TEXTURE_2D);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      applyTexGen(TexGen::None);
      // A default StageCoordinates has count 0, which resets the unit's texture matrix.
      applyTextureTransform(StageCoordinates{});
      continue;
    }
    glEnable(GL_TEXTURE_2D);
    // The white texture stands in when the stage names none.
    glBindTexture(GL_TEXTURE_2D, st.texture >= 0 ? textures[std::size_t(st.texture)] : white);
    const GLuint sampler = samplers[i];
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, glMinFilter(st.sampler.minFilter, st.sampler.mipFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, st.sampler.magFilter == Filter::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddress(st.sampler.addressU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddress(st.sampler.addressV));
    float border[4];
    toFloats(st.sampler.borderColor, border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    float factor[4];
    toFloats(d.textureFactor, factor);
    // The texture factor becomes this unit's constant colour, the GL_CONSTANT source.
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    applyCombine(false, st.colorOp, st.colorArg1, st.colorArg2);
    applyCombine(true, st.alphaOp, st.alphaArg1, st.alphaArg2);
    if (st.texCoordIndex >= 0 && st.texCoordIndex < f.texCoordSets) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex),
                        reinterpret_cast<const void*>(offsetof(GlVertex, tex) + std::size_t(st.texCoordIndex) * 2 * sizeof(float)));
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      // Without a coordinate set, a fixed (0, 0) is used, which point sprites then replace.
      glMultiTexCoord2f(GLenum(GL_TEXTURE0 + i), 0, 0);
    }
    applyTexGen(d.coordinates[std::size_t(i)].generate);
    applyTextureTransform(d.coordinates[std::size_t(i)]);
  }
  // Unit 0 is made active again for the GL calls that follow.
  glActiveTexture(GL_TEXTURE0);
  glClientActiveTexture(GL_TEXTURE0);

  // Vertex arrays. Lit, the colour array carries whichever vertex colour stands in for a
  // material colour; unlit, the diffuse and specular colours.
  glVertexPointer(3, GL_FLOAT, sizeof(GlVertex), reinterpret_cast<const void*>(offsetof(GlVertex, position)));
  glEnableClientState(GL_VERTEX_ARRAY);
  if (f.normal) {
    glNormalPointer(GL_FLOAT, sizeof(GlVertex), reinterpret_cast<const void*>(offsetof(GlVertex, normal)));
    glEnableClientState(GL_NORMAL_ARRAY);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    // With no normal array, a constant zero normal is set so the previous draw's normal does not
    // linger.
    glNormal3f(0, 0, 0);
  }
  const bool colorFromSpecular = l.enable ? tracking.fromSpecular : false;
  // Lit, the array feeds the tracked material colour, read from the specular bytes when tracking
  // says so. Unlit, it carries the diffuse colour, and without one the colour is constant white.
  const bool colorArray = l.enable ? tracking.mode != 0 : f.diffuse;
  if (colorArray) {
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex),
                   reinterpret_cast<const void*>(colorFromSpecular ? offsetof(GlVertex, specular) : offsetof(GlVertex, diffuse)));
    glEnableClientState(GL_COLOR_ARRAY);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
  }
  if (!l.enable && f.specular) {
    // For unlit draws the specular colour goes in as GL's secondary colour, which is added only
    // while GL_COLOR_SUM is on. It takes three components because GL's secondary colour has no
    // alpha.
    glSecondaryColorPointer(3, GL_UNSIGNED_BYTE, sizeof(GlVertex), reinterpret_cast<const void*>(offsetof(GlVertex, specular)));
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
  } else {
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glSecondaryColor3f(0, 0, 0);
  }
}

// Issues one draw with the buffers and arrays applyDraw left in place. A point list with
// per-vertex sizes is drawn one point per call: the index is read from the kept scene copy, and
// glDrawArrays draws that one vertex, so the element buffer goes unused then.
void GlReference::State::drawMesh(const Draw& d) {
  const Mesh& mesh = scene.meshes[std::size_t(d.mesh)];
  const GLenum mode = glPrimitive(d.primitive);
  const bool indexed = !mesh.indices.empty();
  // The element count is the index count when indexed; a mesh with 4 vertices and 6 indices draws
  // 6 elements.
  const GLsizei count = GLsizei(indexed ? mesh.indices.size() : mesh.vertices.size());
  const GLenum indexType = mesh.indexBits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  if (d.primitive == Primitive::PointList && mesh.format.pointSize) {
    // GL's fixed function has no per-vertex size: one point at a time, each with its own.
    const float scale = d.points.scale ? float(scene.height) : 1.0f;
    for (GLsizei i = 0; i < count; ++i) {
      const std::uint32_t v = indexed ? mesh.indices[std::size_t(i)] : std::uint32_t(i);
      glPointSize(mesh.vertices[v].pointSize * scale);
      glDrawArrays(GL_POINTS, GLint(v), 1);
    }
    return;
  }
  if (indexed)
    glDrawElements(mode, count, indexType, nullptr);
  else
    glDrawArrays(mode, 0, count);
}

// Draws the scene last loaded. The framebuffer is bound again and the colour and depth masks are
// opened, because glClear honours the scissor test and the masks that an earlier draw may have
// left.
bool GlReference::drawFrame(Picture& out, std::string& error) {
  State& s = *state_;
  eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context);
  const Scene& scene = s.scene;
  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glViewport(0, 0, scene.width, scene.height);
  // GL maps the 0..1 depth set by clip control into minZ..maxZ, the same range the device renderer
  // gives its viewport.
  glDepthRange(scene.minZ, scene.maxZ);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  GLbitfield clear = 0;
  if (scene.clearTarget) {
    float c[4];
    toFloats(scene.clearColor, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    clear |= GL_COLOR_BUFFER_BIT;
  }
  if (scene.clearDepth) {
    glClearDepth(scene.clearZ);
    // Stencil is cleared along with depth, to the clear value of 0 that is never changed here.
    clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
  }
  if (clear) glClear(clear);

  for (std::size_t i = 0; i < scene.draws.size(); ++i) {
    const Draw& d = scene.draws[i];
    const std::size_t mesh = std::size_t(d.mesh);
    // Both buffers are bound before applyDraw, so its array offsets and drawMesh's element offsets
    // refer to this mesh.
    glBindBuffer(GL_ARRAY_BUFFER, s.buffers[2 * mesh]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.buffers[2 * mesh + 1]);
    s.applyDraw(d);
    s.drawMesh(d);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

  const std::size_t w = std::size_t(scene.width), h = std::size_t(scene.height);
  // The mirrored projection put the device's top row first.
  out.width = scene.width;
  out.height = scene.height;
  out.pixels.resize(w * h);
  // GL_BGRA with the reversed 8-8-8-8 type delivers each pixel as one A8R8G8B8 value. With a pack
  // alignment of 4 and 4-byte pixels, the rows arrive without padding.
  glReadPixels(0, 0, scene.width, scene.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.pixels.data());
  return glOk("drawing the frame", error);
}

}  // namespace vexlor::reference
