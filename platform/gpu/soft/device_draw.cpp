// Drawing: primitive assembly from the draw calls, then fetch -> processing -> clipping
// -> setup -> rasterization -> pixel pipeline.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/soft/shader/shader_object.h"
#include "platform/gpu/soft/software_device.h"
#include "platform/gpu/soft/primitive_setup.h"
#include "platform/gpu/soft/rasterizer.h"
#include "platform/gpu/soft/texel_copy.h"
#include "platform/gpu/soft/texel_runs.h"
#include "platform/gpu/soft/vertex_processing.h"

namespace vexlor::platform::gpu::soft {

namespace {

// The four draw calls turn the bound streams, or the caller's own memory, into stream views and
// pass them to draw. draw checks the vertex range, then brings the vertex and pixel state up to
// date in preparePipeline, which must run before any vertex is processed. It then fetches and
// transforms the draw's vertices into vertices_, and drawPrimitives walks them as lists, strips or
// fans. Triangles are cut at the clip planes, culled and filled in drawTriangle, then cut to the
// guard band and set up in drawProjectedTriangle. The draw's pixel rectangle clip_ and index base
// minIndex_ are shared, and copied_ and shaded_ are set while drawing and read afterwards by draw.
std::uint64_t verticesFor(PrimitiveType type, std::uint64_t primitives) {
  switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    // Strips and fans share vertices between primitives, so 4 triangles in a strip need 6
    // vertices, not 12.
    case PrimitiveType::TriangleStrip: case PrimitiveType::TriangleFan: return primitives + 2;
    // An unknown type gives 0, which draw refuses when any primitives were asked for.
    default: return 0;
  }
}

}  // namespace

Result SoftwareDevice::drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                             std::uint32_t primitiveCount) {
  StreamView views[kMaxStreams];
  for (int i = 0; i < kMaxStreams; ++i) {
    const StreamSource& s = state_.streams[i];
    // Unbound streams keep a default-constructed view.
    if (!s.buffer) continue;
    views[i] = StreamView{s.buffer->data() + s.offset, s.buffer->size() - s.offset, s.stride};
  }
  // Not indexed: vertices are taken in order from startVertex, so the index-only arguments are
  // zero.
  return draw(type, primitiveCount, nullptr, Format::Unknown, 0, 0, 0, startVertex, views);
}

Result SoftwareDevice::drawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertexIndex,
                                    std::uint32_t minVertexIndex, std::uint32_t numVertices,
                                    std::uint32_t startIndex, std::uint32_t primitiveCount) {
  if (!state_.indices) return kInvalidCall;
  IndexBuffer& ib = *state_.indices;
  std::uint32_t indexBytes = ib.format() == Format::Index32 ? 4 : 2;
  std::uint64_t needed = verticesFor(type, primitiveCount);
  // The indices the primitives need must lie inside the buffer; worked in 64 bits so a large count
  // can't wrap. For example, 10 triangles in a list from startIndex 6 with 16-bit indices need (6
  // + 30) * 2 = 72 bytes.
  if ((std::uint64_t(startIndex) + needed) * indexBytes > ib.size()) return kInvalidCall;
  StreamView views[kMaxStreams];
  for (int i = 0; i < kMaxStreams; ++i) {
    const StreamSource& s = state_.streams[i];
    if (!s.buffer) continue;
    views[i] = StreamView{s.buffer->data() + s.offset, s.buffer->size() - s.offset, s.stride};
  }
  return draw(type, primitiveCount, ib.data() + std::size_t(startIndex) * indexBytes, ib.format(),
              baseVertexIndex, minVertexIndex, numVertices, 0, views);
}

