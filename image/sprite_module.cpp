// The sprite module's life: its state, the core's entries, the frame entries that save,
// restore or clear the screen under the sprites, and the image refresh routine.
#include "image/sprite_module.h"

#include <algorithm>
#include <cmath>

#include "core/link_table.h"
#include "image/image_module.h"
#include "platform/gpu/device.h"

namespace vexlor {

namespace sprite {

namespace {

constexpr std::uint32_t kStartBackdropColor = 0xFF000080u;
constexpr std::size_t kDrawListStart = 100;

void releaseSurfaces() {
  SpriteState& st = spriteState();
  st.backBuffer.reset();
  st.savedBackdrop.reset();
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  SpriteState& st = spriteState();
  for (int i = 0; i < 360; ++i) {
    const double a = i * 3.1415927410125732 / 180.0;
    st.cosTable[i] = float(std::cos(a));
    st.sinTable[i] = float(std::sin(a));
  }
  st.drawList.reserve(kDrawListStart);
  st.drawOrder.reserve(kDrawListStart);
}

// Sprites and every device resource go; the settings stay, so that a device refresh
// keeps the program's backdrop choice.
void releaseAll() {
  SpriteState& st = spriteState();
  st.sprites.clear();
  st.drawList.clear();
  st.drawOrder.clear();
  releaseSurfaces();
}

// Tear-down also returns the settings to their start values, so that an engine started
// again in the same process begins like a fresh program.
void destruct() {
  releaseAll();
  SpriteState& st = spriteState();
  st.backdropMode = kBackdropNone;
  st.filter = false;
  st.firstSprite = true;
}

void setErrorHandler(int* cell) { spriteState().errorCell = cell; }

void passCoreData(CoreData* data) {
  SpriteState& st = spriteState();
  st.core = data;
  if (data) data->camera0BackdropColor = kStartBackdropColor;
}

void refreshD3D(int mode) {
  if (mode == 0) {
    releaseAll();
  } else if (mode == 1) {
    construct(0, 0, 0, 0);
    passCoreData(spriteState().core);
  }
}

// Frame update, before the sprites are drawn into the finished frame: saves the screen
// under them in restore mode. The back buffer is asked for every frame: the device may have
// been replaced since the last one (a new engine in the same process), and a saved screen
// of another back buffer is dropped with it.
void captureBackdrop() {
  SpriteState& st = spriteState();
  gpu::Device* d = displayDevice();
  if (!d) return;
  gpu::Surface* b = nullptr;
  if (gpu::failed(d->getBackBuffer(0, 0, &b))) return;
  gpu::Ref<gpu::Surface> backBuffer = gpu::Ref<gpu::Surface>::adopt(b);
  if (backBuffer.get() != st.backBuffer.get()) {
    releaseSurfaces();
    st.backBuffer = std::move(backBuffer);
  }
  if (st.backdropMode != kBackdropRestore) return;
  // Only restore mode needs the copy: the other modes never pay for a screen of memory.
  if (st.savedBackdrop && (st.savedBackdrop->width() != st.backBuffer->width() ||
                           st.savedBackdrop->height() != st.backBuffer->height() ||
                           st.savedBackdrop->format() != st.backBuffer->format()))
    st.savedBackdrop.reset();
  if (!st.savedBackdrop) {
    gpu::Surface* s = nullptr;
    if (gpu::failed(d->createOffscreenPlainSurface(st.backBuffer->width(), st.backBuffer->height(),
                                                   st.backBuffer->format(), gpu::Pool::SystemMem, &s)))
      return;
    st.savedBackdrop = gpu::Ref<gpu::Surface>::adopt(s);
  }
  d->getRenderTargetData(st.backBuffer.get(), st.savedBackdrop.get());
}

// After the next scene has begun: puts the saved screen back, or clears it.
void restoreBackdrop() {
  SpriteState& st = spriteState();
  gpu::Device* d = displayDevice();
  if (!d) return;
  if (st.backdropMode == kBackdropRestore) {
    if (st.savedBackdrop && st.backBuffer)
      d->updateSurface(st.savedBackdrop.get(), nullptr, st.backBuffer.get(), nullptr);
  } else if (st.backdropMode == kBackdropClear && !st.sprites.empty()) {
    const std::uint32_t color = st.core ? st.core->camera0BackdropColor : kStartBackdropColor;
    d->clear(0, nullptr, gpu::kClearTarget, color, 1.0f, 0);
  }
}

// The draw entry: every visible sprite, lowest priority first, equal priorities by
// ascending number, negative priorities never.
void drawAll() {
  SpriteState& st = spriteState();
  st.drawList.clear();
  bool sorted = true;
  int lastPriority = 0;
  for (const auto& [number, s] : st.sprites) {
    if (s.priority < 0 || !s.visible) continue;
    if (s.priority < lastPriority) sorted = false;
    lastPriority = s.priority;
    st.drawList.push_back({s.priority, number, &s});
  }
  if (st.drawList.empty()) return;
  if (!sorted)
    std::sort(st.drawList.begin(), st.drawList.end(), [](const auto& a, const auto& b) {
      return a.priority != b.priority ? a.priority < b.priority : a.number < b.number;
    });
  st.drawOrder.clear();
  for (const auto& e : st.drawList) st.drawOrder.push_back(e.record);
  drawRecords(st.drawOrder.data(), st.drawOrder.size());
}

}  // namespace

SpriteState& spriteState() {
  static SpriteState state;
  return state;
}

bool checkNumber(int sprite) {
  if (unsigned(sprite - 1) > unsigned(kMaxNumber - 1)) {
    RaiseRuntimeError(301);
    return false;
  }
  return true;
}

SpriteRecord* findSprite(int sprite) {
  if (!checkNumber(sprite)) return nullptr;
  auto& sprites = spriteState().sprites;
  auto it = sprites.find(sprite);
  if (it == sprites.end()) {
    RaiseRuntimeError(302);
    return nullptr;
  }
  return &it->second;
}

void refreshImages() {
  for (auto& [number, s] : spriteState().sprites) {
    if (s.image == kNoImage) continue;
    readImage(s, s.image);
    updateVertices(s);
    updateTexCoords(s);
  }
}

}  // namespace sprite

void fillSpriteLink(SpriteLink& link) {
  link.life.Constructor = sprite::construct;
  link.life.Destructor = sprite::destruct;
  link.life.SetErrorHandler = sprite::setErrorHandler;
  link.life.PassCoreData = sprite::passCoreData;
  link.life.RefreshD3D = sprite::refreshD3D;
  link.Update = sprite::captureBackdrop;
  link.Draw = sprite::drawAll;
  link.AfterBegin = sprite::restoreBackdrop;
  link.PasteImage = sprite::pasteImage;
  link.RefreshImages = sprite::refreshImages;
}

}  // namespace vexlor
