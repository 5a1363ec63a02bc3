// The table of gfx2d/draw_states.h against the commands themselves, on a started engine:
// each 2D command of the table is run, and must take the path, keep to the clip and leave
// the device states its row says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "core/link_table.h"
#include "gfx2d/draw_states.h"
#include "image/image_module.h"
#include "platform/gpu/device.h"
#include "tests/core/engine_fixture.h"
#include "vexlor/bitmap.h"
#include "vexlor/console.h"
#include "vexlor/gfx2d.h"
#include "vexlor/image.h"
#include "vexlor/sprite.h"
#include "vexlor/text.h"

namespace vexlor::testing {
namespace {

namespace gpu = platform::gpu;
using gfx2d::DrawState;

// The viewport the commands are drawn across: the screen is 640 x 480.
constexpr gpu::Viewport kViewport{100, 100, 100, 50, 0.0f, 1.0f};

class DrawStatesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fillBitmapLink(GetLinkTable().bitmap);
    fillSpriteLink(GetLinkTable().sprite);
    fillImageLink(GetLinkTable().image);
    ASSERT_EQ(start(), 0);
    d = displayDevice();
    ASSERT_NE(d, nullptr);
    // A 16 x 16 picture, opaque, every texel different.
    ASSERT_TRUE(image::makeImage(1, 16, 16));
    gpu::Texture* t = image::imageTexture(1);
    gpu::LockedRect lr;
    ASSERT_EQ(t->lockRect(0, lr, nullptr, 0), gpu::kOk);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.bits) + std::intptr_t(y) * lr.pitch)[x] =
            0xFF000000u | std::uint32_t(x * 15 + 10) << 16 | std::uint32_t(y * 15 + 10) << 8 | 0x40;
    t->unlockRect(0);
    // A bitmap as large as the screen, in stripes.
    CreateBitmap(1, 640, 480);
    for (int i = 0; i < 16; ++i) {
      Ink(0xFF000000u | std::uint32_t(i * 16) << 16 | 0x80, 0);
      Box(i * 40, 0, i * 40 + 40, 480);
    }
    SetCurrentBitmap(0);
    SetTextFont("DejaVu Sans");
    SetTextSize(16);
  }
  // The engine's tear-down leaves these two modules to their owners.
  void TearDown() override {
    if (auto f = GetLinkTable().sprite.life.Destructor) f();
    if (auto f = GetLinkTable().image.life.Destructor) f();
    EngineTest::TearDown();
  }

  // The screen in rows and columns of blocks of colour, through a lock, so that a copy,
  // a mirror or a blur shows.
  void paper() {
    gpu::Surface* back = GetCoreData()->backBuffer;
    for (std::uint32_t y = 0; y < back->height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(back->row(y));
      for (std::uint32_t x = 0; x < back->width(); ++x)
        row[x] = 0xFF000000u | (x / 7 * 0x1F) << 16 | (y / 5 * 0x23 & 0xFF) << 8 | ((x ^ y) & 0x3F);
    }
    back->markModified();
  }
  std::vector<std::uint32_t> screen() const {
    gpu::Surface* back = GetCoreData()->backBuffer;
    std::vector<std::uint32_t> out(std::size_t(back->width()) * back->height());
    for (std::uint32_t y = 0; y < back->height(); ++y)
      std::memcpy(&out[std::size_t(y) * back->width()], back->row(y), back->width() * 4);
    return out;
  }

  gpu::Device* d = nullptr;
};

struct CommandRun {
  std::function<void()> draw;
  bool drawsInside = true;   // changes pixels inside the viewport
  bool surfaceCopy = false;  // a device copy between surfaces: no draw call, no clear
};