Result SoftwareDevice::drawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount,
                               const void* vertices, std::uint32_t stride) {
  if (!vertices || stride == 0) return kInvalidCall;
  StreamView views[kMaxStreams];
  std::uint64_t count = verticesFor(type, primitiveCount);
  // The view covers exactly the vertices the primitives use, for example a strip of 2 triangles
  // with stride 32 gives 4 * 32 = 128 bytes.
  views[0] = StreamView{static_cast<const std::uint8_t*>(vertices), std::size_t(count * stride), stride};
  Result r = draw(type, primitiveCount, nullptr, Format::Unknown, 0, 0, 0, 0, views);
  // Whatever the result, stream 0 and the index buffer are left unbound afterwards.
  state_.streams[0] = StreamSource{};
  state_.indices.reset();
  return r;
}

Result SoftwareDevice::drawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minVertexIndex,
                                      std::uint32_t numVertices, std::uint32_t primitiveCount,
                                      const void* indices, Format indexFormat,
                                      const void* vertices, std::uint32_t stride) {
  if (!vertices || !indices || stride == 0) return kInvalidCall;
  if (indexFormat != Format::Index16 && indexFormat != Format::Index32) return kInvalidCall;
  StreamView views[kMaxStreams];
  // The indices are taken relative to vertex 0, so the view must reach up to minVertexIndex +
  // numVertices vertices.
  views[0] = StreamView{static_cast<const std::uint8_t*>(vertices),
                        std::size_t(std::uint64_t(minVertexIndex) + numVertices) * stride, stride};
  Result r = draw(type, primitiveCount, indices, indexFormat, 0, minVertexIndex, numVertices, 0, views);
  state_.streams[0] = StreamSource{};
  state_.indices.reset();
  return r;
}

Result SoftwareDevice::draw(PrimitiveType type, std::uint32_t primitiveCount, const void* indices,
                    Format indexFormat, std::int64_t baseVertex, std::uint32_t minIndex,
                    std::uint32_t numVertices, std::uint32_t firstVertex,
                    const StreamView* streams) {
  std::uint64_t needed = verticesFor(type, primitiveCount);
  // Zero primitives of a known type get through here and return quietly below.
  if (needed == 0 && primitiveCount != 0) return kInvalidCall;
  if (!state_.declaration || recordingBlock_) return kInvalidCall;
  if (lost_ != LostState::None) return kOk;  // a lost device drops draws quietly
  if (primitiveCount == 0) return kOk;
  VertexInput input;
  std::uint64_t vertexLimit;
  // The compiled input, from the shader or from the fixed-function elements, gives the limit
  // checked against the range below.
  if (vertexShader_) {
    // The shader's declared inputs are fetched instead of the fixed-function elements.
    const auto& program = static_cast<const shader::SoftwareShader&>(*vertexShader_).program();
    if (!shader::compileVertexShaderInput(*state_.declaration, streams, program, vertexShaderInput_))
      return kInvalidCall;
    vertexLimit = vertexShaderInput_.vertexLimit;
  } else {
    if (!compileVertexInput(*state_.declaration, streams, input)) return kInvalidCall;
    vertexLimit = input.vertexLimit;
  }
  // Indexed draws fetch only the declared range, starting at baseVertex + minIndex; vertexAt later
  // subtracts minIndex_ from each index. With baseVertex 100, minIndex 5 and 20 vertices, vertices
  // 105 to 124 are fetched and index 7 reads vertices_[2].
  std::uint64_t first = indices ? std::uint64_t(baseVertex + minIndex) : firstVertex;
  std::uint64_t count = indices ? numVertices : needed;
  if (indices && baseVertex + std::int64_t(minIndex) < 0) return kInvalidCall;
  // The range must fit what every stream can supply, and a draw processes at most 1 << 24
  // vertices.
  if (first + count > vertexLimit || count > (1u << 24)) return kInvalidCall;
  Surface* target = renderTargets_[0].get();
  if (!target) return kInvalidCall;

  preparePipeline(target, input.pretransformed);

  const Viewport& v = state_.viewport;
  // The pixel rectangle is the viewport cut to the target; a viewport at x 100 with width 800 on a
  // 640-wide target ends at x1 = 640.
  clip_ = ClipRect{int(v.x), int(v.y), int(std::min<std::uint64_t>(std::uint64_t(v.x) + v.width, target->width())),
                   int(std::min<std::uint64_t>(std::uint64_t(v.y) + v.height, target->height()))};
  // The scissor can only narrow the rectangle, never widen it.
  if (state_.rs(RenderState::ScissorTestEnable)) {
    const Rect& s = state_.scissor;
    clip_.x0 = std::max(clip_.x0, s.left);
    clip_.y0 = std::max(clip_.y0, s.top);
    clip_.x1 = std::min(clip_.x1, s.right);
    clip_.y1 = std::min(clip_.y1, s.bottom);
  }
  minIndex_ = indices ? minIndex : 0;
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  // Reset for this draw; the fill paths below set them as they shade.
  copied_ = shaded_ = false;
  // An empty rectangle draws nothing. Pre-transformed, non-indexed draws try the quad-copy path
  // first, and the general path runs only when that path declines.
  if (!clip_.empty() &&
      !(pixel_.copyRows && input.pretransformed && !indices &&
        drawCopiedQuads(type, primitiveCount, input, std::uint32_t(first)))) {
    // The buffer only grows, so later draws reuse it.
    if (vertices_.size() < count) vertices_.resize(count);
    if (vertexShader_) {
      shader::shadeVertices(vertexBound_, vertexShaderInput_, vertexProcessing_, std::uint32_t(first),
                            std::uint32_t(count), vertices_.data());
    } else {
      fetchVertices(input, std::uint32_t(first), std::uint32_t(count), vertices_.data());
      processVertices(vertexProcessing_, input, vertices_.data(), std::uint32_t(count));
    }
    drawPrimitives(type, primitiveCount, indices, indexFormat, std::uint32_t(count));
  }
  // A draw counts for each routine that shaded some of it, and for its state's routine
  // when nothing was shaded at all.
  if (copied_) routineCounts_.count(pixel_.copyRoutine);
  if (shaded_ || !copied_) routineCounts_.count(pixel_.routine);
  for (const Shader* s : {vertexShader_.get(), pixelShader_.get()})
    if (s) routineCounts_.countShader(s, s->kind() == ShaderKind::Pixel, s->instructionCount());
  // The target is marked as changed by the device, even if nothing reached it.
  markWrittenByDevice(*target, false);
  return kOk;
}

