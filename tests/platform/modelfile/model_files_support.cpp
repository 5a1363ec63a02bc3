/*
 * Builds in-memory test inputs for the model-file readers. Quake files (MD2, MD3, MDL) are encoded
 * from a QuakeModel such as twoFrameQuad; X (text and binary), 3DS, glTF/GLB, OBJ and MTL come
 * from fixed samples. Private little-endian writers append to a Bytes vector. Each binary builder
 * first fills its sections, then derives header offsets from their sizes, and finally appends the
 * sections in that order. The last helpers compose a frame's world matrix through its parents,
 * transform points and normals with it, and manage a temporary folder and file writes.
 */
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/platform/modelfile/model_files.h"

namespace vexlor::platform::modelfile::test {

namespace {

// Appends the low 16 bits of v, low byte first; higher bits are dropped, so 0x12345 writes 0x45
// then 0x23.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Four bytes, least significant first: 0x01020304 writes 04 03 02 01.
void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// memcpy copies the float's bit pattern without breaking aliasing rules; with IEEE-754 floats,
// 1.0f (0x3F800000) writes 00 00 80 3F.
void putF(Bytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  put32(b, v);
}
// A fixed-width name field: shorter strings are zero-padded and longer ones truncated, so a name
// of exactly length bytes has no terminating zero.
void putName(Bytes& b, const std::string& s, size_t length) {
  for (size_t i = 0; i < length; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// Standard base64 with '=' padding: the single byte 'M' (0x4D) gives n = 0x4D0000, indices 19 and
// 16, and so "TQ==".
std::string base64(const Bytes& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    // Packs up to three input bytes into 24 bits; bytes past the end count as zero.
    const uint32_t n = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0) |
                       (i + 2 < in.size() ? in[i + 2] : 0);
    out += k[n >> 18];
    out += k[(n >> 12) & 63];
    // The third and fourth characters become '=' when their source bytes are missing.
    out += i + 1 < in.size() ? k[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? k[n & 63] : '=';
  }
  return out;
}

}  // namespace

// Copies the characters only; no terminating zero is added.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A keep larger than the size returns the bytes unchanged.
Bytes cut(Bytes bytes, size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// Deterministic noise from a 32-bit xorshift, so the same seed and size always give the same
// bytes.
Bytes garbage(size_t size, uint32_t seed) {
  Bytes out(size);
  // The +1 keeps seed 0 from starting at state 0, which xorshift would never leave.
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Each byte takes the state's top eight bits.
    b = uint8_t(x >> 24);
  }
  return out;
}

// A 10 by 10 square in the z = 0 plane, split into two triangles, with one texture coordinate per
// vertex in texel units.
QuakeModel twoFrameQuad() {
  QuakeModel m;
  m.texCoords = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
  for (uint8_t i = 0; i < 16; ++i) m.skinPixels.push_back(i);  // one colour would become no skin
  m.triangles = {{0, 2, 1}, {1, 2, 3}};
  m.frameNames = {"stand1", "stand2"};
  const std::vector<Vec3> base = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
  // Frame 1 starts as a copy of frame 0, then every vertex is raised by 10 in z.
  m.frames = {base, base};
  for (Vec3& v : m.frames[1]) v.z += 10;
  return m;
}

// Writes an MD2 image: the 68-byte header (magic plus 16 int32), then skins, texture coordinates,
// triangles, frames and a one-word command list. It reads m.frames[0], so at least one frame is
// required, and every frame must have the same vertex count.
Bytes md2File(const QuakeModel& m) {
  const uint32_t vertices = uint32_t(m.frames[0].size()), frames = uint32_t(m.frames.size());
  // Per frame: 12 bytes of scale, 12 of translation, a 16-byte name and 4 bytes per vertex; four
  // vertices give 56.
  const uint32_t frameSize = 40 + 4 * vertices;
  Bytes skins, st, tris, frameBytes;
  for (const std::string& s : m.skins) putName(skins, s, 64);
  for (const auto& c : m.texCoords) {
    put16(st, uint16_t(c[0]));
    put16(st, uint16_t(c[1]));
  }
  for (const auto& t : m.triangles) {
    for (uint16_t i : t) put16(tris, i);
    for (uint16_t i : t) put16(tris, i);  // texture coordinates share the vertex numbering
  }
  for (uint32_t f = 0; f < frames; ++f) {
    // Whole-number positions: scale 1, the frame's lowest corner as translation.
    Vec3 low = m.frames[f][0];
    // Per-axis minimum of the frame. Positions are stored as byte offsets from it with scale 1, so
    // coordinates must be whole numbers within 255 of this corner; frame 1 of the quad has low z =
    // 10, so every z offset is 0.
    for (const Vec3& v : m.frames[f]) low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
    for (float s : {1.f, 1.f, 1.f}) putF(frameBytes, s);
    for (float t : {low.x, low.y, low.z}) putF(frameBytes, t);
    // Frames without a name get an all-zero name field.
    putName(frameBytes, f < m.frameNames.size() ? m.frameNames[f] : "", 16);
    for (const Vec3& v : m.frames[f]) {
      frameBytes.push_back(uint8_t(v.x - low.x));
      frameBytes.push_back(uint8_t(v.y - low.y));
      frameBytes.push_back(uint8_t(v.z - low.z));
      // m.normal is written as the vertex's normal index, the same for every vertex.
      frameBytes.push_back(uint8_t(m.normal));
    }
  }
  Bytes out = {'I', 'D', 'P', '2'};
  // Skins start right after the 68-byte header; each later offset adds the previous section's
  // size, e.g. 4 coordinates take 16 bytes and 2 triangles take 24.
  const uint32_t ofsSkins = 68, ofsSt = ofsSkins + uint32_t(skins.size()), ofsTris = ofsSt + uint32_t(st.size()),
                 ofsFrames = ofsTris + uint32_t(tris.size()), ofsGl = ofsFrames + uint32_t(frameBytes.size());
  // MD2 header order: version 8, skin size, frame size, counts of skins, vertices, coordinates,
  // triangles, command words (1) and frames, then the five offsets and the end, which lies 4 bytes
  // past ofsGl because the command list is a single zero word.
  for (uint32_t v : {8u, uint32_t(m.skinWidth), uint32_t(m.skinHeight), frameSize, uint32_t(m.skins.size()), vertices,
                     uint32_t(m.texCoords.size()), uint32_t(m.triangles.size()), 1u, frames, ofsSkins, ofsSt, ofsTris,
                     ofsFrames, ofsGl, ofsGl + 4})
    put32(out, v);
  append(out, skins);
  append(out, st);
  append(out, tris);
  append(out, frameBytes);
  put32(out, 0);  // the drawing-command list: only its end
  return out;
}

// Writes an MD3 image: a 108-byte header, per-frame records, tags, and one surface named "body"
// that holds triangles, shaders, texture coordinates and vertices.
Bytes md3File(const QuakeModel& m) {
  const uint32_t vertices = uint32_t(m.frames[0].size()), frames = uint32_t(m.frames.size());
  Bytes frameBytes, tags, surface;
  for (uint32_t f = 0; f < frames; ++f) {
    // Each frame record is 56 bytes: 10 zero floats and a 16-byte name.
    for (int i = 0; i < 10; ++i) putF(frameBytes, 0);  // bounds, origin, radius
    putName(frameBytes, f < m.frameNames.size() ? m.frameNames[f] : "", 16);
    // Tags are written frame by frame, each 112 bytes with an identity axis; origins[f] must exist
    // for every frame, or the index runs past the tag's origins.
    for (const auto& [name, origins] : m.tags) {
      putName(tags, name, 64);
      for (float c : {origins[f].x, origins[f].y, origins[f].z}) putF(tags, c);
      for (float a : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) putF(tags, a);
    }
  }
  Bytes tris, shaders, st, xyz;
  for (const auto& t : m.triangles)
    for (uint16_t i : t) put32(tris, i);
  for (const std::string& s : m.skins) {
    putName(shaders, s, 64);
    put32(shaders, 0);
  }
  for (const auto& c : m.texCoords) {
    // Texel coordinates become fractions of the skin, e.g. 3 on a width of 4 gives 0.75; the skin
    // size must not be zero.
    putF(st, float(c[0]) / float(m.skinWidth));
    putF(st, float(c[1]) / float(m.skinHeight));
  }
  for (uint32_t f = 0; f < frames; ++f)
    for (const Vec3& v : m.frames[f]) {
      // Positions are stored as int16 in 1/64 units, so 10 becomes 640 and the usable range is
      // about ±512.
      for (float c : {v.x, v.y, v.z}) put16(xyz, uint16_t(int16_t(std::lround(c * 64))));
      put16(xyz, m.normal);
    }
  // The surface header is 108 bytes: 4 of magic, a 64-byte name and ten int32 fields. Section
  // offsets are relative to the surface's start.
  const uint32_t ofsTris = 108, ofsShaders = ofsTris + uint32_t(tris.size()),
                 ofsSt = ofsShaders + uint32_t(shaders.size()), ofsXyz = ofsSt + uint32_t(st.size()),
                 ofsEnd = ofsXyz + uint32_t(xyz.size());
  surface = {'I', 'D', 'P', '3'};
  putName(surface, "body", 64);
  // Flags 0, then counts of frames, shaders, vertices and triangles, then the section offsets and
  // the surface's end.
  for (uint32_t v : {0u, frames, uint32_t(m.skins.size()), vertices, uint32_t(m.triangles.size()), ofsTris, ofsShaders,
                     ofsSt, ofsXyz, ofsEnd})
    put32(surface, v);
  append(surface, tris);
  append(surface, shaders);
  append(surface, st);
  append(surface, xyz);

  // File header: magic, version 15, a 64-byte name, then nine int32 fields (flags, frames, tags,
  // surfaces = 1, skins = 0 and four offsets), which totals 108 bytes.
  Bytes out = {'I', 'D', 'P', '3'};
  put32(out, 15);
  putName(out, "model", 64);
  const uint32_t ofsFrames = 108, ofsTags = ofsFrames + uint32_t(frameBytes.size()),
                 ofsSurfaces = ofsTags + uint32_t(tags.size()), ofsEof = ofsSurfaces + uint32_t(surface.size());
  for (uint32_t v : {0u, frames, uint32_t(m.tags.size()), 1u, 0u, ofsFrames, ofsTags, ofsSurfaces, ofsEof}) put32(out, v);
  append(out, frameBytes);
  append(out, tags);
  append(out, surface);
  return out;
}

// Writes an MDL image with one skin of palette indices. The header's scale is 1 and its origin is
// 0, so vertex bytes are the raw coordinates and must be whole numbers from 0 to 255.
Bytes mdlFile(const QuakeModel& m) {
  const uint32_t vertices = uint32_t(m.frames[0].size()), frames = uint32_t(m.frames.size());
  Bytes out = {'I', 'D', 'P', 'O'};
  put32(out, 6);
  for (float v : {1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 20.f, 0.f, 0.f, 0.f}) putF(out, v);  // scale, origin, radius, eye
  // One skin, the skin size, and counts of vertices, triangles and frames, followed by two zero
  // fields.
  for (uint32_t v : {1u, uint32_t(m.skinWidth), uint32_t(m.skinHeight), vertices, uint32_t(m.triangles.size()), frames,
                     0u, 0u})
    put32(out, v);
  putF(out, 1);
  put32(out, 0);  // a single skin
  Bytes pixels = m.skinPixels;
  // Pads with zeros, or truncates, so the skin holds exactly width × height indices.
  pixels.resize(size_t(m.skinWidth) * size_t(m.skinHeight));
  append(out, pixels);
  for (const auto& c : m.texCoords) {
    put32(out, 0);  // not on the seam
    put32(out, uint32_t(c[0]));
    put32(out, uint32_t(c[1]));
  }
  for (const auto& t : m.triangles) {
    put32(out, 1);  // faces front
    for (uint16_t i : t) put32(out, i);
  }
  for (uint32_t f = 0; f < frames; ++f) {
    // Frame type 0: a single pose follows.
    put32(out, 0);  // a single pose
    // Minimum and maximum bounds, 4 bytes each, left at zero.
    for (int i = 0; i < 8; ++i) out.push_back(0);  // bounds
    putName(out, f < m.frameNames.size() ? m.frameNames[f] : "", 16);
    for (const Vec3& v : m.frames[f]) {
      out.push_back(uint8_t(v.x));
      out.push_back(uint8_t(v.y));
      out.push_back(uint8_t(v.z));
      out.push_back(uint8_t(m.normal));
    }
  }
  return out;
}

// Text X sample: a template and comment for the reader to skip, a textured material, two nested
// frames with matrices, a skinned four-vertex mesh, and a walk animation. xBinary encodes the same
// content, so the two must change together.
std::string xText() {
  return R"(xof 0303txt 0032
// Templates are skipped; comments too.
template Unused {
 <11111111-2222-3333-4444-555555555555>
 DWORD value;
}
AnimTicksPerSecond {
 30;
}
Material Paint {
 1.000000;0.500000;0.250000;1.000000;;
 8.000000;
 0.500000;0.500000;0.500000;;
 0.000000;0.000000;0.250000;;
 TextureFilename {
  "skin.png";
 }
}
Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,5.0,1.0;;
 }
 Frame Body {
  FrameTransformMatrix {
   0.0,0.0,-1.0,0.0,0.0,1.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0,2.0,3.0,1.0;;
  }
  Mesh BodyMesh {
   4;
   0.0;0.0;0.5;,
   0.0;1.0;0.5;,
   1.0;0.0;0.5;,
   1.0;1.0;0.5;;
   2;
   3;0,1,2;,
   3;2,1,3;;
   MeshNormals {
    1;
    0.0;0.0;-1.0;;
    2;
    3;0,0,0;,
    3;0,0,0;;
   }
   MeshTextureCoords {
    4;
    0.0;0.25;,
    0.0;1.0;,
    1.0;0.0;,
    1.0;1.0;;
   }
   MeshMaterialList {
    1;
    2;
    0,
    0;;
    { Paint }
   }
   XSkinMeshHeader {
    1;
    1;
    1;
   }
   SkinWeights {
    "Body";
    2;
    0,
    1;
    0.5,
    1.0;
    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,-1.0,-2.0,-3.0,1.0;;
   }
  }
 }
}
AnimationSet Walk {
 Animation {
  { Body }
  AnimationKey {
   0;
   2;
   0;4;1.0,0.0,0.0,0.0;;,
   10;4;0.7071068,0.0,0.7071068,0.0;;;
  }
  AnimationKey {
   2;
   2;
   0;3;1.0,2.0,3.0;;,
   10;3;1.0,2.0,4.0;;;
  }
 }
}
)";
}

