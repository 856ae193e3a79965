// Closing the plug-in while a hosted download waits for a slow name lookup: the host's thread does
// not wait for the lookup, unloading the module is quick, and the lookup ending afterwards harms
// nothing. The lookup is this executable's own getaddrinfo, which the module's libcurl calls in
// place of the C library's.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <netdb.h>

#include "child_run.h"
#include "host/host_application.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "scratch_folder.h"

namespace {

constexpr const char* kSlowHost = "slow-lookup.invalid";
constexpr std::chrono::seconds kLookupTime{6};
// Far below the lookup's time, however loaded the machine: a close that waited would take it all.
constexpr double kShortWait = 3;

std::atomic<bool> lookupStarted{false};

}  // namespace

// The lookup of kSlowHost takes kLookupTime and finds nothing; every other goes to the C library.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node != nullptr && std::strcmp(node, kSlowHost) == 0) {
    lookupStarted.store(true);
    std::this_thread::sleep_for(kLookupTime);
    return EAI_NONAME;
  }
  return next(node, service, hints, result);
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(SlowLookup, ClosingThePluginDuringALookupNeitherWaitsNorLeavesCodeRunning) {
  const tarnu::test::ScratchFolder home{"tarnu-slow-lookup-"};
  // The hosted download caches under the user's data folder; keep it inside the test's own folder.
  const tarnu::test::DataHome dataHome{home.path()};

  const tarnu::test::ChildRun run = tarnu::test::runInChild(
      [] {
        tarnu::host::Module module;
        tarnu::host::HostApplication host;
        tarnu::host::PluginInstance instance;
        if (!module.open(TARNU_BUNDLE_PATH) || !instance.open(module, host))
          return std::string("the bundle did not open");
        void* library = dlopen(module.binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        using DeliverFn = std::int32_t (*)(Steinberg::FUnknown*, const char*, std::size_t);
        const auto deliver =
            reinterpret_cast<DeliverFn>(dlsym(library, "tarnuDeliverDiagnosticBridgeMessage"));
        dlclose(library);
        const std::string load =
            std::string(R"({"type":"tarnu.loadBank","source":"hosted","url":"https://)") +
            kSlowHost + R"(/pack.zip","sha256":")" + std::string(64, 'a') + "\"}";
        deliver(instance.controller(), load.data(), load.size());
        const Clock::time_point asked = Clock::now();
        while (!lookupStarted.load() && secondsSince(asked) < 10)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!lookupStarted.load()) return std::string("no lookup began");

        Clock::time_point start = Clock::now();
        instance.close();
        const double closing = secondsSince(start);
        start = Clock::now();
        module.close();
        const double unloading = secondsSince(start);
        // The lookup ends after the module is gone; whatever runs then must not be its code.
        std::this_thread::sleep_for(kLookupTime + std::chrono::seconds(1));
        return std::string(closing < kShortWait ? "closed" : "close waited") + " " +
               (unloading < kShortWait ? "unloaded" : "unload waited");
      },
      30);
  EXPECT_TRUE(run.finished) << "the process did not survive the lookup's end";
  EXPECT_EQ(run.output, "closed unloaded");
}

}  // namespace
