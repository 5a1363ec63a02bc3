// Engine start-up and tear-down: the main window, module set-up in its fixed order,
// the cursors, and the warm-up frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console_state.h"
#include "core/core_data.h"
#include "core/core_state.h"
#include "core/media_hooks.h"
#include "platform/os/window.h"
#include "vexlor/core.h"

namespace vexlor {

namespace os = platform::os;

namespace {

// The print entry used until the console supplies one, and again whenever it is given null; it
// does nothing.
void printTextUnavailable(const char*, bool) {}

// Every core entry goes into CoreData before the modules read it. The console's print
// entry belongs to the console; until it exists the entry prints nothing.
void (*gPrintText)(const char*, bool) = printTextUnavailable;

// The common set-up order is: created flag, Constructor with up to four handles, SetErrorHandler,
// then PassCoreData. Each step is skipped when its entry is null.
template <typename Link>
void constructModule(ModuleId id, const Link& link, ModuleHandle a = 0, ModuleHandle b = 0,
                     ModuleHandle c = 0, ModuleHandle d = 0) {
  CoreData* cd = GetCoreData();
  cd->moduleCreated[id] = 1;
  if (link.Constructor) link.Constructor(a, b, c, d);
  if (link.SetErrorHandler) link.SetErrorHandler(GetErrorCell());
  if (link.PassCoreData) link.PassCoreData(cd);
}

// The four handles are read once up front, so every Constructor gets them as they stood when
// set-up began. The display's second PassCoreData, with flag 1, runs before any other module is
// constructed.
void setUpModules() {
  CoreData* cd = GetCoreData();
  LinkTable& t = GetLinkTable();
  const ModuleHandle display = cd->displayModule;
  const ModuleHandle image = cd->imageModule;
  const ModuleHandle instance = cd->instance;
  const ModuleHandle window = cd->mainWindow;

  if (t.display.PassCoreData) t.display.PassCoreData(cd, 1);
  constructModule(kModule2D, t.gfx2d.life, display);
  // Text is skipped when its created flag is already set.
  if (!cd->moduleCreated[kModuleText]) constructModule(kModuleText, t.text.life, display);

  cd->moduleCreated[kModuleImage] = 1;
  if (t.image.life.Constructor) t.image.life.Constructor(display, 0, 0, 0);
  // SetSpriteLink runs right after the image Constructor, before the error handler. The black
  // colour key is set only once the module has CoreData.
  if (t.image.SetSpriteLink) t.image.SetSpriteLink(cd->spriteModule);
  if (t.image.life.SetErrorHandler) t.image.life.SetErrorHandler(GetErrorCell());
  if (t.image.life.PassCoreData) t.image.life.PassCoreData(cd);
  if (t.image.SetColorKey) t.image.SetColorKey(0, 0, 0);

  // The sprite module reads CoreData before it takes the error cell.
  cd->moduleCreated[kModuleSprite] = 1;
  if (t.sprite.life.Constructor) t.sprite.life.Constructor(display, image, 0, 0);
  if (t.sprite.life.PassCoreData) t.sprite.life.PassCoreData(cd);
  if (t.sprite.life.SetErrorHandler) t.sprite.life.SetErrorHandler(GetErrorCell());

  constructModule(kModuleInput, t.input.life, instance);
  constructModule(kModuleSystem, t.system);
  constructModule(kModuleSound, t.sound.life, window);
  constructModule(kModuleMusic, t.music.life, window);
  constructModule(kModuleFile, t.file);
  constructModule(kModuleFtp, t.ftp, instance);
  constructModule(kModuleMemblock, t.memblock.life, instance);
  constructModule(kModuleAnimation, t.animation.life, instance);
  constructModule(kModuleBitmap, t.bitmap, instance);
  constructModule(kModuleMultiplayer, t.multiplayer);
  constructModule(kModuleCamera, t.camera.life, display, image);
  constructModule(kModuleLight, t.light, display);
  constructModule(kModuleMatrix, t.matrix.life, display, image);
  constructModule(kModuleObject, t.object.life, display, image, cd->object3DModule,
                  cd->worldModule);
  constructModule(kModuleWorld, t.world.life, display, image, cd->object3DModule,
                  cd->worldModule);
  constructModule(kModuleVector, t.vector, display);
  constructModule(kModuleParticle, t.particle.life, display, image);
  // Modules built as separate loadable files are not supported: every module is
  // linked into the program, so there are no external handles to set up.
}

void loadCursors() {
  CoreState& st = coreState();
  // A cursor loaded from a file is owned and destroyed at CloseEngine. Otherwise the system cursor
  // is used and never destroyed.
  st.arrowCursor = os::loadCursorFile("arrow.cur", 32, 32);
  st.ownsArrowCursor = st.arrowCursor != 0;
  if (!st.arrowCursor) st.arrowCursor = os::systemCursor(os::SystemCursor::Arrow);
  st.hourglassCursor = os::loadCursorFile("hourglass.cur", 32, 32);
  st.ownsHourglassCursor = st.hourglassCursor != 0;
  if (!st.hourglassCursor) st.hourglassCursor = os::systemCursor(os::SystemCursor::Wait);
  // Pointer cursors 2 to 31 come only from pointerN.cur files, and a file that is missing leaves
  // its entry at 0.
  for (int i = 2; i < 32; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pointer%d.cur", i);
    st.pointerCursors[i] = os::loadCursorFile(name, 32, 32);
  }
}

// Mode 1 is a framed overlapped window, modes 0 and 2 to 4 are borderless popups, and any other
// mode gets a plain overlapped window.
std::uint32_t styleForMode(int mode) {
  switch (mode) {
    case 1:
      return os::style::kOverlappedWindow;
    case 0:
    case 2:
    case 3:
    case 4:
      return os::style::kPopup;
    default:
      return os::style::kOverlapped;
  }
}

}  // namespace

// Also stores the entry in CoreData, so modules reading PrintText see the new one.
void setConsolePrintEntry(void (*print)(const char*, bool)) {
  gPrintText = print ? print : printTextUnavailable;
  GetCoreData()->PrintText = gPrintText;
}

void SetMouseCursor(int index) {
  CoreState& st = coreState();
  // An index outside 0 to 31 keeps the current cursor, but it is still set again.
  if (index == 0)
    st.currentCursor = st.arrowCursor;
  else if (index == 1)
    st.currentCursor = st.hourglassCursor;
  else if (index >= 2 && index <= 31)
    st.currentCursor = st.pointerCursors[index];
  os::setCursor(st.currentCursor);
}

int StartEngine(int mode, int width, int height, int depth, InstanceHandle instance,
                const char* title) {
  CoreData& cd = *GetCoreData();
  CoreState& st = coreState();
  const LinkTable& links = GetLinkTable();

  // Typed-ahead terminal input waits for the program: start-up's own pumps must not
  // swallow it.
  os::headless::holdTerminalInput(true);
  // The guard releases the held input on every return, the early failure returns included.
  struct Release {
    ~Release() { os::headless::holdTerminalInput(false); }
  } release;

  st.screenWidth = os::screenWidth();
  st.screenHeight = os::screenHeight();
  cd.windowWidth = cd.displayWidth = width;
  cd.windowHeight = cd.displayHeight = height;
  cd.displayDepth = depth;
  cd.windowX = cd.windowY = 0;

  // With no display module, the window size follows the mode: mode 2 fills the work area, and
  // modes 3 and 4 fill the whole screen. The display size stays as asked.
  if (cd.displayModule == 0) {
    if (mode == 2) {
      const os::Rect area = os::workArea();
      cd.windowWidth = area.width();
      cd.windowHeight = area.height();
    } else if (mode == 3 || mode == 4) {
      cd.windowWidth = st.screenWidth;
      cd.windowHeight = st.screenHeight;
    }
  }
  const std::uint32_t style = styleForMode(mode);

  st.icon = 0;  // programs carry no icon resource here; SetWindowIcon sets one later
  loadCursors();

  const std::string windowName = title ? title : "Vexlor Application";
  const std::string className = windowName + "12345";
  // A window that already exists is reused and only gets MainWindowProc. Only a new window needs
  // its class, named from the title with a fixed suffix, registered.
  if (!cd.mainWindow) {
    os::WindowClass cls;
    cls.name = className;
    cls.proc = MainWindowProc;
    cls.icon = st.icon;
    os::registerClass(cls);
  }

  st.currentCursor = st.arrowCursor;
  st.previousCursor = os::setCursor(st.arrowCursor);

  if (mode == 1) {
    // For example, a 640x480 window on a 1920x1080 screen is placed at 640,300.
    cd.windowX = (st.screenWidth - cd.windowWidth) / 2;
    cd.windowY = (st.screenHeight - cd.windowHeight) / 2;
  }

  cd.instance = instance;
  if (cd.mainWindow) {
    os::setWindowProc(cd.mainWindow, MainWindowProc);
  } else {
    cd.mainWindow = os::createWindow(className, windowName, style, cd.windowX, cd.windowY,
                                     cd.windowWidth, cd.windowHeight, 0);
  }
  if (!cd.mainWindow) {
    ShowErrorMessage("Unable to create the main window");
    return 1;
  }

  // A false return from the display Constructor fails start-up. PassCoreData runs here with flag
  // 0, before the mode is set, and setUpModules repeats it with flag 1.
  if (links.display.Constructor) {
    cd.moduleCreated[kModuleDisplay] = 1;
    if (!links.display.Constructor()) return 1;
    if (links.display.PassCoreData) links.display.PassCoreData(&cd, 0);
    if (links.display.SetErrorHandler) links.display.SetErrorHandler(GetErrorCell());
    st.displayActive = true;
    if (links.display.OverrideHWND) links.display.OverrideHWND(cd.mainWindow);
  }

  cd.windowMode = mode;
  bool modeSet = true;
  if (links.display.SetDisplayMode) {
    // Mode 3 passes 0 as the fourth argument, and every other mode passes 1.
    if (mode == 3)
      modeSet = links.display.SetDisplayMode(cd.displayWidth, cd.displayHeight, depth, 0, 0, 1);
    else
      modeSet = links.display.SetDisplayMode(cd.displayWidth, cd.displayHeight, depth, 1, 0, 1);
  }
  st.systemColorsSaved = true;  // there are no system colours to change on this desktop
  const int* cell = GetErrorCell();
  // A non-zero error cell from any display step, or a mode that failed, ends start-up with 1
  // before the console and modules exist.
  if ((cell && *cell != 0) || !modeSet) return 1;

  installConsole();
  // The core entries go into CoreData before setUpModules, because PassCoreData hands each module
  // this same CoreData.
  cd.AllocString = AllocString;
  cd.PumpMessages = PumpMessages;
  cd.PrintText = gPrintText;
  cd.ResolveMediaPath = ResolveMediaPath;
  cd.UnlockMediaFile = UnlockMediaFile;
  cd.RelockMediaFile = RelockMediaFile;
  cd.SetMouseCursor = SetMouseCursor;
  setUpModules();

  // Mode 0 leaves the window hidden. With a parent window, the screen is cleared white and the
  // window placed at 640x480 without being activated. Otherwise the screen is cleared black and
  // the window repainted and shown.
  if (mode != 0) {
    if (cd.parentWindow) {
      if (links.display.ClearScreen) links.display.ClearScreen(255, 255, 255);
      os::moveWindow(cd.mainWindow, 0, 0, 640, 480, false);
      os::showWindow(cd.mainWindow, os::show::kShowNA);
    } else {
      if (links.display.ClearScreen) links.display.ClearScreen(0, 0, 0);
      os::invalidate(cd.mainWindow, true);
      os::updateWindow(cd.mainWindow);
      os::showWindow(cd.mainWindow, os::show::kNormal);
    }
  }

  // Until this flag is set, RunFrameCycle returns right after the input update.
  st.frameCycleEnabled = true;
  if (st.displayActive && links.text.SetTextFont) links.text.SetTextFont("Fixedsys", 0);

  // Warm-up: a tenth of a second of frames so the window shows a finished first frame.
  const std::uint32_t start = os::tickCount();
  // Taking the unsigned tick difference keeps the 100-tick warm-up right across a wrap. With an
  // active display, each pass may run two frame cycles: one here and one inside PumpAndRefresh
  // under automatic refresh.
  while (os::tickCount() - start < 100) {
    if (st.displayActive) RunFrameCycle();
    PumpAndRefresh();
  }
  return 0;
}

int CloseEngine() {
  CoreData& cd = *GetCoreData();
  CoreState& st = coreState();
  LinkTable& t = GetLinkTable();

  // Item texts and then the item block are handed back with size 0, and the list is reset to
  // empty.
  ResultListData& list = cd.ResultList;
  if (list.items) {
    for (int i = 0; i < list.capacity; ++i) {
      if (list.items[i].text) AllocString(&list.items[i].text, 0);
      list.items[i].text = nullptr;
    }
    char* items = reinterpret_cast<char*>(list.items);
    AllocString(&items, 0);
    list = ResultListData{};
  }

  // The 3D modules go first, starting with vector, and input, sound and music go last.
  const ModuleLink* order[] = {&t.vector,       &t.camera.life, &t.light,
                               &t.matrix.life,  &t.object.life, &t.world.life,
                               &t.particle.life, &t.multiplayer, &t.bitmap,
                               &t.animation.life, &t.memblock.life, &t.ftp,
                               &t.file,         &t.system,      &t.input.life,
                               &t.sound.life,   &t.music.life};
  for (const ModuleLink* m : order)
    if (m->Destructor) m->Destructor();

  // These modules are always linked into the program, so each is torn down whenever it
  // offers a destructor (a separately loaded module would be tested by its handle).
  if (st.displayActive) {
    // The modules that draw through the display are torn down only while it is active, sprite
    // before image, and all of them before the display itself.
    if (t.sprite.life.Destructor) t.sprite.life.Destructor();
    if (t.image.life.Destructor) t.image.life.Destructor();
    if (t.text.life.Destructor) t.text.life.Destructor();
    if (t.gfx2d.life.Destructor) t.gfx2d.life.Destructor();
  }

  st.systemColorsSaved = false;
  // ResetDevice runs before the display Destructor. Without a display, the window console releases
  // its bitmap instead.
  if (st.displayActive) {
    if (t.display.ResetDevice) t.display.ResetDevice();
  } else {
    windowConsoleRelease();
  }

  if (st.displayActive) {
    if (t.display.Destructor) t.display.Destructor();
    // Clearing both flags stops later frame cycles and PumpAndRefresh from touching the destroyed
    // display.
    st.frameCycleEnabled = false;
    st.displayActive = false;
  }

  // The entry buffer and cut-outs are freed and their sizes zeroed, so a later start-up begins
  // empty.
  std::free(cd.entryBuffer);
  cd.entryBuffer = nullptr;
  st.entryLength = st.entryCapacity = 0;
  std::free(cd.cutOuts);
  cd.cutOuts = nullptr;
  cd.cutOutCount = 0;
  // The window is minimized rather than destroyed, and its handle is dropped.
  if (cd.mainWindow) os::showWindow(cd.mainWindow, os::show::kMinimize);
  cd.mainWindow = 0;
  if (st.icon) os::destroyIcon(st.icon);
  st.icon = 0;
  // Only cursors loaded from files are destroyed; system cursors were only borrowed.
  if (st.ownsArrowCursor) os::destroyCursor(st.arrowCursor);
  if (st.ownsHourglassCursor) os::destroyCursor(st.hourglassCursor);
  st.arrowCursor = st.hourglassCursor = 0;
  st.ownsArrowCursor = st.ownsHourglassCursor = false;
  return 0;
}

}  // namespace vexlor
