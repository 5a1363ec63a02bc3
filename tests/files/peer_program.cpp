// A second program for the tests of programs and file maps: started by the engine's own
// commands, or started by the tests to share file maps with them.
//   peer record FILE [ARGS...]     writes its id, working folder and every argument to FILE,
//                                  one per line, then ends
//   peer wait FILE MS              writes its id to FILE, then sleeps MS milliseconds
//   peer map-read NAME             prints the block's value and string, one per line
//   peer map-write NAME VALUE TEXT writes both into the block, then ends
//   peer map-hold NAME             uses the block, prints "holding", and sleeps until killed
// Named "xdg-open" (a link to it), it records its arguments to $VEXLOR_PEER_RECORD.
// Files are written whole under another name first and then renamed, so a test that sees
// the file sees all of it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vexlor.h"

namespace {

void writeWhole(const std::string& path, const std::string& text) {
  const std::string temp = path + ".part";
  if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::rename(temp.c_str(), path.c_str());
  }
}

std::string here() {
  char buffer[4096] = {};
  return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

int record(const std::string& path, int argc, char** argv, int first) {
  std::string text = std::to_string(::getpid()) + "\n" + here() + "\n";
  for (int i = first; i < argc; ++i) text += std::string(argv[i]) + "\n";
  writeWhole(path, text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vexlor;
  const char* slash = std::strrchr(argv[0], '/');
  if (std::strcmp(slash ? slash + 1 : argv[0], "xdg-open") == 0) {
    const char* out = std::getenv("VEXLOR_PEER_RECORD");
    return out ? record(out, argc, argv, 1) : 1;
  }
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  if (mode == "record") return record(argv[2], argc, argv, 3);
  if (mode == "wait" && argc == 4) {
    writeWhole(argv[2], std::to_string(::getpid()) + "\n");
    ::usleep(static_cast<useconds_t>(std::atoi(argv[3])) * 1000u);
    return 0;
  }
  if (mode == "map-read") {
    char* text = FilemapString(nullptr, argv[2]);
    std::printf("%d\n%s\n", FilemapValue(argv[2]), text ? text : "");
    FreeString(text);
    return 0;
  }
  if (mode == "map-write" && argc == 5) {
    WriteFilemapValue(argv[2], std::atoi(argv[3]));
    WriteFilemapString(argv[2], argv[4]);
    return 0;
  }
  if (mode == "map-hold") {
    FilemapValue(argv[2]);
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;) ::pause();
  }
  return 2;
}
