// Choosing the controller, and the list of attached controllers.
#include <algorithm>
#include <cstring>

#include "core/result_list.h"
#include "input/input_state.h"
#include "input/joystick_state.h"
#include "vexlor/joystick.h"

namespace vexlor {

namespace input {

namespace pin = platform::input;

JoystickState& joystickState() {
  static JoystickState s;
  return s;
}

void clearJoystick() {
  releaseJoystick();
  joystickState() = JoystickState{};
}

void releaseJoystick() {
  JoystickState& s = joystickState();
  for (pin::EffectId& id : s.effects) {
    pin::releaseEffect(id);
    id = 0;
  }
  pin::closeController();
  s.chosen = false;
  s.forceFeedback = false;
}

bool chooseJoystick() {
  JoystickState& s = joystickState();
  releaseJoystick();
  const std::vector<pin::ControllerInfo> list = pin::listControllers();
  // Controllers with force feedback are tried first, so a program gets one when there is
  // one; the index counts only the controllers that pass the name filter, so "Pad B",
  // index 0 finds the first Pad B wherever it stands in the list.
  for (const bool forcePass : {true, false}) {
    int position = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (forcePass && !list[i].forceFeedback) continue;
      if (!s.nameFilter.empty() && list[i].name != s.nameFilter) continue;
      if (position++ != s.indexFilter) continue;
      // A controller that will not open is passed over, as if it had not matched.
      if (!pin::openController(int(i))) continue;
      pin::setAxisRange(pin::Axis::X, -1000, 1000);
      pin::setAxisRange(pin::Axis::Y, -1000, 1000);
      pin::setAxisRange(pin::Axis::Z, -1000, 1000);
      pin::setAutoCenter(false);
      s.chosen = true;
      s.forceFeedback = forcePass && pin::controllerHasForceFeedback();
      s.productName = list[i].name;
      return true;
    }
  }
  return false;
}

}  // namespace input

namespace {

namespace pin = platform::input;

constexpr int kErrNoController = 4001;
constexpr int kErrNoMemory = 101;

}  // namespace

void ListControlDevices() {
  CoreData* core = input::inputState().core;
  if (!core) return;
  ResultListData& list = core->ResultList;
  list.count = 0;
  list.hasValues = true;
  list.hasStrings = true;
  const std::vector<pin::ControllerInfo> found = pin::listControllers();
  std::size_t longest = 0;
  for (const pin::ControllerInfo& c : found) longest = std::max(longest, c.name.size());
  const int count = int(found.size());
  if (!reserveResults(*core, count)) {
    list.filled = false;
    RaiseRuntimeError(kErrNoMemory);
    return;
  }
  for (int i = 0; i < count; ++i) {
    ResultItem& item = list.items[i];
    if (!setResultText(*core, item, found[std::size_t(i)].name.c_str(), unsigned(longest + 1))) {
      list.count = i;
      list.filled = false;
      RaiseRuntimeError(kErrNoMemory);
      return;
    }
    std::memset(item.values, 0, sizeof item.values);
    std::memset(item.floats, 0, sizeof item.floats);
  }
  // A name with force feedback marks every item of that name, as the list is by name.
  for (const pin::ControllerInfo& c : found) {
    if (!c.forceFeedback) continue;
    for (int i = 0; i < count; ++i)
      if (found[std::size_t(i)].name == c.name) list.items[i].values[0] = 1;
  }
  list.count = count;
  list.filled = true;
}

void SetControlDevice(const char* name) { SetControlDevice(name, 0); }

void SetControlDevice(const char* name, int index) {
  input::JoystickState& s = input::joystickState();
  s.nameFilter = name ? name : "";
  s.indexFilter = index;
  if (!input::chooseJoystick()) RaiseRuntimeError(kErrNoController);
}

char* ControlDevice(char* oldString) {
  CoreData* core = input::inputState().core;
  void (*allocate)(char**, unsigned) = core && core->AllocString ? core->AllocString : AllocString;
  if (oldString) allocate(&oldString, 0);
  const std::string& name = input::joystickState().productName;
  char* out = nullptr;
  allocate(&out, unsigned(name.size() + 1));
  if (!out) {
    RaiseRuntimeError(kErrNoMemory);
    return nullptr;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return out;
}

}  // namespace vexlor
