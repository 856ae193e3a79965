// Hostile hosted packs, each made or served here: zip bombs past the size and entry limits, an
// endless body, an announced terabyte and a server that trickles. Each ends by itself within
// seconds, in bounded memory, with nothing left in the user's data folder; and the bank control
// never waits for the network on its caller's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../support/child_run.h"
#include "banks/bank_control.h"
#include "banks/hosted_bank_download.h"
#include "documents/bridge_message.h"
#include "hosted_test_support.h"
#include "platform/https_fetch.h"
#include "platform/unzip.h"

namespace tarnu {
namespace {

using namespace tarnu::test;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A trickled transfer lasts the loopback server's minute. A call that must not wait for the network
// returns well within this, however loaded the machine; one that waited would take the minute.
constexpr double kLongBeforeTheTransferEnds = 10;

const std::vector<std::string> kEmptyCache = {"Tarnu", "Tarnu/banks"};

// Writes a zip at `path` with python's zipfile: `entries` empty files, then one file of `bytes`
// deflated zeros when `bytes` is not 0.
bool makeZip(const std::string& path, uint64_t bytes, uint64_t entries) {
  static const char kScript[] =
      "import sys, zipfile\n"
      "path, size, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
      "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
      "    for i in range(count):\n"
      "        z.writestr('f%d' % i, b'')\n"
      "    if size:\n"
      "        with z.open('bank.json', 'w', force_zip64=True) as f:\n"
      "            block = bytes(1 << 20)\n"
      "            while size:\n"
      "                n = min(size, len(block)); f.write(block[:n]); size -= n\n";
  ::setenv("TARNU_ZIP_SCRIPT", kScript, 1);
  return std::system(("python3 -c \"$TARNU_ZIP_SCRIPT\" '" + path + "' " + std::to_string(bytes) +
                      " " + std::to_string(entries))
                         .c_str()) == 0;
}

// A zip of one stored bank.json of 2 bytes whose headers declare 200 MiB.
bool makeLyingZip(const std::string& path) {
  static const char kScript[] =
      "import io, struct, sys, zipfile\n"
      "b = io.BytesIO()\n"
      "with zipfile.ZipFile(b, 'w', zipfile.ZIP_STORED) as z:\n"
      "    z.writestr('bank.json', b'{}')\n"
      "d = bytearray(b.getvalue())\n"
      "d[22:26] = struct.pack('<I', 200 << 20)\n"
      "c = d.find(b'PK\\x01\\x02')\n"
      "d[c + 24:c + 28] = struct.pack('<I', 200 << 20)\n"
      "open(sys.argv[1], 'wb').write(d)\n";
  ::setenv("TARNU_ZIP_SCRIPT", kScript, 1);
  return std::system(("python3 -c \"$TARNU_ZIP_SCRIPT\" '" + path + "'").c_str()) == 0;
}

// A zip whose first entry is a link named "." (the target folder itself) to "e", then a file
// written through it.
bool makeDotLinkZip(const std::string& path) {
  static const char kScript[] =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    link = zipfile.ZipInfo('.')\n"
      "    link.external_attr = 0o120777 << 16\n"
      "    z.writestr(link, 'e')\n"
      "    z.writestr('x', 'escaped')\n";
  ::setenv("TARNU_ZIP_SCRIPT", kScript, 1);
  return std::system(("python3 -c \"$TARNU_ZIP_SCRIPT\" '" + path + "'").c_str()) == 0;
}

std::string digestOf(const std::string& path) {
  std::vector<uint8_t> bytes;
  return platform::readWholeFile(path, bytes) ? sha256Hex(bytes.data(), bytes.size())
                                              : std::string();
}

TEST(HostileUnzip, DeclaredSizesDoNotStretchTheFiles) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 makes the archive";
  TempHome home;
  const std::string archive = home.path() + "/lying.zip";
  const std::string target = home.path() + "/target";
  fs::create_directories(target);
  ASSERT_TRUE(makeLyingZip(archive));
  std::string error;
  const platform::UnzipLimits limits{kHostedUnpackedMaxBytes, kHostedUnpackedMaxEntries, nullptr};
  platform::unzipArchive(archive, target, limits, error);
  // Unpacked or refused, the file is never longer than what the archive held.
  if (fs::exists(target + "/bank.json")) {
    EXPECT_LE(fs::file_size(target + "/bank.json"), 2u);
  }
}

TEST(HostileUnzip, AnEntryStandingForTheTargetItselfIsRefused) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 makes the archive";
  TempHome home;
  const std::string archive = home.path() + "/dot.zip";
  const std::string box = home.path() + "/box";
  fs::create_directories(box + "/target");
  ASSERT_TRUE(makeDotLinkZip(archive));
  std::string error;
  const platform::UnzipLimits limits{kHostedUnpackedMaxBytes, kHostedUnpackedMaxEntries, nullptr};
  EXPECT_EQ(platform::unzipArchive(archive, box + "/target", limits, error),
            platform::UnzipResult::unreadable);
  EXPECT_EQ(error, "entry \".\" names no file of its own");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(box + "/target")))
      << "the target folder was replaced";
  EXPECT_EQ(treeOf(box), std::vector<std::string>{"target"});
}

