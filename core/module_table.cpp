// The module table and the three walks over it.
#include "core/module_table.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "core/console_state.h"
#include "core/core_state.h"
#include "core/link_table.h"

namespace vexlor {

namespace {

using Arg = ConstructorArg;
constexpr Arg kNo = Arg::None;
constexpr Arg kDisplay = Arg::DisplayHandle;
constexpr Arg kImage = Arg::ImageHandle;

// ---- The irregular steps -----------------------------------------------------------

// The display was constructed and given CoreData before the mode was set; its place in the
// module set-up is a second PassCoreData, which takes the screen surfaces into CoreData.
void displaySecondPass(LinkTable& t, CoreData& cd) {
  if (t.display.PassCoreData) t.display.PassCoreData(&cd, 1);
}

// The image module learns of the sprite module right after its Constructor, so a refresh
// that re-runs the Constructor drops the sprite routines until they are bound again.
void imageBindSprites(LinkTable& t, CoreData& cd) {
  if (t.image.SetSpriteLink) t.image.SetSpriteLink(cd.spriteModule);
}

void imageBlackColorKey(LinkTable& t, CoreData&) {
  if (t.image.SetColorKey) t.image.SetColorKey(0, 0, 0);
}

// Just before the display goes: with a display the device returns to its windowed
// settings, without one the window console lets go of its bitmap.
void displayResetOrConsoleRelease(LinkTable& t) {
  CoreState& st = coreState();
  st.systemColorsSaved = false;  // nothing to restore on this desktop
  if (st.displayActive) {
    if (t.display.ResetDevice) t.display.ResetDevice();
  } else {
    windowConsoleRelease();
  }
}

void displayDestructor(LinkTable& t) {
  if (t.display.Destructor) t.display.Destructor();
}

// ---- The table -----------------------------------------------------------------------
//
// Set-up, tear-down and refresh ranks are each module's place in those orders. Adding a
// module: give its row a filler (and the entries it lends in its link slot).

template <auto Member>
ModuleLink* lifeOf(LinkTable& t) {
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(t.*Member)>, ModuleLink>)
    return &(t.*Member);
  else
    return &(t.*Member).life;
}

// clang-format off
constexpr ModuleRow kRows[] = {
  // id                 name            life                         filler
  //                                    set-up tear-down refresh  constructor arguments                    flags
  {kModuleDisplay,     "display",     nullptr,                     [](LinkTable& t) { fillDisplayLink(t.display); },
                                       2, 22, 0,  {kNo, kNo, kNo, kNo},                                    kNeedsDisplay,
                                       {.setUp = displaySecondPass, .beforeTearDown = displayResetOrConsoleRelease,
                                        .tearDown = displayDestructor}},
  {kModule2D,          "2d",          lifeOf<&LinkTable::gfx2d>,   [](LinkTable& t) { fillGfx2DLink(t.gfx2d); },
                                       3, 21, 2,  {kDisplay, kNo, kNo, kNo},                               kNeedsDisplay, {}},
  {kModuleText,        "text",        lifeOf<&LinkTable::text>,    [](LinkTable& t) { fillTextLink(t.text); },
                                       4, 20, 1,  {kDisplay, kNo, kNo, kNo},                               kSetUpOnce | kNeedsDisplay, {}},
  {kModuleImage,       "image",       lifeOf<&LinkTable::image>,   [](LinkTable& t) { fillImageLink(t.image); },
                                       5, 19, 4,  {kDisplay, kNo, kNo, kNo},                               kNeedsDisplay,
                                       {.afterConstructor = imageBindSprites, .afterSetUp = imageBlackColorKey}},
  {kModuleSprite,      "sprite",      lifeOf<&LinkTable::sprite>,  [](LinkTable& t) { fillSpriteLink(t.sprite); },
                                       6, 18, 3,  {kDisplay, kImage, kNo, kNo},                            kDataBeforeErrors | kNeedsDisplay, {}},
  {kModuleInput,       "input",       lifeOf<&LinkTable::input>,   [](LinkTable& t) { fillInputLink(t.input); },
                                       7, 15, 5,  {Arg::Instance, kNo, kNo, kNo},                          0, {}},
  {kModuleSystem,      "system",      lifeOf<&LinkTable::system>,  [](LinkTable& t) { fillSystemLink(t.system); },
                                       8, 14, 6,  {kNo, kNo, kNo, kNo},                                    0, {}},
  {kModuleSound,       "sound",       lifeOf<&LinkTable::sound>,   [](LinkTable& t) { fillSoundLink(t.sound); },
                                       9, 16, 17, {Arg::MainWindow, kNo, kNo, kNo},                        0, {}},
  {kModuleMusic,       "music",       lifeOf<&LinkTable::music>,   [](LinkTable& t) { fillMusicLink(t.music); },
                                      10, 17, 18, {Arg::MainWindow, kNo, kNo, kNo},                        0, {}},
  {kModuleFile,        "file",        lifeOf<&LinkTable::file>,    [](LinkTable& t) { fillFileLink(t.file); },
                                      11, 13, 0,  {kNo, kNo, kNo, kNo},                                    0, {}},
  {kModuleFtp,         "ftp",         lifeOf<&LinkTable::ftp>,     [](LinkTable& t) { fillFtpLink(t.ftp); },
                                      12, 12, 0,  {Arg::Instance, kNo, kNo, kNo},                          0, {}},
  {kModuleMemblock,    "memblock",    lifeOf<&LinkTable::memblock>, [](LinkTable& t) { fillMemblockLink(t.memblock); },
                                      13, 11, 7,  {Arg::Instance, kNo, kNo, kNo},                          0, {}},
  {kModuleAnimation,   "animation",   lifeOf<&LinkTable::animation>, nullptr,
                                      14, 10, 9,  {Arg::Instance, kNo, kNo, kNo},                          0, {}},
  {kModuleBitmap,      "bitmap",      lifeOf<&LinkTable::bitmap>,  [](LinkTable& t) { fillBitmapLink(t.bitmap); },
                                      15, 9,  8,  {Arg::Instance, kNo, kNo, kNo},                          0, {}},
  {kModuleMultiplayer, "multiplayer", lifeOf<&LinkTable::multiplayer>, [](LinkTable& t) { fillMultiplayerLink(t.multiplayer); },
                                      16, 8,  10, {kNo, kNo, kNo, kNo},                                    0, {}},
  {kModuleCamera,      "camera",      lifeOf<&LinkTable::camera>,  [](LinkTable& t) { fillCameraLink(t.camera); },
                                      17, 2,  12, {kDisplay, kImage, kNo, kNo},                            0, {}},
  {kModuleLight,       "light",       lifeOf<&LinkTable::light>,   [](LinkTable& t) { fillLightLink(t.light); },
                                      18, 3,  14, {kDisplay, kNo, kNo, kNo},                               0, {}},
  {kModuleMatrix,      "matrix",      lifeOf<&LinkTable::matrix>,  [](LinkTable& t) { fillMatrixLink(t.matrix); },
                                      19, 4,  13, {kDisplay, kImage, kNo, kNo},                            0, {}},
  {kModuleObject,      "object",      lifeOf<&LinkTable::object>,  [](LinkTable& t) { fillObjectLink(t.object); },
                                      20, 5,  11, {kDisplay, kImage, Arg::Object3DHandle, Arg::WorldHandle}, 0, {}},
  {kModuleWorld,       "world",       lifeOf<&LinkTable::world>,   nullptr,
                                      21, 6,  0,  {kDisplay, kImage, Arg::Object3DHandle, Arg::WorldHandle}, 0, {}},
  {kModuleVector,      "vector",      lifeOf<&LinkTable::vector>,  [](LinkTable& t) { fillVectorLink(t.vector); },
                                      22, 1,  16, {kDisplay, kNo, kNo, kNo},                               0, {}},
  {kModuleParticle,    "particle",    lifeOf<&LinkTable::particle>, [](LinkTable& t) { fillParticleLink(t.particle); },
                                      23, 7,  15, {kDisplay, kImage, kNo, kNo},                            0, {}},
};
// clang-format on

static_assert(std::size(kRows) == kModuleCount, "one row per module id");

// The rows with a non-zero rank, sorted by it; worked out once.
template <int ModuleRow::*Rank>
std::span<const ModuleRow* const> orderBy() {
  static const auto order = [] {
    std::array<const ModuleRow*, kModuleCount> rows{};
    std::size_t n = 0;
    for (const ModuleRow& row : kRows)
      if (row.*Rank != 0) rows[n++] = &row;
    std::sort(rows.begin(), rows.begin() + n,
              [](const ModuleRow* a, const ModuleRow* b) { return a->*Rank < b->*Rank; });
    return std::pair{rows, n};
  }();
  return {order.first.data(), order.second};
}

ModuleHandle argumentValue(Arg arg, const CoreData& cd) {
  switch (arg) {
    case Arg::DisplayHandle: return cd.displayModule;
    case Arg::ImageHandle: return cd.imageModule;
    case Arg::Instance: return cd.instance;
    case Arg::MainWindow: return cd.mainWindow;
    case Arg::Object3DHandle: return cd.object3DModule;
    case Arg::WorldHandle: return cd.worldModule;
    case Arg::None: break;
  }
  return 0;
}

void setUpRow(const ModuleRow& row, LinkTable& t, CoreData& cd) {
  if (row.hooks.setUp) return row.hooks.setUp(t, cd);
  if ((row.flags & kSetUpOnce) && cd.moduleCreated[row.id]) return;
  const ModuleLink& life = *row.life(t);
  cd.moduleCreated[row.id] = 1;
  if (life.Constructor)
    life.Constructor(argumentValue(row.args[0], cd), argumentValue(row.args[1], cd),
                     argumentValue(row.args[2], cd), argumentValue(row.args[3], cd));
  if (row.hooks.afterConstructor) row.hooks.afterConstructor(t, cd);
  if (row.flags & kDataBeforeErrors) {
    if (life.PassCoreData) life.PassCoreData(&cd);
    if (life.SetErrorHandler) life.SetErrorHandler(GetErrorCell());
  } else {
    if (life.SetErrorHandler) life.SetErrorHandler(GetErrorCell());
    if (life.PassCoreData) life.PassCoreData(&cd);
  }
  if (row.hooks.afterSetUp) row.hooks.afterSetUp(t, cd);
}

}  // namespace