void SoftwareDevice::preparePipeline(Surface* target, bool pretransformed) {
  // Vertex processing: what pre-transformed draws need of it (where each stage's
  // coordinates come from, fog and point sizes) or the whole transform, lighting, fog and
  // clipping set-up. Going from one kind of draw to the other prepares it afresh, and the
  // pixel side with it, as texture coordinates are routed differently.
  constexpr std::uint32_t kVertexInputs = kDirtyTransforms | kDirtyViewport | kDirtyRenderStates | kDirtyStages |
                                          kDirtyLighting | kDirtyClipPlanes;
  if (pretransformed != vertexProcessing_.pretransformed) {
    vertexDirty_ |= kVertexInputs;
    dirty_ |= kDirtyStages;
  }
  // Rebuilt only when one of its inputs changed since the last draw.
  if (vertexDirty_ & kVertexInputs) {
    prepareVertexProcessing(state_, pretransformed, vertexProcessing_);
    if (vertexShader_) {
      // The shader made every coordinate set: each stage reads the set its index names, as
      // it stands. User clip planes are taken in the shader's clip space.
      vertexProcessing_.makerCount = 0;
      shader::useClipSpacePlanes(state_, vertexProcessing_);
      // Only the low three bits of TexCoordIndex choose the set, 0 to 7.
      for (int s = 0; s < kMaxTextureStages; ++s)
        vertexProcessing_.routing.stage[s] = TexCoordRoute{int(state_.tss(s, TextureStageState::TexCoordIndex) & 7), -1};
    }
    vertexDirty_ = 0;
  }

  // Samplers for the stages that run. Unchanged, they still follow their textures' pixels
  // where those are read through a decoded copy.
  constexpr std::uint32_t kSamplerInputs = kDirtyStages | kDirtySamplers | kDirtyTextures;
  const shader::Program* pixelProgram =
      pixelShader_ ? &static_cast<const shader::SoftwareShader&>(*pixelShader_).program() : nullptr;
  if (pixelProgram) {
    // The samplers the pixel shader reads, by sampler number rather than stage.
    for (int s = 0; s < kMaxSamplers; ++s) {
      // Cleared first so a sampler the program doesn't read, or one left unbound, is null.
      pixelBound_.samplers[s] = nullptr;
      if (pixelProgram->samplers[std::size_t(s)] == shader::TextureKind::None) continue;
      // After a change the sampler is built afresh; otherwise only a decoded copy is refreshed
      // from its texture.
      if (dirty_ & kSamplerInputs) prepareSampler(state_.textures[s].get(), state_, s, shaderSamplers_[s]);
      else if (shaderSamplers_[s].bound && shaderSamplers_[s].decodes)
        refreshSamplerTexels(state_.textures[s].get(), shaderSamplers_[s]);
      if (shaderSamplers_[s].bound) pixelBound_.samplers[s] = &shaderSamplers_[s];
    }
  }
  if (dirty_ & kSamplerInputs) {
    preparedSamplers_ = 0;
    for (int s = 0; s < kMaxTextureStages; ++s) {
      // Stages run up to the first disabled colour op. If stage 2 is disabled, stages 0 and 1 are
      // prepared and preparedSamplers_ becomes 2 for the refresh path below.
      if (TextureOp(state_.tss(s, TextureStageState::ColorOp)) == TextureOp::Disable) break;
      prepareSampler(state_.textures[s].get(), state_, s, samplers_[s]);
      preparedSamplers_ = s + 1;
    }
  } else {
    for (int s = 0; s < preparedSamplers_; ++s) {
      if (samplers_[s].bound && samplers_[s].decodes)
        refreshSamplerTexels(state_.textures[s].get(), samplers_[s]);
    }
  }

  constexpr std::uint32_t kPixelInputs =
      kDirtyTargets | kDirtyRenderStates | kSamplerInputs | kDirtyRoutine;
  // kPixelInputs holds the sampler bits too, so the samplers above must be prepared before these
  // bits are cleared at the end.
  if (dirty_ & kPixelInputs) {
    Surface* depth = depthStencil_.get();
    // A depth surface smaller than the target is left out of the draw.
    if (depth && (depth->width() < target->width() || depth->height() < target->height())) depth = nullptr;
    preparePixelContext(state_, target, depth, samplers_.data(), vertexProcessing_.routing, forceGeneric_, pixel_);
    // The copy routine reads surface(0, 0) of the texture bound to stage 0.
    Texture* copied = pixel_.copyRoutine ? state_.textures[0].get() : nullptr;
    pixel_.copyLevel = copied ? &copied->surface(0, 0) : nullptr;
    // Primitive setup reads the same states.
    setup_.texSetMask = pixel_.texSetMask;
    setup_.texComponents = pixel_.texComponents;
    setup_.flat = ShadeMode(state_.rs(RenderState::ShadeMode)) == ShadeMode::Flat;
    setup_.specular = pixel_.readsSpecular;
    setup_.fog = pixel_.fog;
    setup_.depthBias = state_.rsFloat(RenderState::DepthBias);
    setup_.slopeScaleDepthBias = state_.rsFloat(RenderState::SlopeScaleDepthBias);
    // A non-finite bias would spoil every depth, so it counts as none.
    if (!std::isfinite(setup_.depthBias)) setup_.depthBias = 0.0f;
    if (!std::isfinite(setup_.slopeScaleDepthBias)) setup_.slopeScaleDepthBias = 0.0f;
    setup_.sprite = state_.rs(RenderState::PointSpriteEnable) != 0;
    pixel_.pixelShader = nullptr;
    if (pixelProgram) {
      // The shader takes the place of the stages and of every fast routine; setup
      // interpolates whatever it reads, all four components.
      pixel_.pixelShader = &pixelBound_;
      pixel_.span = pixel_.affineSpan = shader::shaderSpan;
      pixel_.rows = pixel_.affineRows = shader::shaderRows;
      pixel_.copyRows = nullptr;
      pixel_.copyRoutine = 0;
      pixel_.routine = 0;
      // One bit for each of the 8 coordinate sets the shader reads, starting at kInTex0.
      setup_.texSetMask = (pixelProgram->inputMask >> shader::kInTex0) & 0xFF;
      setup_.texComponents = 4;
      setup_.specular = (pixelProgram->inputMask & (1u << shader::kInColor1)) != 0;
    }
    cull_ = Cull(state_.rs(RenderState::CullMode));
    fill_ = FillMode(state_.rs(RenderState::FillMode));
    dirty_ &= ~kPixelInputs;
  }
  // The row kernels in use can be switched between draws (tests and measurements do).
  pixel_.kernels = &spanKernels();
  // Rebound on every draw that has a shader.
  if (vertexShader_ || pixelShader_) bindShaders();
}

