// The reference renderer: draws a Scene (scene3d_reference.h) with Mesa's OpenGL through
// EGL's surfaceless platform (no display, no window; llvmpipe on a machine without a GPU)
// in a compatibility-profile context, into an off-screen RGBA8 + depth 24 / stencil 8
// target of the scene's size, and reads it back as the device's picture.
//
// Every device convention is mapped onto GL's fixed-function pipeline, none approximated:
// - Matrices go in unchanged: a row-major matrix for row vectors is, read column-major,
//   the same transform for column vectors. The model-view matrix is view then world
//   (glLoadMatrixf(view), glMultMatrixf(world)), so GL's eye space is the device's camera
//   space.
// - Depth 0..1: glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE) and glDepthRange(minZ, maxZ).
// - Rows and the fill rule: GL's window y runs up, and Mesa's rule for an edge through a
//   pixel centre takes the bottom and left edges of a picture seen that way. So the
//   projection is followed by a mirror (y negated): GL's window y then runs down the
//   device's picture, GL's first row in memory is the device's top row (read back as it
//   lies, no flip), and Mesa's bottom edges are the device's top edges: the top-left rule.
// - Pixel centres at integer coordinates: GL samples at half-integers, so after the mirror
//   the picture is moved half a pixel right and down (+1/width, +1/height in normalized
//   x and y): GL's sample at x + 0.5, y + 0.5 is the device's at x, y.
// - Clockwise front faces: the mirror reverses windings, so the device's clockwise is GL's
//   counter-clockwise: glFrontFace(GL_CCW); culling the device's counter-clockwise faces
//   is glCullFace(GL_BACK), culling its clockwise ones glCullFace(GL_FRONT).
// - Pixels are read as GL_BGRA / GL_UNSIGNED_INT_8_8_8_8_REV, which are 0xAARRGGBB words.
// - Lights are set with the model-view matrix at the view alone, so their positions and
//   directions are in world space. A directional light's GL position is minus its
//   direction with w = 0. The light model is the device's: global ambient, local or
//   infinite viewer as the scene says, separate specular (added after the texture stages).
// - User clip planes are given to GL with the model-view at the view alone, so GL stores
//   them as world-space planes, as the device defines them.
// - Flat shading takes the first vertex's colour (glProvokingVertex).
// - Points are always rasterized as squares of their exact size (GL_POINT_SPRITE on; the
//   texture coordinates are only replaced when the scene asks for sprites), with the sprite
//   origin at the device's top left (GL's lower left in its mirrored window). With point
//   scaling, GL's size is viewport height x size. Per-vertex sizes are drawn one point at
//   a time with glPointSize.
// - Fog: GL's fog coordinate is the eye depth |z| (GL_EYE_PLANE_ABSOLUTE_NV), or the
//   distance to the eye for range fog (GL_EYE_RADIAL_NV), computed per vertex; the factor
//   is worked out per pixel.
// - Texture stages are GL_COMBINE texture environments, one unit per stage, the stage's
//   sampler states a sampler object on its unit, the stage's coordinate set fed to its
//   unit. Texels are uploaded as 0xAARRGGBB words, top row first, so (0, 0) is the top left.
// - Dithering is off.
//
// Where GL's fixed-function pipeline is not the device's, and comparisons must leave the
// case out or test it against worked values instead:
// - Light range: GL has no range cut-off. A point or spot light lights everything, however
//   far; the device lights nothing beyond `range`. Agreement holds where every lit vertex
//   is within range.
// - Spot cone: GL has one cone (GL_SPOT_CUTOFF) and a cos^exponent falloff; the device has
//   an inner cone theta, an outer cone phi and ((cos a - cos phi/2) / (cos theta/2 -
//   cos phi/2))^falloff between them. GL is given the outer cone (cutoff phi/2, exponent
//   0), so the two agree exactly for vertices inside the inner cone (factor 1) and outside
//   the outer cone (factor 0); between the cones GL gives 1.
// - Fog: GL interpolates the fog coordinate and works the factor out per pixel; vertex fog
//   works it out per vertex and interpolates the factor. For linear fog this is the same
//   while every vertex of a primitive lies between start and end (no clamping); for exp and
//   exp2 it is the same only where the factor is constant across the primitive (all its
//   vertices at one depth or, for range fog, one distance). Table fog agrees everywhere.
// - Point size with scaling: Mesa's distance is the eye depth |z|, the device's the true
//   distance sqrt(x*x + y*y + z*z). They agree for points on the view axis. GL caps any
//   point at 255 pixels.
// - Specular power: GL accepts 0..128; load() refuses a material above 128.
// - Material colour sources: GL tracks one vertex colour into one material colour (or
//   ambient and diffuse together). load() refuses a draw whose sources take both vertex
//   colours, or one vertex colour into a combination other than ambient + diffuse.
// - Infinite viewer (localViewer false): GL takes (0, 0, 1) in eye space as the direction
//   to the viewer. Compare specular with the local viewer.
// - Flat-shaded fans: GL's first-vertex convention gives fan triangle i the colour of
//   vertex i + 1, not of the hub.
// - Lines: GL leaves out a line's last pixel (diamond exit); the device draws it.
// - Fog after an overbright colour: the device adds the specular colour to the texture
//   stages' result in 8 bits, clamped to white, and then fogs; GL fogs the unclamped sum and
//   clamps afterwards. They agree wherever texture result + specular stays within white.
// - Alpha test and blending run in GL in floating point; the device compares and blends
//   8-bit values. Alpha exactly at the reference value may fall either way.
// - Mip level selection is each implementation's own approximation; compare mipmapped
//   textures with a tolerance or where one level is certain.
// - Depth: 24 bits here; a device depth buffer of another precision resolves near ties
//   differently.
// - A texture stage argument of the specular colour has no GL counterpart; load() refuses it.
#pragma once

#include <memory>
#include <string>

#include "support/scene3d_reference.h"

namespace vexlor::reference {

class GlReference {
 public:
  // Opens Mesa's surfaceless EGL display and a compatibility-profile context current on
  // the calling thread. Null with a sentence in `error` when that cannot be done.
  static std::unique_ptr<GlReference> create(std::string& error);

  // The one instance a test program shares (contexts are cheap, but each EGL display
  // opened and closed again costs a driver load). Null with `error` as create().
  static GlReference* shared(std::string& error);

  ~GlReference();
  GlReference(const GlReference&) = delete;
  GlReference& operator=(const GlReference&) = delete;

  // GL's renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string rendererName() const;

  // Takes the scene: uploads its meshes and textures, keeps its draws, makes the target.
  // False with a sentence in `error` when the scene asks for something GL cannot draw the
  // device's way (see the list above) or GL reports an error.
  bool load(const Scene& scene, std::string& error);

  // Clears, draws every draw of the loaded scene in order and reads the picture back.
  // Every call finishes the frame (the read-back waits for it). False with `error` on a
  // GL error.
  bool drawFrame(Picture& out, std::string& error);

  // load() then drawFrame().
  bool render(const Scene& scene, Picture& out, std::string& error) {
    return load(scene, error) && drawFrame(out, error);
  }

 private:
  struct State;
  explicit GlReference(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vexlor::reference
