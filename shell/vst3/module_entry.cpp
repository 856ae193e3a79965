// Module entry and exit with a nesting count, and the module's location through dladdr.
#include "module_entry.h"

#include <dlfcn.h>

#include <cstdlib>

#include <mutex>

namespace {

std::mutex gModuleMutex;
int gEntryCount = 0;
void* gModuleHandle = nullptr;

bool enter(void* handle) try {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (gEntryCount++ == 0) gModuleHandle = handle;
  return true;
} catch (...) {
  return false;
}

bool leave() try {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (gEntryCount == 0) return false;  // exit without entry
  if (--gEntryCount == 0) gModuleHandle = nullptr;
  return true;
} catch (...) {
  return false;
}

// Removes the last path component; empty when nothing is left.
std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return std::string();
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

extern "C" {
bool ModuleEntry(void* sharedLibraryHandle) { return enter(sharedLibraryHandle); }
bool ModuleExit() { return leave(); }
bool bundleEntry(void* sharedLibraryHandle) { return enter(sharedLibraryHandle); }
bool bundleExit() { return leave(); }
}

namespace tarnu::vst3 {

void* moduleHandle() {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  return gModuleHandle;
}

std::string moduleBinaryPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&moduleBinaryPath), &info) == 0 || !info.dli_fname)
    return std::string();
  char resolved[4096];
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

std::string bundlePathForBinary(const std::string& binaryPath) {
  // <bundle>.vst3/Contents/<arch>/<name>.so
  const std::string archDir = parentOf(binaryPath);
  const std::string contents = parentOf(archDir);
  if (lastComponent(contents) != "Contents") return std::string();
  const std::string bundle = parentOf(contents);
  const std::string name = lastComponent(bundle);
  if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".vst3") != 0) return std::string();
  return bundle;
}

std::string bundlePath() { return bundlePathForBinary(moduleBinaryPath()); }

std::string bundleResourcesPath() {
  const std::string bundle = bundlePath();
  return bundle.empty() ? bundle : bundle + "/Contents/Resources";
}

}  // namespace tarnu::vst3
