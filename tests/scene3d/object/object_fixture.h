// The object module wired as start-up wires it, errors caught in a cell, and files in a
// temporary folder of the test's own. Tests that draw add a device (object_draw_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "scene3d/object/object_module.h"
#include "scene3d/object/object_store.h"

namespace vexlor::testing {

namespace fs = std::filesystem;

// Three floats alike to within rounding.
inline void expectNear(maths3d::Vec3 a, maths3d::Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Wires the object module the way start-up does, sends every error code into errorCell, and gives
// each test a fresh folder of its own; TearDown shuts the module down, clears the table entry and
// the handler, and deletes the folder.
class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorHandler(&errorCell);
    fillObjectLink(GetLinkTable().object);
    ObjectLink& link = GetLinkTable().object;
    link.life.Constructor(0, 0, 0, 0);
    link.life.SetErrorHandler(&errorCell);
    link.life.PassCoreData(GetCoreData());
    // The folder is named after the running test and cleared first, so files left by an earlier
    // run of the same test cannot leak in.
    folder = fs::temp_directory_path() /
             ("vexlor_object_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }

  void TearDown() override {
    GetLinkTable().object.life.Destructor();
    // Empties the link entry so the next test's fillObjectLink starts from nothing.
    GetLinkTable().object = {};
    SetErrorHandler(nullptr);
    fs::remove_all(folder);
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }

  static std::vector<std::uint8_t> readBytes(const std::string& file) {
    // The buffer is sized from the file's length; if fread returns fewer bytes, the resize below
    // trims it to that count.
    std::vector<std::uint8_t> bytes(fs::file_size(file));
    FILE* f = std::fopen(file.c_str(), "rb");
    // A file that cannot be opened gives an empty vector.
    if (!f) return {};
    const std::size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(n);
    return bytes;
  }
  static void writeBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  static object::Object* get(int n) { return object::findObject(n); }
  // Requires that object n exists and that its root frame has a mesh.
  static object::Mesh& rootMesh(int n) { return *object::findObject(n)->root->mesh; }

  // Zero means no error, and tests set it back to zero before each call they check.
  int errorCell = 0;
  fs::path folder;
};

}  // namespace vexlor::testing
