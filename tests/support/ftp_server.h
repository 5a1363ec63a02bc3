// A real FTP server for the tests (pyftpdlib, run by the system's Python) serving a fresh
// folder of its own on 127.0.0.1, on a port the system picks. Stopped with the object.
#pragma once

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"

namespace vexlor::testing {

class FtpTestServer {
 public:
  static constexpr const char* kUser = "player";
  static constexpr const char* kPassword = "Tr0ub4dor-and-3";

  // False (with the server's words in log()) when it did not come up.
  bool start(bool withMlsd = true) {
    char pattern[] = "/tmp/vexlor-ftp-XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    base_ = pattern;
    std::filesystem::create_directories(root());
    std::vector<std::string> argv{"/usr/bin/python3", std::string(VEXLOR_SOURCE_DIR) +
                                  "/tests/support/ftp_server.py", root(), kUser, kPassword};
    if (!withMlsd) argv.push_back("--no-mlsd");
    if (!process_.start(argv, "", base_ + "/server.log")) return false;
    // Python starts slowly on a busy machine.
    if (!process_.waitForOutput("\n", 30000)) return false;
    const std::string& out = process_.output();
    if (out.rfind("PORT ", 0) != 0) return false;
    port_ = std::stoi(out.substr(5));
    return port_ > 0;
  }

  ~FtpTestServer() {
    process_.kill();
    if (!base_.empty()) std::filesystem::remove_all(base_);
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string root() const { return base_ + "/root"; }
  std::string scratch() const { return base_; }  // a local folder beside the served one
  void pause() { process_.signal(SIGSTOP); }
  void resume() { process_.signal(SIGCONT); }
  std::string log() const {
    std::ifstream in(base_ + "/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Bytes that differ from place to place, so a shifted or repeated block shows.
  static std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    std::uint32_t x = 2463534242u;
    for (char& c : s) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = char(x);
    }
    return s;
  }

 private:
  ChildProcess process_;
  std::string base_;
  int port_ = 0;
};

}  // namespace vexlor::testing
