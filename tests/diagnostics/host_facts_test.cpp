// Host facts: the raw record, bus records, the tail, and the host, delta and host-change
// documents.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "diagnostics/host_facts.h"
#include "diagnostics/host_json.h"
#include "golden.h"

namespace tarnu {
namespace {

// Checks the host record in its three forms: the struct in memory, a raw byte record of fixed
// layout, and JSON documents. Sample records are built once and reused by the tests, which write
// them as JSON, encode and decode them, or copy and edit them to get a pair of states. From such a
// pair come a delta with the changed members, a name for the kind of change, and a message that
// joins both. Most comparisons go through the JSON text, because it shows what a reader of the
// record would see.
std::string hostJson(const HostFacts& facts) {
  std::string out;
  writeDiagnosticHostJson(out, facts);
  return out;
}

// What the processor reports after a setup at 44.1 kHz.
HostFacts processorFacts() {
  HostFacts f;
  f.sampleRate = 44100;
  f.maxBlockFrames = 512;
  f.sampleSize = 32;
  f.latencySamples = 35;
  // The internal rate differs from the host rate above, so a writer that mixed up the two fields
  // would be noticed.
  f.internalSampleRate = 48000;
  f.addBus("Stereo In", true, 2, true, "stereo");
  f.addBus("Stereo Out", false, 2, true, "stereo");
  return f;
}

HostFacts everyMember() {
  HostFacts f = processorFacts();
  // The quotes in the name have to be escaped in the JSON but stay plain in the raw record.
  std::strcpy(f.hostName, "Probe \"Host\"");
  std::strcpy(f.hostVersion, "1.2");
  std::strcpy(f.hostPath, "/Applications/Probe.app");
  f.validatorHost = 4;
  // Zero is a real block length here; the change cases below use -1 for no block.
  f.lastBlockFrames = 0;
  f.processMode = 1;
  f.tailKind = 1;
  f.tailSamples = 96000;
  // The bypass value counts only while this flag is set: further down, changing the value alone
  // produces neither a delta nor a kind.
  f.bypassKnown = 1;
  f.bypassed = 1;
  // A null layout leaves that member out of the bus object.
  f.addBus("Side", true, 1, false, nullptr);
  return f;
}

TEST(HostDocument, Goldens) {
  test::expectGolden("host_empty.json", hostJson(HostFacts{}));
  test::expectGolden("host_processor.json", hostJson(processorFacts()));
  test::expectGolden("host_every_member.json", hostJson(everyMember()));
}

TEST(HostDocument, MemberFormsAndFallbacks) {
  HostFacts f;
  std::strcpy(f.hostName, "tarnu-probe");
  f.validatorHost = 5;
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // It also shows that the empty version and path are left out, since the validator follows the
  // name directly.
  EXPECT_EQ(hostJson(f).rfind("{\"hostName\":\"tarnu-probe\",\"validatorHost\":\"tarnu-probe\","
                              "\"sampleRate\":0,",
                              0),
            0u);
  struct Case {
    const char* name;
    void (*edit)(HostFacts&);
    const char* expected;
  } cases[] = {
      {"1e+05", [](HostFacts& h) { h.sampleRate = 100000; }, "\"sampleRate\":1e+05,"},
      {"inf rate", [](HostFacts& h) { h.sampleRate = INFINITY; }, "\"sampleRate\":null,"},
      {"validator 6", [](HostFacts& h) { h.validatorHost = 6; }, "{\"sampleRate\":0,"},
      {"mode 9", [](HostFacts& h) { h.processMode = 9; }, "\"processMode\":\"realtime\","},
      {"prefetch", [](HostFacts& h) { h.processMode = 2; }, "\"processMode\":\"prefetch\","},
      {"tail kind 7", [](HostFacts& h) { h.tailKind = 7; }, "\"tailSamples\":\"unreported\","},
      {"inf internal", [](HostFacts& h) { h.internalSampleRate = INFINITY; },
       "\"internalSampleRate\":null,"},
      {"bypass 2", [](HostFacts& h) { h.bypassKnown = 2; }, "\"buses\":[]}"},
  };
  for (const Case& c : cases) {
    // A fresh record per row keeps the edits apart. Codes outside the known ones do not fail:
    // validator 6 is left out, process mode 9 is written as realtime and tail kind 7 as
    // unreported. A rate that is not finite becomes null, which keeps the JSON valid.
    HostFacts h;
    c.edit(h);
    EXPECT_NE(hostJson(h).find(c.expected), std::string::npos) << c.name << ": " << hostJson(h);
  }
}

TEST(HostFacts, AddBusCapsAndCuts) {
  HostFacts f;
  // Longer texts are cut so that the terminating zero still fits: 31 of 40 characters for the id,
  // 23 of 30 for the layout.
  f.addBus(std::string(40, 'i').c_str(), true, 2, true, std::string(30, 'l').c_str());
  EXPECT_EQ(std::string(f.buses[0].id), std::string(31, 'i'));
  EXPECT_EQ(std::string(f.buses[0].layout), std::string(23, 'l'));
  // Seven more buses fill the record to its limit of eight. The one with i = 1 is the object
  // searched for at the end, where the null id has become an empty string.
  for (int i = 1; i < 8; ++i) f.addBus(nullptr, false, i, false, nullptr);
  ASSERT_EQ(f.busCount, 8u);
  const std::string before = hostJson(f);
  // A ninth bus is dropped without a signal to the caller and must not overwrite an existing one.
  f.addBus("ninth", true, 9, true, "x");
  EXPECT_EQ(f.busCount, 8u);
  EXPECT_EQ(hostJson(f), before);
  EXPECT_NE(before.find("{\"id\":\"\",\"direction\":\"output\",\"channels\":1,\"active\":false}"),
            std::string::npos);
}

TEST(HostFacts, TailCarriesTheInfiniteTail) {
  struct Case {
    std::uint64_t tail;
    bool exact;
    const char* written;
  } cases[] = {
      {kInfiniteTailSamples, true, "\"tailSamples\":\"infinite\""},
      {0, true, "\"tailSamples\":0"},
      {4800, true, "\"tailSamples\":4800"},
      {2147483647u, true, "\"tailSamples\":2147483647"},
      {2147483648u, false, "\"tailSamples\":2147483647"},
      {kInfiniteTailSamples - 1, false, "\"tailSamples\":2147483647"},
  };
  for (const Case& c : cases) {
    HostFacts f;
    // The result tells whether the tail was stored exactly. The samples go into a signed 32-bit
    // field, so 2147483648 is stored as 2147483647 and reported as inexact. Only the constant
    // itself means infinite; the value just below it is limited like any other large number.
    EXPECT_EQ(setHostFactsTail(f, c.tail), c.exact) << c.tail;
    EXPECT_NE(hostJson(f).find(c.written), std::string::npos) << c.tail << ": " << hostJson(f);
    // The raw record carries the tail unchanged.
    std::uint8_t raw[kHostFactsRecordBytes];
    encodeHostFacts(f, raw);
    HostFacts back;
    ASSERT_TRUE(decodeHostFacts(raw, sizeof raw, back));
    EXPECT_EQ(hostJson(back), hostJson(f));
  }
}

// --- raw record ------------------------------------------------------------------------------

template <typename T>
T wireAt(const std::uint8_t* raw, std::size_t offset) {
  T value;
  // Copying the bytes works at any offset, while reading through a cast pointer would need aligned
  // storage and break the aliasing rules. The bytes are taken in the machine's own order.
  std::memcpy(&value, raw + offset, sizeof value);
  return value;
}

TEST(HostFactsRecord, WireLayoutAndZeroedGaps) {
  // Stale bytes in the record's padding must not travel.
  alignas(HostFacts) unsigned char storage[sizeof(HostFacts)];
  std::memset(storage, 0xEE, sizeof storage);
  // Building the record inside the prepared bytes gives its padding a chance to keep the 0xEE
  // pattern. An object made this way is not destroyed automatically, hence the explicit destructor
  // call at the end.
  HostFacts* f = new (storage) HostFacts(everyMember());
  std::uint8_t raw[kHostFactsRecordBytes];
  // A different filler marks the target, so a gap that the encoder skips shows up as 0x77 instead
  // of passing as zero by luck.
  std::memset(raw, 0x77, sizeof raw);
  encodeHostFacts(*f, raw);

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw)), "Probe \"Host\"");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 128)), "1.2");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 192)), "/Applications/Probe.app");
  // The three texts take 128, 64 and 512 bytes, which puts this byte at 704. The double after it
  // starts at the next multiple of 8, 712, and leaves the gap from 705 checked below.
  EXPECT_EQ(raw[704], 4);
  EXPECT_EQ(wireAt<double>(raw, 712), 44100.0);
  EXPECT_EQ(wireAt<std::int32_t>(raw, 720), 512);
  EXPECT_EQ(wireAt<std::int32_t>(raw, 724), 0);
  EXPECT_EQ(raw[728], 1);
  EXPECT_EQ(wireAt<std::int32_t>(raw, 732), 32);
  EXPECT_EQ(wireAt<std::int32_t>(raw, 736), 35);
  EXPECT_EQ(raw[740], 1);
  EXPECT_EQ(wireAt<std::int32_t>(raw, 744), 96000);
  EXPECT_EQ(wireAt<double>(raw, 752), 48000.0);
  EXPECT_EQ(raw[760], 1);
  EXPECT_EQ(raw[761], 1);
  // Bus records start at 764 and take 68 bytes, so the second one begins at 832. Inside it, 32 is
  // the input flag, 36 the channel count and 40 the active flag, and the layout text follows at 41
  // without a gap.
  const std::uint8_t* bus1 = raw + 764 + 68;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bus1)), "Stereo Out");
  EXPECT_EQ(bus1[32], 0);
  EXPECT_EQ(wireAt<std::int32_t>(bus1, 36), 2);
  EXPECT_EQ(bus1[40], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bus1 + 41)), "stereo");
  // The count comes after the room for all eight buses, 764 + 8 * 68 = 1308, however many are in
  // use.
  EXPECT_EQ(wireAt<std::uint32_t>(raw, 1308), 3u);

  // The ranges include their first offset and exclude the second.
  const std::pair<std::size_t, std::size_t> gaps[] = {
      {705, 712}, {729, 732}, {741, 744}, {748, 752}, {762, 764}};
  for (const auto& gap : gaps)
    for (std::size_t i = gap.first; i < gap.second; ++i) EXPECT_EQ(raw[i], 0) << i;
  // Three buses are in use, so the unused room starts at 764 + 204 = 968.
  for (std::size_t i = 764 + 3 * 68; i < 1308; ++i) ASSERT_EQ(raw[i], 0) << i;  // unused buses
  // The name has 12 characters and its zero is at offset 12, so the check starts at 13.
  for (std::size_t i = 13; i < 128; ++i) ASSERT_EQ(raw[i], 0) << i;  // after the host name
  f->~HostFacts();
}