// How to run each command of the table across the viewport's top-left corner.
std::map<std::string, CommandRun> runs() {
  const char* hud = "Door prize 1,250";
  auto sprite = [](bool filtered) {
    return [filtered] {
      SetSpriteFilter(filtered ? 1 : 0);
      Sprite(1, 92, 94, 1);
      GetLinkTable().sprite.Draw();
      DeleteSprite(1);
      SetSpriteFilter(0);
    };
  };
  return {
      {"Cls", {[] { Cls(0xFF102030); }}},
      {"Box", {[] { Box(80, 80, 140, 130); }}},
      {"Dot", {[] {
         Dot(90, 90);
         Dot(120, 120);
       }}},
      {"Point", {[] { (void)Point(90, 90); }, false}},
      {"Circle", {[] { Circle(100, 100, 15); }}},
      {"Ellipse", {[] { Ellipse(100, 100, 24, 12); }}},
      {"Line", {[] { Line(80, 80, 140, 130); }}},
      {"GradientBox", {[] { GradientBox(80, 80, 140, 130, 0xFFFF0000, 0xFF00FF00, 0x800000FF, 0xFFFFFFFF); }}},
      {"CopyArea", {[] { CopyArea(80, 80, 60, 50, 300, 300); }, true, true}},
      {"CopyBitmap", {[] { CopyBitmap(1, 0); }, true, true}},
      {"CopyBitmap, stretched", {[] { CopyBitmap(1, 0, 0, 64, 48, 0, 80, 80, 240, 200); }}},
      {"MirrorBitmap", {[] { MirrorBitmap(0); }}},
      {"FlipBitmap", {[] { FlipBitmap(0); }}},
      {"FadeBitmap", {[] { FadeBitmap(0, 50); }}},
      {"BlurBitmap", {[] { BlurBitmap(0, 3); }}},
      {"Text", {[=] { Text(80, 92, hud); }}},
      {"Text, opaque", {[=] {
         SetTextOpaque();
         Text(80, 92, hud);
         SetTextTransparent();
       }}},
      {"CenterText", {[=] { CenterText(150, 92, hud); }}},
      {"Print", {[=] {
         GetCoreData()->printCursorX = 80;
         GetCoreData()->printCursorY = 92;
         Print(hud);
       }}},
      {"Text, double-byte", {[=] {
         SetTextFont("DejaVu Sans", 128);
         Text(80, 92, hud);
         SetTextFont("DejaVu Sans");
       }}},
      // Where it lands depends on the camera; only what it must not touch is checked.
      {"Text3D", {[] { Text3D("Door"); }, false}},
      {"PasteImage", {[] { PasteImage(1, 92, 94, 1); }}},
      {"PasteSprite", {[] {
         Sprite(1, 300, 300, 1);
         PasteSprite(1, 92, 94);
         DeleteSprite(1);
       }}},
      {"sprites", {sprite(false)}},
      {"sprites, filtered", {sprite(true)}},
  };
}

TEST_F(DrawStatesTest, EveryCommandRunsAsItsRowSays) {
  const auto table = gfx2d::commands2D();
  const auto how = runs();
  ASSERT_EQ(how.size(), table.size()) << "a command of the table without a run here, or the other way";
  for (const gfx2d::Command2D& row : table) {
    SCOPED_TRACE(row.command);
    const auto it = how.find(row.command);
    ASSERT_NE(it, how.end()) << "no run for this row";
    const CommandRun& run = it->second;
    paper();
    Ink(0xFFFFFFFF, 0);
    ASSERT_EQ(d->setViewport(kViewport), gpu::kOk);
    const auto before = screen();
    const gpu::DrawStatistics stats = d->statistics();
    run.draw();
    const auto after = screen();
    const bool deviceWork = d->statistics().drawCalls != stats.drawCalls || d->statistics().clears != stats.clears;

    if (row.path == gfx2d::DrawPath::Lock || run.surfaceCopy) {
      EXPECT_FALSE(deviceWork) << "drawn or cleared through the device";
    } else {
      EXPECT_TRUE(deviceWork) << "neither drawn nor cleared through the device";
    }

    bool inside = false, outside = false;
    for (std::uint32_t y = 0; y < 480; ++y)
      for (std::uint32_t x = 0; x < 640; ++x) {
        if (before[y * 640 + x] == after[y * 640 + x]) continue;
        const bool in = x >= kViewport.x && x < kViewport.x + kViewport.width && y >= kViewport.y &&
                        y < kViewport.y + kViewport.height;
        (in ? inside : outside) = true;
      }
    if (run.drawsInside) {
      EXPECT_TRUE(inside) << "nothing drawn inside the viewport";
    }
    if (row.clip == gfx2d::ClipRule::Viewport) {
      EXPECT_FALSE(outside) << "drawn outside the viewport";
    } else if (run.drawsInside) {
      EXPECT_TRUE(outside) << "kept to the viewport";
    }
    EXPECT_EQ(errorCell, 0);
  }
}

