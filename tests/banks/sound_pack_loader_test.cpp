// The sound-pack loader: the committed golden packs, then small packs written per case for the
// verification, instrument, preset and zone rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/scratch_folder.h"
#include "../support/wav_test_files.h"
#include "banks/sha256_hex.h"
#include "banks/sound_pack_loader.h"
#include "banks/wav_decoder.h"
#include "platform/files.h"

namespace tarnu {
namespace {

namespace fs = std::filesystem;
using namespace tarnu::test;
using Params = std::vector<std::pair<std::string, double>>;

// The macro is not defined in this code; the build has to supply it as a string literal with the
// folder of the golden packs.
const std::string kFixtures = TARNU_BANK_FIXTURES;

// Turns 16-bit sample steps into the floats they decode to, so 16384 gives 0.5. Dividing by a
// power of two is exact and a float holds each 16-bit step exactly, which is why whole arenas can
// be compared with == and no tolerance.
std::vector<float> grid(const std::vector<int>& steps) {
  std::vector<float> out;
  for (int q : steps) out.push_back(static_cast<float>(q / 32768.0));
  return out;
}

// Hears every sample a load hands it, and the largest piece it came in.
struct CollectingSink : SampleSink {
  std::vector<float> samples;
  size_t largestPiece = 0;
  // Appends a copy, so the collected samples do not depend on how long the caller keeps the piece.
  // The largest count is noted because the pieces can no longer be told apart once they are
  // joined.
  void take(const float* piece, size_t count) override {
    samples.insert(samples.end(), piece, piece + count);
    largestPiece = std::max(largestPiece, count);
  }
};

// A pack folder of its own under the test's temporary directory, removed afterwards.
class PackDir {
 public:
  std::string path() const { return folder_.path().string(); }
  void write(const std::string& name, const std::string& text) const {
    write(name, Bytes(text.begin(), text.end()));
  }
  void write(const std::string& name, const Bytes& bytes) const {
    // A name may contain folders, which are created on the way. Opening the stream truncates an
    // existing file, so a test can write bank.json again for each case and keep the other files.
    const fs::path file = folder_.path() / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

 private:
  ScratchFolder folder_{"tarnu-pack-"};
};

// `rest` holds the members that follow the asset table and must name an instrument or kit if the
// load is to get that far. The default lists inst.json, which the test still has to write itself.
std::string bankJson(
    const std::string& assets,
    const std::string& rest = R"("instruments":[{"id":"inst","document":"inst.json"}])") {
  return R"({"format":"tarnu-sound-pack/v1","id":"b","assetTable":[)" + assets + "]," + rest + "}";
}

// `zones` is a comma-separated list of objects; an empty string gives an empty list.
std::string instrumentJson(const std::string& zones) {
  return R"({"format":"tarnu-sampler-instrument/v1","zones":[)" + zones + "]}";
}

// One channel and two bytes a sample, so the file is 44 bytes plus twice the count. Each sample
// decodes to 0.5.
Bytes frames(size_t count) { return wav16(1, 48000, std::vector<int>(count, 16384)); }

// A pack with asset "a" (a.wav of `count` frames) and the given zones.
RuntimeBankLoad loadZones(const PackDir& dir, const std::string& zones, size_t count = 50) {
  // Writes all three files anew, then loads with no capacity given and no instrument asked for, so
  // the one instrument in the list is chosen.
  dir.write("bank.json", bankJson(R"({"id":"a","path":"a.wav"})"));
  dir.write("a.wav", frames(count));
  dir.write("inst.json", instrumentJson(zones));
  return loadRuntimeBank(dir.path(), 0, "");
}

TEST(SoundPackLoader, StagesTheValidGoldenPack) {
  const std::string folder = kFixtures + "/valid";
  // Capacity 0 stands for the loader's own limit, and the empty request lets it choose the
  // instrument.
  const RuntimeBankLoad load = loadRuntimeBank(folder, 0, "");
  ASSERT_EQ(load.outcome, RuntimeBankOutcome::ok) << load.message;
  EXPECT_EQ(load.message, "");
  const StagedBank& bank = load.bank;
  EXPECT_EQ(bank.id, "demo-kit");
  EXPECT_EQ(bank.version, "1.2.0");
  EXPECT_EQ(bank.name, "Demo Kit");
  // The manifest digest covers the bytes of bank.json as they lie on disk, so the test hashes the
  // file itself; a digest of the parsed content would differ with the spacing.
  std::vector<uint8_t> manifest;
  ASSERT_TRUE(platform::readWholeFile(folder + "/bank.json", manifest));
  EXPECT_EQ(bank.manifestSha256, sha256Hex(manifest.data(), manifest.size()));
  EXPECT_EQ(bank.instrumentId, "keys");
  EXPECT_EQ(bank.instrumentName, "Keys");
  EXPECT_EQ(bank.instrumentKind, "instruments");

  // Both the instrument and the kit are listed, although only the instrument is staged. Together
  // they are the ids a later request may name.
  ASSERT_EQ(bank.positionings.size(), 2u);
  EXPECT_EQ(
      bank.positionings[0].id + "|" + bank.positionings[0].name + "|" + bank.positionings[0].kind,
      "keys|Keys|instruments");
  EXPECT_EQ(
      bank.positionings[1].id + "|" + bank.positionings[1].name + "|" + bank.positionings[1].kind,
      "pads|Pads|kits");

  // "gone" has no document and "words" no numbers: both dropped; "bright" takes its id as name and
  // loses its infinite value; parameters come in key order.
  ASSERT_EQ(bank.presets.size(), 2u);
  EXPECT_EQ(bank.presets[0].id, "soft");
  EXPECT_EQ(bank.presets[0].name, "Soft");
  EXPECT_EQ(bank.presets[0].instrument, "keys");
  EXPECT_EQ(bank.presets[0].params, (Params{{"mix.wet", 0.5}, {"tone.low", 220.0}}));
  EXPECT_EQ(bank.presets[1].id, "bright");
  EXPECT_EQ(bank.presets[1].name, "bright");
  EXPECT_EQ(bank.presets[1].params, (Params{{"mix.dry", 0.25}}));

  // The kick (8 frames, shared by two zones) once, then the snare (stereo 24-bit, 4 frames); the
  // hat is used by no zone of this instrument and stays out.
  std::vector<float> arena = grid({0, 16384, 32766, -32767, -16384, 1, -1, 8192});
  // The stereo file gives one float for each frame, so its four frames take four places in the
  // arena. They follow the eight of the kick, for 12 in all, the total that the capacity cases in
  // the next test use.
  const std::vector<float> snare = grid({16384, -16384, 32767, 0});
  arena.insert(arena.end(), snare.begin(), snare.end());
  EXPECT_EQ(bank.sampleArena, arena);
  // The bank's rate is that of the first zone's asset. The second zone's asset has 48000, and each
  // zone keeps its own rate.
  EXPECT_EQ(bank.sampleRate, 44100.0);

  ASSERT_EQ(bank.zones.size(), 3u);
  const StagedZone& low = bank.zones[0];
  EXPECT_EQ(low.id, "low");
  // An offset counts from the start of the arena. The kick lies at 0, and the zone starts two
  // frames into it and plays five: frames 2 to 6.
  EXPECT_EQ(low.assetOffset, 0u);
  EXPECT_EQ(low.assetFrames, 8u);
  EXPECT_EQ(low.playOffset, 2u);
  EXPECT_EQ(low.playFrames, 5u);
  EXPECT_EQ(low.sampleRate, 44100.0);
  EXPECT_EQ(low.highKey, 60u);
  EXPECT_EQ(low.rootKey, 48u);
  EXPECT_EQ(low.trigger, kZoneTriggerRelease);
  EXPECT_EQ(low.gain, 0.5);
  EXPECT_EQ(low.reverse, 1u);
  EXPECT_EQ(low.loopEnabled, 1u);
  // The loop is kept twice. These two are the frames as the document gives them, counted from the
  // start of the asset; loopStart and loopEnd count from where the zone begins to play. With a
  // play start of 2, frames 3 and 6 become 1 and 4. The crossfade is a length and is not shifted;
  // at 2 it fits the loop of three frames.
  EXPECT_EQ(low.loopStartFrame, 3u);
  EXPECT_EQ(low.loopEndFrame, 6u);
  EXPECT_EQ(low.loopStart, 1u);
  EXPECT_EQ(low.loopEnd, 4u);
  EXPECT_EQ(low.loopCrossfadeFrames, 2u);
  EXPECT_EQ(low.loopCrossfade, 2u);

  const StagedZone& high = bank.zones[1];
  // The snare follows the eight frames of the kick. playOffset is 8 as well, because it includes
  // the asset's place in the arena and this zone starts at its first frame.
  EXPECT_EQ(high.assetOffset, 8u);
  EXPECT_EQ(high.assetFrames, 4u);
  EXPECT_EQ(high.playOffset, 8u);
  EXPECT_EQ(high.playFrames, 4u);
  EXPECT_EQ(high.sampleRate, 48000.0);
  EXPECT_EQ(high.lowKey, 60u);
  EXPECT_EQ(high.highKey, 127u);
  EXPECT_EQ(high.rootKey, 60u);
  EXPECT_EQ(high.keyTracking, 0u);
  EXPECT_EQ(high.trigger, kZoneTriggerLegato);
  EXPECT_EQ(high.pan, -0.25);
  EXPECT_EQ(high.attackSeconds, 0.01);
  EXPECT_EQ(high.releaseSeconds, 0.2);
  EXPECT_EQ(high.filterCutoffHz, 8000.0);
  EXPECT_EQ(high.filterResonance, 0.7);
  EXPECT_EQ(high.chokeGroup, 2u);
  EXPECT_EQ(high.roundRobinGroup, 1u);
  EXPECT_EQ(high.loopEnabled, 0u);
  // Without a loop the raw fields hold a marker instead of 0, since 0 is a valid frame.
  EXPECT_EQ(high.loopStartFrame, kZoneFieldUnset);
  EXPECT_EQ(high.loopEndFrame, kZoneFieldUnset);
  EXPECT_EQ(high.loopCrossfadeFrames, kZoneFieldUnset);

  const StagedZone& again = bank.zones[2];
  // A second zone on the same asset points to the samples already placed and adds none.
  EXPECT_EQ(again.assetOffset, 0u);
  EXPECT_EQ(again.playFrames, 8u);
  EXPECT_EQ(again.lowVelocity, 100u);
  EXPECT_EQ(again.highVelocity, 127u);
  EXPECT_EQ(again.keyTracking, 1u);
  EXPECT_EQ(again.trigger, kZoneTriggerAttack);
  EXPECT_EQ(again.attackSeconds, 0.001);
  EXPECT_EQ(again.releaseSeconds, 0.05);

  // The kit stages on request: its float asset alone in the arena.
  const RuntimeBankLoad kit = loadRuntimeBank(folder, 0, "pads");
  // The first check must pass before the bank is looked at. The kit's arena holds two samples and
  // none of the instrument's, so what is staged follows the chosen document and not the whole
  // asset table.
  ASSERT_EQ(kit.outcome, RuntimeBankOutcome::ok) << kit.message;
  EXPECT_EQ(kit.bank.instrumentKind, "kits");
  EXPECT_EQ(kit.bank.sampleArena, grid({8192, -8192}));
}

TEST(SoundPackLoader, GoldenPacksReportEachOutcome) {
  struct Case {
    const char* folder;
    const char* instrument;
    uint64_t capacity;
    RuntimeBankOutcome outcome;
    std::string message;
  };
  // The golden pack needs 12 frames, so capacities of 11 and 12 mark both sides of the limit: an
  // exact fit is accepted. The digest message shows the first 16 digits followed by an ellipsis
  // character, written here as its three UTF-8 bytes.
  const Case cases[] = {
      {"no-such-pack", "", 0, RuntimeBankOutcome::bankMissing,
       "cannot read " + kFixtures + "/no-such-pack/bank.json"},
      {"missing-asset", "", 0, RuntimeBankOutcome::bankMissing,
       "asset \"snare\" file missing: samples/snare.wav"},
      {"hash-mismatch", "", 0, RuntimeBankOutcome::bankHashMismatch,
       "asset \"snare\" sha256 80a17946d6b3a561\xE2\x80\xA6 does not match the manifest"},
      {"malformed", "", 0, RuntimeBankOutcome::bankMalformed,
       "zone \"z1\" names asset \"tom\" which the assetTable does not declare"},
      {"unsupported-codec", "", 0, RuntimeBankOutcome::bankUnsupportedCodec,
       "asset \"hat\" codec \"flac\" is not decoded by the native runtime loader (wav only)"},
      {"valid", "", 11, RuntimeBankOutcome::bankTooLarge,
       "bank needs 12 arena frames, the kernel published 11"},
      {"valid", "", 12, RuntimeBankOutcome::ok, ""},
      {"valid", "piano", 0, RuntimeBankOutcome::bankInstrumentUnknown,
       "bank demo-kit has no instrument or kit \"piano\" (known: keys, pads)"},
  };
  for (const Case& c : cases) {
    const RuntimeBankLoad load =
        loadRuntimeBank(kFixtures + "/" + c.folder, c.capacity, c.instrument);
    EXPECT_EQ(load.outcome, c.outcome) << c.folder;
    EXPECT_EQ(load.message, c.message) << c.folder;
    // A failed load hands back neither zones nor samples, so a caller cannot mistake a half-staged
    // bank for a usable one.
    if (c.outcome != RuntimeBankOutcome::ok) {
      EXPECT_TRUE(load.bank.zones.empty() && load.bank.sampleArena.empty()) << c.folder;
    }
    // A caller that keeps no samples meets the same outcome and message.
    CollectingSink sink;
    // The same load with a sink must end in the same way, including the frame count in the
    // capacity message.
    const RuntimeBankLoad sunk =
        loadRuntimeBank(kFixtures + "/" + c.folder, c.capacity, c.instrument, &sink);
    EXPECT_EQ(sunk.outcome, c.outcome) << c.folder;
    EXPECT_EQ(sunk.message, c.message) << c.folder;
  }
}

TEST(SoundPackLoader, ASinkTakesTheArenaInBoundedPiecesInsteadOfTheBank) {
  PackDir dir;
  // 150001 frames of two channels. The values run through the whole 16-bit range and start again
  // after 65536, so a piece that is lost, repeated or swapped changes the comparison.
  std::vector<int> ramp;
  for (int i = 0; i < 2 * 150001; ++i) ramp.push_back(i % 65536 - 32768);
  dir.write("long.wav", wav16(2, 44100, ramp));
  dir.write("short.wav", frames(7));
  // The table lists the short file first while the first zone uses the long one. The arena goes by
  // the zones, so the long file comes first.
  dir.write("bank.json", bankJson(R"({"id":"s","path":"short.wav"},{"id":"l","path":"long.wav"})"));
  // The third zone repeats the long asset, which must not reach the sink a second time. The second
  // zone starts two frames into the short file, so with the long one in front it plays from 150003
  // for five frames.
  dir.write("inst.json",
            instrumentJson(R"({"assetId":"l"},{"assetId":"s","startFrame":2},{"assetId":"l"})"));
  // The reference run keeps its samples in the bank; the run with the sink is compared with it.
  const RuntimeBankLoad kept = loadRuntimeBank(dir.path(), 0, "");
  ASSERT_EQ(kept.outcome, RuntimeBankOutcome::ok) << kept.message;
  CollectingSink sink;
  const RuntimeBankLoad sunk = loadRuntimeBank(dir.path(), 0, "", &sink);
  ASSERT_EQ(sunk.outcome, RuntimeBankOutcome::ok) << sunk.message;

  EXPECT_TRUE(sunk.bank.sampleArena.empty());
  // The pieces joined in the order they came must equal the arena sample for sample, because the
  // offsets in the zones refer to that order.
  EXPECT_EQ(sink.samples, kept.bank.sampleArena);
  EXPECT_LE(sink.largestPiece, kWavPieceFrames);
  ASSERT_EQ(sunk.bank.zones.size(), 3u);
  // The zones must be the same whether or not the samples are kept, since a caller with a sink
  // uses these offsets on its own copy.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sunk.bank.zones[i].assetOffset, kept.bank.zones[i].assetOffset) << i;
    EXPECT_EQ(sunk.bank.zones[i].playOffset, kept.bank.zones[i].playOffset) << i;
    EXPECT_EQ(sunk.bank.zones[i].playFrames, kept.bank.zones[i].playFrames) << i;
  }
  // 44100 belongs to the long file, which the first zone plays; the short one, first in the table,
  // has 48000.
  EXPECT_EQ(sunk.bank.sampleRate, 44100.0);
}

TEST(SoundPackLoader, OutcomeNames) {
  // The order is that of the enum's values 0 to 6, because the loop casts its index. A new outcome
  // placed between two others would shift the names.
  const char* const names[] = {"ok",
                               "bank-missing",
                               "bank-hash-mismatch",
                               "bank-malformed",
                               "bank-unsupported-codec",
                               "bank-too-large",
                               "bank-instrument-unknown"};
  for (int i = 0; i < 7; ++i)
    EXPECT_STREQ(runtimeBankOutcomeName(static_cast<RuntimeBankOutcome>(i)), names[i]);
  // A value outside the enum gets a failure name instead of a null pointer or "ok".
  EXPECT_STREQ(runtimeBankOutcomeName(static_cast<RuntimeBankOutcome>(7)), "bank-missing");
  EXPECT_STREQ(runtimeBankOutcomeName(static_cast<RuntimeBankOutcome>(255)), "bank-missing");
}

TEST(SoundPackLoader, ManifestFailures) {
  PackDir dir;
  // Must come before any write, while the folder has no bank.json. The second call adds a slash to
  // the folder, and the message must still show a single one.
  const std::string missing = "cannot read " + dir.path() + "/bank.json";
  EXPECT_EQ(loadRuntimeBank(dir.path(), 0, "").message, missing);
  EXPECT_EQ(loadRuntimeBank(dir.path() + "/", 0, "").message, missing);

  struct Case {
    std::string manifest;
    std::string message;
  };
  // The rows follow the order of the checks: JSON object, format, id, asset table, then its
  // entries. A syntax error gives the same message as a document that is not an object. An id that
  // is a number counts as no id, and an empty table as no table. Neither a.wav nor inst.json
  // exists in this folder, so these faults are reported before either file is needed.
  const Case cases[] = {
      {"[]", "bank.json is not a JSON object"},
      {"{\"format\":\"tarnu-sound-pack/v1\",}", "bank.json is not a JSON object"},
      {"{}", "bank.json format is \"\", expected tarnu-sound-pack/v1"},
      {R"({"format":"tarnu-sound-pack/v2"})",
       "bank.json format is \"tarnu-sound-pack/v2\", expected tarnu-sound-pack/v1"},
      {R"({"format":"tarnu-sound-pack/v1","id":""})", "bank.json declares no id"},
      {R"({"format":"tarnu-sound-pack/v1","id":7})", "bank.json declares no id"},
      {R"({"format":"tarnu-sound-pack/v1","id":"b","assetTable":[]})",
       "bank.json declares no assetTable"},
      {R"({"format":"tarnu-sound-pack/v1","id":"b","assetTable":{}})",
       "bank.json declares no assetTable"},
      {bankJson(R"({"id":"a"})"), "assetTable entry missing id or path"},
      {bankJson(R"({"path":"a.wav"})"), "assetTable entry missing id or path"},
  };
  for (const Case& c : cases) {
    dir.write("bank.json", c.manifest);
    const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
    EXPECT_EQ(load.outcome, RuntimeBankOutcome::bankMalformed) << c.manifest;
    EXPECT_EQ(load.message, c.message) << c.manifest;
  }
}

TEST(SoundPackLoader, AssetPathsMustStayInsideThePack) {
  PackDir dir;
  // The file that "a/../b.wav" and similar paths circle around. It exists, so the accepted
  // spellings further down can load.
  dir.write("a/b.wav", frames(4));
  dir.write("inst.json", instrumentJson(R"({"assetId":"x"})"));
  // A file just outside the pack that an escaping path would reach.
  PackDir outside;
  outside.write("x.wav", frames(4));
  // Refusal goes by the form of the path and not by where it ends: "a/../b.wav" would stay inside
  // the pack and is still refused, as are a leading slash and a backslash. The last path leads to
  // a real file in a neighbouring folder, so its refusal cannot come from a file that is not
  // there.
  const std::string escapes[] = {"../x.wav",
                                 "/x.wav",
                                 "a/../b.wav",
                                 "a\\b.wav",
                                 "..",
                                 "a/..",
                                 "../" + fs::path(outside.path()).filename().string() + "/x.wav"};
  for (const std::string& path : escapes) {
    // JSON needs the backslash doubled; written singly, "\b" would be read as a backspace.
    dir.write("bank.json",
              bankJson(R"({"id":"x","path":")" +
                       (path == "a\\b.wav" ? std::string("a\\\\b.wav") : path) + "\"}"));
    const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
    EXPECT_EQ(load.outcome, RuntimeBankOutcome::bankMalformed) << path;
    EXPECT_EQ(load.message, "asset \"x\" path escapes the bank directory") << path;
  }
  // Segments that are "." or empty do no harm and load. A folder called "..b" is an ordinary name;
  // the last path is refused for the separate ".." after it.
  for (const char* path : {"a/./b.wav", "a//b.wav", "./a/b.wav", "a/..b/../b.wav"}) {
    // Creates the folder "..b", so that the last path could be resolved to a real file and is
    // turned down by the rule alone.
    dir.write("a/..b/placeholder", std::string());
    dir.write("bank.json", bankJson(R"({"id":"x","path":")" + std::string(path) + "\"}"));
    const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
    EXPECT_EQ(load.outcome, path == std::string("a/..b/../b.wav")
                                ? RuntimeBankOutcome::bankMalformed
                                : RuntimeBankOutcome::ok)
        << path << ": " << load.message;
  }
}