std::span<const ModuleRow> moduleTable() { return kRows; }

const ModuleRow& moduleRow(ModuleId id) { return kRows[id]; }

std::span<const ModuleRow* const> setUpOrder() { return orderBy<&ModuleRow::setUpRank>(); }
std::span<const ModuleRow* const> tearDownOrder() { return orderBy<&ModuleRow::tearDownRank>(); }
std::span<const ModuleRow* const> refreshOrder() { return orderBy<&ModuleRow::refreshRank>(); }

void fillLinkTable(LinkTable& table) {
  table = LinkTable{};
  for (const ModuleRow& row : kRows)
    if (row.fill) row.fill(table);
  fillShadersLink(table.shaders);
}

void setUpModules() {
  CoreData& cd = *GetCoreData();
  LinkTable& t = GetLinkTable();
  for (const ModuleRow* row : setUpOrder()) setUpRow(*row, t, cd);
  // Modules built as separate loadable files are not supported: every module is linked
  // into the program, so there are no external handles to set up.
}

void tearDownModules(bool displayActive) {
  LinkTable& t = GetLinkTable();
  // The shader tables hold device objects: released before the device goes.
  if (t.shaders.Clear) t.shaders.Clear();
  for (const ModuleRow* row : tearDownOrder()) {
    if (row->hooks.beforeTearDown) row->hooks.beforeTearDown(t);
    // These modules are always linked into the program, so each is torn down with the
    // display whenever it offers a destructor (a separately loaded module would be tested
    // by its handle).
    if ((row->flags & kNeedsDisplay) && !displayActive) continue;
    if (row->hooks.tearDown) {
      row->hooks.tearDown(t);
    } else if (auto destroy = row->life(t)->Destructor) {
      destroy();
    }
  }
}

void refreshModules(int mode) {
  LinkTable& t = GetLinkTable();
  for (const ModuleRow* row : refreshOrder())
    if (auto refresh = row->life(t)->RefreshD3D) refresh(mode);
  // Every module is linked into the program, so there is no list of separately loaded
  // modules to tell as well.
}

}  // namespace vexlor
