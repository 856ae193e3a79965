// Pad-override publication and the records of refused runtime banks and bank recalls.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "identity_kernel.h"
#include "processor/kernel_engine.h"

namespace {

using tarnu::KernelEngine;
using tarnu::SamplerPadOverride;
using tarnu::SamplerPadOverrides;

SamplerPadOverrides padSet(size_t n) {
  SamplerPadOverrides set;
  for (size_t i = 0; i < n; ++i) {
    SamplerPadOverride e;
    e.padId = "pad" + std::to_string(i);
    e.mask = 1;
    e.transpose = 3;
    set.entries.push_back(e);
  }
  return set;
}

TEST(PadOverridePublication, PublishesImmutableCopiesAndRefusesInvalidSets) {
  KernelEngine engine{identity_kernel::abi()};
  EXPECT_EQ(engine.publishedPadOverrides.load(), nullptr);

  SamplerPadOverrides first = padSet(2);
  ASSERT_TRUE(engine.publishSamplerPadOverrides(first));
  EXPECT_EQ(engine.padOverridesGeneration.load(), 1u);
  first.entries[0].transpose = 9;  // the published copy is the engine's own
  ASSERT_TRUE(engine.currentPadOverrides);
  EXPECT_EQ(engine.currentPadOverrides->entries[0].transpose, 3);
  EXPECT_EQ(engine.publishedPadOverrides.load(), engine.currentPadOverrides.get());

  SamplerPadOverrides noMask = padSet(1);
  noMask.entries[0].mask = 0;
  SamplerPadOverrides noId = padSet(1);
  noId.entries[0].padId.clear();
  SamplerPadOverrides longId = padSet(1);
  longId.entries[0].padId = std::string(161, 'p');
  for (const SamplerPadOverrides& bad : {padSet(257), noMask, noId, longId}) {
    EXPECT_FALSE(engine.publishSamplerPadOverrides(bad));
    EXPECT_EQ(engine.currentPadOverrides->entries.size(), 2u);
    EXPECT_EQ(engine.padOverridesGeneration.load(), 1u);
  }

  SamplerPadOverrides fits = padSet(256);
  fits.entries[0].padId = std::string(160, 'p');
  ASSERT_TRUE(engine.publishSamplerPadOverrides(fits));
  ASSERT_TRUE(engine.publishSamplerPadOverrides(SamplerPadOverrides{}));  // empty replaces
  EXPECT_TRUE(engine.currentPadOverrides->entries.empty());
  EXPECT_TRUE(engine.retiredPadOverrides.empty());
  EXPECT_EQ(engine.padOverridesGeneration.load(), 3u);

  engine.padOverridesGeneration.store(4294967295u);
  ASSERT_TRUE(engine.publishSamplerPadOverrides(first));
  EXPECT_EQ(engine.padOverridesGeneration.load(), 1u);
}

TEST(RuntimeBankRecords, RefusalsAndRecallsAreRecorded) {
  KernelEngine engine{identity_kernel::abi()};
  EXPECT_FALSE(engine.publishRuntimeBank(nullptr));
  EXPECT_FALSE(engine.currentRuntimeBank);

  engine.recordRuntimeBankFailure(tarnu::RuntimeBankOutcome::ok, "fine", "user-folder");
  EXPECT_EQ(engine.diagnostics.count, 0u);

  engine.recordRuntimeBankFailure(tarnu::RuntimeBankOutcome::bankTooLarge,
                                  "the engine refused the staged bank (arena capacity)",
                                  "user-folder");
  engine.recordRuntimeBankFailure(tarnu::RuntimeBankOutcome::bankHashMismatch,
                                  std::string(300, 'x').c_str(), "hosted");
  ASSERT_EQ(engine.diagnostics.count, 2u);
  const tarnu_runtime_diagnostic& tooLarge = engine.diagnostics.entries[0];
  EXPECT_EQ(tooLarge.code, 27u);
  EXPECT_EQ(tooLarge.severity, 2);
  EXPECT_EQ(tooLarge.phase, 4);
  EXPECT_STREQ(
      tooLarge.message,
      "runtime bank load refused (bank-too-large): the engine refused the staged bank (arena capacity)");
  EXPECT_STREQ(tooLarge.detail, "{\"reason\":\"bank-too-large\",\"source\":\"user-folder\"}");
  const tarnu_runtime_diagnostic& mismatch = engine.diagnostics.entries[1];
  EXPECT_EQ(mismatch.code, 28u);
  EXPECT_EQ(std::string(mismatch.message).size(), 191u);
  EXPECT_STREQ(mismatch.detail, "{\"reason\":\"bank-hash-mismatch\",\"source\":\"hosted\"}");

  tarnu::StateChunk state;
  EXPECT_EQ(engine.recallSampleBank(state), tarnu::BANK_RECALL_NOTHING);
  state.bank.present = true;
  EXPECT_EQ(engine.recallSampleBank(state), tarnu::BANK_RECALL_NOTHING);  // empty id
  std::snprintf(state.bank.id, sizeof state.bank.id, "%s", "drums-1");
  EXPECT_EQ(engine.recallSampleBank(state), tarnu::BANK_RECALL_NOT_AVAILABLE);
  ASSERT_EQ(engine.diagnostics.count, 3u);
  const tarnu_runtime_diagnostic& recall = engine.diagnostics.entries[2];
  EXPECT_EQ(recall.code, 27u);
  EXPECT_EQ(recall.phase, 9);
  EXPECT_STREQ(
      recall.message,
      "state recall named a bank this build does not contain; parameters kept, output silent, no bank "
      "substituted");
  EXPECT_STREQ(recall.detail, "{\"bank\":\"drums-1\",\"banks\":0}");
}

}  // namespace