TEST(SoundPackLoader, AssetSizeAndDigestChecks) {
  PackDir dir;
  Bytes thousand = frames(478);  // 44 header bytes + 956 data bytes
  ASSERT_EQ(thousand.size(), 1000u);
  dir.write("a.wav", thousand);
  dir.write("inst.json", instrumentJson(R"({"assetId":"a"})"));
  // Taken over the whole file, header included, as the manifest's digest is.
  const std::string digest = sha256Hex(thousand.data(), thousand.size());
  std::string upper = digest;
  // toupper is defined for values of unsigned char and EOF, hence the cast before the call.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string wrong(64, '0');
  struct Case {
    std::string extra;
    RuntimeBankOutcome outcome;
    std::string message;
  };
  // A size is compared as a whole number, so 1000.75 passes for 1000. A negative size, a string
  // and NaN count as not declared, while infinity and 1e20 are compared and fail. The checks have
  // an order: the codec comes before the size, and the size before the digest, as the rows with
  // two faults show. Digest comparison is case-sensitive, and the message shows the digest of the
  // file, not the declared one.
  const Case cases[] = {
      {R"("bytes":1000)", RuntimeBankOutcome::ok, ""},
      {R"("bytes":1000.75)", RuntimeBankOutcome::ok, ""},
      {R"("bytes":-1)", RuntimeBankOutcome::ok, ""},
      {R"("bytes":"12")", RuntimeBankOutcome::ok, ""},
      {R"("bytes":nan)", RuntimeBankOutcome::ok, ""},
      {R"("bytes":999)", RuntimeBankOutcome::bankHashMismatch,
       "asset \"a\" is 1000 bytes, manifest declares 999"},
      {R"("bytes":1e400)", RuntimeBankOutcome::bankHashMismatch,
       "asset \"a\" is 1000 bytes, manifest declares inf"},
      {R"("bytes":1e20)", RuntimeBankOutcome::bankHashMismatch,
       "asset \"a\" is 1000 bytes, manifest declares 100000000000000000000"},
      {R"("bytes":1001,"sha256":")" + wrong + "\"", RuntimeBankOutcome::bankHashMismatch,
       "asset \"a\" is 1000 bytes, manifest declares 1001"},
      {R"("sha256":")" + digest + "\"", RuntimeBankOutcome::ok, ""},
      {R"("sha256":")" + upper + "\"", RuntimeBankOutcome::bankHashMismatch,
       "asset \"a\" sha256 " + digest.substr(0, 16) + "\xE2\x80\xA6 does not match the manifest"},
      {R"("codec":"flac","bytes":1)", RuntimeBankOutcome::bankUnsupportedCodec,
       "asset \"a\" codec \"flac\" is not decoded by the native runtime loader (wav only)"},
      {R"("codec":7)", RuntimeBankOutcome::ok, ""},
  };
  for (const Case& c : cases) {
    // The entry is rebuilt around `extra`, which must therefore be whole members without a comma
    // at the end.
    dir.write("bank.json", bankJson(R"({"id":"a","path":"a.wav",)" + c.extra + "}"));
    const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
    EXPECT_EQ(load.outcome, c.outcome) << c.extra;
    EXPECT_EQ(load.message, c.message) << c.extra;
  }
}

