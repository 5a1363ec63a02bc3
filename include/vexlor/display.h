// Display commands: the display mode and device, the main window, display queries and
// mode lists, gamma, render-state switches and direct access to the back buffer.
//
// The main window is the window the display presents to (the core's window, or the one
// given to OverrideHWND). Window commands do nothing while a host window is recorded
// as the parent: the host places and sizes the window then.
//
// 64-bit: BackbufferPointer returns the pixel address as a pointer-sized integer
// (std::intptr_t), never truncated to 32 bits.
#pragma once

#include <cstdint>

#include "vexlor/core_data.h"

namespace vexlor {

namespace platform::gpu {
class Graphics;
}  // namespace platform::gpu

// ---- Device and display mode ----------------------------------------------------

platform::gpu::Graphics* GetDirect3D();      // the graphics system
platform::gpu::Device* GetDirect3DDevice();  // null until a display mode is set

// Each returns true on success. Full screen unless windowed is 1; depth 0 takes the
// desktop's depth, otherwise 16 or 32. vertexMode: 0 hardware, 1 or 2 software (or the
// creation flags 64 and 32). Device resources of every module are released before
// the change and made again after it.
bool SetDisplayMode(int width, int height);  // full screen, 16 bits
bool SetDisplayMode(int width, int height, int depth);
bool SetDisplayMode(int width, int height, int depth, int windowed);
bool SetDisplayMode(int width, int height, int depth, int windowed, int vertexMode);

void SetWindowed();    // windowed presentation at the current display size
void SetFullScreen();  // exclusive full screen at the current display size
void OverrideHWND(WindowHandle window);  // the window to present to
bool SetDisplayDebug();
int IsWindowed();

// ---- Main window ------------------------------------------------------------------

void SetWindowTitle(const char* title);  // at most 255 characters are kept
void SetWindowPosition(int x, int y);
void SetWindowSize(int width, int height);  // the client size the display gets
// style: 1 normal window, 2 to 4 popups with caption and some of the boxes, other
// values a bare popup; caption 1 adds a caption; icon 1 keeps the window's icon.
void SetWindowLayout(int style, int caption, int icon);
// Loads an icon file (".ico" or an image) and gives it to the main window.
void SetWindowIcon(const char* file);
void HideMainWindow();
void ShowMainWindow();
void MinimiseWindow();
void MaximiseWindow();
void RestoreWindow();
void WindowToFront();
void WindowToFront(const char* title);  // the top-level window with exactly this title
void WindowToBack();
void WindowToBack(const char* title);
int WindowExists(const char* title);
int WindowWasActivated();  // 1 once after each activation

// ---- Display queries --------------------------------------------------------------

int DisplayWidth();
int DisplayHeight();
int DisplayDepth();
int CheckDisplayMode(int width, int height, int depth);  // 1 when listed, depth 16 or 32
int DisplayModeCount();  // entries of the mode list
// Writes "width x height x depth" of mode index into buffer (at most size bytes with
// the terminating zero); nothing for a null buffer or an index not in the list.
void DisplayModeText(int index, char* buffer, int size);
int AdapterCount();
char* CurrentGraphicsCard(char* oldString);
void ListDisplayModes();   // the result list: "WxHxD" and width, height, depth
void ListGraphicsCards();  // the result list: one adapter name per item
int IsHardwareDevice();
int FrameRate();  // frames per second, counted while called once per frame

// Saves what the main window showed at its last present as a PNG file; false (with the
// reason on standard error) when nothing was presented yet or the file cannot be written.
bool SaveScreenshot(const char* file);

// ---- Gamma and render states ------------------------------------------------------

// Ramp entry i of a channel is i * value (16-bit, wrapping); 255 each is the default.
void SetGamma(int red, int green, int blue);
void GetGamma(int* red, int* green, int* blue);
void SetDither(int value);
void SetShadeMode(int value);
void SetLighting(int value);
void SetCullMode(int value);
void SetSpecular(int value);
void SetRenderStateValue(int value, int state);  // any render state, by number

// ---- Back buffer ------------------------------------------------------------------

void LockBackbuffer();
void UnlockBackbuffer();
// The locked back buffer's figures; -1 while it is not locked.
std::intptr_t BackbufferPointer();
int BackbufferWidth();
int BackbufferHeight();
int BackbufferDepth();
int BackbufferPitch();

// ---- Not offered by this build: each raises error 116 --------------------------------

void SetEmulationOn();
void SetEmulationOff();
void SetHardwareTransformOn();
void SetHardwareTransformOff();

}  // namespace vexlor