void SoftwareDevice::drawPrimitives(PrimitiveType type, std::uint32_t count, const void* indices,
                            Format indexFormat, std::uint32_t vertexCount) {
  // Resolves the i-th vertex of the draw; null when its index falls outside the range
  // the caller declared (that primitive is skipped).
  const std::uint8_t* idx8 = static_cast<const std::uint8_t*>(indices);
  auto vertexAt = [&](std::uint64_t i) -> const TransformedVertex* {
    std::uint64_t v = i;
    if (idx8) {
      if (indexFormat == Format::Index32) {
        std::uint32_t x;
        std::memcpy(&x, idx8 + i * 4, 4);
        v = x;
      } else {
        std::uint16_t x;
        std::memcpy(&x, idx8 + i * 2, 2);
        v = x;
      }
      // An index below minIndex_ wraps to a huge value and fails the range test, so with minIndex_
      // 5, index 3 gives null.
      v -= minIndex_;
    }
    return v < vertexCount ? &vertices_[v] : nullptr;
  };
  switch (type) {
    case PrimitiveType::PointList:
      for (std::uint32_t i = 0; i < count; ++i)
        if (auto* p = vertexAt(i)) drawPoint(*p);
      break;
    case PrimitiveType::LineList:
    case PrimitiveType::LineStrip:
      for (std::uint32_t i = 0; i < count; ++i) {
        // A list takes vertices 2i and 2i + 1; a strip shares them, taking i and i + 1.
        std::uint64_t a = type == PrimitiveType::LineList ? 2ull * i : i;
        auto* p = vertexAt(a);
        auto* q = vertexAt(a + 1);
        if (p && q) drawLine(*p, *q);
      }
      break;
    case PrimitiveType::TriangleList:
      for (std::uint32_t i = 0; i < count; ++i) {
        auto *a = vertexAt(3ull * i), *b = vertexAt(3ull * i + 1), *c = vertexAt(3ull * i + 2);
        // In lists and strips, a triangle's first vertex is the provoking one. In fans it is the
        // second (b), since the first is the shared centre.
        if (a && b && c) drawTriangle(*a, *b, *c, *a);
      }
      break;
    case PrimitiveType::TriangleStrip:
      for (std::uint32_t i = 0; i < count; ++i) {
        auto *a = vertexAt(i), *b = vertexAt(i + 1), *c = vertexAt(i + 2);
        if (!(a && b && c)) continue;
        // Every other triangle is turned round so all face the same way.
        if (i & 1) drawTriangle(*b, *a, *c, *a);
        else drawTriangle(*a, *b, *c, *a);
      }
      break;
    case PrimitiveType::TriangleFan:
      for (std::uint32_t i = 0; i < count; ++i) {
        auto *a = vertexAt(0), *b = vertexAt(i + 1), *c = vertexAt(i + 2);
        if (a && b && c) drawTriangle(*a, *b, *c, *b);
      }
      break;
  }
}