namespace {

// The binary encoding's tokens.
struct XBinary {
  // Output buffer; it starts with the binary X header and every token method appends to it.
  Bytes b = bytesOf("xof 0303bin 0032");
  // A name token: type word 1, a 32-bit length and the bytes, with no terminator.
  XBinary& name(const std::string& s) {
    put16(b, 1);
    put32(b, uint32_t(s.size()));
    append(b, bytesOf(s));
    return *this;
  }
  // A string token, followed by the closing semicolon token as in the text form.
  XBinary& string(const std::string& s) {
    put16(b, 2);
    put32(b, uint32_t(s.size()));
    append(b, bytesOf(s));
    put16(b, 0x14);
    return *this;
  }
  // One token for a whole list: the count, then each value as 32 bits.
  XBinary& ints(std::initializer_list<uint32_t> v) {
    put16(b, 6);
    put32(b, uint32_t(v.size()));
    for (uint32_t i : v) put32(b, i);
    return *this;
  }
  XBinary& floats(std::initializer_list<float> v) {
    put16(b, 7);
    put32(b, uint32_t(v.size()));
    for (float f : v) putF(b, f);
    return *this;
  }
  // open and close return *this so whole blocks can be chained on one line.
  XBinary& open() {
    put16(b, 0x0A);
    return *this;
  }
  XBinary& close() {
    put16(b, 0x0B);
    return *this;
  }
};

}  // namespace

