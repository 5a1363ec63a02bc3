// The shader commands: their codes, declarations built element by element, shaders
// assembled from files, constants written to the device's registers, and the shaders an
// object's meshes draw with as the object manager asks for them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "scene3d/shaders/shaders_module.h"
#include "tests/scene3d/camera/scene_fixture.h"
#include "core/link_table.h"
#include "vexlor/camera.h"
#include "vexlor/display.h"
#include "vexlor/object.h"
#include "vexlor/primitives.h"
#include "vexlor/shaders.h"
#include "vexlor/vectors.h"

namespace vexlor::testing {
namespace {

constexpr const char* kVertexText = "vs.1.1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n";
constexpr const char* kPixelText = "ps.1.1\nmov r0, v0\n";

class ShadersTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    startScene(32, 32);
    MakeObjectTriangle(1, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    SceneTest::TearDown();
  }
  // A file of this test and process holding `text`.
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/shaders_" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path) << text;
    files_.push_back(path);
    return path;
  }
  static const gpu::VertexElement& element(int shader, int i) {
    return shaders::state().vertex[std::size_t(shader)].elements[std::size_t(i)];
  }
  // A slot with a declaration of position and colour and the vertex shader above.
  void makeVertexSlot(int shader) {
    CreateVertexShaderDeclaration(shader, 2);
    SetVertexShaderStreamElement(shader, 1, 0, 2);
    SetVertexShaderStreamElement(shader, 2, 10, 4);
    CreateVertexShaderFromFile(shader, file("v.vsh", kVertexText).c_str());
  }

 private:
  std::vector<std::string> files_;
};

TEST_F(ShadersTest, CommandsRaiseTheirCodes) {
  const std::string good = file("good.vsh", kVertexText);
  const std::string bad = file("bad.vsh", "vs.1.1\nnot an instruction r0\n");
  MakeMatrix4(60);
  expectCodes({
      {"declaration of slot 31", [] { CreateVertexShaderDeclaration(31, 2); }, 7701},
      {"declaration of slot -1", [] { CreateVertexShaderDeclaration(-1, 2); }, 7701},
      {"no elements", [] { CreateVertexShaderDeclaration(3, 0); }, 7702},
      {"element of a slot with no declaration", [] { SetVertexShaderStreamElement(4, 1, 0, 2); }, 7704},
      {"element 0", [] { CreateVertexShaderDeclaration(3, 2); SetVertexShaderStreamElement(3, 0, 0, 2); }, 7704},
      {"element past the count", [] { SetVertexShaderStreamElement(3, 3, 0, 2); }, 7704},
      {"usage 14", [] { SetVertexShaderStreamElement(3, 1, 14, 2); }, 7705},
      {"negative usage", [] { SetVertexShaderStreamElement(3, 1, -1, 2); }, 7705},
      {"file missing", [] { CreateVertexShaderFromFile(3, "/no/such/folder/x.vsh"); }, 7707},
      {"file that does not assemble", [&] { CreateVertexShaderFromFile(3, bad.c_str()); }, 7707},
      {"pixel shader from a vertex file", [&] { CreatePixelShaderFromFile(3, good.c_str()); }, 7703},
      {"pixel slot 31", [&] { CreatePixelShaderFromFile(31, good.c_str()); }, 7701},
      {"shader on without a declaration", [] { SetVertexShaderOn(1, 5); }, 7708},
      {"shader on a missing object", [] { SetVertexShaderOn(2, 3); }, 7008},
      {"shader on object 0", [] { SetPixelShaderOn(0, 3); }, 7006},
      {"pixel shader on slot 31", [] { SetPixelShaderOn(1, 31); }, 7701},
      {"matrix into slot 31", [] { SetVertexShaderMatrix(31, 0, 60); }, 7701},
      {"missing vector", [] { SetVertexShaderVector(0, 0, 61); }, 7801},
      {"delete slot 31", [] { DeleteVertexShader(31); }, 7701},
      {"delete pixel slot 31", [] { DeletePixelShader(31); }, 7701},
  });
}

TEST_F(ShadersTest, ElementsStartWhereTheElementsBeforeThemEnd) {
  CreateVertexShaderDeclaration(0, 3);
  SetVertexShaderStreamElement(0, 1, 0, 2);   // position, three floats
  SetVertexShaderStreamElement(0, 2, 3, 2);   // normal, three floats
  SetVertexShaderStreamElement(0, 3, 10, 4);  // colour
  EXPECT_EQ(element(0, 0).offset, 0);
  EXPECT_EQ(element(0, 1).offset, 12);
  EXPECT_EQ(element(0, 2).offset, 24);
  EXPECT_EQ(element(0, 2).usage, gpu::DeclUsage::Color);
  EXPECT_EQ(element(0, 3), gpu::kDeclEnd);

  // Element 2 set first: element 1 is still one float.
  CreateVertexShaderDeclaration(1, 2);
  SetVertexShaderStreamElement(1, 2, 5, 1);
  EXPECT_EQ(element(1, 1).offset, 4);

  // Bytes, shorts and the packed types count what they take in the vertex.
  CreateVertexShaderDeclaration(2, 6);
  const int types[] = {5, 6, 7, 8, 13, 16};
  for (int i = 0; i < 6; ++i) SetVertexShaderStreamElement(2, i + 1, 5, types[i]);
  const int offsets[] = {0, 4, 8, 16, 20, 24};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(element(2, i).offset, offsets[i]) << i;

  // A second declaration for the slot replaces the first list.
  CreateVertexShaderDeclaration(0, 1);
  EXPECT_EQ(shaders::state().vertex[0].elementCount, 1);
  EXPECT_EQ(element(0, 1), gpu::kDeclEnd);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ShadersTest, ConstantsGoToTheDeviceRegistersRowsInOrder) {
  MakeMatrix4(60);
  TranslateMatrix(60, 5, 6, 7);  // the translation is the last row
  MakeVector4(61);
  SetVector4(61, 1, 2, 3, 4);
  SetVertexShaderVector(0, 9, 61);
  float got[16] = {};
  ASSERT_EQ(device().getVertexShaderConstantF(9, got, 1), gpu::kOk);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[3], 4);
  SetVertexShaderMatrix(0, 20, 60);
  ASSERT_EQ(device().getVertexShaderConstantF(20, got, 4), gpu::kOk);
  const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], want[i]) << i;
  // Slot 31: checked first, nothing written.
  const float marks[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  device().setVertexShaderConstantF(40, marks, 4);
  SetVertexShaderMatrix(31, 40, 60);
  EXPECT_EQ(errorCell, 7701);
  ASSERT_EQ(device().getVertexShaderConstantF(40, got, 4), gpu::kOk);
  for (float g : got) EXPECT_EQ(g, 7.0f);
}