TEST(SoundPackLoader, EveryAssetIsVerifiedAndLaterEntriesReplace) {
  PackDir dir;
  // The two files differ in length, so the size of the arena tells which of them was loaded.
  dir.write("a.wav", frames(3));
  dir.write("b.wav", frames(5));
  dir.write("inst.json", instrumentJson(R"({"assetId":"a"})"));
  // An asset no zone uses still has to be there.
  dir.write("bank.json",
            bankJson(R"({"id":"a","path":"a.wav"},{"id":"unused","path":"gone.wav"})"));
  // The check covers the whole table and not just what the chosen instrument plays, so an unused
  // entry can fail the load.
  EXPECT_EQ(loadRuntimeBank(dir.path(), 0, "").message, "asset \"unused\" file missing: gone.wav");
  // The second entry for "a" wins; entries that are not objects are skipped.
  dir.write("bank.json", bankJson(R"(1,{"id":"a","path":"a.wav"},"x",{"id":"a","path":"b.wav"})"));
  const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
  ASSERT_EQ(load.outcome, RuntimeBankOutcome::ok) << load.message;
  // Five frames, so it was b.wav. The values 1 and "x" in the table did not make it malformed.
  EXPECT_EQ(load.bank.sampleArena.size(), 5u);
}

TEST(SoundPackLoader, ChoosesTheInstrument) {
  PackDir dir;
  dir.write("a.wav", frames(2));
  dir.write("inst.json", instrumentJson(R"({"assetId":"a"})"));
  const std::string asset = R"({"id":"a","path":"a.wav"})";
  struct Case {
    const char* name;
    std::string lists;
    std::string request;
    RuntimeBankOutcome outcome;
    // One field serves both results: the joined id, name and kind when the load succeeds, and the
    // message when it fails.
    std::string chosen;  // id|name|kind, or the message
  };
  // With no request, the first entry that has a document wins, instruments before kits, even if it
  // has no id. A request looks at ids in both lists, and the match needs a document too: "piano"
  // without one is reported as unknown although it appears among the known ids. A path that leaves
  // the pack counts as no document, while an acceptable path to no file is bankMissing. An entry
  // without a name keeps it empty.
  const Case cases[] = {
      {"first kit when no instrument has a document",
       R"("instruments":[{"id":"keys"}],"kits":[{"id":"pads","name":"Pads","document":"inst.json"}])",
       "", RuntimeBankOutcome::ok, "pads|Pads|kits"},
      {"entry without id",
       R"("instruments":[{"name":"Nameless","document":"inst.json"},{"id":"k","document":"inst.json"}])",
       "", RuntimeBankOutcome::ok, "|Nameless|instruments"},
      {"requested kit",
       R"("instruments":[{"id":"k","document":"inst.json"}],"kits":[{"id":"p","document":"inst.json"}])",
       "p", RuntimeBankOutcome::ok, "p||kits"},
      {"unknown with list",
       R"("instruments":[{"id":"keys","document":"inst.json"}],"kits":[{"id":"pads","document":"inst.json"}])",
       "piano", RuntimeBankOutcome::bankInstrumentUnknown,
       "bank b has no instrument or kit \"piano\" (known: keys, pads)"},
      {"unknown with none listed", R"("instruments":[{"document":"inst.json"}])", "piano",
       RuntimeBankOutcome::bankInstrumentUnknown,
       "bank b has no instrument or kit \"piano\" (the bank lists none)"},
      {"match without document", R"("instruments":[{"id":"piano"}])", "piano",
       RuntimeBankOutcome::bankInstrumentUnknown,
       "bank b has no instrument or kit \"piano\" (known: piano)"},
      {"nothing readable", R"("instruments":[{"id":"k"}],"kits":"none")", "",
       RuntimeBankOutcome::bankMalformed, "bank.json names no readable instrument/kit document"},
      {"document escapes", R"("instruments":[{"id":"k","document":"../inst.json"}])", "",
       RuntimeBankOutcome::bankMalformed, "bank.json names no readable instrument/kit document"},
      {"document missing", R"("instruments":[{"id":"k","document":"sub/none.json"}])", "",
       RuntimeBankOutcome::bankMissing, "instrument document missing: sub/none.json"},
  };
  for (const Case& c : cases) {
    // Only the lists change; asset and document stay valid, so each outcome depends on the choice
    // alone.
    dir.write("bank.json", bankJson(asset, c.lists));
    const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, c.request);
    EXPECT_EQ(load.outcome, c.outcome) << c.name;
    if (load.outcome == RuntimeBankOutcome::ok) {
      EXPECT_EQ(
          load.bank.instrumentId + "|" + load.bank.instrumentName + "|" + load.bank.instrumentKind,
          c.chosen)
          << c.name;
    } else {
      EXPECT_EQ(load.message, c.chosen) << c.name;
    }
  }
}

