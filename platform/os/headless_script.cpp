// The headless backend's script: timed keys, typing, mouse moves and buttons, pictures of
// the window and a close, so a program can be played and looked at without a display.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/os/internal.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace vexlor::platform::os {

namespace {

using detail::PacedTyping;
using detail::ScriptAction;
using detail::state;

std::string lower(std::string text) {
  // Characters go through unsigned char, because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct KeyName {
  const char* name;
  std::uint16_t key;
};

// Names are matched after lower-casing. "enter" and "return" both give Return. Letters, digits and
// F keys are handled in scriptKey.
constexpr KeyName kKeyNames[] = {
    {"left", vk::kLeft},          {"right", vk::kRight},
    {"up", vk::kUp},              {"down", vk::kDown},
    {"space", vk::kSpace},        {"return", vk::kReturn},
    {"enter", vk::kReturn},       {"escape", vk::kEscape},
    {"tab", vk::kTab},            {"backspace", vk::kBack},
    {"shift", vk::kShift},        {"leftshift", vk::kLeftShift},
    {"rightshift", vk::kRightShift}, {"control", vk::kControl},
    {"leftcontrol", vk::kLeftControl}, {"rightcontrol", vk::kRightControl},
    {"alt", vk::kMenu},           {"leftalt", vk::kLeftMenu},
    {"rightalt", vk::kRightMenu}, {"home", vk::kHome},
    {"end", vk::kEnd},            {"pageup", vk::kPrior},
    {"pagedown", vk::kNext},      {"insert", vk::kInsert},
    {"delete", vk::kDelete},
};

// Splits the script into its commands, each with the line it came from. A semicolon ends
// a command as a line end does, except when written "\;"; a '#' where a command starts
// makes the rest of the line a comment.
std::vector<std::pair<int, std::string>> commands(const std::string& text) {
  // "100 down a; 200 up a\n# note\n300 type x\;y" gives (1, "100 down a"), (1, "200 up a") and (3,
  // "300 type x\;y"). The escaped semicolon keeps its backslash for unescape. Each command loses
  // its leading blanks and any trailing '\r', and blank commands are dropped.
  std::vector<std::pair<int, std::string>> out;
  std::string current;
  int line = 1;
  auto finish = [&] {
    if (!current.empty() && current.back() == '\r') current.pop_back();
    const auto first = current.find_first_not_of(" \t");
    if (first != std::string::npos) out.emplace_back(line, current.substr(first));
    current.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A '#' starts a comment only while the command so far is blank. The newline is left for the
    // next turn, so the line count still advances.
    if (c == '#' && current.find_first_not_of(" \t") == std::string::npos) {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      current.clear();
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == ';') {
      current += "\\;";
      ++i;
    } else if (c == ';') {
      finish();
    } else if (c == '\n') {
      finish();
      ++line;
    } else {
      current += c;
    }
  }
  finish();
  return out;
}

// The typed text of a type action: "\n" Return, "\;" a semicolon, "\\" a backslash.
bool unescape(const std::string& text, std::string& out) {
  // "a\;b" gives "a;b". A trailing lone backslash, or any other escape, fails the whole text.
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case ';': out += ';'; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

// The indices follow the button order of headless::mouseButton.
int buttonIndex(const std::string& name) {
  const std::string n = lower(name);
  if (n == "left") return 0;
  if (n == "right") return 1;
  if (n == "middle") return 2;
  return -1;
}

bool parseAction(const std::string& command, ScriptAction& action, std::string& error) {
  std::istringstream in(command);
  std::string time, word;
  in >> time >> word;
  // At most nine digits, so the value fits in 32 bits.
  if (time.empty() || time.find_first_not_of("0123456789") != std::string::npos ||
      time.size() > 9) {
    error = "a time in milliseconds comes first";
    return false;
  }
  action.time = std::uint32_t(std::strtoul(time.c_str(), nullptr, 10));
  // What follows the word, less the space that separates them.
  std::string rest;
  std::getline(in, rest);
  // Only the one separating blank is removed, so typed text keeps the rest. In "500 type  hi ",
  // the text is " hi ". The other actions use the trimmed copy.
  if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
  std::string trimmed = rest;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
    trimmed.pop_back();
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
    trimmed.erase(0, 1);

  const std::string w = lower(word);
  if (w == "down" || w == "up") {
    action.kind = w == "down" ? ScriptAction::Kind::KeyDown : ScriptAction::Kind::KeyUp;
    action.key = headless::scriptKey(trimmed);
    if (!action.key) {
      error = "no key is called \"" + trimmed + "\"";
      return false;
    }
  } else if (w == "type") {
    action.kind = ScriptAction::Kind::Type;
    if (!unescape(rest, action.text)) {
      error = "a backslash in typed text is \\n, \\; or \\\\";
      return false;
    }
  } else if (w == "mouse") {
    action.kind = ScriptAction::Kind::MouseMove;
    std::istringstream xy(trimmed);
    std::string extra;
    // Exactly two integers are accepted. Anything after them fails.
    if (!(xy >> action.x >> action.y) || (xy >> extra)) {
      error = "mouse takes a client position: mouse X Y";
      return false;
    }
  } else if (w == "press" || w == "release") {
    action.kind = w == "press" ? ScriptAction::Kind::ButtonDown : ScriptAction::Kind::ButtonUp;
    const int button = buttonIndex(trimmed);
    if (button < 0) {
      error = "a mouse button is left, right or middle";
      return false;
    }
    action.key = std::uint16_t(button);
  } else if (w == "shot") {
    action.kind = ScriptAction::Kind::Shot;
    action.text = trimmed;
    if (action.text.empty()) {
      error = "shot names the file to write";
      return false;
    }
  } else if (w == "quit") {
    action.kind = ScriptAction::Kind::Quit;
    if (!trimmed.empty()) {
      error = "quit takes nothing more";
      return false;
    }
  } else {
    error = word.empty() ? "an action follows the time"
                         : "\"" + word + "\" is not an action (down, up, type, mouse, press, "
                                         "release, shot, quit)";
    return false;
  }
  return true;
}

// Times may repeat but must not decrease. On any error the output is emptied and the message names
// the source line.
bool parseScript(const std::string& text, std::vector<ScriptAction>& out, std::string& error) {
  out.clear();
  for (const auto& [line, command] : commands(text)) {
    ScriptAction action;
    std::string why;
    if (!parseAction(command, action, why)) {
      error = "line " + std::to_string(line) + ": " + why + " (\"" + command + "\")";
      out.clear();
      return false;
    }
    if (!out.empty() && action.time < out.back().time) {
      error = "line " + std::to_string(line) + ": times must not go back (\"" + command + "\")";
      out.clear();
      return false;
    }
    out.push_back(std::move(action));
  }
  return true;
}

// Action times count from the tick read here. Any text still being typed is discarded.
void takeScript(std::vector<ScriptAction> actions) {
  auto& s = state();
  s.scriptTaken = true;
  s.script = std::move(actions);
  s.scriptNext = 0;
  s.scriptStart = tickCount();
  s.scriptTyping = {};
  s.scriptTyped.clear();
  s.scriptTypedNext = 0;
}

void readScriptFromEnvironment() {
  auto& s = state();
  // Marked as taken even when the variable is unset, so the environment is read only once. A value
  // starting with '@' names a file to read the script from.
  s.scriptTaken = true;
  const char* env = std::getenv("VEXLOR_SCRIPT");
  if (!env || !*env) return;
  std::string text = env;
  if (text[0] == '@') {
    std::ifstream file(text.substr(1), std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) {
      std::fprintf(stderr, "vexlor: VEXLOR_SCRIPT: cannot read %s\n", text.c_str() + 1);
      // scriptFailed makes runScript close the target window as soon as one exists.
      s.scriptFailed = true;
      return;
    }
    text = bytes.str();
  }
  std::vector<ScriptAction> actions;
  std::string error;
  if (!parseScript(text, actions, error)) {
    std::fprintf(stderr, "vexlor: VEXLOR_SCRIPT %s\n", error.c_str());
    s.scriptFailed = true;
    return;
  }
  takeScript(std::move(actions));
}

void savePicture(WindowHandle window, const std::string& file) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  if (!lastFrame(window, pixels, width, height) || width <= 0 || height <= 0) {
    std::fprintf(stderr, "vexlor: script: no frame to save as %s\n", file.c_str());
    return;
  }
  // Drops the alpha byte: each 0x..RRGGBB pixel becomes three bytes, and rows are width*3 bytes
  // long.
  std::vector<unsigned char> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgb[i * 3 + 0] = static_cast<unsigned char>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<unsigned char>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<unsigned char>(pixels[i]);
  }
  if (!stbi_write_png(file.c_str(), width, height, 3, rgb.data(), width * 3))
    std::fprintf(stderr, "vexlor: script: cannot write %s\n", file.c_str());
}