void SoftwareDevice::drawTriangle(const TransformedVertex& a, const TransformedVertex& b,
                                  const TransformedVertex& c, const TransformedVertex& provoking) {
  const std::uint32_t planes = a.outside | b.outside | c.outside;
  // No vertex is outside any plane, so the triangle needs no cutting.
  if (planes == 0) {
    drawProjectedTriangle(a, b, c, provoking, nullptr);
    return;
  }
  if (a.outside & b.outside & c.outside) return;  // wholly outside one plane
  if (fill_ == FillMode::Point) {
    // Points at the vertices that are inside.
    for (const TransformedVertex* v : {&a, &b, &c})
      if (!v->outside) drawPoint(*v);
    return;
  }
  TransformedVertex poly[kMaxClippedVertices];
  // Only the planes some vertex is outside are tested.
  const int n = clipTriangle(vertexProcessing_, a, b, c, planes, poly);
  if (n < 3) return;
  for (int i = 0; i < n; ++i)
    if (!(poly[i].screen & kScreenUsable)) return;
  // The pieces face the way the whole polygon does on the screen.
  const double area = polygonArea(poly, n);
  // The sum is twice the signed area; its sign gives the facing of the polygon as a whole.
  const Facing facing = area > 0 ? Facing::Front : area < 0 ? Facing::Back : Facing::Degenerate;
  if (facing == Facing::Degenerate && fill_ == FillMode::Solid) return;
  // Ccw culling drops back faces, and Cw culling drops front faces.
  if ((cull_ == Cull::Ccw && facing == Facing::Back) || (cull_ == Cull::Cw && facing == Facing::Front)) return;
  if (fill_ == FillMode::Wireframe) {
    for (int i = 0; i < n; ++i) drawLine(poly[i], poly[(i + 1) % n]);
    return;
  }
  // The polygon is drawn as a fan round poly[0]; the facing is passed on so its pieces are not
  // culled one by one.
  for (int i = 1; i + 1 < n; ++i) drawProjectedTriangle(poly[0], poly[i], poly[i + 1], provoking, &facing);
}

