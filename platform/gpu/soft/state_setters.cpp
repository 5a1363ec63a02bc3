// The state setters and getters, and state blocks. Every setter checks its arguments and
// then goes through change(), the one place that knows about recording.
#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/soft/software_state_block.h"

namespace vexlor::platform::gpu::soft {

// Maps the kind of a changed piece of state to the dirty flags that change() raises. Lights, light
// enables and the material all share the lighting flag, so changing any one of them marks all
// lighting for rework. A kind of 0 bits raises nothing. A kind value outside these cases falls
// through to kDirtyAll.
std::uint32_t SoftwareDevice::dirtyBits(StatePiece::Kind kind) {
  switch (kind) {
    case StatePiece::Render: return kDirtyRenderStates;
    case StatePiece::Sampler: return kDirtySamplers;
    case StatePiece::Stage: return kDirtyStages;
    case StatePiece::Texture: return kDirtyTextures;
    case StatePiece::Transform: return kDirtyTransforms;
    case StatePiece::Viewport: return kDirtyViewport;
    case StatePiece::Light: case StatePiece::LightEnable: case StatePiece::Material:
      return kDirtyLighting;
    case StatePiece::ClipPlane: return kDirtyClipPlanes;
    // Read afresh by every draw.
    case StatePiece::Declaration: case StatePiece::Stream: case StatePiece::Indices:
    case StatePiece::Scissor: return 0;
  }
  return kDirtyAll;
}

// Write is called with the state to write into and returns true only when it changed a value. All
// setters return this function's result, so once validated they report kOk.
template <class Write>
Result SoftwareDevice::change(StatePiece piece, Write write) {
  // While a block is recording, the value goes only into the block's own copy and the piece is
  // marked as held by it. The device state and dirty flags are untouched, and write's result is
  // ignored.
  if (recordingBlock_) {
    write(recordingBlock_->values_);
    recordingBlock_->hold(piece);
    return kOk;
  }
  // Writing the value a state already has (sprites set theirs before every batch) keeps
  // what was prepared.
  if (write(state_)) {
    // Both flag sets get the same bits. Each is cleared by its own consumer, so neither can miss a
    // change the other has already taken.
    const std::uint32_t bits = dirtyBits(piece.kind);
    dirty_ |= bits;
    vertexDirty_ |= bits;
  }
  return kOk;
}

// ---- Viewport and scissor -------------------------------------------------------------

Result SoftwareDevice::setViewport(const Viewport& vp) {
  Surface* rt = renderTargets_[0].get();
  // The sums are widened to 64 bits so that a large x plus width cannot wrap around and pass the
  // check. The bounds are those of render target 0 as bound at the time of this call. The depth
  // test is written as a negation so that a NaN in minZ or maxZ, which fails every comparison, is
  // rejected too.
  if (std::uint64_t(vp.x) + vp.width > rt->width() || std::uint64_t(vp.y) + vp.height > rt->height() ||
      vp.width == 0 || vp.height == 0 || !(vp.minZ >= 0.0f && vp.maxZ <= 1.0f && vp.minZ <= vp.maxZ))
    return kInvalidCall;
  // assign returns whether the stored viewport differed from vp, which decides in change() whether
  // anything is marked dirty.
  return change({StatePiece::Viewport}, [&](DeviceState& s) { return assign(s.viewport, vp); });
}

Result SoftwareDevice::getViewport(Viewport& out) const {
  out = state_.viewport;
  return kOk;
}

Result SoftwareDevice::setScissorRect(const Rect& rect) {
  // The rectangle is stored as given, with no bounds check. clear() and draws intersect it with
  // their own areas when the scissor test is on.
  return change({StatePiece::Scissor}, [&](DeviceState& s) { return assign(s.scissor, rect); });
}

Result SoftwareDevice::getScissorRect(Rect& out) const {
  out = state_.scissor;
  return kOk;
}

// ---- States by number -----------------------------------------------------------------

Result SoftwareDevice::setRenderState(RenderState state, std::uint32_t value) {
  const std::uint32_t n = std::uint32_t(state);
  if (n >= kRenderStateCount) return kInvalidCall;
  // The piece carries the state number as well as the kind, so a recording block holds this one
  // render state and not the whole table.
  return change({StatePiece::Render, 0, n}, [&](DeviceState& s) { return assign(s.renderStates[n], value); });
}

Result SoftwareDevice::getRenderState(RenderState state, std::uint32_t* value) const {
  const std::uint32_t n = std::uint32_t(state);
  // Getters that fill an output pointer reject null with kInvalidCall. Those taking a reference
  // cannot fail.
  if (!value || n >= kRenderStateCount) return kInvalidCall;
  *value = state_.renderStates[n];
  return kOk;
}

Result SoftwareDevice::setSamplerState(std::uint32_t sampler, SamplerState state, std::uint32_t value) {
  const std::uint32_t n = std::uint32_t(state);
  if (sampler >= kMaxSamplers || n >= kSamplerStateCount) return kInvalidCall;
  return change({StatePiece::Sampler, sampler, n},
                [&](DeviceState& s) { return assign(s.samplerStates[sampler][n], value); });
}

Result SoftwareDevice::getSamplerState(std::uint32_t sampler, SamplerState state,
                                       std::uint32_t* value) const {
  const std::uint32_t n = std::uint32_t(state);
  if (!value || sampler >= kMaxSamplers || n >= kSamplerStateCount) return kInvalidCall;
  *value = state_.samplerStates[sampler][n];
  return kOk;
}

Result SoftwareDevice::setTextureStageState(std::uint32_t stage, TextureStageState state,
                                            std::uint32_t value) {
  const std::uint32_t n = std::uint32_t(state);
  if (stage >= kMaxTextureStages || n >= kTextureStageStateCount) return kInvalidCall;
  return change({StatePiece::Stage, stage, n},
                [&](DeviceState& s) { return assign(s.stageStates[stage][n], value); });
}

Result SoftwareDevice::getTextureStageState(std::uint32_t stage, TextureStageState state,
                                            std::uint32_t* value) const {
  const std::uint32_t n = std::uint32_t(state);
  if (!value || stage >= kMaxTextureStages || n >= kTextureStageStateCount) return kInvalidCall;
  *value = state_.stageStates[stage][n];
  return kOk;
}

// ---- Bound objects --------------------------------------------------------------------

Result SoftwareDevice::setTexture(std::uint32_t sampler, Texture* texture) {
  if (sampler >= kMaxSamplers) return kInvalidCall;
  // A null texture unbinds the sampler. Binding the same pointer again compares equal and marks
  // nothing dirty.
  return change({StatePiece::Texture, sampler},
                [&](DeviceState& s) { return assign(s.textures[sampler], Ref<Texture>(texture)); });
}

Result SoftwareDevice::getTexture(std::uint32_t sampler, Texture** out) const {
  if (!out || sampler >= kMaxSamplers) return kInvalidCall;
  *out = state_.textures[sampler].get();
  // addRef is called on the returned texture, so the caller gets its own counted reference. When
  // nothing is bound, the result is null and no reference is taken.
  if (*out) (*out)->addRef();
  return kOk;
}

namespace {

// The slot of a transform (world, view, projection, texture 0-7); -1 for other numbers.
int transformSlot(TransformState t) {
  // Slots 0 to 2 are the fixed transforms, and texture transforms follow from slot 3. For example,
  // Texture0 + 2 gives n = 2 and slot 5. A value below Texture0 wraps around in the unsigned
  // subtraction to a large n, so it also yields -1.
  switch (t) {
    case TransformState::World: return 0;
    case TransformState::View: return 1;
    case TransformState::Projection: return 2;
    default: {
      const std::uint32_t n = std::uint32_t(t) - std::uint32_t(TransformState::Texture0);
      return n < std::uint32_t(kMaxTextureStages) ? 3 + int(n) : -1;
    }
  }
}

Matrix& transformAt(DeviceState& s, int slot) {
  switch (slot) {
    case 0: return s.world;
    case 1: return s.view;
    case 2: return s.projection;
    // Only slots produced by transformSlot may reach here, since the default case indexes the
    // texture transforms without a check.
    default: return s.textureTransforms[std::size_t(slot - 3)];
  }
}

}  // namespace

Result SoftwareDevice::setTransform(TransformState t, const Matrix& m) {
  const int slot = transformSlot(t);
  if (slot < 0) return kInvalidCall;
  return change({StatePiece::Transform, std::uint32_t(slot)},
                [&](DeviceState& s) { return assign(transformAt(s, slot), m); });
}

Result SoftwareDevice::getTransform(TransformState t, Matrix& out) const {
  const int slot = transformSlot(t);
  if (slot < 0) return kInvalidCall;
  // The cast only lets the shared lookup be reused; the state is read, not written.
  out = transformAt(const_cast<DeviceState&>(state_), slot);
  return kOk;
}

// ---- Lights, material, clip planes ----------------------------------------------------

Result SoftwareDevice::setLight(std::uint32_t index, const Light& light) {
  // Only the light type is checked. The index is not bounded because lights are kept in a map
  // keyed by index.
  if (light.type != LightType::Point && light.type != LightType::Spot && light.type != LightType::Directional)
    return kInvalidCall;
  // operator[] creates an entry for an index not seen before, so after this call getLight and
  // getLightEnable succeed for that index.
  return change({StatePiece::Light, index}, [&](DeviceState& s) { return assign(s.lights[index].light, light); });
}

Result SoftwareDevice::getLight(std::uint32_t index, Light& out) const {
  const auto it = state_.lights.find(index);
  // Both light getters fail for an index that was never set or enabled.
  if (it == state_.lights.end()) return kInvalidCall;
  out = it->second.light;
  return kOk;
}

Result SoftwareDevice::lightEnable(std::uint32_t index, bool enable) {
  return change({StatePiece::LightEnable, index}, [&](DeviceState& s) {
    const bool added = !s.lights.contains(index);  // holding kDefaultLight from here on
    // assign runs first so the flag is always stored; putting added first would skip it through
    // short-circuiting. A newly created entry counts as a change even when its default flag
    // already equals enable.
    return assign(s.lights[index].enabled, enable) || added;
  });
}

Result SoftwareDevice::getLightEnable(std::uint32_t index, bool* enabled) const {
  const auto it = state_.lights.find(index);
  if (!enabled || it == state_.lights.end()) return kInvalidCall;
  *enabled = it->second.enabled;
  return kOk;
}

Result SoftwareDevice::setMaterial(const Material& material) {
  return change({StatePiece::Material}, [&](DeviceState& s) { return assign(s.material, material); });
}

Result SoftwareDevice::getMaterial(Material& out) const {
  out = state_.material;
  return kOk;
}

Result SoftwareDevice::setClipPlane(std::uint32_t index, const float plane[4]) {
  if (!plane || index >= std::uint32_t(kMaxUserClipPlanes)) return kInvalidCall;
  // The array is copied into a local before the lambda, so recording and direct writes both store
  // the same four values.
  const ClipPlane p{plane[0], plane[1], plane[2], plane[3]};
  return change({StatePiece::ClipPlane, index}, [&](DeviceState& s) { return assign(s.clipPlanes[index], p); });
}

Result SoftwareDevice::getClipPlane(std::uint32_t index, float plane[4]) const {
  if (!plane || index >= std::uint32_t(kMaxUserClipPlanes)) return kInvalidCall;
  for (int i = 0; i < 4; ++i) plane[i] = state_.clipPlanes[index][std::size_t(i)];
  return kOk;
}

Result SoftwareDevice::setFVF(std::uint32_t fvf) {
  Ref<VertexDeclaration> decl;
  // An FVF of 0 leaves decl null, which clears the declaration. A code that fromFvf cannot build
  // fails here, before any state is touched.
  if (fvf != 0) {
    decl = Ref<VertexDeclaration>::adopt(VertexDeclaration::fromFvf(fvf));
    if (!decl) return kInvalidCall;
  }
  return change({StatePiece::Declaration}, [&](DeviceState& s) {
    s.fvf = fvf;
    s.declaration = decl;
    // Because a new declaration object is built on every call, there is no older value to compare
    // with, so the change is always reported.
    return true;  // a new declaration object each time
  });
}

Result SoftwareDevice::getFVF(std::uint32_t* fvf) const {
  if (!fvf) return kInvalidCall;
  *fvf = state_.fvf;
  return kOk;
}

Result SoftwareDevice::setVertexDeclaration(VertexDeclaration* declaration) {
  return change({StatePiece::Declaration}, [&](DeviceState& s) {
    // Both assignments run before the ||, which keeps fvf in step with the declaration. A null
    // declaration stores an FVF of 0.
    const bool a = assign(s.declaration, Ref<VertexDeclaration>(declaration));
    const bool b = assign(s.fvf, declaration ? declaration->fvf() : 0u);
    return a || b;
  });
}

Result SoftwareDevice::getVertexDeclaration(VertexDeclaration** out) const {
  if (!out) return kInvalidCall;
  *out = state_.declaration.get();
  if (*out) (*out)->addRef();
  return kOk;
}

Result SoftwareDevice::setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                       std::uint32_t stride) {
  if (stream >= kMaxStreams) return kInvalidCall;
  // An offset equal to the buffer size passes this check, and the stride is not checked. A null
  // buffer unbinds the stream whatever the offset.
  if (buffer && offset > buffer->size()) return kInvalidCall;
  return change({StatePiece::Stream, stream}, [&](DeviceState& s) {
    return assign(s.streams[stream], StreamSource{Ref<VertexBuffer>(buffer), offset, stride});
  });
}

