// Test helpers for the hosted-bank tests: a fresh user data folder per test, and a throwaway https
// server on 127.0.0.1 that serves the committed archives and stops by itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/scratch_folder.h"
#include "banks/sha256_hex.h"
#include "platform/files.h"

namespace tarnu::test {

namespace fs = std::filesystem;

inline const std::string kHostedFixtures = std::string(TARNU_BANK_FIXTURES) + "/hosted";

inline std::string fixtureDigest(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!platform::readWholeFile(kHostedFixtures + "/" + name, bytes))
    return "<unreadable " + name + ">";
  return sha256Hex(bytes.data(), bytes.size());
}

// Every path below `folder`, relative to it, sorted.
inline std::vector<std::string> treeOf(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    out.push_back(fs::relative(it->path(), folder).string());
  std::sort(out.begin(), out.end());
  return out;
}

// A temporary folder of its own, with XDG_DATA_HOME pointing into it while it lives.
class TempHome {
 public:
  std::string path() const { return folder_.path().string(); }
  std::string data() const { return (folder_.path() / "data").string(); }
  std::string cacheRoot() const { return data() + "/Tarnu/banks"; }

 private:
  ScratchFolder folder_{"tarnu-home-"};
  DataHome dataHome_{data()};
};

// https on 127.0.0.1 with a certificate made at start; serves the committed archives, and the files
// of `extra` when given. Stopped when this object goes, and by itself after a minute in any case.
class LoopbackHttpsServer {
 public:
  explicit LoopbackHttpsServer(const std::string& work, const std::string& extra = "")
      : work_(work) {
    fs::create_directories(work_);
    const std::string script = kHostedFixtures + "/https_server.py";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("python3", "python3", script.c_str(), work_.c_str(), kHostedFixtures.c_str(), "60",
               extra.empty() ? static_cast<char*>(nullptr) : extra.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; pid_ > 0 && i < 300 && port_.empty(); ++i) {
      std::ifstream in(work_ + "/port");
      if (!(in >> port_)) port_.clear();
      if (port_.empty()) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;  // it ended without listening
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  ~LoopbackHttpsServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool running() const { return !port_.empty(); }
  std::string authority() const { return work_ + "/cert.pem"; }
  std::string url(const std::string& name, const std::string& scheme = "https") const {
    return scheme + "://127.0.0.1:" + port_ + "/" + name;
  }
  int requests() const {
    std::ifstream in(work_ + "/requests");
    int n = 0;
    in >> n;
    return n;
  }

 private:
  std::string work_;
  std::string port_;
  pid_t pid_ = -1;
};

}  // namespace tarnu::test
