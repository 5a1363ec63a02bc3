// The engine's side of the reference comparisons: draws a Scene (scene3d_reference.h)
// through our graphics device, the way the 3D modules will: each mesh in a vertex buffer
// of exactly the vertex format it carries (and an index buffer), each texture a managed
// A8R8G8B8 texture with its levels, and every state of a draw set through the device's
// setters before the draw. The target is a back buffer of the scene's size (A8R8G8B8, as
// GL's, unless asked otherwise) with a D24S8 depth-stencil surface; the picture is read
// straight from the back buffer's memory.
#pragma once

#include <memory>
#include <string>

#include "platform/gpu/device.h"
#include "support/scene3d_reference.h"

namespace vexlor::reference {

class DeviceRenderer {
 public:
  explicit DeviceRenderer(platform::gpu::Format backBuffer = platform::gpu::Format::A8R8G8B8);
  ~DeviceRenderer();
  DeviceRenderer(const DeviceRenderer&) = delete;
  DeviceRenderer& operator=(const DeviceRenderer&) = delete;

  // Makes a device of the scene's size and uploads its meshes and textures. False with a
  // sentence in `error` when the device refuses something.
  bool load(const Scene& scene, std::string& error);

  // Clears, draws every draw of the loaded scene and copies the back buffer out.
  bool drawFrame(Picture& out, std::string& error);

  bool render(const Scene& scene, Picture& out, std::string& error) {
    return load(scene, error) && drawFrame(out, error);
  }

  // The device, for tests that look further (statistics, routine counts).
  platform::gpu::Device* device() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  platform::gpu::Format format_;
};

}  // namespace vexlor::reference