Bytes xBinary() {
  XBinary x;
  put16(x.b, 0x1F);  // a template, which the reader skips
  x.name("Unused").open();
  // Mirrors the text template's GUID (16 filler bytes) and its DWORD member value, ended by a
  // semicolon.
  put16(x.b, 5);
  x.b.resize(x.b.size() + 16, 0x11);
  put16(x.b, 0x29);
  x.name("value");
  put16(x.b, 0x14);
  x.close();
  x.name("AnimTicksPerSecond").open().ints({30}).close();
  // Eleven floats: face colour (4), power, specular (3) and emissive (3), as in the text Material;
  // the material block closes only after TextureFilename.
  x.name("Material").name("Paint").open().floats({1, 0.5f, 0.25f, 1, 8, 0.5f, 0.5f, 0.5f, 0, 0, 0.25f});
  x.name("TextureFilename").open().string("skin.png").close().close();
  x.name("Frame").name("Root").open();
  x.name("FrameTransformMatrix").open().floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}).close();
  x.name("Frame").name("Body").open();
  x.name("FrameTransformMatrix").open().floats({0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1}).close();
  x.name("Mesh").name("BodyMesh").open().ints({4}).floats({0, 0, 0.5f, 0, 1, 0.5f, 1, 0, 0.5f, 1, 1, 0.5f});
  // Face count 2, then each face as its corner count and indices: 3;0,1,2 and 3;2,1,3.
  x.ints({2, 3, 0, 1, 2, 3, 2, 1, 3});
  x.name("MeshNormals").open().ints({1}).floats({0, 0, -1}).ints({2, 3, 0, 0, 0, 3, 0, 0, 0}).close();
  x.name("MeshTextureCoords").open().ints({4}).floats({0, 0.25f, 0, 1, 1, 0, 1, 1}).close();
  // One material and two faces, both using material 0, then a braced reference to Paint.
  x.name("MeshMaterialList").open().ints({1, 2, 0, 0}).open().name("Paint").close().close();
  x.name("XSkinMeshHeader").open().ints({1, 1, 1}).close();
  x.name("SkinWeights").open().string("Body").ints({2, 0, 1});
  // Weight 0.5 for vertex 0 and 1.0 for vertex 1, then the 16-float offset matrix, which undoes
  // Body's move by (1, 2, 3).
  x.floats({0.5f, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}).close();
  x.close().close().close();  // mesh, Body, Root
  x.name("AnimationSet").name("Walk").open().name("Animation").open().open().name("Body").close();
  // Key type 0 with two keys; each key is its time, a value count of 4 and the four values.
  x.name("AnimationKey").open().ints({0, 2, 0, 4}).floats({1, 0, 0, 0}).ints({10, 4});
  x.floats({0.7071068f, 0, 0.7071068f, 0}).close();
  // Key type 2: positions (1, 2, 3) at time 0 and (1, 2, 4) at time 10.
  x.name("AnimationKey").open().ints({2, 2, 0, 3}).floats({1, 2, 3}).ints({10, 3}).floats({1, 2, 4}).close();
  x.close().close();
  return x.b;
}

