// The module table's three orders, checked by running them: every module slot records
// its lifecycle calls, and the engine starts, refreshes the display and closes.
#include <string>
#include <utility>
#include <vector>

#include "core/module_table.h"
#include "tests/core/engine_fixture.h"

namespace vexlor::testing {
namespace {

std::vector<std::string> gCalls;
std::vector<std::string> gConstructed;  // "name handle-kinds" of every Constructor call

// What each Constructor argument was, told apart by value.
std::string kindOf(ModuleHandle value) {
  const CoreData& cd = *GetCoreData();
  if (value == 0) return "0";
  if (value == cd.mainWindow) return "window";
  return "other";
}

template <std::size_t Row>
struct Recorder {
  static std::string name() { return moduleTable()[Row].name; }
  static void constructor(ModuleHandle a, ModuleHandle b, ModuleHandle c, ModuleHandle d) {
    gCalls.push_back(name() + ".ctor");
    gConstructed.push_back(name() + " " + kindOf(a) + "," + kindOf(b) + "," + kindOf(c) + "," +
                           kindOf(d));
  }
  static void destructor() { gCalls.push_back(name() + ".dtor"); }
  static void refresh(int mode) { gCalls.push_back(name() + ".refresh" + std::to_string(mode)); }
  static void install(LinkTable& t) {
    const ModuleRow& row = moduleTable()[Row];
    if (!row.life) return;  // the display keeps its own entries (wrapped below)
    *row.life(t) = ModuleLink{constructor, destructor, nullptr, nullptr, refresh};
  }
};

template <std::size_t... Rows>
void installRecorders(LinkTable& t, std::index_sequence<Rows...>) {
  (Recorder<Rows>::install(t), ...);
}

// The real display runs (the headless device is needed); its calls are recorded on the way.
DisplayLink gDisplay;

class ModuleTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gCalls.clear();
    gConstructed.clear();
    LinkTable& t = GetLinkTable();
    gDisplay = t.display;
    t = LinkTable{};
    t.display = gDisplay;
    t.display.PassCoreData = [](CoreData* cd, int flag) {
      gCalls.push_back("display.data" + std::to_string(flag));
      gDisplay.PassCoreData(cd, flag);
    };
    t.display.ResetDevice = [] {
      gCalls.push_back("display.reset");
      gDisplay.ResetDevice();
    };
    t.display.Destructor = [] {
      gCalls.push_back("display.dtor");
      gDisplay.Destructor();
    };
    installRecorders(t, std::make_index_sequence<kModuleCount>{});
  }

  static std::vector<std::string> withSuffix(const std::vector<std::string>& names,
                                             const std::string& suffix) {
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(n + suffix);
    return out;
  }
};

TEST_F(ModuleTableTest, SetUpTearDownAndRefreshRunInTheEnginesOrders) {
  ASSERT_EQ(start(), 0);
  std::vector<std::string> setUp = {"display.data0", "display.data1"};
  for (const std::string& call :
       withSuffix({"2d", "text", "image", "sprite", "input", "system", "sound", "music", "file",
                   "ftp", "memblock", "animation", "bitmap", "multiplayer", "camera", "light",
                   "matrix", "object", "world", "vector", "particle"},
                  ".ctor"))
    setUp.push_back(call);
  EXPECT_EQ(gCalls, setUp);

  // Handles by module: the display and image handles are zero in a linked program, the
  // sound and music modules get the main window.
  EXPECT_EQ(gConstructed[6], "sound window,0,0,0");
  EXPECT_EQ(gConstructed[7], "music window,0,0,0");
  EXPECT_EQ(gConstructed[17], "object 0,0,0,0");

  gCalls.clear();
  GetLinkTable().display.RefreshD3D(0);
  EXPECT_EQ(gCalls, withSuffix({"text", "2d", "sprite", "image", "input", "system", "memblock",
                                "bitmap", "animation", "multiplayer", "object", "camera",
                                "matrix", "light", "particle", "vector", "sound", "music"},
                               ".refresh0"));
  gCalls.clear();
  GetLinkTable().display.RefreshD3D(1);
  ASSERT_EQ(gCalls.size(), 18u);
  EXPECT_EQ(gCalls.front(), "text.refresh1");

  gCalls.clear();
  CloseEngine();
  std::vector<std::string> tearDown = withSuffix(
      {"vector", "camera", "light", "matrix", "object", "world", "particle", "multiplayer",
       "bitmap", "animation", "memblock", "ftp", "file", "system", "input", "sound", "music",
       "sprite", "image", "text", "2d"},
      ".dtor");
  tearDown.push_back("display.reset");
  tearDown.push_back("display.dtor");
  EXPECT_EQ(gCalls, tearDown);
}

TEST_F(ModuleTableTest, WithoutADisplayOnlyTheModulesThatNeedNoneAreTornDown) {
  // A display that cannot be made: start-up stops before the module set-up, and the
  // display's companions stay untouched at close.
  GetLinkTable().display.Constructor = [] { return false; };
  ASSERT_EQ(start(), 1);
  gCalls.clear();
  CloseEngine();
  EXPECT_EQ(gCalls, withSuffix({"vector", "camera", "light", "matrix", "object", "world",
                                "particle", "multiplayer", "bitmap", "animation", "memblock",
                                "ftp", "file", "system", "input", "sound", "music"},
                               ".dtor"));
}

TEST(ModuleTable, OneRowPerModuleInIdOrderWithAFillerForEveryModuleOfThisBuild) {
  ASSERT_EQ(moduleTable().size(), std::size_t(kModuleCount));
  for (std::size_t i = 0; i < moduleTable().size(); ++i) EXPECT_EQ(moduleTable()[i].id, int(i));
  for (ModuleId built : {kModuleDisplay, kModule2D, kModuleText, kModuleImage, kModuleSprite,
                         kModuleInput, kModuleSound, kModuleMusic, kModuleBitmap, kModuleVector})
    EXPECT_NE(moduleRow(built).fill, nullptr) << moduleRow(built).name;
}

}  // namespace
}  // namespace vexlor::testing