TEST(SoundPackLoader, InstrumentDocumentFailures) {
  PackDir dir;
  dir.write("a.wav", frames(2));
  // The data chunk is there but empty, and another chunk follows it. The last case expects "no
  // data chunk", so an empty one counts as none.
  dir.write("empty.wav", riff({chunk("fmt ", fmtBody(1, 1, 48000, 16)), chunk("data", {}),
                               chunk("junk", Bytes(20, 0))}));
  // Asset "e" is in the table for every row, yet only the row whose zone names it fails on it.
  // Verifying an asset does not decode it; decoding waits until a zone needs the samples.
  dir.write("bank.json", bankJson(R"({"id":"a","path":"a.wav"},{"id":"e","path":"empty.wav"})"));
  struct Case {
    std::string document;
    RuntimeBankOutcome outcome;
    std::string message;
  };
  // The format is checked before the zones. Entries that are not objects are passed over, and if
  // nothing is left the bank is malformed, not empty. A zone with an unknown asset is stricter: it
  // fails the load even after a good zone.
  const Case cases[] = {
      {"[1]", RuntimeBankOutcome::bankMalformed, "instrument document is not a JSON object"},
      {R"({"zones":[{}]})", RuntimeBankOutcome::bankMalformed,
       "instrument document format is \"\", expected tarnu-sampler-instrument/v1"},
      {instrumentJson(""), RuntimeBankOutcome::bankMalformed,
       "instrument document declares no zones"},
      {R"({"format":"tarnu-sampler-instrument/v1","zones":{}})", RuntimeBankOutcome::bankMalformed,
       "instrument document declares no zones"},
      {instrumentJson(R"(1,"two")"), RuntimeBankOutcome::bankMalformed,
       "bank staged no zones or no samples"},
      {instrumentJson(R"({"id":"z","assetId":"a"},{"id":"q"})"), RuntimeBankOutcome::bankMalformed,
       "zone \"q\" names asset \"\" which the assetTable does not declare"},
      {instrumentJson(R"({"assetId":"e"})"), RuntimeBankOutcome::bankUnsupportedCodec,
       "asset \"e\": no data chunk"},
  };
  for (const Case& c : cases) {
    dir.write("inst.json", c.document);
    const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
    EXPECT_EQ(load.outcome, c.outcome) << c.document;
    EXPECT_EQ(load.message, c.message) << c.document;
  }
}

