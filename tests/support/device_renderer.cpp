/*
 * Draws a Scene through the engine's gpu device, so that its pictures can be set beside a
 * reference renderer's. load() rebuilds everything from scratch. It drops the old buffers,
 * textures and device, then makes a windowed device of the scene's size with a lockable back
 * buffer. It packs each mesh's vertices to exactly its format and copies indices and texture
 * levels into managed resources held in State, one entry per scene mesh and texture, in scene
 * order. drawFrame() needs a load that got as far as making a device. It sets the viewport,
 * clears, applies each draw's full state through applyDraw, issues the draw, then copies the back
 * buffer out row by row.
 */
#include "support/device_renderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexlor::reference {

namespace gpu = platform::gpu;

namespace {

// Copies the sixteen floats byte for byte, with no transposition, so both matrix types must store
// their elements in the same order.
gpu::Matrix toDevice(const Matrix& m) {
  gpu::Matrix r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

gpu::ColorValue toDevice(const ColorF& c) { return {c.r, c.g, c.b, c.a}; }

// Builds the device's vertex format bits in step with pack(). A position is always present, there
// is one flag per optional component, and the number of coordinate sets is shifted into the count
// field. For example, normal, diffuse and two sets give kFvfXyz | kFvfNormal | kFvfDiffuse | (2 <<
// kFvfTexCountShift).
std::uint32_t fvfOf(const VertexFormat& f) {
  std::uint32_t fvf = gpu::kFvfXyz;
  if (f.normal) fvf |= gpu::kFvfNormal;
  if (f.pointSize) fvf |= gpu::kFvfPSize;
  if (f.diffuse) fvf |= gpu::kFvfDiffuse;
  if (f.specular) fvf |= gpu::kFvfSpecular;
  fvf |= std::uint32_t(f.texCoordSets) << gpu::kFvfTexCountShift;
  return fvf;
}

// The vertex laid out as its format says: position, normal, size, diffuse, specular,
// then the coordinate sets.
void pack(const VertexFormat& f, const Vertex& v, std::vector<std::uint8_t>& out) {
  // Appends n raw bytes of one field. The sizes are fixed per component: 12 for a position or
  // normal, 4 for a size or a packed colour, 8 for a coordinate pair. Every vertex of a mesh
  // therefore adds the same count, and the division that gives the stride in load() comes out
  // even.
  auto put = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  put(&v.position, 12);
  if (f.normal) put(&v.normal, 12);
  if (f.pointSize) put(&v.pointSize, 4);
  if (f.diffuse) put(&v.diffuse, 4);
  if (f.specular) put(&v.specular, 4);
  // Only the first texCoordSets sets are written. A vertex with position, diffuse and two sets
  // takes 12 + 4 + 16 = 32 bytes.
  for (int s = 0; s < f.texCoordSets; ++s) put(v.tex[s], 8);
}

// Turns an element count into the primitive count that the draw calls take, dropping leftover
// elements that make no whole primitive. For example, 7 elements give 2 triangles as a list, 5 as
// a strip and 3 lines as a line list. Below a strip's, fan's or line strip's minimum the result is
// 0 rather than a wrapped-around count.
std::uint32_t primitivesOf(Primitive p, std::size_t n) {
  switch (p) {
    case Primitive::PointList: return std::uint32_t(n);
    case Primitive::LineList: return std::uint32_t(n / 2);
    case Primitive::LineStrip: return n >= 2 ? std::uint32_t(n - 1) : 0;
    case Primitive::TriangleList: return std::uint32_t(n / 3);
    case Primitive::TriangleStrip: case Primitive::TriangleFan: return n >= 3 ? std::uint32_t(n - 2) : 0;
  }
  // Reached only for a value outside the enumeration, and then nothing is drawn.
  return 0;
}

}  // namespace

// Everything a load produces. meshes and textures run parallel to the scene's meshes and textures,
// so a draw's mesh index and a stage's texture index address them directly. scene is a copy, so
// drawFrame can still read counts and sizes after the caller's Scene is gone.
struct DeviceRenderer::State {
  gpu::Ref<gpu::Graphics> graphics;
  gpu::Ref<gpu::Device> device;
  gpu::Ref<gpu::Surface> back;
  struct Buffers {
    gpu::Ref<gpu::VertexBuffer> vertices;
    gpu::Ref<gpu::IndexBuffer> indices;
    // These are what drawFrame hands the device for this mesh's stream. stride is 0 for a mesh
    // with no vertices.
    std::uint32_t fvf = 0, stride = 0;
  };
  std::vector<Buffers> meshes;
  std::vector<gpu::Ref<gpu::Texture>> textures;
  Scene scene;