TEST(HostFactsRecord, RoundTripGivesTheSameRecord) {
  for (const HostFacts& facts : {HostFacts{}, processorFacts(), everyMember()}) {
    std::uint8_t raw[kHostFactsRecordBytes];
    encodeHostFacts(facts, raw);
    HostFacts back;
    // The start value shows that the decoder sets the mend flags to zero itself when nothing had
    // to be mended.
    std::uint32_t mends = 99;
    ASSERT_TRUE(decodeHostFacts(raw, sizeof raw, back, &mends));
    EXPECT_EQ(mends, 0u);
    std::uint8_t again[kHostFactsRecordBytes];
    encodeHostFacts(back, again);
    // A byte comparison of two records is meaningful only because the encoder zeroes the gaps and
    // the unused room.
    EXPECT_EQ(std::memcmp(raw, again, sizeof raw), 0);
    EXPECT_EQ(hostJson(back), hostJson(facts));
    std::string delta;
    // The decoded record must also count as unchanged against its source.
    EXPECT_FALSE(writeDiagnosticHostDeltaJson(delta, facts, back));
  }
}

TEST(HostFactsRecord, WrongSizeIsRefusedAndLeavesTheRecord) {
  // One byte more than a record, so the call with the larger size still names bytes that exist.
  std::uint8_t raw[kHostFactsRecordBytes + 1] = {};
  HostFacts kept = processorFacts();
  const std::string before = hostJson(kept);
  EXPECT_FALSE(decodeHostFacts(raw, kHostFactsRecordBytes - 1, kept));
  EXPECT_FALSE(decodeHostFacts(raw, kHostFactsRecordBytes + 1, kept));
  // A null pointer is refused even though the size is right.
  EXPECT_FALSE(decodeHostFacts(nullptr, kHostFactsRecordBytes, kept));
  EXPECT_EQ(hostJson(kept), before);
}