void perform(const ScriptAction& action, WindowHandle target) {
  using Kind = ScriptAction::Kind;
  switch (action.kind) {
    case Kind::KeyDown: headless::keyDown(action.key, target); break;
    case Kind::KeyUp: headless::keyUp(action.key, target); break;
    case Kind::Type: break;  // typed at a person's pace by runScript
    case Kind::MouseMove: headless::mouseMove(action.x, action.y, target); break;
    case Kind::ButtonDown: headless::mouseButton(action.key, true, target); break;
    case Kind::ButtonUp: headless::mouseButton(action.key, false, target); break;
    case Kind::Shot: savePicture(target, action.text); break;
    case Kind::Quit: headless::close(target); break;
  }
}

}  // namespace

namespace detail {

void runScript() {
  auto& s = state();
  if (!s.scriptTaken) readScriptFromEnvironment();
  // The script is still read while input is held, so a bad script reports its error early.
  if (s.terminalHeld) return;  // the engine is starting up
  const WindowHandle target = inputTarget();
  if (!target) return;
  if (s.scriptFailed) {
    s.scriptFailed = false;
    headless::close(target);
    return;
  }
  // Times are compared by unsigned subtraction from the start tick, which stays correct across a
  // 32-bit wrap.
  const std::uint32_t now = tickCount();
  PacedTyping& typing = s.scriptTyping;
  for (;;) {
    // Text being typed goes one step per pass, and the actions after it wait for it.
    if (typing.keyUpPending || s.scriptTypedNext < s.scriptTyped.size()) {
      // "type ab" takes four passes: a pressed, a released, b pressed, b released. Later actions
      // then run as soon as they are due, even if typing made them late.
      if (typing.busy() || typing.releasePendingKey()) return;
      typing.typeByte(target, static_cast<unsigned char>(s.scriptTyped[s.scriptTypedNext++]));
      return;
    }
    // Every action that is due runs in this same pass, until one starts typing.
    if (s.scriptNext == s.script.size() || now - s.scriptStart < s.script[s.scriptNext].time)
      return;
    // Copied: an action may run the pump (a window procedure answering a close), which
    // comes back here.
    const ScriptAction action = s.script[s.scriptNext++];
    if (action.kind == ScriptAction::Kind::Type) {
      s.scriptTyped = action.text;
      s.scriptTypedNext = 0;
    } else {
      perform(action, target);
    }
  }
}

}  // namespace detail

namespace headless {

bool setScript(const std::string& text, std::string& error) {
  std::vector<ScriptAction> actions;
  if (!parseScript(text, actions, error)) {
    // A bad script replaces the old one with an empty one, so the old actions stop.
    takeScript({});
    return false;
  }
  state().scriptFailed = false;
  takeScript(std::move(actions));
  return true;
}

// Returns 0 for a name it does not know. "f" alone is the letter F, "f07" is F7, and "f0" or "f25"
// give 0.
std::uint16_t scriptKey(const std::string& name) {
  const std::string n = lower(name);
  if (n.size() == 1 && std::isalpha(static_cast<unsigned char>(n[0])))
    return std::uint16_t(vk::kA + (n[0] - 'a'));
  if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0])))
    return std::uint16_t(vk::k0 + (n[0] - '0'));
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f' &&
      n.find_first_not_of("0123456789", 1) == std::string::npos) {
    const int number = std::atoi(n.c_str() + 1);
    if (number >= 1 && number <= 24) return std::uint16_t(vk::kF1 + number - 1);
    return 0;
  }
  for (const KeyName& k : kKeyNames)
    if (n == k.name) return k.key;
  return 0;
}

}  // namespace headless

}  // namespace vexlor::platform::os