TEST_F(ShadersTest, ObjectsDrawWithTheShadersTheyWereGiven) {
  makeVertexSlot(0);
  CreatePixelShaderFromFile(0, file("p.psh", kPixelText).c_str());
  ASSERT_EQ(errorCell, 0);
  ASSERT_TRUE(shaders::state().vertex[0].shader);
  ASSERT_TRUE(shaders::state().pixel[0]);
  const ShaderLink& link = GetLinkTable().shaders;
  EXPECT_EQ(link.BeginMesh(1), 0);

  SetVertexShaderOn(1, 0);
  SetPixelShaderOn(1, 0);
  gpu::Shader* const vs = shaders::state().vertex[0].shader.get();
  // The slot's shader goes; the object keeps what it was given.
  DeleteVertexShader(0);
  EXPECT_EQ(link.BeginMesh(1), kMeshVertexShader | kMeshPixelShader);
  gpu::Shader* set = nullptr;
  device().getVertexShader(&set);
  EXPECT_EQ(set, vs);
  if (set) set->release();
  gpu::VertexDeclaration* decl = nullptr;
  device().getVertexDeclaration(&decl);
  ASSERT_TRUE(decl);
  EXPECT_EQ(decl->elements().size(), 2u);
  decl->release();

  link.EndPass();
  device().getVertexShader(&set);
  EXPECT_EQ(set, nullptr);

  SetVertexShaderOff(1);
  EXPECT_EQ(link.BeginMesh(1), kMeshPixelShader);
  SetPixelShaderOff(1);
  EXPECT_EQ(link.BeginMesh(1), 0);
  device().getPixelShader(&set);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(errorCell, 0);
}

// Through the object manager itself: an object given a pixel shader draws with it, the 2D
// drawing after the scene does not, and a new object under a deleted one's number starts
// without it.
TEST_F(ShadersTest, TheObjectManagerDrawsAnObjectWithItsPixelShader) {
  ObjectLink objects{};
  fillObjectLink(objects);
  GetLinkTable().object.DrawOpaque = objects.DrawOpaque;
  DeleteObject(1);
  MakeObjectBox(1, 4, 4, 4);
  PositionCamera(0, 0, 0, -10);
  PointCamera(0, 0, 0, 0);
  RefreshScreen();
  const std::uint32_t plain = screenPixel(16, 16) & 0xFFFFFFu;
  ASSERT_NE(plain, 0u);
  ASSERT_NE(plain, 0xFF0000u);
  CreatePixelShaderFromFile(1, file("red.psh", "ps.1.1\ndef c0, 1, 0, 0, 1\nmov r0, c0\n").c_str());
  SetPixelShaderOn(1, 1);
  ASSERT_EQ(errorCell, 0);
  RefreshScreen();
  EXPECT_EQ(screenPixel(16, 16) & 0xFFFFFFu, 0xFF0000u);
  gpu::Shader* set = nullptr;
  device().getPixelShader(&set);
  EXPECT_EQ(set, nullptr);  // the pass gave the fixed-function stages back
  DeleteObject(1);
  MakeObjectBox(1, 4, 4, 4);
  RefreshScreen();
  EXPECT_EQ(screenPixel(16, 16) & 0xFFFFFFu, plain);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ShadersTest, AFailedCreationLeavesTheSlotEmpty) {
  makeVertexSlot(2);
  ASSERT_TRUE(shaders::state().vertex[2].shader);
  CreateVertexShaderFromFile(2, file("bad.vsh", "vs.1.1\nmov oPos, v99\n").c_str());
  EXPECT_EQ(errorCell, 7707);
  EXPECT_FALSE(shaders::state().vertex[2].shader);
  EXPECT_FALSE(shaders::state().vertex[2].declaration);
  // A type the device has no size for: the shader is made, the declaration is not.
  errorCell = 0;
  CreateVertexShaderDeclaration(2, 1);
  SetVertexShaderStreamElement(2, 1, 0, 40);
  CreateVertexShaderFromFile(2, file("v2.vsh", kVertexText).c_str());
  EXPECT_EQ(errorCell, 7703);
  EXPECT_FALSE(shaders::state().vertex[2].shader);
}

}  // namespace
}  // namespace vexlor::testing