TEST(HostFactsRecord, HostileRecordIsMendedAndReported) {
  std::uint8_t raw[kHostFactsRecordBytes];
  std::memset(raw, 'A', sizeof raw);  // no zero byte anywhere
  const std::uint32_t busCount = 200;
  // Without this the count would be made of 'A' bytes as well; 200 is a plain number above the
  // limit of eight.
  std::memcpy(raw + 1308, &busCount, sizeof busCount);
  HostFacts f;
  std::uint32_t mends = 0;
  ASSERT_TRUE(decodeHostFacts(raw, sizeof raw, f, &mends));
  // The repairs are reported as bits that can be combined, and decoding still succeeds. A caller
  // that wants to know about a damaged record has to look at them.
  EXPECT_EQ(mends, kHostFactsMendBusCount | kHostFactsMendUnterminatedText);
  EXPECT_EQ(f.busCount, 8u);
  const std::string text = hostJson(f);
  // A text without its zero ends at the end of its array.
  EXPECT_EQ(text.rfind("{\"hostName\":\"" + std::string(128, 'A') + "\",\"hostVersion\":\"" +
                           std::string(64, 'A') + "\",",
                       0),
            0u);
  // The direction byte is 'A', which is 65, and any value but zero reads as input here.
  EXPECT_NE(text.find("{\"id\":\"" + std::string(32, 'A') + "\",\"direction\":\"input\","),
            std::string::npos);
  EXPECT_NE(text.find("\"layout\":\"" + std::string(24, 'A') + "\"}"), std::string::npos);
  // Eight buses, not 200.
  std::size_t buses = 0;
  // Bus objects are counted by their direction member, which appears once in each. The search goes
  // on one byte after the last hit, or it would find the same place forever.
  for (std::size_t at = text.find("\"direction\""); at != std::string::npos;
       at = text.find("\"direction\"", at + 1))
    ++buses;
  EXPECT_EQ(buses, 8u);
}

