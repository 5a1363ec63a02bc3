// The frame cycle: presents what was drawn since the last cycle, renders every camera
// the mask selects, and begins the next scene. Modules take part through the link
// table; an absent entry is skipped.
#include "core/core_data.h"
#include "core/core_state.h"
#include "platform/os/window.h"
#include "vexlor/core.h"

namespace vexlor {

namespace os = platform::os;

namespace {

// Calls a link entry only when its module filled it, so an absent entry does nothing.
template <typename F>
void call(F f) {
  if (f) f();
}

// Ends the open scene (presenting it when asked), then begins the next one.
void flipScene() {
  CoreState& st = coreState();
  const LinkTable& links = GetLinkTable();
  // The first flip only begins a scene. EndScene runs once a scene is open, and Present is skipped
  // while presentEnabled is off, as it is under manual refresh.
  if (st.frameBegun) {
    call(links.display.EndScene);
    if (st.presentEnabled) call(links.display.Present);
  }
  st.frameBegun = true;
  call(links.display.BeginScene);
  call(links.sprite.AfterBegin);
}

// n & 31 keeps the shift in range, so bit n of the mask selects camera n.
bool maskBit(std::uint32_t mask, int n) { return (mask >> (n & 31)) & 1u; }

void renderCameras(bool skipClear) {
  const LinkTable& links = GetLinkTable();
  const CameraLink& cam = links.camera;
  if (!cam.StartCameraScene || !cam.GetRenderCameraNumber || !cam.FinishCameraScene) return;
  CoreData& cd = *GetCoreData();
  const std::uint32_t mask = coreState().cameraMask;
  cd.polygonsDrawn = 0;
  cd.drawCalls = 0;
  cam.StartCameraScene(skipClear ? 1 : 0);
  for (;;) {
    const int n = cam.GetRenderCameraNumber();
    bool draw;
    bool prepareNext;
    // Cameras 0 to 31 follow their own mask bit, and the next camera's bit tells FinishCameraScene
    // whether to prepare it. For example, with mask 0b101 and n = 1 the camera is not drawn and
    // camera 2 is prepared. Numbers from 32 up are always drawn, and negative numbers never are.
    if (n >= 0 && n <= 31) {
      draw = maskBit(mask, n);
      prepareNext = maskBit(mask, (n + 1) % 32);
    } else {
      draw = n >= 32;
      prepareNext = true;
    }
    if (draw) {
      for (cd.renderPass = 0; cd.renderPass < cd.renderPassCount; ++cd.renderPass) {
        call(links.object.PrepareReflection);
        call(links.world.Draw);
        call(links.matrix.DrawFirst);
        call(links.object.DrawOpaque);
        call(links.particle.Draw);
        call(links.object.DrawSorted);
        call(links.object.DrawStencil);
        call(links.matrix.DrawSecond);
        call(links.object.DrawOverlay);
      }
    }
    // A non-zero return from FinishCameraScene is the only way out of this loop.
    if (cam.FinishCameraScene(prepareNext ? 1 : 0) != 0) break;
  }
}

}  // namespace

void RunFrameCycle() {
  CoreState& st = coreState();
  const LinkTable& links = GetLinkTable();
  std::uint32_t now = os::tickCount();

  // Unsigned subtraction keeps both interval tests right when the tick count wraps. A negative
  // frame rate sets skipInterval, and a call inside it returns at once without waiting.
  if (st.skipInterval != 0 && now - st.lastFrameTime < st.skipInterval) return;
  if (st.frameInterval != 0) {
    // A positive rate waits here, pumping messages, and a quit ends the cycle before anything is
    // updated. Without a frame interval the media update runs instead.
    while (now - st.lastFrameTime < st.frameInterval) {
      if (PumpMessages() == 1) return;
      now = os::tickCount();
    }
  } else {
    RunMediaUpdate();
  }
  call(links.input.Update);
  st.lastFrameTime = now;
  if (!st.frameCycleEnabled) return;

  // Bit 0 of the camera mask chooses the path. When it is clear, only the cameras are rendered,
  // with no clear, no module updates and no flip.
  const bool preRender = (st.cameraMask & 1u) != 0;
  if (!preRender) {
    renderCameras(true);
    return;
  }
  call(links.world.Update);
  call(links.object.Update);
  call(links.sprite.Update);
  // presentFirst decides whether the flip comes before or after the cameras. spritesBehind3D
  // decides whether the sprites are drawn before or after that flip.
  if (!st.spritesBehind3D) call(links.sprite.Draw);
  if (st.presentFirst) flipScene();
  if (st.spritesBehind3D) call(links.sprite.Draw);

  renderCameras(false);

  if (!st.presentFirst) flipScene();
  call(links.world.AfterFrame);
  call(links.object.AfterFrame);
}

void RefreshScreen() {
  RunFrameCycle();
  PumpMessages();
  RunMediaUpdate();
  coreState().presentEnabled = true;
}

void RefreshScreenFast() {
  RunFrameCycle();
  coreState().presentEnabled = true;
}

void SetManualRefresh() {
  CoreState& st = coreState();
  st.automaticRefresh = false;
  st.sleepAfterPump = false;
  st.presentEnabled = false;
}

void SetAutoRefresh() {
  CoreState& st = coreState();
  st.automaticRefresh = true;
  st.sleepAfterPump = true;
  st.presentEnabled = true;
}

void SetFrameRate(int rate) {
  CoreState& st = coreState();
  if (rate > 0) {
    // For example, rate 30 gives a frameInterval of 30 ticks, and rate 0 turns both limits off.
    st.frameInterval = static_cast<std::uint32_t>(900 / rate);
    st.skipInterval = 0;
  } else if (rate < 0) {
    st.frameInterval = 0;
    st.skipInterval = 0u - static_cast<std::uint32_t>(rate);  // |rate|, defined for INT_MIN
  } else {
    st.frameInterval = 0;
    st.skipInterval = 0;
  }
}

void SetIdleSleep(int flag) { coreState().sleepAfterPump = (flag == 1); }
void SetCameraMask(std::uint32_t mask) { coreState().cameraMask = mask; }
void SetDrawingOver3D() { coreState().presentFirst = true; }
void SetDrawingBehind3D() { coreState().presentFirst = false; }
void SetSpritesBehind3D() { coreState().spritesBehind3D = true; }
void SetSpritesOver3D() { coreState().spritesBehind3D = false; }

}  // namespace vexlor
