// Tiny model files of every format we read, written by the tests themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/modelfile/model.h"

namespace vexlor::platform::modelfile::test {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text);
Bytes cut(Bytes bytes, size_t keep);
// Bytes from a seeded generator: the same garbage every run.
Bytes garbage(size_t size, uint32_t seed);

// A vertex-animated model in the Quake formats' terms: corners and positions are the
// file's own (right-handed, z up). Positions are whole numbers so that every format stores
// them exactly.
struct QuakeModel {
  std::vector<std::string> skins = {"skins/hero.pcx"};
  int32_t skinWidth = 4, skinHeight = 4;
  std::vector<uint8_t> skinPixels;  // MDL: palette indices, width x height; 0s when empty
  std::vector<std::array<int32_t, 2>> texCoords;  // in texels, one per vertex
  std::vector<std::array<uint16_t, 3>> triangles;
  std::vector<std::string> frameNames;
  std::vector<std::vector<Vec3>> frames;  // positions per frame
  // The normal every vertex is given: an index into the formats' 162-entry table (MD2,
  // MDL) or a packed latitude and longitude (MD3).
  uint16_t normal = 0;
  // MD3 only: tags (name, origin per frame).
  std::vector<std::pair<std::string, std::vector<Vec3>>> tags;
};

// Two triangles sharing an edge (four vertices), moved up by 10 in frame 1. Seen from
// above (+z), its corners run clockwise, the way these formats have their fronts.
QuakeModel twoFrameQuad();

Bytes md2File(const QuakeModel& model);
Bytes md3File(const QuakeModel& model);
Bytes mdlFile(const QuakeModel& model);

// The test X file: frames Root and Body, a skinned mesh on Body with normals, texture
// coordinates and a textured material, and an animation set with two keys.
std::string xText();
// The same file written in the binary encoding.
Bytes xBinary();

// A 3DS file with one textured triangle mesh "Box" (its keyframer names the node).
Bytes threeDsFile();

// A glTF file (buffer as a data URI) with nodes Hull > Turret and a textured triangle,
// and the same as a .glb whose texture is a PNG packed inside.
std::string gltfText();
Bytes glbFile(const Bytes& png);

// An OBJ with two materials and its material library.
std::string objText();
std::string mtlText();

// Writes a file, making its folders.
void writeFile(const std::string& path, const Bytes& bytes);

// A fresh folder for one test's files, removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path(const std::string& name) const { return root_ + "/" + name; }
  std::string write(const std::string& name, const Bytes& bytes) const {
    writeFile(path(name), bytes);
    return path(name);
  }

 private:
  std::string root_;
};

// The world matrix of a frame: its own matrix times its parents'.
Matrix worldOf(const Model& model, uint32_t frame);
Vec3 transformPoint(const Vec3& p, const Matrix& m);
Vec3 transformNormal(const Vec3& n, const Matrix& m);

}  // namespace vexlor::platform::modelfile::test
