// VXO, the engine's own model format: an object's frame tree, meshes, animation set and
// custom data as nested lists of tagged blocks. The reader and the writer agree byte for
// byte: an image read and written again is the same image.
//
// Layout: integers are 32-bit little-endian, floats 32-bit IEEE. A string is an int32
// length N and N bytes without terminator. A block is an int32 code, an int32 size and a
// payload; a block list ends with code 0, size 0. The file is the string "MAGICVXO",
// version 1062 and two zeros, block 1 (the root frame's list), block 2 (the animation
// set's list), block 406 (custom data: int32 S and S bytes) and an end marker.
//
// A file is untrusted: every read is bounded by what is left of the image, every count is
// capped by the bytes present, every index is checked against its vertex count, and
// sibling, child and animation chains are walked with a stack of their own, so no file
// can make the reader touch memory outside the image or exhaust the call stack. Any fault
// fails the whole read; nothing half-built is handed out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "scene3d/object/object_records.h"

namespace vexlor::object::vxo {

constexpr std::int32_t kVersion = 1062;

// Frames stored in a mesh (block 138) hold meshes that may hold frames again; this many
// levels of that are read, which no model needs more of.
constexpr int kMaxMeshFrameDepth = 16;

// The object held by a VXO image (records only: lists, bones and placement are the set-up's
// job), or null when the image is not a sound VXO image.
std::unique_ptr<Object> read(const std::uint8_t* data, std::size_t size);

// The object's frame tree, animation set and custom data as a VXO image. The writer first
// measures the image, then writes it into one buffer of exactly that size.
std::vector<std::uint8_t> write(const Object& object);

}  // namespace vexlor::object::vxo