// Each fan triangle adds its edge cross product. For (0,0), (1,0), (0,1), e1 = (1,0) and e2 =
// (0,1) give 1 * 1 - 0 * 0 = 1, which is positive and so front.
double SoftwareDevice::polygonArea(const TransformedVertex* poly, int n) {
  double area = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const double e1x = double(poly[i].pos[0]) - poly[0].pos[0], e1y = double(poly[i].pos[1]) - poly[0].pos[1];
    const double e2x = double(poly[i + 1].pos[0]) - poly[0].pos[0], e2y = double(poly[i + 1].pos[1]) - poly[0].pos[1];
    area += e1x * e2y - e2x * e1y;
  }
  return area;
}

void SoftwareDevice::drawProjectedTriangle(const TransformedVertex& a, const TransformedVertex& b,
                                           const TransformedVertex& c, const TransformedVertex& provoking,
                                           const Facing* decided) {
  // A flag counts only when all three vertices carry it.
  const std::uint32_t screen = a.screen & b.screen & c.screen;
  if (!(screen & kScreenUsable)) return;
  TriangleEdges edges;
  Gradients& g = triangleGradients_;
  // Shades a set-up triangle: copied texel for pixel when its texels map one to one,
  // else through the state's routine.
  auto fill = [&] {
    TexelOffset copy;
    if (pixel_.copyRows && texelsOneToOne(pixel_, g, copy)) {
      rasterizeTriangleRows(edges, clip_, pixel_.copyRows, pixel_, g);
      copied_ = true;
      return;
    }
    shaded_ = true;
    rasterizeTriangleRows(edges, clip_, shadeRows, pixel_, g);
  };
  // The common case: solid, within the guard band; setup decides the facing on the very
  // fixed-point positions it rasterizes.
  if (fill_ == FillMode::Solid && (screen & kScreenInGuardBand)) {
    // A facing decided by the caller has already been culled, so setup culls nothing more.
    if (setupTriangle(a, b, c, provoking, setup_, decided ? Cull::None : cull_, edges, g))
      fill();
    return;
  }
  // drawTriangle passes a facing only for solid fill, so only triangles that are not cut at the
  // clip planes reach here, for other fill modes or beyond the guard band.
  if (!decided) {
    Facing facing;
    if (screen & kScreenInGuardBand) {
      // Beyond the guard band the fixed-point test can't be used, so the area is taken in doubles
      // instead.
      facing = triangleFacing(a, b, c);
    } else {
      const TransformedVertex tri[3] = {a, b, c};
      const double area = polygonArea(tri, 3);
      facing = area > 0 ? Facing::Front : area < 0 ? Facing::Back : Facing::Degenerate;
    }
    if (facing == Facing::Degenerate && fill_ == FillMode::Solid) return;
    if ((cull_ == Cull::Ccw && facing == Facing::Back) || (cull_ == Cull::Cw && facing == Facing::Front))
      return;
    if (fill_ == FillMode::Point) {
      drawPoint(a);
      drawPoint(b);
      drawPoint(c);
      return;
    }
    if (fill_ == FillMode::Wireframe) {
      drawLine(a, b);
      drawLine(b, c);
      drawLine(c, a);
      return;
    }
  }
  if (screen & kScreenInGuardBand) {
    if (setupTriangle(a, b, c, provoking, setup_, Cull::None, edges, g))
      fill();
    return;
  }
  // Cut to the guard band, giving up to 9 vertices as a fan; each piece is set up with no culling,
  // because the facing was settled above.
  TransformedVertex poly[9];
  int n = clipTriangleToGuardBand(a, b, c, poly);
  for (int i = 1; i + 1 < n; ++i) {
    if (setupTriangle(poly[0], poly[i], poly[i + 1], provoking, setup_, Cull::None, edges, g)) fill();
  }
}

