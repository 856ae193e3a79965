// The runtime-bank publication road on an engine: every load answered with its reply text and
// recorded when it fails, the bank a restored state names recalled by its source, and the bank
// reference a saved state would carry.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "identity_kernel.h"
#include "processor/runtime_bank_publication.h"
#include "scratch_folder.h"

namespace {

using tarnu::KernelEngine;

const std::string kPacks = std::string(TARNU_FIXTURES) + "/banks";
const std::string kRefusal = "the engine refused the staged bank (arena capacity)";

tarnu::StateChunk chunkNaming(const char* source, const std::string& locator,
                              const char* sha256 = "", const char* instrument = "") {
  tarnu::StateChunk chunk;
  chunk.bank.present = true;
  chunk.bank.hasLocator = true;
  std::snprintf(chunk.bank.source, sizeof chunk.bank.source, "%s", source);
  std::snprintf(chunk.bank.locator, sizeof chunk.bank.locator, "%s", locator.c_str());
  std::snprintf(chunk.bank.sha256, sizeof chunk.bank.sha256, "%s", sha256);
  std::snprintf(chunk.bank.instrument, sizeof chunk.bank.instrument, "%s", instrument);
  return chunk;
}

TEST(RuntimeBankPublication, EveryLoadIsAnsweredAndEveryFailureRecorded) {
  const struct {
    std::string folder;
    std::string reply;
    uint32_t code;
  } cases[] = {
      {kPacks + "/valid", "bank-too-large\n" + kRefusal, 27},
      {kPacks + "/no-such-pack", "bank-missing\ncannot read " + kPacks + "/no-such-pack/bank.json",
       27},
      {kPacks + "/hash-mismatch", "bank-hash-mismatch\n", 28},
  };
  for (const auto& c : cases) {
    KernelEngine engine{identity_kernel::abi()};
    const std::string reply = tarnu::loadAndPublishRuntimeBank(engine, c.folder, "user-folder", "");
    EXPECT_EQ(reply.substr(0, c.reply.size()), c.reply) << c.folder;
    ASSERT_EQ(engine.diagnostics.count, 1u) << c.folder;
    EXPECT_EQ(engine.diagnostics.entries[0].code, c.code) << c.folder;
    EXPECT_FALSE(engine.currentRuntimeBank);
  }
}

TEST(RuntimeBankPublication, RecallFollowsTheReferenceAndEmptiesItsOutputsOnFailure) {
  KernelEngine engine{identity_kernel::abi()};
  std::string source = "s", locator = "l", sha256 = "d", instrument = "i";
  // A compiled-in bank, or no locator: nothing is loaded, recorded or changed.
  EXPECT_FALSE(tarnu::recallRuntimeBankFromChunk(engine, chunkNaming("embedded", kPacks + "/valid"),
                                                 source, locator, sha256, instrument));
  tarnu::StateChunk noLocator = chunkNaming("user-folder", "");
  EXPECT_FALSE(
      tarnu::recallRuntimeBankFromChunk(engine, noLocator, source, locator, sha256, instrument));
  EXPECT_EQ(source + locator + sha256 + instrument, "sldi");
  EXPECT_EQ(engine.diagnostics.count, 0u);

  // A hosted reference with no digest loads from its locator; the engine refuses the bank.
  EXPECT_FALSE(tarnu::recallRuntimeBankFromChunk(
      engine, chunkNaming("hosted", kPacks + "/valid", "", "keys"), source, locator, sha256,
      instrument));
  EXPECT_EQ(source + locator + sha256 + instrument, "");
  ASSERT_EQ(engine.diagnostics.count, 1u);
  EXPECT_NE(std::string(engine.diagnostics.entries[0].message).find(kRefusal), std::string::npos);
}

TEST(RuntimeBankPublication, HostedReferenceNamesItsCacheFolderOnlyByAWellFormedDigest) {
  const tarnu::test::DataHome dataHome{::testing::TempDir()};
  const std::string root = std::string(::testing::TempDir()) + "/Tarnu/banks";
  const std::string digest(64, 'e');
  EXPECT_EQ(tarnu::runtimeBankPathOf(chunkNaming("hosted", "/pack", digest.c_str()).bank),
            root + "/" + digest);
  EXPECT_EQ(tarnu::runtimeBankPathOf(chunkNaming("hosted", "/pack", "../../../../etc").bank),
            "/pack");
  EXPECT_EQ(tarnu::runtimeBankPathOf(chunkNaming("user-folder", "/pack", digest.c_str()).bank),
            "/pack");
}

TEST(RuntimeBankPublication, StateReferencePointsAtThePublishedBank) {
  KernelEngine engine{identity_kernel::abi()};
  tarnu::BankStateRefOut out;
  // `out` points into these, as it does into the bank.
  const std::string source = "user-folder", locator = "/p", preset = "soft", none;
  std::string store;
  EXPECT_FALSE(tarnu::fillBankStateRef(engine, source, locator, preset, out, store));
  EXPECT_EQ(out.id, nullptr);

  auto bank = std::make_shared<tarnu::StagedBank>();
  bank->id = "demo";
  bank->version = "1.2";
  bank->manifestSha256 = std::string(64, 'a');
  engine.currentRuntimeBank = bank;
  EXPECT_FALSE(tarnu::fillBankStateRef(engine, none, locator, preset, out, store));  // no source

  // No instrument and no preset: those fields stay as they were.
  const char* before = "kept";
  out.instrument = before;
  out.presetId = before;
  ASSERT_TRUE(tarnu::fillBankStateRef(engine, source, none, none, out, store));
  EXPECT_STREQ(out.id, "demo");
  EXPECT_STREQ(out.bankVersion, "1.2");
  EXPECT_EQ(std::string(out.sha256), std::string(64, 'a'));
  EXPECT_STREQ(out.source, "user-folder");
  EXPECT_STREQ(out.locator, "");
  EXPECT_EQ(out.instrument, before);
  EXPECT_EQ(out.presetId, before);

  bank->instrumentId = "keys";
  ASSERT_TRUE(tarnu::fillBankStateRef(engine, source, locator, preset, out, store));
  EXPECT_EQ(store, "keys");
  EXPECT_EQ(out.instrument, store.c_str());
  EXPECT_STREQ(out.presetId, "soft");
}

}  // namespace