namespace {

// A 3DS chunk: the 16-bit id, then a 32-bit length that counts the 6-byte header, so chunk(0x0011,
// {10, 20, 30}) is 9 bytes long and records 9.
Bytes chunk(uint16_t id, const Bytes& payload) {
  Bytes b;
  put16(b, id);
  put32(b, uint32_t(payload.size() + 6));
  append(b, payload);
  return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) append(b, p);
  return b;
}

// Zero-terminated, as 3DS names are.
Bytes cstr(const std::string& s) {
  Bytes b = bytesOf(s);
  b.push_back(0);
  return b;
}

Bytes floatsOf(std::initializer_list<float> v) {
  Bytes b;
  for (float f : v) putF(b, f);
  return b;
}

Bytes wordsOf(std::initializer_list<uint16_t> v) {
  Bytes b;
  for (uint16_t w : v) put16(b, w);
  return b;
}

// A keyframe track holding a single key at frame 0 whose value is given.
Bytes track(const Bytes& value) {
  Bytes b = wordsOf({0, 0, 0, 0, 0});  // flags and eight unknown bytes
  put32(b, 1);                         // one key
  put32(b, 0);                         // at frame 0
  put16(b, 0);                         // without spline values
  append(b, value);
  return b;
}

}  // namespace

// One textured triangle object "Box" with one material, plus a keyframer node for it. The
// material's colours are byte RGB chunks: ambient (10, 20, 30), diffuse (255, 128, 0), specular
// (50, 50, 50).
Bytes threeDsFile() {
  const Bytes material = chunk(
      0xAFFF, concat({chunk(0xA000, cstr("Skin")), chunk(0xA010, chunk(0x0011, {10, 20, 30})),
                      chunk(0xA020, chunk(0x0011, {255, 128, 0})), chunk(0xA030, chunk(0x0011, {50, 50, 50})),
                      chunk(0xA200, chunk(0xA300, cstr("SKIN.BMP")))}));
  const Bytes points = concat({wordsOf({3}), floatsOf({0, 0, 0, 10, 0, 0, 0, 10, 0})});
  // At the vertex at the origin, v is 0.25 as written.
  const Bytes uvs = concat({wordsOf({3}), floatsOf({0, 0.25f, 1, 0, 0, 1})});
  // One face (0, 1, 2) with flags 7, then its material group: "Skin" covering one face, number 0.
  const Bytes faces = concat({wordsOf({1, 0, 1, 2, 7}), chunk(0x4130, concat({cstr("Skin"), wordsOf({1, 0})}))});
  const Bytes mesh = chunk(0x4100, concat({chunk(0x4110, points), chunk(0x4140, uvs), chunk(0x4120, faces),
                                           chunk(0x4160, floatsOf({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}))}));
  const Bytes editor = chunk(0x3D3D, concat({chunk(0x3D3E, {3, 0, 0, 0}), material,
                                             chunk(0x4000, concat({cstr("Box"), mesh}))}));
  // Keyframer header: a revision word, a name and a length of 100.
  Bytes header = wordsOf({5});
  append(header, cstr("MAXSCENE"));
  put32(header, 100);
  Bytes range;
  put32(range, 0);
  put32(range, 100);
  // Node 0, named "Box", with a zero pivot and identity position, rotation and scale tracks.
  const Bytes node = chunk(
      0xB002, concat({chunk(0xB030, wordsOf({0})), chunk(0xB010, concat({cstr("Box"), wordsOf({0, 0, 0xFFFF})})),
                      chunk(0xB013, floatsOf({0, 0, 0})), chunk(0xB020, track(floatsOf({0, 0, 0}))),
                      chunk(0xB021, track(floatsOf({0, 0, 0, 1}))), chunk(0xB022, track(floatsOf({1, 1, 1})))}));
  const Bytes keyframer = chunk(0xB000, concat({chunk(0xB00A, header), chunk(0xB008, range), node}));
  return chunk(0x4D4D, concat({chunk(0x0002, {3, 0, 0, 0}), editor, keyframer}));
}