Result SoftwareDevice::getStreamSource(std::uint32_t stream, VertexBuffer** out, std::uint32_t* offset,
                                       std::uint32_t* stride) const {
  if (!out || !offset || !stride || stream >= kMaxStreams) return kInvalidCall;
  const StreamSource& s = state_.streams[stream];
  *out = s.buffer.get();
  if (*out) (*out)->addRef();
  *offset = s.offset;
  *stride = s.stride;
  return kOk;
}

Result SoftwareDevice::setIndices(IndexBuffer* indices) {
  return change({StatePiece::Indices},
                [&](DeviceState& s) { return assign(s.indices, Ref<IndexBuffer>(indices)); });
}

Result SoftwareDevice::getIndices(IndexBuffer** out) const {
  if (!out) return kInvalidCall;
  *out = state_.indices.get();
  if (*out) (*out)->addRef();
  return kOk;
}

// ---- State blocks -----------------------------------------------------------------------

Result SoftwareDevice::createStateBlock(StateBlockType type, StateBlock** out) {
  // Blocks cannot be created while one is recording.
  if (!out || recordingBlock_) return kInvalidCall;
  auto* block = new SoftwareStateBlock(this);
  switch (type) {
    case StateBlockType::All: block->selectAll(); break;
    case StateBlockType::PixelState: block->selectPixel(); break;
    case StateBlockType::VertexState: block->selectVertex(); break;
    // For an unknown type the half-built block is released, so it does not outlive the failed
    // call.
    default: block->release(); return kInvalidCall;
  }
  // The block starts out holding the current device values for the pieces it selected.
  block->copy(state_, block->values_);
  *out = block;
  return kOk;
}

Result SoftwareDevice::beginStateBlock() {
  if (recordingBlock_) return kInvalidCall;
  // From here until endStateBlock, every setter writes into this block instead of the device.
  // Getters still read the device state, so they do not show recorded values.
  recordingBlock_ = new SoftwareStateBlock(this);
  return kOk;
}

Result SoftwareDevice::endStateBlock(StateBlock** out) {
  if (!out || !recordingBlock_) return kInvalidCall;
  *out = recordingBlock_;
  recordingBlock_ = nullptr;
  return kOk;
}

}  // namespace vexlor::platform::gpu::soft