class HostileHosted : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v python3 >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1") !=
        0)
      GTEST_SKIP() << "python3 and openssl are needed for the loopback https server";
    ASSERT_TRUE(server.running()) << "the loopback https server did not start";
    platform::setHttpsTrustedAuthoritiesForTesting(server.authority());
  }
  void TearDown() override { platform::setHttpsTrustedAuthoritiesForTesting(""); }

  // fetchHostedBank in a child: its error text, or "ok".
  ChildRun fetchInChild(const std::string& name, const std::string& pin) {
    const std::string url = server.url(name);
    return runInChild(
        [&] {
          std::string path, error;
          return fetchHostedBank(url, pin, path, error) ? std::string("ok") : error;
        },
        30);
  }

  TempHome home;
  std::string made = (fs::create_directories(home.path() + "/made"), home.path() + "/made");
  LoopbackHttpsServer server{home.path() + "/server", made};
};

TEST_F(HostileHosted, ArchivesPastTheUnpackLimitsAreRefusedWhole) {
  const struct {
    const char* name;
    uint64_t bytes, entries;
    std::string error;
  } bombs[] = {
      {"size-bomb.zip", kHostedUnpackedMaxBytes + (1u << 20), 0,
       "the archive unpacks to more than " + std::to_string(kHostedUnpackedMaxBytes) + " bytes"},
      {"entry-bomb.zip", 0, kHostedUnpackedMaxEntries + 1,
       "the archive holds more than " + std::to_string(kHostedUnpackedMaxEntries) + " entries"},
  };
  const long baseline = runInChild([] { return std::string(); }, 10).peakKiB;
  for (const auto& bomb : bombs) {
    SCOPED_TRACE(bomb.name);
    ASSERT_TRUE(makeZip(made + "/" + bomb.name, bomb.bytes, bomb.entries));
    const ChildRun run = fetchInChild(bomb.name, digestOf(made + "/" + bomb.name));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, bomb.error);
    EXPECT_LT(run.seconds, 15);
    EXPECT_LT(run.peakKiB - baseline, 64 * 1024 * kMemoryBoundScale);
    EXPECT_EQ(treeOf(home.data()), kEmptyCache);
  }
}

TEST_F(HostileHosted, BodiesPastTheArchiveCapEndTheTransfer) {
  const std::string capped =
      "the response is larger than " + std::to_string(kHostedArchiveMaxBytes) + " bytes";
  const long baseline = runInChild([] { return std::string(); }, 10).peakKiB;
  for (const char* name : {"endless", "huge-length"}) {
    SCOPED_TRACE(name);
    const ChildRun run = fetchInChild(name, std::string(64, 'a'));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, capped);
    EXPECT_LT(run.seconds, 15);
    // The body is held until the cap; a vector's growth may briefly hold half of it twice.
    EXPECT_LT(run.peakKiB - baseline,
              static_cast<long>(kHostedArchiveMaxBytes * 2 / 1024) * kMemoryBoundScale);
    EXPECT_EQ(treeOf(home.data()), kEmptyCache);
  }
}

