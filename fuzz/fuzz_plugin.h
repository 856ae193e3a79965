// What the fuzz targets that drive the plug-in's own components share: a quiet environment (the
// bank cache in a folder of its own, no network), streams, and components made as a host makes
// them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "base/source/fobject.h"
#include "pluginterfaces/base/ibstream.h"
#include "public.sdk/source/common/memorystream.h"

namespace fuzz_plugin {

// The bank cache goes to a fresh temporary folder, and any https transfer to a closed local port,
// so no input reaches the user's files or the network.
inline void quietEnvironment() {
  // Never destroyed, so the exit handler that removes the folder can still read its name.
  static const std::string* data = [] {
    char folder[] = "/tmp/tarnu-fuzz-XXXXXX";
    const char* made = ::mkdtemp(folder);
    if (!made) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*data, ignored);
    });
    return new std::string(made);
  }();
  ::setenv("XDG_DATA_HOME", data->c_str(), 1);
  ::setenv("https_proxy", "http://127.0.0.1:9", 1);
  ::setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);
}

// A stream holding `size` bytes at `data`, read from its start.
inline Steinberg::IPtr<Steinberg::MemoryStream> streamOf(const void* data, size_t size) {
  auto stream = Steinberg::owned(new Steinberg::MemoryStream);
  Steinberg::int32 written = 0;
  stream->write(const_cast<void*>(data), static_cast<Steinberg::int32>(size), &written);
  stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
  return stream;
}

inline std::string textOf(Steinberg::MemoryStream& stream) {
  return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}

}  // namespace fuzz_plugin
