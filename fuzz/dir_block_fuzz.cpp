// Arbitrary bytes as a folder block, read through a file slot into a fresh folder.
// Whatever the block names, nothing may appear beside that folder; and what was extracted,
// packed again and extracted into a second folder, must come out the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/core_data.h"
#include "vexlor/files.h"

namespace {

namespace fs = std::filesystem;

int errorCell = 0;

// The fuzzer's own paths are relative to where it was started, so the work happens in a
// folder named by absolute paths rather than by changing into it.
fs::path sandbox;
std::string in(const char* name) { return (sandbox / name).string(); }

using Tree = std::map<std::string, std::string>;

Tree treeOf(const fs::path& root) {
  Tree out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (e.is_symlink()) {
      out[rel] = "<link>";
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      out[rel] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else if (e.is_directory()) {
      out[rel + "/"] = "";
    }
  }
  return out;
}

// Folders only exist in a block through the files in them.
Tree filesOnly(Tree tree) {
  for (auto it = tree.begin(); it != tree.end();)
    it = !it->first.empty() && it->first.back() == '/' ? tree.erase(it) : std::next(it);
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vexlor_dir_block_fuzz_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  sandbox = pattern;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(sandbox, ec);
  });
  vexlor::FillCoreData();
  vexlor::SetErrorHandler(&errorCell);
  vexlor::ModuleLink& files = vexlor::GetLinkTable().file;
  files.Constructor(0, 0, 0, 0);
  files.SetErrorHandler(&errorCell);
  files.PassCoreData(vexlor::GetCoreData());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(in("input.dat"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  vexlor::OpenToRead(1, in("input.dat").c_str());
  vexlor::ReadDirBlock(1, in("target").c_str());
  vexlor::CloseFile(1);

  std::error_code ec;
  for (const auto& e : fs::directory_iterator(sandbox, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "input.dat" && name != "target") __builtin_trap();  // written outside
  }

  const Tree extracted = treeOf(in("target"));
  for (const auto& [path, contents] : extracted)
    if (contents == "<link>") __builtin_trap();  // blocks hold files, never links

  vexlor::OpenToWrite(2, in("again.dat").c_str());
  vexlor::WriteDirBlock(2, in("target").c_str());
  vexlor::CloseFile(2);
  vexlor::OpenToRead(3, in("again.dat").c_str());
  vexlor::ReadDirBlock(3, in("copy").c_str());
  vexlor::CloseFile(3);
  if (filesOnly(treeOf(in("copy"))) != filesOnly(extracted)) __builtin_trap();

  fs::remove_all(in("target"), ec);
  fs::remove_all(in("copy"), ec);
  fs::remove(in("again.dat"), ec);
  errorCell = 0;
  return 0;
}