// Records what the bank control hands its host.
struct QuietHost : BankControlHost {
  std::vector<std::string> sent;
  std::vector<std::string> requestedPaths;
  void sendBankJson(const std::string& json) override { sent.push_back(json); }
  void editParam(uint32_t, double) override {}
  double readParam(uint32_t) const override { return 0; }
  void requestRuntimeBank(const std::string&, const std::string& path, const std::string&,
                          const std::string&) override {
    requestedPaths.push_back(path);
  }
  bool applyPadOverrides(const SamplerPadOverrides&) override { return false; }
  bool pickFolder(std::string&, std::string&) override { return false; }
  void notePresetSelected(const std::string&, const std::string&) override {}
};

class HostedBankControl : public HostileHosted {
 protected:
  // Offers "tarnu.loadBank" for a hosted pack; the seconds the call took.
  double load(const std::string& name, const std::string& pin) {
    const std::string json = R"({"type":"tarnu.loadBank","source":"hosted","url":")" +
                             server.url(name) + R"(","sha256":")" + pin + "\"}";
    BridgeMessage message;
    EXPECT_TRUE(parseBridgeMessage(json.data(), json.size(), message));
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(control.handleMessage(message));
    return secondsSince(start);
  }
  // Ticks as the controller's timer would until the download has ended.
  void tickUntilDone() {
    const Clock::time_point start = Clock::now();
    while (control.isDownloading() && secondsSince(start) < 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      control.pollHostedDownload();
    }
    EXPECT_FALSE(control.isDownloading());
  }

  QuietHost host;
  BankControl control{&host};
};

TEST_F(HostedBankControl, DownloadRunsOffTheCallersThreadAndIsReportedOnATick) {
  const std::string pin = fixtureDigest("flat.zip");
  EXPECT_LT(load("flat.zip", pin), kLongBeforeTheTransferEnds);
  EXPECT_TRUE(host.sent.empty());
  tickUntilDone();
  EXPECT_EQ(host.requestedPaths, std::vector<std::string>{home.cacheRoot() + "/" + pin});
  EXPECT_EQ(control.requestLocator(), server.url("flat.zip"));

  EXPECT_LT(load("missing.zip", std::string(64, 'b')), kLongBeforeTheTransferEnds);
  tickUntilDone();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_NE(host.sent[0].find("\"error\":{\"code\":\"bank-fetch-failed\",\"requestedId\":\"" +
                              server.url("missing.zip") + "\"}"),
            std::string::npos)
      << host.sent[0];
}

TEST_F(HostedBankControl, TrickleIsEndedByCancelOrANewerRequest) {
  EXPECT_LT(load("trickle", std::string(64, 'c')), kLongBeforeTheTransferEnds);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  control.pollHostedDownload();
  EXPECT_TRUE(control.isDownloading());
  Clock::time_point start = Clock::now();
  control.cancelHostedDownload();
  EXPECT_LT(secondsSince(start), kLongBeforeTheTransferEnds);
  EXPECT_FALSE(control.isDownloading());

  // A newer request replaces the running one, whose outcome is never reported.
  EXPECT_LT(load("trickle", std::string(64, 'c')), kLongBeforeTheTransferEnds);
  const std::string pin = fixtureDigest("flat.zip");
  start = Clock::now();
  load("flat.zip", pin);
  EXPECT_LT(secondsSince(start), kLongBeforeTheTransferEnds);
  tickUntilDone();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.requestedPaths, std::vector<std::string>{home.cacheRoot() + "/" + pin});
  std::vector<std::string> cached;
  for (const auto& e : fs::directory_iterator(home.cacheRoot()))
    cached.push_back(e.path().filename().string());
  EXPECT_EQ(cached, std::vector<std::string>{pin})
      << "no staging folder is left of the cancelled downloads";
}

}  // namespace
}  // namespace tarnu
