// Module entry points a Linux VST 3 host calls around a module's life, and where the
// module lives on disk.
#pragma once

#include <string>

#include "pluginterfaces/base/fplatform.h"

extern "C" {
// What Linux hosts call after dlopen and before dlclose; nested calls are counted.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit();
// The same pair under the names the bundle format gives them.
SMTG_EXPORT_SYMBOL bool bundleEntry(void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool bundleExit();
}

namespace tarnu::vst3 {

// The handle the host passed to the first entry call; null outside entry/exit.
void* moduleHandle();
// Absolute path of the shared object holding this code; empty when unknown.
std::string moduleBinaryPath();
// The bundle folder (<name>.vst3) when the binary sits in Contents/<arch>/ of one,
// else empty.
std::string bundlePath();
// The bundle folder around a binary path, by the same rule.
std::string bundlePathForBinary(const std::string& binaryPath);
// <bundle>/Contents/Resources, or empty when not inside a bundle.
std::string bundleResourcesPath();

}  // namespace tarnu::vst3
