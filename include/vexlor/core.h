// Start-up, the main window and its message pump, and runtime errors.
#pragma once

#include <cstdint>

#include "vexlor/core_data.h"

namespace vexlor {

// Window modes for StartEngine.
enum WindowMode : int {
  kWindowHidden = 0,
  kWindowNormal = 1,    // centred, with caption and frame
  kWindowWorkArea = 2,  // popup covering the desktop work area
  kWindowFullScreen = 3,
  kWindowScreen = 4,    // popup covering the screen
};

// Chooses the window backend before StartEngine: "sdl" (a desktop window) or "headless"
// (an in-memory window; typed input from standard input when run from a terminal).
// Without a call the engine picks sdl when a display answers. Returns 1 for a known
// name, 0 (nothing changed) otherwise; once windows exist the first choice stands.
int SetWindowBackend(const char* name);

// 0 on success, 1 on failure (the reason was shown in a message box).
int StartEngine(int mode, int width, int height, int depth, InstanceHandle instance,
                const char* title);
int CloseEngine();
bool KeepRunning();
int PumpMessages();
int PumpAndRefresh();
std::intptr_t MainWindowProc(WindowHandle window, std::uint32_t message,
                             std::uintptr_t wparam, std::intptr_t lparam);
void SetMouseCursor(int index);
void SetEscapeCell(int* cell);
int SendDebuggerMessage(int code, const void* data, int length);
void SendDebuggerText(const char* text);

// Frame cycle.
void RefreshScreen();      // one frame, then a pump
void RefreshScreenFast();  // one frame, no pump
void SetManualRefresh();
void SetAutoRefresh();
void SetFrameRate(int rate);  // > 0: at most rate frames a second; < 0: skip to -rate ms
void SetIdleSleep(int flag);
void SetCameraMask(std::uint32_t mask);
void SetDrawingOver3D();
void SetDrawingBehind3D();
void SetSpritesBehind3D();
void SetSpritesOver3D();

// Frees a string returned by a command.
void FreeString(char* text);

}  // namespace vexlor