namespace {

// Positions, normals, texture coordinates and indices of the glTF triangle.
Bytes gltfBuffer() {
  // Three positions (36 bytes), three normals (36), three UVs (24) and four uint16 indices (8):
  // 104 bytes. The fourth index is only padding, since the index view covers 6 bytes, and it keeps
  // an appended image 4-byte aligned at offset 104.
  Bytes b = floatsOf({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0.25f, 1, 0, 0, 1});
  append(b, wordsOf({0, 1, 2, 0}));
  return b;
}

// buffer is the complete "buffers" member with its trailing comma. A nonzero imageView adds a
// fifth view starting at byte 104 with that length.
std::string gltfJson(const std::string& buffer, const std::string& image, size_t imageView) {
  std::string views = R"({"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":36},)"
                      R"({"buffer":0,"byteOffset":72,"byteLength":24},{"buffer":0,"byteOffset":96,"byteLength":6})";
  if (imageView) views += R"(,{"buffer":0,"byteOffset":104,"byteLength":)" + std::to_string(imageView) + "}";
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
         R"("nodes":[{"name":"Hull","translation":[1,2,3],"children":[1]},)"
         R"({"name":"Turret","matrix":[1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1],"mesh":0}],)"
         R"("meshes":[{"name":"TurretMesh","primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},)"
         R"("indices":3,"material":0}]}],)"
         R"("materials":[{"name":"Paint","pbrMetallicRoughness":{"baseColorFactor":[1,0.5,0.25,1],)"
         R"("baseColorTexture":{"index":0}}}],)"
         R"("textures":[{"source":0}],"images":[)" + image + "]," + buffer + R"("bufferViews":[)" + views + "],"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
         R"({"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"},)"
         R"({"bufferView":2,"componentType":5126,"count":3,"type":"VEC2"},)"
         R"({"bufferView":3,"componentType":5123,"count":3,"type":"SCALAR"}]})";
}

}  // namespace

