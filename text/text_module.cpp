/*
 * Keeps the text module's single state record and runs its life cycle for the core. construct
 * resets the settings to their defaults. passCoreData stores the core, picks the texture format
 * and builds the font, texture and vertex buffer. refreshD3D either drops everything or starts the
 * module afresh. rebuild is the only path that recreates the texture and vertex buffer, and it
 * always releases them first; releaseResources also drops the font and the graphics object, and
 * fillTextLink hands the core these entry points.
 */
#include "text/text_module.h"

#include <cstring>

#include "core/link_table.h"
#include "platform/gpu/device.h"
#include "platform/gpu/graphics.h"
#include "text/text_state.h"
#include "vexlor/text.h"

namespace vexlor {

namespace text {

namespace gpu = platform::gpu;

// A function-local static: created on first use and shared by every text file.
TextState& state() {
  static TextState s;
  return s;
}

// Strings use the core's allocator once a core providing one has been passed in, and the module's
// own AllocString otherwise.
void allocString(char** slot, unsigned size) {
  const CoreData* core = state().core;
  if (core && core->AllocString)
    core->AllocString(slot, size);
  else
    AllocString(slot, size);
}

namespace {

// isFixedSizeFace matches this name, so the default face is requested at height 0.
constexpr char kDefaultFont[] = "fixedsys";
constexpr unsigned kDefaultSize = 12;

// Calls the object's release() and always nulls the pointer, so a second call does nothing.
template <class T>
void releaseRef(T*& p) {
  if (p) p->release();
  p = nullptr;
}

void releaseDeviceResources() {
  TextState& s = state();
  releaseRef(s.vertexBuffer);
  releaseRef(s.texture);
  // A new buffer holds none of the earlier vertices, so batches must start at its top.
  s.batchNext = 0;
}

void setDefaults() {
  TextSettings& t = state().settings;
  t = TextSettings{};
  std::memcpy(t.fontName, kDefaultFont, sizeof kDefaultFont);
  t.size = kDefaultSize;
  // The default background is black with full alpha, which is non-zero, so colours start out baked
  // into the texture rather than taken from the vertices.
  t.textColour = 0xFFFFFFFF;
  t.backgroundColour = 0xFF000000;
}

// The glyph texture's format, chosen once per device: the 4-bit-per-channel format with
// alpha when the adapter takes it, else the first usable of a fixed list.
gpu::Format probeTextureFormat() {
  TextState& s = state();
  // Without a graphics object no format can be checked, so 4-4-4-4 is assumed.
  if (!s.graphics) return gpu::Format::A4R4G4B4;
  gpu::Format adapter = gpu::Format::Unknown;
  if (s.core && s.core->currentSurface)
    adapter = s.core->currentSurface->format();
  else if (gpu::Device* device = displayDevice())
    adapter = device->presentParameters().backBufferFormat;
  static constexpr gpu::Format kOrder[] = {
      gpu::Format::A4R4G4B4, gpu::Format::A8R3G3B2,    gpu::Format::A1R5G5B5,
      gpu::Format::X1R5G5B5, gpu::Format::A8R8G8B8,    gpu::Format::A2B10G10R10,
      gpu::Format::X8R8G8B8, gpu::Format::R8G8B8,      gpu::Format::R5G6B5,
      gpu::Format::R3G3B2,   gpu::Format::X4R4G4B4,    gpu::Format::G16R16};
  for (gpu::Format f : kOrder)
    if (gpu::succeeded(s.graphics->checkDeviceFormat(0, gpu::DeviceType::Hal, adapter, 0,
                                                     gpu::ResourceType::Texture, f)))
      return f;
  // When no format in the list passes, the last one is used anyway.
  return gpu::Format::G16R16;
}

void construct(ModuleHandle, ModuleHandle, ModuleHandle, ModuleHandle) {
  TextState& s = state();
  // Earlier resources are dropped first, so calling construct again does not keep them.
  releaseResources();
  if (gpu::Device* device = displayDevice()) device->getGraphics(&s.graphics);
  setDefaults();
  s.scale = 1.0f;
  s.positional = gpu::Matrix{};
}

void destruct() { releaseResources(); }

void setErrorHandler(int* cell) { state().errorCell = cell; }

void passCoreData(CoreData* data) {
  TextState& s = state();
  s.core = data;
  // rebuild() below makes the device resources again, on whatever device is there now.
  if (gpu::Device* device = displayDevice(); device && !s.graphics) device->getGraphics(&s.graphics);
  // The format must be known before rebuild creates the texture.
  s.textureFormat = probeTextureFormat();
  rebuild();
}

void refreshD3D(int mode) {
  if (mode == 0) {
    // Modes other than 0 and 1 do nothing.
    releaseResources();
  } else if (mode == 1) {
    // A reset device starts the module afresh, settings included.
    CoreData* core = state().core;
    // construct does not touch the core pointer; it is read first and passed back so that the
    // rebuild draws on it.
    construct(0, 0, 0, 0);
    if (core) passCoreData(core);
  }
}

// The console's entry point: the same as Text but without the echo.
void linkText(int x, int y, const char* t) {
  if (!t) return;
  syncColours();
  drawString(x, y, t);
}

void linkSetTextFont(const char* face, int charset) { SetTextFont(face, charset); }

}  // namespace

void releaseResources() {
  TextState& s = state();
  releaseDeviceResources();
  s.font.reset();
  s.fontRequest = platform::font::FontRequest{};
  releaseRef(s.graphics);
  s.side = 0;
}

// Device resources are always released before they are made again. buildGlyphs can still measure
// without a device; with no device, no vertex buffer is made, and drawString then draws nothing.
void rebuild() {
  TextState& s = state();
  releaseDeviceResources();
  buildGlyphs();
  gpu::Device* d = displayDevice();
  if (!d) return;
  if (gpu::failed(d->createVertexBuffer(kBatchVertices * kVertexBytes,
                                        gpu::kUsageDynamic | gpu::kUsageWriteOnly, 0,
                                        gpu::Pool::Default, &s.vertexBuffer))) {
    s.vertexBuffer = nullptr;
    ShowErrorMessage("Unable to create vertex buffer for text library");
  }
  s.batchNext = 0;
}

}  // namespace text

void fillTextLink(TextLink& link) {
  link.life.Constructor = text::construct;
  link.life.Destructor = text::destruct;
  link.life.SetErrorHandler = text::setErrorHandler;
  link.life.PassCoreData = text::passCoreData;
  link.life.RefreshD3D = text::refreshD3D;
  link.Text = text::linkText;
  link.SetTextFont = text::linkSetTextFont;
  link.TextWidth = TextWidth;
  link.TextHeight = TextHeight;
}

}  // namespace vexlor
