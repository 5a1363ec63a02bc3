// How 2D drawing drives the device, in one place: the named state blocks the 2D
// commands, text and sprites apply (built once, as constants), and the table that says,
// for every 2D command, which way it draws (through the device or through a lock on the
// surface), what clips it, and which device states it leaves set. The text and image
// modules use it too; tests/gfx2d/draw_states_test.cpp runs every command against it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gpu/device.h"

namespace vexlor::gfx2d {

// One device state a block sets.
struct DrawState {
  enum Kind : std::uint8_t { Render, Sampler, Stage, Texture, Fvf };
  Kind kind;
  std::uint8_t unit = 0;     // sampler, stage or texture slot
  std::uint32_t state = 0;   // the render, sampler or stage state's number
  std::uint32_t value = 0;   // its value; the vertex format for Fvf
  platform::gpu::Texture* texture = nullptr;  // Texture: what is bound (null: none)

  static constexpr DrawState render(platform::gpu::RenderState s, std::uint32_t v) {
    return {Render, 0, std::uint32_t(s), v, nullptr};
  }
  static constexpr DrawState sampler(std::uint8_t unit, platform::gpu::SamplerState s, std::uint32_t v) {
    return {Sampler, unit, std::uint32_t(s), v, nullptr};
  }
  static constexpr DrawState stage(std::uint8_t unit, platform::gpu::TextureStageState s, std::uint32_t v) {
    return {Stage, unit, std::uint32_t(s), v, nullptr};
  }
  static constexpr DrawState bind(std::uint8_t unit, platform::gpu::Texture* t) {
    return {Texture, unit, 0, 0, t};
  }
  static constexpr DrawState fvf(std::uint32_t v) { return {Fvf, 0, 0, v, nullptr}; }

  // The same state (whatever the value)?
  bool sameState(const DrawState& o) const { return kind == o.kind && unit == o.unit && state == o.state; }
  // The device's value of this state, as a DrawState.
  DrawState read(platform::gpu::Device& d) const;
  // Sets it on the device (a texture is bound with the device's own reference).
  void write(platform::gpu::Device& d) const;
};

// A named, prebuilt list of states.
struct DrawStateBlock {
  const char* name;
  std::span<const DrawState> states;

  // Sets every state of the block. The device keeps what it has prepared for a state
  // written with the value it already has, so a block costs little when little changes.
  void apply(platform::gpu::Device& d) const;
};

// States changed for a while and put back afterwards: the old value of each state that
// was changed is kept, and restore() writes those back, last change first. Nothing that
// already had the wanted value is touched, either way.
class DrawStateUndo {
 public:
  DrawStateUndo() = default;
  DrawStateUndo(const DrawStateUndo&) = delete;
  DrawStateUndo& operator=(const DrawStateUndo&) = delete;
  ~DrawStateUndo() { clear(); }

  void change(platform::gpu::Device& d, const DrawState& s);
  void apply(platform::gpu::Device& d, const DrawStateBlock& block) {
    for (const DrawState& s : block.states) change(d, s);
  }
  void restore(platform::gpu::Device& d);
  int changed() const { return count_; }

 private:
  void clear();
  static constexpr int kMaxStates = 48;
  DrawState old_[kMaxStates];
  int count_ = 0;
};

// ---- The named blocks ------------------------------------------------------------------

// Line: no texture on stages 0 and 1, the pre-transformed coloured vertex format, fog,
// blending and alpha testing off.
const DrawStateBlock& lineStates();
// GradientBox: corner colours blended over the target, no texture, no depth.
const DrawStateBlock& gradientBoxStates();
// Text: the glyph texture's stage set-up, blended (transparent background) or opaque. The
// glyph texture itself is bound beside the block. Text puts all of it back afterwards.
const DrawStateBlock& textStates(bool opaque);
// The vertex format text leaves set: pre-transformed, coloured, one texture coordinate set.
const DrawStateBlock& textVertexStates();
// Text3D: its world-space vertex format, left set.
const DrawStateBlock& text3DVertexStates();
// Sprites and pasted images: the batch's states, point or linear sampling.
const DrawStateBlock& spriteStates(bool filtered);
// What a batch of sprites ends with: blending off, depth testing on again.
const DrawStateBlock& spriteEndStates();

// ---- The table -----------------------------------------------------------------------

enum class DrawPath : std::uint8_t {
  Device,  // draws, clears or copies through the device
  Lock,    // writes the pixels of a locked surface
};

enum class ClipRule : std::uint8_t {
  Viewport,           // the device's viewport (and the render target)
  Surface,            // the surface's own edges
  SurfaceAndDisplay,  // the surface's edges, and on the screen also the display's size
};

enum class StreamLeft : std::uint8_t {
  Unchanged,  // stream 0 as it was
  Buffer,     // the command's own vertex buffer, at `stride`
  None,       // nothing (vertices drawn from memory leave no stream behind)
};

struct Command2D {
  const char* command;
  DrawPath path;
  ClipRule clip;
  // Blocks whose states stay set afterwards, applied in this order (null when fewer).
  const DrawStateBlock* leaves[2];
  // A block set for the drawing and put back afterwards (null: none).
  const DrawStateBlock* restores;
  StreamLeft stream;
  std::uint32_t stride;  // of the buffer left on stream 0
  bool lastPicture;      // texture 0 stays the last image (or texture) drawn
};

std::span<const Command2D> commands2D();
// The row of a command; null when it has none.
const Command2D* command2D(const char* name);

}  // namespace vexlor::gfx2d