TEST(SoundPackLoader, PresetsAreSkippedNeverFatal) {
  PackDir dir;
  dir.write("a.wav", frames(2));
  dir.write("inst.json", instrumentJson(R"({"assetId":"a"})"));
  // Two of the five parameters are finite numbers. The string, the null and the value that
  // overflows to infinity are dropped one by one, and the preset stays.
  dir.write("p/good.json", R"({"params":{"b":2,"a":1,"c":"x","d":null,"e":1e999}})");
  // This document and the next two each leave a preset without a single usable number: by type, by
  // shape and by broken syntax.
  dir.write("p/strings.json", R"({"params":{"a":"1"}})");
  dir.write("p/array.json", R"({"params":[1]})");
  dir.write("p/bad.json", R"({"params":{)");
  PackDir outside;
  outside.write("p.json", R"({"params":{"a":1}})");
  // Goes up one level and into the other scratch folder, where a readable preset waits. If the
  // path were followed, a third preset would appear.
  const std::string escape = "../" + fs::path(outside.path()).filename().string() + "/p.json";
  // The usable presets stand first and last among ten entries, so the loader has to go on after
  // each bad one to reach the second.
  dir.write(
      "bank.json",
      bankJson(R"({"id":"a","path":"a.wav"})",
               R"("instruments":[{"id":"i","document":"inst.json"}],"presets":[)"
               R"({"id":"one","name":"","document":"p/good.json"},)"
               R"({"id":"","document":"p/good.json"},)"
               R"({"id":"nodoc"},)"
               R"({"id":"gone","document":"p/none.json"},)"
               R"({"id":"strings","document":"p/strings.json"},)"
               R"({"id":"array","document":"p/array.json"},)"
               R"({"id":"bad","document":"p/bad.json"},)"
               R"({"id":"escape","document":")" +
                   escape +
                   R"("},)"
                   R"("not an object",)"
                   R"({"id":"two","name":"Two","instrument":"i","document":"p/good.json"}])"));
  const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 0, "");
  ASSERT_EQ(load.outcome, RuntimeBankOutcome::ok) << load.message;
  ASSERT_EQ(load.bank.presets.size(), 2u);
  // The entry gives an empty name, and the id takes its place.
  EXPECT_EQ(load.bank.presets[0].name, "one");
  // Parameters come in key order, not in the order of the file, where "b" is first.
  EXPECT_EQ(load.bank.presets[0].params, (Params{{"a", 1.0}, {"b", 2.0}}));
  EXPECT_EQ(load.bank.presets[1].name, "Two");
  EXPECT_EQ(load.bank.presets[1].instrument, "i");
}