// --- delta and classification --------------------------------------------------------------

struct ChangeCase {
  const char* name;
  // Lambdas without captures convert to this plain function pointer, which lets a row carry its
  // own edit.
  void (*edit)(HostFacts&);
  const char* delta;  // null: no delta
  const char* kind;   // null: nothing classified
};

// Delta and kind are checked apart because they can disagree. A last block of -1 or an internal
// rate of 0 has no value to write, so the delta is empty, but the change still gets a kind. Host
// name and validator changes give neither. When several members change, one kind is reported: the
// sample rate goes before the buses, and the latency before the tail.
TEST(HostChange, DeltaAndClassification) {
  const ChangeCase cases[] = {
      {"identical", [](HostFacts&) {}, nullptr, nullptr},
      {"host name only", [](HostFacts& h) { std::strcpy(h.hostName, "Other"); }, nullptr, nullptr},
      {"validator only", [](HostFacts& h) { h.validatorHost = 1; }, nullptr, nullptr},
      {"sample size", [](HostFacts& h) { h.sampleSize = 64; }, "{\"sampleSize\":64}", "configured"},
      {"last block to none", [](HostFacts& h) { h.lastBlockFrames = -1; }, nullptr,
       "blockSizeChanged"},
      {"last block to 128", [](HostFacts& h) { h.lastBlockFrames = 128; },
       "{\"lastBlockFrames\":128}", "blockSizeChanged"},
      {"internal rate to 0", [](HostFacts& h) { h.internalSampleRate = 0; }, nullptr,
       "sampleRateChanged"},
      {"rate and buses",
       [](HostFacts& h) {
         h.sampleRate = 96000;
         h.buses[1].channels = 1;
       },
       "{\"sampleRate\":96000,\"buses\":[{\"id\":\"Stereo In\",\"direction\":\"input\","
       "\"channels\":2,\"active\":true,\"layout\":\"stereo\"},{\"id\":\"Stereo Out\","
       "\"direction\":\"output\",\"channels\":1,\"active\":true,\"layout\":\"stereo\"}]}",
       "sampleRateChanged"},
      {"NaN rate", [](HostFacts& h) { h.sampleRate = NAN; }, "{\"sampleRate\":null}",
       "sampleRateChanged"},
      {"block size", [](HostFacts& h) { h.maxBlockFrames = 1024; }, "{\"maxBlockFrames\":1024}",
       "blockSizeChanged"},
      {"latency", [](HostFacts& h) { h.latencySamples = 0; }, "{\"latencySamples\":0}",
       "latencyChanged"},
      {"infinite tail", [](HostFacts& h) { setHostFactsTail(h, kInfiniteTailSamples); },
       "{\"tailSamples\":\"infinite\"}", "tailChanged"},
      {"offline", [](HostFacts& h) { h.processMode = 1; }, "{\"processMode\":\"offline\"}",
       "processModeChanged"},
      {"bypass known", [](HostFacts& h) { h.bypassKnown = 1; }, "{\"bypassed\":false}",
       "bypassChanged"},
      {"bypass value while unknown", [](HostFacts& h) { h.bypassed = 1; }, nullptr, nullptr},
      {"latency and tail",
       [](HostFacts& h) {
         h.latencySamples = 7;
         setHostFactsTail(h, 10);
       },
       "{\"latencySamples\":7,\"tailSamples\":10}", "latencyChanged"},
  };
  HostFacts previous = processorFacts();
  // The start value differs from both -1 and 128, so both last-block rows are real changes.
  previous.lastBlockFrames = 256;
  for (const ChangeCase& c : cases) {
    HostFacts current = previous;
    c.edit(current);
    // The mark at the front shows that the writer appends, and that it leaves the text alone when
    // it has nothing to write.
    std::string delta = "<";
    const bool wrote = writeDiagnosticHostDeltaJson(delta, previous, current);
    EXPECT_EQ(wrote, c.delta != nullptr) << c.name;
    EXPECT_EQ(delta, std::string("<") + (c.delta != nullptr ? c.delta : "")) << c.name;
    const char* kind = diagnosticHostChangeKind(previous, current);
    if (c.kind == nullptr)
      EXPECT_EQ(kind, nullptr) << c.name;
    else
      EXPECT_STREQ(kind, c.kind) << c.name;
    std::string message;
    // The message follows the delta and not the kind, so a change that is classified but cannot be
    // shown sends nothing.
    EXPECT_EQ(writeDiagnosticHostChangedJson(message, previous, current, 1, 0), c.delta != nullptr)
        << c.name;
  }
}

