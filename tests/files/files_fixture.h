// The file and memory-block modules wired as start-up wires them, without a window or a
// device, working in a fresh folder of their own (the current folder during the test).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/core_data.h"
#include "core/media_hooks.h"
#include "vexlor/files.h"
#include "vexlor/memblock.h"

namespace vexlor::testing {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    home = fs::current_path();
    dir = fs::temp_directory_path() /
          ("vexlor_files_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(dir);
    fs::current_path(dir);
    FillCoreData();
    CoreData* core = GetCoreData();
    core->AllocString = AllocString;
    core->ResolveMediaPath = ResolveMediaPath;
    core->UnlockMediaFile = UnlockMediaFile;
    core->RelockMediaFile = RelockMediaFile;
    SetErrorHandler(&errorCell);
    startModules();
  }

  void TearDown() override {
    stopModules();
    SetErrorHandler(nullptr);
    fs::current_path(home);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // The two modules' lifecycle, in start-up order (files, then memory blocks). Entries
  // put into the link table before this are what the modules collect.
  static void startModules() {
    LinkTable& t = GetLinkTable();
    for (ModuleLink* m : {&t.file, &t.memblock.life}) {
      m->Constructor(0, 0, 0, 0);
      m->SetErrorHandler(GetErrorCell());
      m->PassCoreData(GetCoreData());
    }
  }
  static void stopModules() {
    LinkTable& t = GetLinkTable();
    t.memblock.life.Destructor();
    t.file.Destructor();
  }

  // Takes the error cell's code and clears it.
  int takeError() {
    const int code = errorCell;
    errorCell = 0;
    return code;
  }

  static void writeFile(const fs::path& path, const Bytes& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  static void writeFile(const fs::path& path, const std::string& text) {
    writeFile(path, Bytes(text.begin(), text.end()));
  }
  static Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  }
  static void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
  }

  // A block's bytes as the program sees them.
  static Bytes blockBytes(int block) {
    Bytes out;
    const int size = GetMemoryBlockSize(block);
    for (int i = 0; i < size; ++i) out.push_back(std::uint8_t(MemoryBlockByte(block, i)));
    return out;
  }
  // A new block holding bytes.
  static void makeBlock(int block, const Bytes& bytes) {
    if (MemoryBlockExist(block)) DeleteMemoryBlock(block);
    MakeMemoryBlock(block, int(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
      WriteMemoryBlockByte(block, int(i), int(bytes[i]));
  }

  fs::path home;
  fs::path dir;
  int errorCell = 0;
};

}  // namespace vexlor::testing