TEST(SoundPackLoader, ZonePlayRangesAndKeys) {
  struct Case {
    // Members added to a zone that already names asset "a", so each string holds just the ones
    // under test.
    std::string members;
    uint32_t playOffset, playFrames, lowKey, highKey, trigger;
  };
  // A start at or past the end falls back to 0, and an end that is not after the start becomes the
  // asset's end: start 10 and end 5 of 50 frames play 40. Fractions of a frame are cut, so 10.9 is
  // 10, and a huge end is clipped. Keys are rounded, 60.5 to 61, and held within 0 to 127. Strings
  // and NaN leave the default. The trigger is matched by exact spelling: "Release" gives 0 and
  // "legato" 2.
  const Case cases[] = {
      {R"("startFrame":100)", 0, 50, 0, 127, 0},
      {R"("startFrame":10,"endFrame":5)", 10, 40, 0, 127, 0},
      {R"("startFrame":10,"endFrame":30)", 10, 20, 0, 127, 0},
      {R"("startFrame":10.9,"endFrame":1e300)", 10, 40, 0, 127, 0},
      {R"("startFrame":-4,"endFrame":nan)", 0, 50, 0, 127, 0},
      {R"("startFrame":"10","lowKey":60.5,"highKey":"90")", 0, 50, 61, 127, 0},
      {R"("lowKey":-3,"highKey":127.2,"trigger":"Release")", 0, 50, 0, 127, 0},
      {R"("lowKey":nan,"highKey":1e400,"trigger":"legato")", 0, 50, 0, 127, 2},
  };
  for (const Case& c : cases) {
    // A new folder for each row, with loadZones writing the whole pack into it.
    PackDir dir;
    const RuntimeBankLoad load = loadZones(dir, "{\"assetId\":\"a\"," + c.members + "}");
    ASSERT_EQ(load.outcome, RuntimeBankOutcome::ok) << c.members << ": " << load.message;
    const StagedZone& z = load.bank.zones.at(0);
    EXPECT_EQ(z.playOffset, c.playOffset) << c.members;
    EXPECT_EQ(z.playFrames, c.playFrames) << c.members;
    EXPECT_EQ(z.lowKey, c.lowKey) << c.members;
    EXPECT_EQ(z.highKey, c.highKey) << c.members;
    EXPECT_EQ(z.trigger, c.trigger) << c.members;
  }
}

