/*
 * Exercises the adapter object and the devices it creates: what the adapter reports, which backend
 * and display modes it offers, which formats and creation requests it accepts, and the device's
 * fixed-function state, state blocks, lost-device handling and draw statistics. AdapterTest builds
 * its own Graphics objects and, in TearDown, resets the shared adapter settings that several tests
 * overwrite, so a mode list or forced failure never leaks into the next test. DeviceTest uses the
 * GpuTest fixture, whose makeDevice supplies dev and back. Ref::adopt takes over the reference a
 * create or get call hands out, and getters' results are released or adopted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gpu_test_support.h"
#include "platform/gpu/device_backends.h"
#include "platform/os/window.h"

namespace vexlor::platform::gpu::testing {
namespace {

class AdapterTest : public ::testing::Test {
 protected:
  // Runs after every AdapterTest, so tests may change adapterSettings() freely.
  void TearDown() override { resetAdapterSettings(); }
};

TEST_F(AdapterTest, DescribesItselfAndTheDesktop) {
  auto g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
  ASSERT_TRUE(g);
  // An SDK version other than kSdkVersion gets no object at all.
  EXPECT_EQ(Graphics::create(31), nullptr);
  AdapterIdentifier id;
  ASSERT_EQ(g->getAdapterIdentifier(0, 0, id), kOk);
  EXPECT_STREQ(id.description, "Vexlor Software Rasterizer");
  DisplayMode desktop;
  ASSERT_EQ(g->getAdapterDisplayMode(0, desktop), kOk);
  EXPECT_EQ(desktop.width, std::uint32_t(os::screenWidth()));
  EXPECT_EQ(desktop.height, std::uint32_t(os::screenHeight()));
  EXPECT_EQ(desktop.format, Format::X8R8G8B8);
  EXPECT_EQ(g->getAdapterCount(), 1u);
  EXPECT_EQ(g->getAdapterIdentifier(1, 0, id), kInvalidCall);
}

// VEXLOR_GPU picks the device implementation; a name this build lacks is reported and the
// default used, so a typo never leaves a program without a device.
TEST_F(AdapterTest, VexlorGpuChoosesTheDevice) {
  std::string note;
  for (const char* value : {static_cast<const char*>(nullptr), "", "soft"}) {
    // An unset, empty or matching value picks the first backend silently, leaving note empty.
    EXPECT_EQ(&chooseDeviceBackend(value, note), &deviceBackends()[0]) << (value ? value : "(unset)");
    EXPECT_TRUE(note.empty()) << note;
  }
  EXPECT_STREQ(deviceBackends()[0].name, "soft");
  // An unknown name still yields the first backend, and the note names both the rejected setting
  // and the backend used instead.
  EXPECT_EQ(&chooseDeviceBackend("vulkan", note), &deviceBackends()[0]);
  EXPECT_NE(note.find("VEXLOR_GPU=vulkan"), std::string::npos) << note;
  EXPECT_NE(note.find("soft"), std::string::npos) << note;
  // The adapter answers for the device it makes.
  auto g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
  ASSERT_TRUE(g);
  EXPECT_EQ(&g->backend(), &deviceBackend());
  Caps adapterCaps, deviceCaps;
  ASSERT_EQ(g->getDeviceCaps(0, DeviceType::Hal, adapterCaps), kOk);
  PresentParameters pp;
  pp.windowed = true;
  pp.backBufferWidth = pp.backBufferHeight = 8;
  Device* d = nullptr;
  ASSERT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, pp, &d), kOk);
  auto dev = Ref<Device>::adopt(d);
  ASSERT_EQ(dev->getDeviceCaps(deviceCaps), kOk);
  // memcmp compares every byte of Caps, padding included, so the adapter's and the device's caps
  // must match bit for bit.
  EXPECT_EQ(std::memcmp(&adapterCaps, &deviceCaps, sizeof(Caps)), 0);
}

TEST_F(AdapterTest, DefaultModesRepeatSizesAtSeveralRatesUpToTheScreen) {
  // Built for a 1920x1080 screen; sizes larger than that are left out.
  auto modes = defaultDisplayModes(Format::X8R8G8B8, 1920, 1080);
  auto has = [&](std::uint32_t w, std::uint32_t h, std::uint32_t hz) {
    return std::find(modes.begin(), modes.end(), DisplayMode{w, h, hz, Format::X8R8G8B8}) != modes.end();
  };
  EXPECT_TRUE(has(640, 480, 60) && has(640, 480, 75));
  EXPECT_TRUE(has(800, 600, 60) && has(800, 600, 75));
  EXPECT_TRUE(has(1024, 768, 60) && has(1280, 720, 60) && has(1280, 1024, 60) && has(1920, 1080, 60));
  EXPECT_FALSE(has(1920, 1200, 60));  // larger than the screen
  // A format with no default modes gets an empty list.
  EXPECT_TRUE(defaultDisplayModes(Format::A2R10G10B10, 1920, 1080).empty());
  // Two rates of one size sit next to each other, so the caller's collapsing applies.
  auto it = std::find(modes.begin(), modes.end(), DisplayMode{800, 600, 60, Format::X8R8G8B8});
  ASSERT_NE(it, modes.end());
  EXPECT_EQ(*(it + 1), (DisplayMode{800, 600, 75, Format::X8R8G8B8}));
}

TEST_F(AdapterTest, ModeListCanBeReplacedAndIsEnumeratedPerFormat) {
  // Set before Graphics::create; the counts below show that the list is split by format while
  // keeping its order.
  adapterSettings().modes = std::vector<DisplayMode>{{800, 600, 60, Format::X8R8G8B8},
                                                     {1024, 768, 60, Format::X8R8G8B8},
                                                     {800, 600, 60, Format::R5G6B5}};
  auto g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
  EXPECT_EQ(g->getAdapterModeCount(0, Format::X8R8G8B8), 2u);
  EXPECT_EQ(g->getAdapterModeCount(0, Format::R5G6B5), 1u);
  EXPECT_EQ(g->getAdapterModeCount(0, Format::A2R10G10B10), 0u);
  DisplayMode m;
  // The index counts only modes of the asked format: index 1 is the second X8R8G8B8 mode, 1024
  // wide, and index 2 is past the two there are.
  ASSERT_EQ(g->enumAdapterModes(0, Format::X8R8G8B8, 1, m), kOk);
  EXPECT_EQ(m.width, 1024u);
  EXPECT_EQ(g->enumAdapterModes(0, Format::X8R8G8B8, 2, m), kInvalidCall);
}

TEST_F(AdapterTest, FormatChecks) {
  auto g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
  const Format desk = Format::X8R8G8B8;
  struct Case { std::uint32_t usage; ResourceType type; Format format; Result expected; };
  const Case cases[] = {
      {0, ResourceType::Texture, Format::A8R8G8B8, kOk},
      {0, ResourceType::Texture, Format::Dxt1, kOk},
      {0, ResourceType::Texture, Format::Dxt5, kOk},
      {0, ResourceType::Texture, Format::L8, kOk},
      {0, ResourceType::Texture, Format::A2W10V10U10, kNotAvailable},
      {kUsageRenderTarget, ResourceType::Texture, Format::A8R8G8B8, kOk},
      {kUsageRenderTarget, ResourceType::Surface, Format::R5G6B5, kOk},
      {kUsageRenderTarget, ResourceType::Texture, Format::Dxt1, kNotAvailable},
      {kUsageDepthStencil, ResourceType::Surface, Format::D24S8, kOk},
      {kUsageDepthStencil, ResourceType::Surface, Format::D16, kOk},
      {kUsageDepthStencil, ResourceType::Surface, Format::D32, kOk},
      {kUsageDepthStencil, ResourceType::Surface, Format::X8R8G8B8, kNotAvailable},
      {kUsageDepthStencil, ResourceType::Surface, Format::L8, kNotAvailable},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g->checkDeviceFormat(0, DeviceType::Hal, desk, c.usage, c.type, c.format), c.expected)
        << "format " << std::uint32_t(c.format) << " usage " << c.usage;
  // Every candidate the display's search walks: only the depth formats match.
  std::vector<std::uint32_t> accepted;
  for (std::uint32_t f : {75u, 20u, 21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u, 29u, 30u, 40u, 41u, 50u, 51u, 52u,
                          60u, 61u, 62u, 63u, 64u, 70u, 71u, 73u, 80u, 77u, 79u}) {
    // A candidate is accepted only when both checks pass; accepted keeps the order of the walk, so
    // the expected list checks order as well as membership.
    if (g->checkDeviceFormat(0, DeviceType::Hal, desk, kUsageDepthStencil, ResourceType::Surface, Format(f)) == kOk &&
        g->checkDepthStencilMatch(0, DeviceType::Hal, desk, desk, Format(f)) == kOk)
      accepted.push_back(f);
  }
  EXPECT_EQ(accepted, (std::vector<std::uint32_t>{75, 70, 71, 73, 80, 77, 79}));
}

TEST_F(AdapterTest, DeviceCreationFailures) {
  auto g = Ref<Graphics>::adopt(Graphics::create(kSdkVersion));
  PresentParameters pp;
  pp.backBufferWidth = 64;
  pp.backBufferHeight = 48;
  pp.backBufferFormat = Format::X8R8G8B8;
  pp.windowed = true;
  Device* d = nullptr;
  // No vertex processing kind, or two at once.
  EXPECT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateMultithreaded, pp, &d), kInvalidCall);
  EXPECT_EQ(g->createDevice(0, DeviceType::Hal, 1,
                            kCreateHardwareVertexProcessing | kCreateSoftwareVertexProcessing, pp, &d),
            kInvalidCall);
  // Colour formats are not depth formats.
  PresentParameters bad = pp;
  bad.enableAutoDepthStencil = true;
  bad.autoDepthStencilFormat = Format::X8R8G8B8;
  EXPECT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, bad, &d), kInvalidCall);
  // Full screen needs a listed mode.
  bad = pp;
  bad.windowed = false;
  // 64x48 is not a listed mode, so full screen is refused while windowed creation of the same size
  // succeeds.
  EXPECT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing, bad, &d), kInvalidCall);
  // Hardware vertex processing refused, software accepted (the caller's fallback path).
  adapterSettings().hardwareVertexProcessing = false;
  // With hardware vertex processing switched off, any request that includes it fails, whatever
  // other flags come with it.
  EXPECT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateHardwareVertexProcessing | kCreateMultithreaded, pp, &d),
            kInvalidCall);
  ASSERT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateSoftwareVertexProcessing, pp, &d), kOk);
  // The device hands out its creator, which it keeps alive.
  Graphics* creator = nullptr;
  ASSERT_EQ(d->getGraphics(&creator), kOk);
  EXPECT_EQ(creator, g.get());
  // Three references: the adopted one, the device's own, and the one getGraphics just handed out;
  // so getGraphics adds a reference.
  EXPECT_EQ(g->refCount(), 3u);  // ours, the device's, the one just handed out
  creator->release();
  // A null out pointer is refused.
  EXPECT_EQ(d->getGraphics(nullptr), kInvalidCall);
  d->release();
  // Releasing the device drops its reference, leaving only the test's.
  EXPECT_EQ(g->refCount(), 1u);
  adapterSettings().createDeviceResult = kOutOfVideoMemory;
  EXPECT_EQ(g->createDevice(0, DeviceType::Hal, 1, kCreateSoftwareVertexProcessing, pp, &d), kOutOfVideoMemory);
  // On a forced failure the out pointer is set to null rather than left holding the released
  // device.
  EXPECT_EQ(d, nullptr);
  // These checks pin the result codes to their exact numeric values.
  EXPECT_EQ(kInvalidCall, static_cast<Result>(0x8876086C));
  EXPECT_EQ(kNotAvailable, static_cast<Result>(0x8876086A));
  EXPECT_EQ(kDeviceLost, static_cast<Result>(0x88760868));
  EXPECT_EQ(kDeviceNotReset, static_cast<Result>(0x88760869));
}

using DeviceTest = GpuTest;

TEST_F(DeviceTest, BackBufferAndDepthFollowThePresentParameters) {
  // A 64x48 windowed device with a D16 automatic depth surface.
  makeDevice(64, 48, Format::X8R8G8B8, true, Format::D16);
  SurfaceDesc d;
  back->getDesc(d);
  EXPECT_EQ(d.width, 64u);
  EXPECT_EQ(d.height, 48u);
  // The back buffer can be locked but the depth surface cannot.
  EXPECT_TRUE(back->lockable());
  Surface* ds = nullptr;
  ASSERT_EQ(dev->getDepthStencilSurface(&ds), kOk);
  EXPECT_EQ(ds->format(), Format::D16);
  EXPECT_FALSE(ds->lockable());
  ds->release();
  Surface* rt = nullptr;
  ASSERT_EQ(dev->getRenderTarget(0, &rt), kOk);
  // The current render target is the back buffer object itself, returned with an added reference
  // that must be released.
  EXPECT_EQ(rt, back.get());
  rt->release();
  Viewport vp;
  dev->getViewport(vp);
  // The default viewport covers the whole back buffer with depth from 0 to 1.
  EXPECT_EQ(vp, (Viewport{0, 0, 64, 48, 0.0f, 1.0f}));
  std::uint32_t z = 0;
  dev->getRenderState(RenderState::ZEnable, &z);
  // Reads 1 here because this device has a depth surface; without one it reads 0.
  EXPECT_EQ(z, 1u);
}

TEST_F(DeviceTest, SceneBracketsMustPair) {
  makeDevice(8, 8);
  // endScene without beginScene, a nested beginScene and a second endScene are each refused.
  EXPECT_EQ(dev->endScene(), kInvalidCall);
  EXPECT_EQ(dev->beginScene(), kOk);
  EXPECT_EQ(dev->beginScene(), kInvalidCall);
  EXPECT_EQ(dev->endScene(), kOk);
  EXPECT_EQ(dev->endScene(), kInvalidCall);
}

TEST_F(DeviceTest, LostAndResettableStates) {
  makeDevice(16, 16);
  EXPECT_EQ(dev->testCooperativeLevel(), kOk);
  dev->setLostState(LostState::Lost);
  EXPECT_EQ(dev->testCooperativeLevel(), kDeviceLost);
  // While lost, present and reset both report the device lost.
  EXPECT_EQ(dev->present(nullptr, nullptr, 0), kDeviceLost);
  PresentParameters pp = dev->presentParameters();
  EXPECT_EQ(dev->reset(pp), kDeviceLost);
  dev->setLostState(LostState::NotReset);
  EXPECT_EQ(dev->testCooperativeLevel(), kDeviceNotReset);
  // Once resettable, present still reports lost but reset succeeds.
  EXPECT_EQ(dev->present(nullptr, nullptr, 0), kDeviceLost);
  dev->setRenderState(RenderState::AlphaBlendEnable, 1);
  pp.backBufferWidth = 32;
  // The reset takes the new width and puts render states back to their defaults, undoing the
  // alpha-blend setting above.
  ASSERT_EQ(dev->reset(pp), kOk);
  EXPECT_EQ(dev->testCooperativeLevel(), kOk);
  Surface* b = nullptr;
  dev->getBackBuffer(0, 0, &b);
  EXPECT_EQ(b->width(), 32u);
  b->release();
  std::uint32_t v = 99;
  dev->getRenderState(RenderState::AlphaBlendEnable, &v);
  EXPECT_EQ(v, 0u);  // reset restores the defaults
}

TEST_F(DeviceTest, StateDefaultsReadBack) {
  makeDevice(8, 8);
  // CullMode is set first, so its row in the table reads back the value just set, not a default.
  dev->setRenderState(RenderState::CullMode, std::uint32_t(Cull::Ccw));
  struct RsCase { RenderState s; std::uint32_t v; };
  const RsCase rs[] = {
      {RenderState::ZEnable, 0}, {RenderState::FillMode, 3}, {RenderState::ShadeMode, 2},
      {RenderState::ZWriteEnable, 1}, {RenderState::SrcBlend, 2}, {RenderState::DestBlend, 1},
      {RenderState::CullMode, 3}, {RenderState::ZFunc, 4}, {RenderState::AlphaFunc, 8},
      {RenderState::Lighting, 1}, {RenderState::StencilMask, 0xFFFFFFFF}, {RenderState::TextureFactor, 0xFFFFFFFF},
      {RenderState::ColorWriteEnable, 0xF}, {RenderState::BlendOp, 1}, {RenderState::FogEnd, floatBits(1.0f)},
      {RenderState::PointSize, floatBits(1.0f)}, {RenderState::BlendFactor, 0xFFFFFFFF},
      {RenderState::DiffuseMaterialSource, 1}, {RenderState::SpecularMaterialSource, 2},
  };
  for (const RsCase& c : rs) {
    // Seeded with a value no default has, so a getter that writes nothing fails the check.
    std::uint32_t v = 12345;
    ASSERT_EQ(dev->getRenderState(c.s, &v), kOk);
    EXPECT_EQ(v, c.v) << "render state " << std::uint32_t(c.s);
  }
  std::uint32_t v;
  dev->getSamplerState(0, SamplerState::AddressU, &v);
  EXPECT_EQ(v, 1u);
  dev->getSamplerState(3, SamplerState::MagFilter, &v);
  EXPECT_EQ(v, 1u);
  dev->getSamplerState(0, SamplerState::MipFilter, &v);
  EXPECT_EQ(v, 0u);
  dev->getTextureStageState(0, TextureStageState::ColorOp, &v);
  EXPECT_EQ(v, 4u);
  dev->getTextureStageState(1, TextureStageState::ColorOp, &v);
  EXPECT_EQ(v, 1u);
  dev->getTextureStageState(0, TextureStageState::AlphaOp, &v);
  EXPECT_EQ(v, 2u);
  dev->getTextureStageState(5, TextureStageState::TexCoordIndex, &v);
  // TexCoordIndex defaults to the stage's own number.
  EXPECT_EQ(v, 5u);
  dev->getTextureStageState(2, TextureStageState::ColorArg1, &v);
  EXPECT_EQ(v, kTaTexture);
  // Any number, including ones the rasterizer ignores, is kept.
  ASSERT_EQ(dev->setRenderState(RenderState(165), 7), kOk);
  dev->getRenderState(RenderState(165), &v);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(dev->setRenderState(RenderState(kRenderStateCount), 1), kInvalidCall);
  EXPECT_EQ(dev->setSamplerState(16, SamplerState::AddressU, 1), kInvalidCall);
}

TEST_F(DeviceTest, StateBlocksRecordApplyAndCapture) {
  makeDevice(8, 8);
  ASSERT_EQ(dev->beginStateBlock(), kOk);
  dev->setRenderState(RenderState::AlphaBlendEnable, 1);
  dev->setTextureStageState(0, TextureStageState::ColorOp, std::uint32_t(TextureOp::Add));
  dev->setFVF(kVtxFvf);
  StateBlock* raw = nullptr;
  ASSERT_EQ(dev->endStateBlock(&raw), kOk);
  auto block = Ref<StateBlock>::adopt(raw);
  std::uint32_t v;
  dev->getRenderState(RenderState::AlphaBlendEnable, &v);
  // Setters between beginStateBlock and endStateBlock only fill the block.
  EXPECT_EQ(v, 0u);  // recording does not change the device
  dev->setRenderState(RenderState::SrcBlend, 5);
  ASSERT_EQ(block->apply(), kOk);
  dev->getRenderState(RenderState::AlphaBlendEnable, &v);
  EXPECT_EQ(v, 1u);
  dev->getRenderState(RenderState::SrcBlend, &v);
  // apply writes only what the block recorded, so SrcBlend keeps its later value.
  EXPECT_EQ(v, 5u);  // not recorded: untouched
  dev->getFVF(&v);
  EXPECT_EQ(v, kVtxFvf);

  // Capture replaces the recorded values with the current ones.
  dev->setRenderState(RenderState::AlphaBlendEnable, 0);
  // capture keeps the block's set of states but takes their current values: AlphaBlendEnable
  // becomes 0, so the later apply turns it back off.
  ASSERT_EQ(block->capture(), kOk);
  dev->setRenderState(RenderState::AlphaBlendEnable, 1);
  block->apply();
  dev->getRenderState(RenderState::AlphaBlendEnable, &v);
  EXPECT_EQ(v, 0u);

  // A whole-state block brings back textures too.
  auto tex = makeTexture(1, 1, {0xFF00FF00});
  dev->setTexture(0, tex.get());
  StateBlock* allRaw = nullptr;
  // A block of kind All captures the whole current state, including the bound texture.
  ASSERT_EQ(dev->createStateBlock(StateBlockType::All, &allRaw), kOk);
  auto all = Ref<StateBlock>::adopt(allRaw);
  dev->setTexture(0, nullptr);
  dev->setRenderState(RenderState::ZFunc, 8);
  all->apply();
  Texture* t = nullptr;
  dev->getTexture(0, &t);
  EXPECT_EQ(t, tex.get());
  if (t) t->release();
  dev->getRenderState(RenderState::ZFunc, &v);
  // ZFunc returns to the value the All block captured, undoing the 8.
  EXPECT_EQ(v, 4u);
}

TEST_F(DeviceTest, LightsMaterialAndClipPlanesReadBackAsSet) {
  makeDevice(8, 8);
  Caps caps;
  ASSERT_EQ(dev->getDeviceCaps(caps), kOk);
  EXPECT_GE(caps.maxActiveLights, 8u);
  EXPECT_EQ(caps.maxUserClipPlanes, 6u);

  // Lights by any index, however sparse; nothing reads back before it is set.
  Light lamp;
  lamp.type = LightType::Spot;
  lamp.diffuse = {1, 0.5f, 0.25f, 1};
  lamp.position = {1, 2, 3};
  lamp.direction = {0, -1, 0};
  lamp.range = 50;
  lamp.attenuation1 = 0.5f;
  lamp.theta = 0.5f;
  lamp.phi = 1.0f;
  Light out;
  bool on = true;
  // Indices from 0 to 0xFFFFFFFF, far apart, all work; range is set from the index so each stored
  // light is distinct.
  for (std::uint32_t index : {0u, 1u, 22000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(dev->getLight(index, out), kInvalidCall) << index;
    EXPECT_EQ(dev->getLightEnable(index, &on), kInvalidCall) << index;
    lamp.range = float(index % 1000);
    ASSERT_EQ(dev->setLight(index, lamp), kOk) << index;
    ASSERT_EQ(dev->getLight(index, out), kOk);
    EXPECT_EQ(out, lamp) << index;
    ASSERT_EQ(dev->getLightEnable(index, &on), kOk);
    // setLight stores a light disabled; enabling is a separate call.
    EXPECT_FALSE(on) << "a light is set disabled";
  }
  ASSERT_EQ(dev->lightEnable(22000000, true), kOk);
  dev->getLightEnable(22000000, &on);
  EXPECT_TRUE(on);
  // Enabling an index never set brings the default light.
  ASSERT_EQ(dev->lightEnable(77, true), kOk);
  ASSERT_EQ(dev->getLight(77, out), kOk);
  EXPECT_EQ(out, kDefaultLight);
  EXPECT_EQ(out.type, LightType::Directional);
  EXPECT_EQ(out.direction, (Vector3{0, 0, 1}));
  // A light must have a type; a refused one leaves what was there.
  Light untyped = lamp;
  untyped.type = LightType(0);
  // Types 0 and 4 are refused, and the light already at index 77 stays as it was.
  EXPECT_EQ(dev->setLight(77, untyped), kInvalidCall);
  untyped.type = LightType(4);
  EXPECT_EQ(dev->setLight(77, untyped), kInvalidCall);
  dev->getLight(77, out);
  EXPECT_EQ(out, kDefaultLight);
  EXPECT_EQ(dev->getLightEnable(77, nullptr), kInvalidCall);

  Material m;
  ASSERT_EQ(dev->getMaterial(m), kOk);
  EXPECT_EQ(m, Material{});
  const Material shiny{{0.5f, 0.25f, 1, 1}, {0.1f, 0.2f, 0.3f, 1}, {1, 1, 1, 1}, {0, 0, 0.5f, 0}, 12};
  ASSERT_EQ(dev->setMaterial(shiny), kOk);
  dev->getMaterial(m);
  EXPECT_EQ(m, shiny);

  // Planes 0 to 5 exist, all zero until set; index 6 and a null plane pointer are refused.
  const float plane[4] = {0, 1, 0, -2.5f};
  float back4[4] = {9, 9, 9, 9};
  ASSERT_EQ(dev->getClipPlane(5, back4), kOk);
  EXPECT_EQ(back4[0], 0.0f);
  EXPECT_EQ(back4[3], 0.0f);
  ASSERT_EQ(dev->setClipPlane(5, plane), kOk);
  ASSERT_EQ(dev->getClipPlane(5, back4), kOk);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back4[i], plane[i]);
  EXPECT_EQ(dev->setClipPlane(6, plane), kInvalidCall);
  EXPECT_EQ(dev->getClipPlane(6, back4), kInvalidCall);
  EXPECT_EQ(dev->setClipPlane(0, nullptr), kInvalidCall);

  // A reset forgets them all.
  PresentParameters pp = dev->presentParameters();
  // Resetting with the same parameters clears lights, material and clip planes.
  ASSERT_EQ(dev->reset(pp), kOk);
  EXPECT_EQ(dev->getLight(22000000, out), kInvalidCall);
  dev->getMaterial(m);
  EXPECT_EQ(m, Material{});
  dev->getClipPlane(5, back4);
  EXPECT_EQ(back4[3], 0.0f);
}

TEST_F(DeviceTest, StateBlocksHoldLightsMaterialAndClipPlanes) {
  makeDevice(8, 8);
  Light red = kDefaultLight, blue = kDefaultLight;
  red.diffuse = {1, 0, 0, 1};
  blue.diffuse = {0, 0, 1, 1};
  const Material dull{{0.5f, 0.5f, 0.5f, 1}, {}, {}, {}, 0}, bright{{1, 1, 1, 1}, {}, {}, {}, 0};
  const float up[4] = {0, 1, 0, 0}, down[4] = {0, -1, 0, 0};
  Light l;
  bool on = false;
  float p[4];
  Material m;

  // Recorded: the setters' values, for exactly what was set; the device is left alone.
  ASSERT_EQ(dev->beginStateBlock(), kOk);
  dev->setLight(3, red);
  dev->lightEnable(9000000, true);
  dev->setMaterial(dull);
  dev->setClipPlane(2, up);
  StateBlock* raw = nullptr;
  ASSERT_EQ(dev->endStateBlock(&raw), kOk);
  auto recorded = Ref<StateBlock>::adopt(raw);
  // Recording left the device untouched: lights 3 and 9000000 are still unset and the material is
  // still default.
  EXPECT_EQ(dev->getLight(3, l), kInvalidCall);
  EXPECT_EQ(dev->getLight(9000000, l), kInvalidCall);
  dev->getMaterial(m);
  EXPECT_EQ(m, Material{});
  dev->setLight(4, blue);
  ASSERT_EQ(recorded->apply(), kOk);
  dev->getLight(3, l);
  EXPECT_EQ(l, red);
  // The recorded enable of a never-set index brings the default light along with it when applied.
  ASSERT_EQ(dev->getLightEnable(9000000, &on), kOk);
  EXPECT_TRUE(on);
  dev->getLight(9000000, l);
  EXPECT_EQ(l, kDefaultLight);
  dev->getLight(4, l);
  EXPECT_EQ(l, blue) << "not recorded: untouched";
  dev->getMaterial(m);
  EXPECT_EQ(m, dull);
  dev->getClipPlane(2, p);
  EXPECT_EQ(p[1], 1.0f);
  // Capture takes the device's values of what the block holds.
  dev->setLight(3, blue);
  dev->setMaterial(bright);
  ASSERT_EQ(recorded->capture(), kOk);
  dev->setLight(3, red);
  dev->setMaterial(dull);
  recorded->apply();
  dev->getLight(3, l);
  EXPECT_EQ(l, blue);
  dev->getMaterial(m);
  EXPECT_EQ(m, bright);

  // Made by kind: all holds lights, material and planes; vertex the lights and their
  // enables; pixel none of them.
  struct Case {
    StateBlockType type;
    bool lights, material, planes;
  } cases[] = {{StateBlockType::All, true, true, true},
               {StateBlockType::VertexState, true, false, false},
               {StateBlockType::PixelState, false, false, false}};
  for (const Case& c : cases) {
    // A fresh device each round, so one kind's results cannot carry over to the next.
    makeDevice(8, 8);
    dev->setLight(3, red);
    dev->lightEnable(3, true);
    dev->setMaterial(dull);
    dev->setClipPlane(2, up);
    StateBlock* b = nullptr;
    ASSERT_EQ(dev->createStateBlock(c.type, &b), kOk);
    auto block = Ref<StateBlock>::adopt(b);
    dev->setLight(3, blue);
    dev->lightEnable(3, false);
    dev->setMaterial(bright);
    dev->setClipPlane(2, down);
    block->apply();
    dev->getLight(3, l);
    dev->getLightEnable(3, &on);
    dev->getMaterial(m);
    dev->getClipPlane(2, p);
    const int type = int(c.type);
    // Vertex-state blocks hold lights and their enables but neither material nor clip planes;
    // pixel-state blocks hold none of them.
    EXPECT_EQ(l, c.lights ? red : blue) << type;
    EXPECT_EQ(on, c.lights) << type;
    EXPECT_EQ(m, c.material ? dull : bright) << type;
    EXPECT_EQ(p[1], c.planes ? 1.0f : -1.0f) << type;
  }
}

TEST_F(DeviceTest, StatisticsCountDrawsAndPrimitives) {
  makeDevice(8, 8);
  diffuseOnly();
  drawQuad(0, 0, 4, 4);
  drawQuad(0, 0, 4, 4);
  EXPECT_EQ(dev->statistics().drawCalls, 2u);
  // Two draws give 4 primitives, two per quad as the totals show.
  EXPECT_EQ(dev->statistics().primitives, 4u);
  // resetStatistics zeroes the counters.
  dev->resetStatistics();
  EXPECT_EQ(dev->statistics().drawCalls, 0u);
}

}  // namespace
}  // namespace vexlor::platform::gpu::testing
