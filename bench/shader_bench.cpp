// A 640 x 480 frame of textured spheres lit per pixel by a pixel shader (diffuse and
// specular, the light in the shader's constants), drawn by the engine's software device
// and by Mesa's llvmpipe running the same shaders (MojoShader's GLSL of the same tokens),
// in one run. Each frame clears, draws and reads the picture back. Wall-clock time:
// llvmpipe compiles its shaders to machine code and draws on every core; the device runs
// its shader form on one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/gpu/device.h"
#include "platform/gpu/graphics.h"
#include "tests/platform/gpu/shader_gl_support.h"

namespace {

using namespace vexlor::platform::gpu;
using namespace vexlor::platform::gpu::testing;

constexpr int kFrames = 4;

ShaderScene litSpheres() {
  ShaderScene s;
  s.width = 640;
  s.height = 480;
  s.vertexShader =
      "vs_2_0\ndcl_position v0\ndcl_normal v1\ndcl_texcoord v3\n"
      "m4x4 oPos, v0, c0\nmov oT0, v3\nmov oT1.xyz, v1\nmov oT1.w, c4.x\nsub oT2.xyz, c5, v0\nmov oT2.w, c4.x\n";
  s.pixelShader =
      "ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_2d s0\n"
      "texld r0, t0, s0\nnrm r1, t1\ndp3_sat r2.x, r1, c0\nnrm r3, t2\nadd r4, r3, c0\nnrm r5, r4\n"
      "dp3_sat r2.y, r1, r5\npow r2.z, r2.y, c1.x\nmul r6, r0, r2.x\nmad r6, c2, r2.z, r6\nmov r6.w, r0.w\n"
      "mov oC0, r6\n";
  // 4 x 3 spheres filling the view from z = -6.
  const std::vector<ShaderVertex> one = shaderSphere(0.9f, 16, 24);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col)
      for (ShaderVertex v : one) {
        v.position[0] += -3.0f + 2.0f * float(col);
        v.position[1] += 2.0f - 2.0f * float(row);
        s.vertices.push_back(v);
      }
  const float a = 20.0f / 19.0f, b = -20.0f / 19.0f, kx = 0.9f, ky = 1.2f;
  s.vertexConstants = {{kx, 0, 0, 0}, {0, ky, 0, 0}, {0, 0, a, 6 * a + b}, {0, 0, 1, 6}, {0, 0, 0, 0}, {0, 0, -6, 1}};
  const float l = 1.0f / std::sqrt(3.0f);
  s.pixelConstants = {{-l, l, -l, 0}, {16, 0, 0, 0}, {0.6f, 0.6f, 0.5f, 0}};
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      s.texture.push_back(0xFF000000u | std::uint32_t(128 + 100 * std::sin(x * 0.2)) << 16 |
                          std::uint32_t(128 + 100 * std::cos(y * 0.3)) << 8 | 0x60);
  s.textureWidth = s.textureHeight = 64;
  s.linear = true;
  s.cullCcw = true;
  return s;
}

// Frames per second of the frames' own time (set-up left out).
void report(benchmark::State& state, const ShaderScene& scene, double seconds) {
  state.counters["fps"] = seconds > 0 ? double(state.iterations()) * kFrames / seconds : 0.0;
  state.counters["triangles"] = double(scene.vertices.size() / 3);
}

void BM_ShaderDevice(benchmark::State& state) {
  static const ShaderScene scene = litSpheres();
  Ref<Graphics> g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
  PresentParameters pp;
  pp.backBufferWidth = std::uint32_t(scene.width);
  pp.backBufferHeight = std::uint32_t(scene.height);
  pp.backBufferFormat = Format::X8R8G8B8;
  pp.backBufferCount = 1;
  pp.swapEffect = SwapEffect::Copy;
  pp.windowed = true;
  pp.flags = kPresentFlagLockableBackBuffer;
  pp.presentationInterval = kPresentIntervalImmediate;
  Device* d = nullptr;
  if (!g || g->createDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, pp, &d) != kOk)
    return state.SkipWithError("no device");
  Ref<Device> device = Ref<Device>::adopt(d);
  vexlor::reference::Picture picture;
  std::string error;
  double total = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!renderShaderSceneOnDevice(*device, scene, picture, error, kFrames, &seconds))
      return state.SkipWithError(error.c_str());
    state.SetIterationTime(seconds * kFrames);
    total += seconds * kFrames;
  }
  report(state, scene, total);
}
BENCHMARK(BM_ShaderDevice)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ShaderLlvmpipe(benchmark::State& state) {
  static const ShaderScene scene = litSpheres();
  vexlor::reference::Picture picture;
  std::string error;
  double total = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (!renderShaderSceneOnGl(scene, picture, error, kFrames, &seconds)) return state.SkipWithError(error.c_str());
    state.SetIterationTime(seconds * kFrames);
    total += seconds * kFrames;
  }
  report(state, scene, total);
}
BENCHMARK(BM_ShaderLlvmpipe)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