TEST(SoundPackLoader, ZoneLoops) {
  constexpr uint32_t kUnset = kZoneFieldUnset;
  struct Case {
    std::string members;
    // The first four are what playback uses, counted from the zone's play start; the three raw
    // ones are the document's values, counted from the asset's start.
    uint32_t enabled, start, end, crossfade, rawStart, rawEnd, rawCrossfade;
  };
  // A loop needs the mode "forward" and both ends inside the played range. Starting at 10, frames
  // 20 to 120 become 10 to 110. A loop that is empty, begins before the play start or ends after
  // the play end is switched off, but its raw values stay. Another mode, or an end that is null or
  // absent, leaves the raw fields unset. A string start counts as 0. A crossfade of 101 in a loop
  // of 100 becomes 0 and stays 101 in the raw field.
  const Case cases[] = {
      {R"("loopMode":"forward","loopStartFrame":20,"loopEndFrame":120,"loopCrossfadeFrames":30,"startFrame":10)",
       1, 10, 110, 30, 20, 120, 30},
      {R"("loopMode":"forward","loopStartFrame":0,"loopEndFrame":100,"startFrame":10)", 0, 0, 0, 0,
       0, 100, kUnset},
      {R"("loopMode":"pingpong","loopStartFrame":0,"loopEndFrame":100)", 0, 0, 0, 0, kUnset, kUnset,
       kUnset},
      {R"("loopMode":"forward","loopStartFrame":0,"loopEndFrame":100,"loopCrossfadeFrames":101)", 1,
       0, 100, 0, 0, 100, 101},
      {R"("loopMode":"forward","loopStartFrame":0,"loopEndFrame":100,"loopCrossfadeFrames":"5")", 1,
       0, 100, 0, 0, 100, 0},
      {R"("loopMode":"forward","loopStartFrame":50,"loopEndFrame":50)", 0, 0, 0, 0, 50, 50, kUnset},
      {R"("loopMode":"forward","loopStartFrame":0,"loopEndFrame":201)", 0, 0, 0, 0, 0, 201, kUnset},
      {R"("loopMode":"forward","loopStartFrame":0,"loopEndFrame":100,"endFrame":50)", 0, 0, 0, 0, 0,
       100, kUnset},
      {R"("loopMode":"forward","loopStartFrame":"x","loopEndFrame":200)", 1, 0, 200, 0, 0, 200, 0},
      {R"("loopMode":"forward","loopStartFrame":null,"loopEndFrame":200)", 0, 0, 0, 0, kUnset,
       kUnset, kUnset},
      {R"("loopMode":"forward","loopEndFrame":200)", 0, 0, 0, 0, kUnset, kUnset, kUnset},
  };
  for (const Case& c : cases) {
    PackDir dir;
    // 200 frames here, so that an end of 200 is the last one allowed and 201 is one too many.
    const RuntimeBankLoad load = loadZones(dir, "{\"assetId\":\"a\"," + c.members + "}", 200);
    ASSERT_EQ(load.outcome, RuntimeBankOutcome::ok) << c.members << ": " << load.message;
    const StagedZone& z = load.bank.zones.at(0);
    EXPECT_EQ(z.loopEnabled, c.enabled) << c.members;
    EXPECT_EQ(z.loopStart, c.start) << c.members;
    EXPECT_EQ(z.loopEnd, c.end) << c.members;
    EXPECT_EQ(z.loopCrossfade, c.crossfade) << c.members;
    EXPECT_EQ(z.loopStartFrame, c.rawStart) << c.members;
    EXPECT_EQ(z.loopEndFrame, c.rawEnd) << c.members;
    // An absent crossfade reads as 0 when the loop is on and as unset when it is off.
    EXPECT_EQ(z.loopCrossfadeFrames, c.rawCrossfade) << c.members;
  }
}

