// A folder of a test's own under the test temporary directory, and the user data folder pointed at
// one while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace tarnu::test {

// An empty folder named `prefix`, a random number and a count, removed with everything in it when
// this goes. CTest runs the cases in parallel processes, and other checkouts on the machine may run
// the same cases at the same time: the random part keeps their folders apart, the count keeps apart
// those of one process.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::path(::testing::TempDir()) /
            (prefix + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// While this lives, XDG_DATA_HOME names `folder`: what the code under test keeps in the user's data
// folder (the bank cache) goes where the test says. Unset when it goes.
class DataHome {
 public:
  explicit DataHome(const std::filesystem::path& folder) {
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHome() { ::unsetenv("XDG_DATA_HOME"); }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;
};

}  // namespace tarnu::test