TEST(HostChange, BusLayoutNameChangeCarriesTheWholeBusArray) {
  const HostFacts previous = processorFacts();
  HostFacts current = previous;
  // The channel count stays at 2, so only the name of the layout differs, and that alone counts as
  // a change of the bus layout.
  std::strcpy(current.buses[0].layout, "mono");
  std::string delta;
  ASSERT_TRUE(writeDiagnosticHostDeltaJson(delta, previous, current));
  EXPECT_EQ(delta,
            "{\"buses\":[{\"id\":\"Stereo In\",\"direction\":\"input\",\"channels\":2,"
            "\"active\":true,\"layout\":\"mono\"},{\"id\":\"Stereo Out\","
            "\"direction\":\"output\",\"channels\":2,\"active\":true,"
            "\"layout\":\"stereo\"}]}");
  EXPECT_STREQ(diagnosticHostChangeKind(previous, current), "busLayoutChanged");
}

TEST(HostChange, MessageGolden) {
  const HostFacts previous = processorFacts();
  HostFacts current = previous;
  current.sampleRate = 48000;
  current.latencySamples = 0;
  std::string out;
  ASSERT_TRUE(writeDiagnosticHostChangedJson(out, previous, current, 3, 0));
  test::expectGolden("host_changed.json", out);

  // A change the delta cannot show: nothing is written even though it classifies.
  current = previous;
  // An internal rate of 0 counts as absent, so the delta has no member for it.
  current.internalSampleRate = 0;
  std::string none = "keep";
  EXPECT_FALSE(writeDiagnosticHostChangedJson(none, previous, current, 4, 0));
  EXPECT_EQ(none, "keep");

  // The event carries the given sequence number and time, null when not finite.
  current = previous;
  current.internalSampleRate = 96000;
  std::string noEvent;
  ASSERT_TRUE(writeDiagnosticHostChangedJson(noEvent, previous, current, 5, INFINITY));
  EXPECT_EQ(noEvent,
            "{\"type\":\"tarnu.hostChanged\",\"host\":{\"internalSampleRate\":96000},"
            "\"event\":{\"seq\":5,\"timeMs\":null,\"kind\":\"sampleRateChanged\"}}");
}

}  // namespace
}  // namespace tarnu