void SoftwareDevice::drawLine(const TransformedVertex& a, const TransformedVertex& b) {
  // The copies are cut, and a and b stay as they are.
  TransformedVertex p = a, q = b;
  if (a.outside | b.outside) {
    // Both ends share a plane they are outside, so nothing of the line can be left.
    if (a.outside & b.outside) return;
    if (!clipLine(vertexProcessing_, p, q, a.outside | b.outside)) return;
  }
  if (!(p.screen & q.screen & kScreenUsable)) return;
  // If either end lies beyond the guard band, the line is cut to it before setup.
  if (!(p.screen & q.screen & kScreenInGuardBand) && !clipLineToGuardBand(p, q)) return;
  Gradients g;
  setupLine(p, q, setup_, g);
  shaded_ = true;
  // The perspective span is used only when setup found the gradients need it.
  rasterizeLine(p.pos[0], p.pos[1], q.pos[0], q.pos[1], clip_, g.perspective ? pixel_.span : pixel_.affineSpan,
                pixel_, g);
}

void SoftwareDevice::drawPoint(const TransformedVertex& v) {
  // A point is kept or dropped whole, by its centre.
  if (v.outside || !(v.screen & kScreenInGuardBand)) return;
  Gradients g;
  setupPoint(v, v.pointSize, setup_, g);
  shaded_ = true;
  rasterizePoint(v.pos[0], v.pos[1], v.pointSize, clip_, pixel_.affineSpan, pixel_, g);
}

}  // namespace vexlor::platform::gpu::soft