// The buffer goes inline as a base64 data URI, and the image names an external file, so no image
// view is needed.
std::string gltfText() {
  const Bytes buffer = gltfBuffer();
  return gltfJson(R"("buffers":[{"byteLength":)" + std::to_string(buffer.size()) +
                      R"(,"uri":"data:application/octet-stream;base64,)" + base64(buffer) + R"("}],)",
                  R"({"uri":"paint.png"})", 0);
}

// GLB container: the PNG follows the buffer at byte 104, and the image refers to it through view
// 4.
Bytes glbFile(const Bytes& png) {
  Bytes buffer = gltfBuffer();
  append(buffer, png);
  while (buffer.size() % 4) buffer.push_back(0);
  std::string json = gltfJson(R"("buffers":[{"byteLength":)" + std::to_string(buffer.size()) + "}],",
                              R"({"bufferView":4,"mimeType":"image/png"})", png.size());
  while (json.size() % 4) json += ' ';
  Bytes out = bytesOf("glTF");
  put32(out, 2);
  // Total length: 12-byte file header, 8-byte JSON chunk header, the JSON, 8-byte BIN chunk
  // header, and the buffer.
  put32(out, uint32_t(12 + 8 + json.size() + 8 + buffer.size()));
  put32(out, uint32_t(json.size()));
  append(out, bytesOf("JSON"));
  append(out, bytesOf(json));
  put32(out, uint32_t(buffer.size()));
  append(out, Bytes{'B', 'I', 'N', 0});
  append(out, buffer);
  return out;
}