TEST(SoundPackLoader, ArenaPlacesEachAssetOnceWithinTheLimit) {
  PackDir dir;
  // Equal lengths make the sum easy to follow: two files of 600 need 1200 frames, while placing
  // one for each of the three zones would need 1800.
  dir.write("a.wav", frames(600));
  dir.write("b.wav", frames(600));
  dir.write("bank.json", bankJson(R"({"id":"a","path":"a.wav"},{"id":"b","path":"b.wav"})"));
  dir.write("inst.json",
            instrumentJson(
                R"({"id":"1","assetId":"b"},{"id":"2","assetId":"a"},{"id":"3","assetId":"b"})"));
  // The refusal names the total of both assets and not the point where the space ran out. The next
  // call gives exactly that number and must pass.
  const RuntimeBankLoad tooLarge = loadRuntimeBank(dir.path(), 1000, "");
  EXPECT_EQ(tooLarge.outcome, RuntimeBankOutcome::bankTooLarge);
  EXPECT_EQ(tooLarge.message, "bank needs 1200 arena frames, the kernel published 1000");
  const RuntimeBankLoad load = loadRuntimeBank(dir.path(), 1200, "");
  ASSERT_EQ(load.outcome, RuntimeBankOutcome::ok) << load.message;
  EXPECT_EQ(load.bank.sampleArena.size(), 1200u);
  // Places follow first use by the zones and not the order of the table: "b" is played first and
  // lies at 0, "a" follows at 600, and the third zone shares the place of "b".
  EXPECT_EQ(load.bank.zones.at(0).assetOffset, 0u);
  EXPECT_EQ(load.bank.zones.at(1).assetOffset, 600u);
  EXPECT_EQ(load.bank.zones.at(2).assetOffset, 0u);
}

TEST(Sha256Hex, KnownDigests) {
  // A null pointer is accepted when the length is 0, and the result is the digest of the empty
  // message.
  EXPECT_EQ(sha256Hex(nullptr, 0),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc", 3),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own; "abc"
  // fits into one block together with its padding.
  const std::string million(1000000, 'a');
  EXPECT_EQ(sha256Hex(million.data(), million.size()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(PlatformFiles, ReadWholeFile) {
  PackDir dir;
  dir.write("empty", std::string());
  dir.write("bytes", Bytes{0, 1, 0xFF});
  // Starts with a byte in it, so the next check shows that reading an empty file replaces the old
  // content and still counts as success.
  std::vector<uint8_t> bytes{9};
  EXPECT_TRUE(platform::readWholeFile(dir.path() + "/empty", bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_TRUE(platform::readWholeFile(dir.path() + "/bytes", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 1, 0xFF}));
  EXPECT_FALSE(platform::readWholeFile(dir.path() + "/none", bytes));
  // A failed read also leaves the vector empty, so bytes from the file before cannot be taken for
  // the new one.
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(platform::readWholeFile(dir.path(), bytes));  // a folder is no file

  std::vector<platform::DirectoryEntry> entries;
  // Adds a folder with a file in it. The count of three below shows that the listing stays on one
  // level: "sub" is in it and "x" is not.
  dir.write("sub/x", std::string());
  ASSERT_TRUE(platform::listDirectory(dir.path(), entries));
  ASSERT_EQ(entries.size(), 3u);
  // Entries come sorted by name: bytes, empty, sub. Checking them by index relies on that.
  EXPECT_EQ(entries[0].name, "bytes");
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[2].name, "sub");
  EXPECT_TRUE(entries[2].isDirectory);
  EXPECT_FALSE(platform::listDirectory(dir.path() + "/none", entries));
}

}  // namespace
}  // namespace tarnu