  void applyDraw(const Draw& d);
};

DeviceRenderer::DeviceRenderer(gpu::Format backBuffer) : state_(std::make_unique<State>()), format_(backBuffer) {}
DeviceRenderer::~DeviceRenderer() = default;

// Null until a load has made a device, and also after a load that failed before making one.
gpu::Device* DeviceRenderer::device() const { return state_->device.get(); }

bool DeviceRenderer::load(const Scene& scene, std::string& error) {
  State& s = *state_;
  // Resources are released device last, before a new graphics system and device are made, so
  // resources made by two different devices are never held together.
  s.meshes.clear();
  s.textures.clear();
  s.back.reset();
  s.device.reset();
  // The scene is copied before anything can fail, so after a failed load the previous scene is
  // gone as well.
  s.scene = scene;
  s.graphics = gpu::Ref<gpu::Graphics>::adopt(gpu::Graphics::create(gpu::kSdkVersion));
  if (!s.graphics) {
    error = "no graphics system";
    return false;
  }
  gpu::PresentParameters pp;
  pp.backBufferWidth = std::uint32_t(scene.width);
  pp.backBufferHeight = std::uint32_t(scene.height);
  pp.backBufferFormat = format_;
  pp.backBufferCount = 1;
  pp.swapEffect = gpu::SwapEffect::Copy;
  pp.windowed = true;
  pp.enableAutoDepthStencil = true;
  pp.autoDepthStencilFormat = gpu::Format::D24S8;
  // The lockable back buffer flag is what drawFrame's read-only lockRect of the back buffer relies
  // on.
  pp.flags = gpu::kPresentFlagLockableBackBuffer;
  pp.presentationInterval = gpu::kPresentIntervalImmediate;
  gpu::Device* d = nullptr;
  // Any non-zero window handle will do while nothing is presented.
  if (gpu::failed(s.graphics->createDevice(0, gpu::DeviceType::Hal, 1, gpu::kCreateHardwareVertexProcessing, pp, &d))) {
    error = "the device could not be made";
    return false;
  }
  s.device = gpu::Ref<gpu::Device>::adopt(d);
  gpu::Surface* b = nullptr;
  // The back buffer is fetched once here and kept; every drawFrame reads from this surface.
  s.device->getBackBuffer(0, 0, &b);
  s.back = gpu::Ref<gpu::Surface>::adopt(b);

  for (const Mesh& m : scene.meshes) {
    State::Buffers buffers;
    buffers.fvf = fvfOf(m.format);
    std::vector<std::uint8_t> bytes;
    for (const Vertex& v : m.vertices) pack(m.format, v, bytes);
    // All vertices of a mesh pack to the same size, so total bytes divided by vertex count is the
    // stride. For example, 3 vertices of 32 bytes make 96 bytes and a stride of 32.
    buffers.stride = m.vertices.empty() ? 0 : std::uint32_t(bytes.size() / m.vertices.size());
    gpu::VertexBuffer* vb = nullptr;
    // At least one byte is asked for, so a mesh with no vertices still gets a buffer to use as its
    // stream source.
    if (gpu::failed(s.device->createVertexBuffer(std::uint32_t(std::max<std::size_t>(bytes.size(), 1)),
                                                 gpu::kUsageWriteOnly, buffers.fvf, gpu::Pool::Managed, &vb))) {
      error = "a vertex buffer could not be made";
      return false;
    }
    buffers.vertices = gpu::Ref<gpu::VertexBuffer>::adopt(vb);
    void* p = nullptr;
    vb->lock(0, 0, &p, 0);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    vb->unlock();
    // A mesh without indices keeps a null index buffer, which drawFrame takes as the sign to draw
    // unindexed.
    if (!m.indices.empty()) {
      // Any indexBits other than 32 is stored as 16-bit indices.
      const bool wide = m.indexBits == 32;
      const std::size_t size = m.indices.size() * (wide ? 4 : 2);
      gpu::IndexBuffer* ib = nullptr;
      if (gpu::failed(s.device->createIndexBuffer(std::uint32_t(size), gpu::kUsageWriteOnly,
                                                  wide ? gpu::Format::Index32 : gpu::Format::Index16,
                                                  gpu::Pool::Managed, &ib))) {
        error = "an index buffer could not be made";
        return false;
      }
      buffers.indices = gpu::Ref<gpu::IndexBuffer>::adopt(ib);
      ib->lock(0, 0, &p, 0);
      for (std::size_t i = 0; i < m.indices.size(); ++i) {
        if (wide) {
          std::memcpy(static_cast<std::uint8_t*>(p) + 4 * i, &m.indices[i], 4);
        } else {
          // The cast keeps the low 16 bits of each index for the narrow buffer.
          const auto x = std::uint16_t(m.indices[i]);
          std::memcpy(static_cast<std::uint8_t*>(p) + 2 * i, &x, 2);
        }
      }
      ib->unlock();
    }
    s.meshes.push_back(std::move(buffers));
  }

  for (const Texture& t : scene.textures) {
    gpu::Texture* tex = nullptr;
    // The level count is the number of levels the scene supplies, so a chain that stops before 1x1
    // still fits the texture.
    if (gpu::failed(s.device->createTexture(std::uint32_t(t.width), std::uint32_t(t.height),
                                            std::uint32_t(t.levels.size()), 0, gpu::Format::A8R8G8B8,
                                            gpu::Pool::Managed, &tex))) {
      error = "a texture could not be made";
      return false;
    }
    s.textures.push_back(gpu::Ref<gpu::Texture>::adopt(tex));
    // Each level halves width and height but never goes below 1; an 8x2 texture has levels 8x2,
    // 4x1, 2x1 and 1x1. Rows are copied one at a time because the locked pitch may be wider than
    // width * 4 bytes.
    int w = t.width, h = t.height;
    for (std::size_t level = 0; level < t.levels.size(); ++level) {
      gpu::LockedRect lr;
      tex->lockRect(std::uint32_t(level), lr, nullptr, 0);
      for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(lr.bits) + std::size_t(y) * std::size_t(lr.pitch),
                    t.levels[level].data() + std::size_t(y) * std::size_t(w), std::size_t(w) * 4);
      tex->unlockRect(std::uint32_t(level));
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
  }
  return true;
}

// Sets every piece of a draw's state on the device, not only what differs from the previous draw,
// so the result does not depend on the order of draws. Cull, shade, compare, blend, texture and
// sampler enums are passed as raw numbers, so the scene's enumerations must share the device's
// numbering.
void DeviceRenderer::State::applyDraw(const Draw& d) {
  using R = gpu::RenderState;
  gpu::Device& dev = *device;
  auto rs = [&](R state, std::uint32_t v) { dev.setRenderState(state, v); };
  // Float states travel as their bit pattern in the 32-bit state value, through floatBits.
  auto rsF = [&](R state, float v) { dev.setRenderState(state, gpu::floatBits(v)); };

  dev.setTransform(gpu::TransformState::World, toDevice(d.world));
  dev.setTransform(gpu::TransformState::View, toDevice(d.view));
  dev.setTransform(gpu::TransformState::Projection, toDevice(d.projection));

  rs(R::CullMode, std::uint32_t(d.cull));
  rs(R::ShadeMode, std::uint32_t(d.shade));
  rs(R::ZEnable, d.depth.test ? 1 : 0);
  rs(R::ZWriteEnable, d.depth.write ? 1 : 0);
  rs(R::ZFunc, std::uint32_t(d.depth.func));
  rs(R::AlphaBlendEnable, d.blend.enable ? 1 : 0);
  rs(R::SrcBlend, std::uint32_t(d.blend.src));
  rs(R::DestBlend, std::uint32_t(d.blend.dest));
  rs(R::AlphaTestEnable, d.alphaTest.enable ? 1 : 0);
  rs(R::AlphaFunc, std::uint32_t(d.alphaTest.func));
  rs(R::AlphaRef, d.alphaTest.ref);
  rs(R::TextureFactor, d.textureFactor);

  // Lighting: the scene's eight light slots are device lights 0-7.
  const Lighting& l = d.lighting;
  rs(R::Lighting, l.enable ? 1 : 0);
  // All eight slots are written even when lighting is off, and each light is switched on or off by
  // its own enabled flag.
  for (int i = 0; i < kMaxLights; ++i) {
    const Light& in = l.lights[std::size_t(i)];
    gpu::Light light;
    light.type = gpu::LightType(in.type);
    light.diffuse = toDevice(in.diffuse);
    light.specular = toDevice(in.specular);
    light.ambient = toDevice(in.ambient);
    light.position = {in.position.x, in.position.y, in.position.z};
    light.direction = {in.direction.x, in.direction.y, in.direction.z};
    light.range = in.range;
    light.falloff = in.falloff;
    light.attenuation0 = in.attenuation0;
    light.attenuation1 = in.attenuation1;
    light.attenuation2 = in.attenuation2;
    light.theta = in.theta;
    light.phi = in.phi;
    dev.setLight(std::uint32_t(i), light);
    dev.lightEnable(std::uint32_t(i), in.enabled);
  }
  const Material& m = l.material;
  // The material's colours go in the device's order: diffuse, ambient, specular, emissive, then
  // power.
  dev.setMaterial({toDevice(m.diffuse), toDevice(m.ambient), toDevice(m.specular), toDevice(m.emissive), m.power});
  rs(R::Ambient, l.ambient);
  rs(R::SpecularEnable, l.specularEnable ? 1 : 0);
  rs(R::LocalViewer, l.localViewer ? 1 : 0);
  rs(R::NormalizeNormals, l.normalizeNormals ? 1 : 0);
  rs(R::ColorVertex, l.colorVertex ? 1 : 0);
  rs(R::DiffuseMaterialSource, std::uint32_t(l.diffuseSource));
  rs(R::AmbientMaterialSource, std::uint32_t(l.ambientSource));
  rs(R::SpecularMaterialSource, std::uint32_t(l.specularSource));
  rs(R::EmissiveMaterialSource, std::uint32_t(l.emissiveSource));

  const Fog& f = d.fog;
  rs(R::FogEnable, f.enable ? 1 : 0);
  rs(R::FogVertexMode, std::uint32_t(f.vertexMode));
  rs(R::FogTableMode, std::uint32_t(f.tableMode));
  rsF(R::FogStart, f.start);
  rsF(R::FogEnd, f.end);
  rsF(R::FogDensity, f.density);
  rs(R::FogColor, f.color);
  rs(R::RangeFogEnable, f.range ? 1 : 0);

  // Every plane is written; clipPlaneMask alone decides which ones take effect, with bit i
  // standing for plane i.
  for (int i = 0; i < kMaxClipPlanes; ++i) {
    const ClipPlane& p = d.clipPlanes[std::size_t(i)];
    const float plane[4] = {p.a, p.b, p.c, p.d};
    dev.setClipPlane(std::uint32_t(i), plane);
  }
  rs(R::ClipPlaneEnable, d.clipPlaneMask);

  const PointState& pt = d.points;
  rsF(R::PointSize, pt.size);
  rsF(R::PointSizeMin, pt.min);
  rsF(R::PointSizeMax, pt.max);
  rs(R::PointSpriteEnable, pt.sprite ? 1 : 0);
  rs(R::PointScaleEnable, pt.scale ? 1 : 0);
  rsF(R::PointScaleA, pt.a);
  rsF(R::PointScaleB, pt.b);
  rsF(R::PointScaleC, pt.c);

  using T = gpu::TextureStageState;
  using S = gpu::SamplerState;
  // Only stages 0 and 1 are set. A negative texture index unbinds that stage's texture.
  for (int i = 0; i < 2; ++i) {
    const TextureStage& st = d.stages[std::size_t(i)];
    const auto stage = std::uint32_t(i);
    dev.setTexture(stage, st.texture >= 0 ? textures[std::size_t(st.texture)].get() : nullptr);
    dev.setTextureStageState(stage, T::ColorOp, std::uint32_t(st.colorOp));
    dev.setTextureStageState(stage, T::ColorArg1, st.colorArg1);
    dev.setTextureStageState(stage, T::ColorArg2, st.colorArg2);
    dev.setTextureStageState(stage, T::AlphaOp, std::uint32_t(st.alphaOp));
    dev.setTextureStageState(stage, T::AlphaArg1, st.alphaArg1);
    dev.setTextureStageState(stage, T::AlphaArg2, st.alphaArg2);
    dev.setTextureStageState(stage, T::TexCoordIndex, std::uint32_t(st.texCoordIndex));
    dev.setSamplerState(stage, S::MinFilter, std::uint32_t(st.sampler.minFilter));
    dev.setSamplerState(stage, S::MagFilter, std::uint32_t(st.sampler.magFilter));
    dev.setSamplerState(stage, S::MipFilter, std::uint32_t(st.sampler.mipFilter));
    dev.setSamplerState(stage, S::AddressU, std::uint32_t(st.sampler.addressU));
    dev.setSamplerState(stage, S::AddressV, std::uint32_t(st.sampler.addressV));
    dev.setSamplerState(stage, S::BorderColor, st.sampler.borderColor);
  }
  // Disabling stage 2 ends the stage chain after the two stages set above, so no later stage joins
  // the result.
  dev.setTextureStageState(2, T::ColorOp, std::uint32_t(gpu::TextureOp::Disable));
}

bool DeviceRenderer::drawFrame(Picture& out, std::string& error) {
  State& s = *state_;
  // Without a device, meaning no load got as far as making one, nothing is drawn.
  if (!s.device) {
    error = "nothing loaded";
    return false;
  }
  gpu::Device& dev = *s.device;
  const Scene& scene = s.scene;
  // The viewport covers the whole back buffer, using the scene's depth range.
  dev.setViewport({0, 0, std::uint32_t(scene.width), std::uint32_t(scene.height), scene.minZ, scene.maxZ});
  std::uint32_t clear = 0;
  if (scene.clearTarget) clear |= gpu::kClearTarget;
  // Clearing depth also clears stencil, because the depth surface is D24S8.
  if (scene.clearDepth) clear |= gpu::kClearZBuffer | gpu::kClearStencil;
  // When neither clear is asked for, the previous frame's contents stay under the new draws.
  if (clear && gpu::failed(dev.clear(0, nullptr, clear, scene.clearColor, scene.clearZ, 0))) {
    error = "the clear failed";
    return false;
  }
  dev.beginScene();
  for (const Draw& d : scene.draws) {
    // After a successful load, meshes and scene.meshes have the same length and order, so one
    // index selects both the device buffers and the source mesh.
    const State::Buffers& b = s.meshes[std::size_t(d.mesh)];
    const Mesh& mesh = scene.meshes[std::size_t(d.mesh)];
    s.applyDraw(d);
    dev.setFVF(b.fvf);
    dev.setStreamSource(0, b.vertices.get(), 0, b.stride);
    const auto type = gpu::PrimitiveType(d.primitive);
    gpu::Result r;
    if (b.indices) {
      dev.setIndices(b.indices.get());
      // Base vertex 0, minimum index 0 and the mesh's vertex count cover the whole vertex buffer.
      // The primitive count comes from the index count; for example, 6 indices as a triangle list
      // draw 2 triangles.
      r = dev.drawIndexedPrimitive(type, 0, 0, std::uint32_t(mesh.vertices.size()), 0,
                                   primitivesOf(d.primitive, mesh.indices.size()));
    } else {
      r = dev.drawPrimitive(type, 0, primitivesOf(d.primitive, mesh.vertices.size()));
    }
    if (gpu::failed(r)) {
      // endScene is still called, so begin and end stay paired before the failure is returned.
      dev.endScene();
      error = "a draw failed";
      return false;
    }
  }
  dev.endScene();

  // The back buffer is memory: reading it is a copy of the frame.
  gpu::LockedRect lr;
  if (gpu::failed(s.back->lockRect(lr, nullptr, gpu::kLockReadOnly))) {
    error = "the back buffer could not be read";
    return false;
  }
  out.width = scene.width;
  out.height = scene.height;
  // One 32-bit value per pixel gives width * height entries. Rows are copied separately because
  // lr.pitch may be larger than width * 4.
  out.pixels.resize(std::size_t(scene.width) * std::size_t(scene.height));
  for (int y = 0; y < scene.height; ++y)
    std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(scene.width),
                static_cast<const std::uint8_t*>(lr.bits) + std::size_t(y) * std::size_t(lr.pitch),
                std::size_t(scene.width) * 4);
  s.back->unlockRect();
  return true;
}

}  // namespace vexlor::reference
