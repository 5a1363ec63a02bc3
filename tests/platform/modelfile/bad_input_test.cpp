// Untrusted files: each must fail with a sentence and never crash, hang, read past its end
// or allocate what it merely claims (the sanitizer build aborts on any of these).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/modelfile/model_file.h"
#include "tests/platform/modelfile/model_files.h"

namespace vexlor::platform::modelfile {
namespace {

using test::Bytes;

// Clears error first so the check below sees only this read's message. Any failure must carry a
// non-empty reason, which is what the unchecked reads of every prefix still test.
bool reads(const Bytes& bytes, Format format, std::string& error) {
  Model model;
  error.clear();
  const bool ok = readModelMemory(bytes.data(), bytes.size(), format, model, error);
  if (!ok) {
    EXPECT_FALSE(error.empty());
  }
  return ok;
}

// Takes the bytes by value and returns the edited copy, so each case is built inline from one
// shared sample. at + 4 must lie within b, since nothing resizes it.
Bytes set32(Bytes b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  return b;
}

// Reads four little-endian bytes as an offset or count from a sample's own header, so edits follow
// wherever the builders placed a table. For example, bytes 10 00 00 00 give 16.
size_t le(const Bytes& b, size_t at) {
  return size_t(b[at]) | size_t(b[at + 1]) << 8 | size_t(b[at + 2]) << 16 | size_t(b[at + 3]) << 24;
}

// Returns the offset of the first match at or after from, or b.size() when there is none.
size_t find(const Bytes& b, std::initializer_list<uint8_t> pattern, size_t from = 0) {
  return size_t(std::search(b.begin() + std::ptrdiff_t(from), b.end(), pattern.begin(), pattern.end()) - b.begin());
}

// Only the first occurrence is replaced. A pattern that is not there fails the test, and the text
// comes back unchanged.
Bytes replaced(const std::string& text, const std::string& from, const std::string& to) {
  std::string s = text;
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return test::bytesOf(s);
}

// Both slash and backslash end a folder, so a dot in a folder name gives no extension, and case
// does not matter. The table also pins which extensions accept trailing letters (MD2x, 3dsmax) and
// which do not (objx, gltf2).
TEST(ModelFileNames, FormatIsChosenByExtension) {
  const std::pair<const char*, std::optional<Format>> cases[] = {
      {"hero.x", Format::X},       {"HERO.X", Format::X},           {"hero.xof", Format::X},
      {"a\\b.md2", Format::Md2},   {"a.MD2x", Format::Md2},         {"a.md3", Format::Md3},
      {"a.3ds", Format::ThreeDs},  {"a.3dsmax", Format::ThreeDs},   {"a.mdl", Format::Mdl},
      {"a.gltf", Format::Gltf},    {"a.GLB", Format::Glb},          {"a.obj", Format::Obj},
      {"a.objx", std::nullopt},    {"a.gltf2", std::nullopt},       {"a.md", std::nullopt},
      {"a.vxo", std::nullopt},     {"noextension", std::nullopt},   {"dir.x/file", std::nullopt},
      {"dir.x\\file", std::nullopt}, {"a.", std::nullopt},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(formatOfName(name), format) << name;

  // Each format's extension must round-trip to that format, and its flags must match the sets
  // written here. Keyframed is set only for the three Quake formats, embedded skins only for MDL,
  // and every format but MD3 needs a name that exists.
  for (Format f : {Format::X, Format::Md2, Format::Md3, Format::ThreeDs, Format::Mdl, Format::Gltf, Format::Glb, Format::Obj}) {
    const FormatInfo& info = formatInfo(f);
    EXPECT_EQ(info.format, f);
    EXPECT_EQ(formatOfName(std::string("model.") + info.extension), f);
    EXPECT_EQ(info.keyframed, f == Format::Md2 || f == Format::Md3 || f == Format::Mdl) << info.name;
    EXPECT_EQ(info.embedsSkins, f == Format::Mdl) << info.name;
    EXPECT_EQ(info.nameMustExist, f != Format::Md3) << info.name;
  }

  Model model;
  std::string error;
  // An unknown extension is refused by name alone. A known extension on a path that does not exist
  // fails with not found.
  EXPECT_FALSE(readModelFile("model.txt", model, error));
  EXPECT_NE(error.find("extension"), std::string::npos) << error;
  test::TempFolder folder;
  EXPECT_FALSE(readModelFile(folder.path("missing.x"), model, error));
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
}

// Every prefix of each sample: a file cut anywhere fails with a reason or, where the cut
// leaves a shorter file that is whole (text formats), reads. Cut in half and garbage
// (with and without the format's own header in front) always fail.
TEST(ModelFileBadInput, TruncatedAndGarbageFilesFailWithAReason) {
  struct Case {
    const char* name;
    Format format;
    Bytes file;
    size_t header;  // bytes of the sample kept in front of the garbage
  };
  const Case cases[] = {
      {"X text", Format::X, test::bytesOf(test::xText()), 16},
      {"X binary", Format::X, test::xBinary(), 16},
      {"MD2", Format::Md2, test::md2File(test::twoFrameQuad()), 8},
      {"MD3", Format::Md3, test::md3File(test::twoFrameQuad()), 8},
      {"MDL", Format::Mdl, test::mdlFile(test::twoFrameQuad()), 8},
      {"3DS", Format::ThreeDs, test::threeDsFile(), 2},
      {"glTF", Format::Gltf, test::bytesOf(test::gltfText()), 32},
      {"GLB", Format::Glb, test::glbFile(Bytes(20, 7)), 12},
      {"OBJ", Format::Obj, test::bytesOf(test::objText()), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The intact sample must read first, so any failure below comes from the cut or the noise.
    ASSERT_TRUE(reads(c.file, c.format, error)) << error;
    // Results are not checked because a shorter text file can still be whole; reads still demands
    // a reason for each failure. n starts at 0, so empty input is tried too.
    for (size_t n = 0; n < c.file.size(); ++n) reads(test::cut(c.file, n), c.format, error);
    EXPECT_FALSE(reads(test::cut(c.file, c.file.size() / 2), c.format, error));
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      Bytes noise = test::garbage(c.file.size(), seed);
      EXPECT_FALSE(reads(noise, c.format, error)) << "seed " << seed;
      // Copying the sample's header over the noise lets it pass the format's first checks and fail
      // further in. For OBJ the header is 0, so both reads see the same noise.
      std::memcpy(noise.data(), c.file.data(), c.header);
      EXPECT_FALSE(reads(noise, c.format, error)) << "seed " << seed << " behind the header";
    }
  }
}

// Files whose counts, offsets or nesting lie: refused by our checks, with a reason that
// says what is wrong, before Assimp could trust them.
TEST(ModelFileBadInput, LyingFilesAreRefusedBeforeAssimpReadsThem) {
  const Bytes md2 = test::md2File(test::twoFrameQuad());
  const Bytes md3 = test::md3File(test::twoFrameQuad());
  const Bytes mdl = test::mdlFile(test::twoFrameQuad());
  const std::string x = test::xText();

  Bytes md2BadCorner = md2, md2BadNormal = md2;
  // Both offsets come from the sample's own header through le, so these edits land on the intended
  // bytes whatever layout md2File chose.
  md2BadCorner[le(md2, 52) + 2] = 9;                       // first triangle's second corner
  md2BadNormal[le(md2, 56) + 40 + 3] = 200;                // first vertex's normal index
  Bytes md3BadCorner = md3;
  // The surface's position is read from the file header and a second offset from inside the
  // surface. 77 is written there, far past the quad's four vertices.
  const size_t surface = le(md3, 100);
  md3BadCorner = set32(md3BadCorner, surface + le(md3, surface + 88), 77);

  std::string deepX = "xof 0303txt 0032\n";
  // Two hundred nested frames, then as many closing braces: the file is well formed, so only its
  // depth can be refused.
  for (int i = 0; i < 200; ++i) deepX += "Frame F {\n";
  for (int i = 0; i < 200; ++i) deepX += "}\n";
  std::string deepJson = R"({"asset":{"version":"2.0"},"extras":)";
  // 100000 open brackets followed by as many closing ones give valid JSON whose depth alone is at
  // fault.
  deepJson += std::string(100000, '[') + std::string(100000, ']') + "}";
  Bytes deep3ds;
  for (int i = 0; i < 100; ++i) deep3ds.insert(deep3ds.end(), {0x4D, 0x4D, 0, 0, 0, 0});
  for (size_t i = 0; i < 100; ++i) {
    // Chunk i starts at i * 6 and its length runs to the end, so every chunk holds exactly the
    // ones inside it. With 600 bytes, chunk 0 claims 600 and chunk 99 claims 6, leaving only the
    // nesting wrong.
    const uint32_t length = uint32_t(deep3ds.size() - i * 6);
    deep3ds = set32(deep3ds, i * 6 + 2, length);
  }
  Bytes xHugeList = test::bytesOf("xof 0303bin 0032");
  // "Mesh {" and an integer list that claims a billion entries
  const Bytes huge = {1, 0, 4, 0, 0, 0, 'M', 'e', 's', 'h', 0x0A, 0, 6, 0, 0, 0, 0, 0x40, 1, 0, 0, 0};
  xHugeList.insert(xHugeList.end(), huge.begin(), huge.end());

  const Bytes threeDs = test::threeDsFile();
  Bytes threeDsPoints = threeDs, threeDsCorner = threeDs, threeDsChunk = threeDs;
  const size_t points = find(threeDs, {0x10, 0x41});
  threeDsPoints[points + 6] = 200;                         // 200 points in a chunk of three
  // The search starts after the points chunk, whose length is read at points + 2, so the pattern
  // cannot match inside point data.
  const size_t faces = find(threeDs, {0x20, 0x41}, points + le(threeDs, points + 2));
  threeDsCorner[faces + 8] = 5;                            // first face's first corner
  // The first chunk's length is set 100 bytes past the end of the file.
  threeDsChunk = set32(threeDsChunk, 2, uint32_t(threeDs.size() + 100));

  const Bytes glb = test::glbFile(Bytes(20, 7));

  struct Case {
    const char* name;
    Format format;
    Bytes file;
    const char* reason;
  };
  // Each reason is a phrase the error must contain, so a file refused for the wrong reason still
  // fails the test.
  const Case cases[] = {
      {"MDL vertex count of two billion", Format::Mdl, set32(mdl, 60, 0x7FFFFFF0), "counts out of range"},
      {"MDL vertex count past its end", Format::Mdl, set32(mdl, 60, 60000), "truncated"},
      {"MDL frame count past its end", Format::Mdl, set32(mdl, 68, 900), "truncated"},
      {"MDL of another kind", Format::Mdl, replaced(std::string(mdl.begin(), mdl.end()), "IDPO", "IDST"), "Quake-style"},
      {"MD3 with a billion tags", Format::Md3, set32(md3, 80, 0x40000000), "counts out of range"},
      {"MD3 surface without an end", Format::Md3, set32(md3, surface + 104, 0), "surface"},
      {"MD3 corner out of range", Format::Md3, md3BadCorner, "index out of range"},
      {"MD3 of version 16", Format::Md3, set32(md3, 4, 16), "version"},
      {"MD2 frame size that lies", Format::Md2, set32(md2, 16, 1000), "frame size"},
      {"MD2 corner out of range", Format::Md2, md2BadCorner, "index out of range"},
      {"MD2 normal out of the table", Format::Md2, md2BadNormal, "normal index"},
      {"X count of two billion", Format::X, replaced(x, "   4;\n", "   2000000000;\n"), "claims more elements"},
      {"X negative count", Format::X, replaced(x, "   4;\n", "   -1;\n"), "whole number"},
      {"X corner out of range", Format::X, replaced(x, "3;2,1,3;;", "3;2,1,9;;"), "index out of range"},
      {"X weight for a missing vertex", Format::X, replaced(x, "    0,\n    1;\n", "    0,\n    7;\n"), "index out of range"},
      {"X key of the wrong size", Format::X, replaced(x, "0;3;1.0,2.0,3.0;;", "0;5;1.0,2.0,3.0;;"), "wrong number"},
      {"X nested 200 deep", Format::X, test::bytesOf(deepX), "too deeply"},
      {"X compressed", Format::X, replaced(x, "0303txt ", "0303tzip"), "compressed"},
      {"X binary list of a billion", Format::X, xHugeList, "runs past"},
      {"X unterminated string", Format::X, replaced(x, "\"skin.png\";", "\"skin.png;"), "closing quote"},
      {"3DS points past their chunk", Format::ThreeDs, threeDsPoints, "longer than its chunk"},
      {"3DS corner out of range", Format::ThreeDs, threeDsCorner, "vertex index"},
      {"3DS chunk past the file", Format::ThreeDs, threeDsChunk, "runs past"},
      {"3DS nested 100 deep", Format::ThreeDs, deep3ds, "too deeply"},
      {"glTF nested 100000 deep", Format::Gltf, test::bytesOf(deepJson), "too deeply"},
      {"GLB longer than the file", Format::Glb, set32(glb, 8, uint32_t(glb.size() + 1)), "truncated"},
      {"GLB JSON past its end", Format::Glb, set32(glb, 12, uint32_t(glb.size())), "JSON"},
      {"OBJ that is not text", Format::Obj, Bytes{'v', ' ', '1', 0, '2'}, "not text"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(reads(c.file, c.format, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

// glTF's buffers, views and accessors are left to Assimp, which holds them to each other.
TEST(ModelFileBadInput, GltfThatLiesInsideItsBuffersFails) {
  const std::string gltf = test::gltfText();
  // Each edit's first argument is copied from gltfText. replaced fails the test if the sample no
  // longer holds it.
  const std::pair<const char*, Bytes> cases[] = {
      {"accessor count of a billion", replaced(gltf, R"("count":3,"type":"VEC3","min")", R"("count":1000000000,"type":"VEC3","min")")},
      {"accessor past its view", replaced(gltf, R"("count":3,"type":"SCALAR")", R"("count":3,"type":"SCALAR","byteOffset":2)")},
      {"view past its buffer", replaced(gltf, R"("byteOffset":96,"byteLength":6)", R"("byteOffset":96,"byteLength":600)")},
  };
  for (const auto& [name, file] : cases) {
    std::string error;
    EXPECT_FALSE(reads(file, Format::Gltf, error)) << name;
    EXPECT_NE(error.find("out of range"), std::string::npos) << name << ": " << error;
  }
}

}  // namespace
}  // namespace vexlor::platform::modelfile