// Two faces that share vertices 1 and 3 but use different materials and normals; the vertex at the
// origin has v 0.25 as written.
std::string objText() {
  return "mtllib crate.mtl\n"
         "o Crate\n"
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
         "vt 0 0.25\nvt 1 0\nvt 0 1\n"
         "vn 0 0 1\nvn 1 0 0\n"
         "usemtl Wood\nf 1/1/1 2/2/1 3/3/1\n"
         "usemtl Metal\nf 1/1/2 3/3/2 4/3/2\n";
}

// Wood sets diffuse, ambient, specular, power and a texture; Metal sets only its diffuse colour.
std::string mtlText() {
  return "newmtl Wood\nKd 1 0.5 0.25\nKa 0.1 0.1 0.1\nKs 0.2 0.2 0.2\nNs 12\nmap_Kd wood.png\n"
         "newmtl Metal\nKd 0.5 0.5 0.5\n";
}

TempFolder::TempFolder() {
  // mkdtemp replaces the XXXXXX in place inside pattern's buffer, which is why pattern is kept as
  // the folder's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "vexlor-modelfile-XXXXXX").string();
  // On failure root_ stays empty, and the destructor then removes nothing.
  root_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

// Row-vector composition: world = local × parent × grandparent and so on, ending at a negative
// parent. With translations only, the results add up: Turret (4, 5, 6) under Hull (1, 2, 3) gives
// (5, 7, 9). A cycle in the parents would loop forever.
Matrix worldOf(const Model& model, uint32_t frame) {
  Matrix world = model.frames[frame].transform;
  for (int32_t p = model.frames[frame].parent; p >= 0; p = model.frames[size_t(p)].parent) {
    const Matrix& m = model.frames[size_t(p)].transform;
    Matrix product{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) product[size_t(r * 4 + c)] += world[size_t(r * 4 + k)] * m[size_t(k * 4 + c)];
    world = product;
  }
  return world;
}

Vec3 transformPoint(const Vec3& p, const Matrix& m) {
  // Row vector times matrix with w = 1 and translation taken from elements 12 to 14; there is no
  // perspective divide.
  return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// Uses the upper 3×3 as it stands, with no translation and no renormalization.
Vec3 transformNormal(const Vec3& n, const Matrix& m) {
  return {n.x * m[0] + n.y * m[4] + n.z * m[8], n.x * m[1] + n.y * m[5] + n.z * m[9],
          n.x * m[2] + n.y * m[6] + n.z * m[10]};
}

void writeFile(const std::string& path, const Bytes& bytes) {
  // Creates the parent folders first; the stream opens in binary output mode, which replaces any
  // existing file.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace vexlor::platform::modelfile::test