// Every state any block names is set to a value no block gives it before the command; a
// state the command's row leaves then has the block's value (the last block's, where two
// name it), and every other keeps the value it had, whatever the command changed while it
// drew. Stream 0 and texture 0 are left as the row says.
TEST_F(DrawStatesTest, CommandsLeaveTheStatesOfTheirRow) {
  std::vector<DrawState> named;
  std::map<std::string, std::vector<std::uint32_t>> values;  // per state, the values blocks give
  auto key = [](const DrawState& s) {
    return std::to_string(int(s.kind)) + "/" + std::to_string(s.unit) + "/" + std::to_string(s.state);
  };
  auto addBlock = [&](const gfx2d::DrawStateBlock* b) {
    if (!b) return;
    for (const DrawState& s : b->states) {
      auto& v = values[key(s)];
      if (v.empty()) named.push_back(s);
      v.push_back(s.value);
    }
  };
  for (const gfx2d::Command2D& row : gfx2d::commands2D()) {
    for (const gfx2d::DrawStateBlock* b : row.leaves) addBlock(b);
    addBlock(row.restores);
  }
  // A texture and a buffer of the test's own stand for "what was there".
  gpu::Texture* mine = nullptr;
  ASSERT_EQ(d->createTexture(4, 4, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &mine), gpu::kOk);
  gpu::Ref<gpu::Texture> sentinelTexture = gpu::Ref<gpu::Texture>::adopt(mine);
  gpu::VertexBuffer* vb = nullptr;
  ASSERT_EQ(d->createVertexBuffer(256, 0, 0, gpu::Pool::Managed, &vb), gpu::kOk);
  gpu::Ref<gpu::VertexBuffer> sentinelBuffer = gpu::Ref<gpu::VertexBuffer>::adopt(vb);
  std::vector<DrawState> sentinels;
  for (DrawState s : named) {
    const auto& given = values[key(s)];
    if (s.kind == DrawState::Texture) {
      s.texture = sentinelTexture.get();
    } else if (s.kind == DrawState::Fvf) {
      s.value = gpu::kFvfXyz | gpu::kFvfDiffuse;
    } else {
      for (std::uint32_t v : {s.value ^ 1u, s.value ^ 2u, s.value + 5u})
        if (std::find(given.begin(), given.end(), v) == given.end()) {
          s.value = v;
          break;
        }
    }
    sentinels.push_back(s);
  }

  const auto how = runs();
  for (const gfx2d::Command2D& row : gfx2d::commands2D()) {
    SCOPED_TRACE(row.command);
    const auto it = how.find(row.command);
    ASSERT_NE(it, how.end());
    for (const DrawState& s : sentinels) s.write(*d);
    d->setStreamSource(0, sentinelBuffer.get(), 0, 24);
    it->second.draw();

    // What each named state should read now.
    std::map<std::string, DrawState> expected;
    for (const DrawState& s : sentinels) expected[key(s)] = s;
    for (const gfx2d::DrawStateBlock* b : row.leaves)
      if (b)
        for (const DrawState& s : b->states) expected[key(s)] = s;
    if (row.lastPicture) expected[key(DrawState::bind(0, nullptr))] = DrawState::bind(0, image::imageTexture(1));
    for (const auto& [k, want] : expected) {
      DrawState now = want.read(*d);
      if (want.kind == DrawState::Texture) {
        EXPECT_EQ(now.texture, want.texture) << "texture " << int(want.unit);
        if (now.texture) now.texture->release();
      } else {
        EXPECT_EQ(now.value, want.value) << "state " << k;
      }
    }

    gpu::VertexBuffer* stream = nullptr;
    std::uint32_t offset = 0, stride = 0;
    d->getStreamSource(0, &stream, &offset, &stride);
    switch (row.stream) {
      case gfx2d::StreamLeft::Unchanged:
        EXPECT_EQ(stream, sentinelBuffer.get());
        EXPECT_EQ(stride, 24u);
        break;
      case gfx2d::StreamLeft::Buffer:
        EXPECT_NE(stream, nullptr);
        EXPECT_NE(stream, sentinelBuffer.get());
        EXPECT_EQ(stride, row.stride);
        break;
      case gfx2d::StreamLeft::None: EXPECT_EQ(stream, nullptr); break;
    }
    if (stream) stream->release();
  }
  d->setStreamSource(0, nullptr, 0, 0);
  for (const DrawState& s : named)
    if (s.kind == DrawState::Texture) d->setTexture(s.unit, nullptr);
}

}  // namespace
}  // namespace vexlor::testing
