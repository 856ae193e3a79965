// Hostile sound packs, each made here: sparse files far larger than memory, FIFOs, a link out of
// the pack, a lying WAV chunk and a JSON document at the size limit. Each load runs in a child
// process and must give its outcome within seconds, with bounded memory, writing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../support/child_run.h"
#include "../support/scratch_folder.h"
#include "../support/wav_test_files.h"
#include "banks/runtime_bank_outcome.h"
#include "banks/sound_pack_loader.h"

namespace tarnu {
namespace {

namespace fs = std::filesystem;
using namespace tarnu::test;

// The one is widened to 64 bits before the shift, so products such as 64 * kGiB keep their full
// value: 68719476736, the number the messages below expect.
constexpr uint64_t kGiB = uint64_t{1} << 30;
// Wall time and memory above a do-nothing child that a hostile load may take.
constexpr double kDeadlineSeconds = 10;
// A second, tighter limit. The 10 seconds above are handed to runInChild as the point where a run
// no longer counts as finished; a load that takes 7 seconds still has its outcome compared and
// then fails on this one.
constexpr double kExpectedSeconds = 5;
// 64 MiB, far below the sizes of the sparse files, so a load that pulled one into memory would
// break the bound. HostileCase takes it as its default.
constexpr long kPeakAllowanceKiB = 64 * 1024;
// A document at the size limit is parsed into a tree several times its size.
constexpr long kDocumentTreeKiB = 320 * 1024;

// A folder of its own with the pack in it, so tree() shows whatever a load writes beside the pack.
class Scratch {
 public:
  // folder_ is a member and so exists before this body runs. The pack sits one level below it,
  // which leaves room for tree() to notice files that land next to the pack.
  Scratch() { fs::create_directories(folder_.path() / "pack"); }
  std::string root() const { return folder_.path().string(); }
  std::string pack() const { return (folder_.path() / "pack").string(); }
  std::string at(const std::string& name) const { return pack() + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    write(name, Bytes(text.begin(), text.end()));
  }
  // The old entry goes first because opening a path follows a symbolic link and waits on a FIFO;
  // after the removal a plain new file is created. Removing a name that does not exist is no
  // error. The stream is a temporary, so it is closed, and its bytes are in the file, when the
  // statement ends; sparse() relies on that before it resizes.
  void write(const std::string& name, const Bytes& bytes) const {
    fs::remove(at(name));
    std::ofstream(at(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // A file of `size` bytes that starts with `head` and is a hole after it.
  void sparse(const std::string& name, uint64_t size, const Bytes& head = {}) const {
    write(name, head);
    // `size` is the length of the whole file, head included, so a caller that wants a given amount
    // of sample data adds the header's 44 bytes itself. The grown part reads as zeros.
    fs::resize_file(at(name), size);
  }
  // mkfifo fails on a name that is taken, so the file from writeGoodPack is removed first. Nothing
  // here opens the writing end, and a plain blocking open for reading would therefore wait until
  // the deadline.
  void fifo(const std::string& name) const {
    fs::remove(at(name));
    ASSERT_EQ(::mkfifo(at(name).c_str(), 0600), 0);
  }
  // Lists paths, not contents, from the folder above the pack. Directory iteration has no fixed
  // order, so the list is sorted to let two snapshots be compared with ==.
  std::vector<std::string> tree() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder_.path()))
      out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  ScratchFolder folder_{"tarnu-hostile-"};
};

// `asset` may hold several objects parted by commas. `extra` is spliced in front of "assetTable",
// so when it is not empty it must be whole members that end with a comma, as arrayBomb and
// presetsNaming pass it.
std::string bankJson(const std::string& asset = R"({"id":"a","path":"a.wav"})",
                     const std::string& extra = "") {
  return R"({"format":"tarnu-sound-pack/v1","id":"b",)" + extra + R"("assetTable":[)" + asset +
         R"(],"instruments":[{"id":"inst","document":"inst.json"}]})";
}

// A 16-bit mono WAV header whose data chunk declares `dataBytes`, then `body`.
Bytes wavHead(uint32_t dataBytes, const Bytes& body = {}) {
  // The data chunk is appended behind the finished RIFF block, with its declared length given
  // apart from its body; that is how the two can disagree. With an empty body the header is 44
  // bytes: 12 for RIFF, 24 for "fmt " and 8 for the data chunk's own header.
  Bytes b = riff({chunk("fmt ", fmtBody(1, 1, 48000, 16))});
  Bytes data = chunk("data", body, dataBytes, false);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// An ordinary small pack, which each case then spoils in one way.
void writeGoodPack(const Scratch& s) {
  // The three files refer to each other: the bank lists asset "a" and inst.json, whose zone plays
  // "a". Because the pack is otherwise valid, the outcome of a case comes from the one thing it
  // spoils.
  s.write("bank.json", bankJson());
  s.write("inst.json",
          R"({"format":"tarnu-sampler-instrument/v1","zones":[{"id":"z","assetId":"a"}]})");
  s.write("a.wav", wav16(1, 48000, std::vector<int>(64, 1000)));
}

// bank.json holding a member of `bytes` bytes of empty arrays: the largest tree a document can
// build.
std::string arrayBomb(size_t bytes) {
  // Each "[]," costs three bytes and adds one value to the tree. For 4194305 bytes the loop stops
  // at 4194303 and the closing "[]" brings the list to exactly 4194305. The members around it come
  // on top, so a caller that wants to stay under a limit must leave room for them.
  std::string items;
  items.reserve(bytes);
  while (items.size() + 3 < bytes) items += "[],";
  items += "[]";
  return bankJson(R"({"id":"a","path":"a.wav"})", R"("bomb":[)" + items + "],");
}

// A preset document of about `bytes` bytes holding numbered parameters, and a bank.json whose
// `count` presets all name the document at `document`.
std::string paramsDocument(size_t bytes) {
  // Grows until the parameter text reaches `bytes`, so it overshoots by less than one parameter,
  // and the wrapper adds 13 bytes more. Even bytes = 1 gives one parameter, "p0". The numbered
  // names differ, so no member replaces another in the parsed object.
  std::string params;
  for (size_t i = 0; params.size() < bytes; ++i)
    params += (i ? ",\"p" : "\"p") + std::to_string(i) + "\":0";
  return R"({"params":{)" + params + "}}";
}
std::string presetsNaming(size_t count, const std::function<std::string(size_t)>& document) {
  // The ids run p0, p1 and so on, and `document` is asked once for each index, so the presets can
  // share one file or name one each. The result ends with the comma that bankJson needs after
  // `extra`.
  std::string presets;
  for (size_t i = 0; i < count; ++i)
    presets += std::string(i ? "," : "") + R"({"id":"p)" + std::to_string(i) + R"(","document":")" +
               document(i) + "\"}";
  return bankJson(R"({"id":"a","path":"a.wav"})", R"("presets":[)" + presets + "],");
}

// One way to spoil the pack and what the load must then report. The message is a function because
// some texts contain the pack's path, which exists once the case has its own Scratch.
struct HostileCase {
  const char* name;
  // Runs in the test process after writeGoodPack and before the first tree() snapshot, so its own
  // changes do not count as writes of the load.
  std::function<void(const Scratch&)> spoil;
  RuntimeBankOutcome outcome;
  std::function<std::string(const Scratch&)> message;  // the message must begin with this
  // Headroom over the idle child. The case whose load parses a document near the size limit raises
  // it to kDocumentTreeKiB.
  long peakKiB = kPeakAllowanceKiB;
};

// For messages that do not depend on the folder. An empty text matches whatever message follows
// the outcome name.
std::string fixed(const char* text) { return text; }

TEST(HostilePack, EachLoadEndsQuicklyInBoundedMemoryAndWritesNothing) {
  const std::vector<HostileCase> cases = {
      {"asset is a 64 GiB sparse file", [](const Scratch& s) { s.sparse("a.wav", 64 * kGiB); },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) { return fixed("asset \"a\" is 68719476736 bytes, more than the "); }},
      {"pinned asset is a 64 GiB sparse file",
       [](const Scratch& s) {
         // The entry declares a digest, which can be checked only by reading the whole file. The
         // expected size message shows that the length is looked at before any hashing.
         s.write("bank.json",
                 bankJson(R"({"id":"a","path":"a.wav","sha256":")" + std::string(64, '0') + "\"}"));
         s.sparse("a.wav", 64 * kGiB);
       },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) { return fixed("asset \"a\" is 68719476736 bytes, more than the "); }},
      {"bank.json is a 64 GiB sparse file",
       [](const Scratch& s) { s.sparse("bank.json", 64 * kGiB); }, RuntimeBankOutcome::bankMissing,
       [](const Scratch& s) { return "cannot read " + s.at("bank.json"); }},
      {"bank.json is a FIFO", [](const Scratch& s) { s.fifo("bank.json"); },
       RuntimeBankOutcome::bankMissing,
       [](const Scratch& s) { return "cannot read " + s.at("bank.json"); }},
      {"asset is a FIFO", [](const Scratch& s) { s.fifo("a.wav"); },
       RuntimeBankOutcome::bankMissing,
       [](const Scratch&) { return fixed("asset \"a\" file missing: a.wav"); }},
      {"instrument document is a FIFO", [](const Scratch& s) { s.fifo("inst.json"); },
       RuntimeBankOutcome::bankMissing,
       [](const Scratch&) { return fixed("instrument document missing: inst.json"); }},
      {"asset is a link out of the pack to an endless device",
       [](const Scratch& s) {
         // create_symlink fails when the name exists, so the good file has to go first. Reading
         // /dev/zero has no end, and a loader that followed the link would run into the deadline
         // or the memory bound.
         fs::remove(s.at("a.wav"));
         fs::create_symlink("/dev/zero", s.at("a.wav"));
       },
       RuntimeBankOutcome::bankMissing,
       [](const Scratch&) { return fixed("asset \"a\" file missing: a.wav"); }},
      {"data chunk claims 4 GiB in a small file",
       [](const Scratch& s) {
         // The header claims 4294967280 bytes while 80 follow, 40 samples of two bytes. The load
         // must still succeed, and within the ordinary memory bound, so the claimed length cannot
         // be what it allocates.
         s.write("a.wav", wavHead(0xFFFFFFF0u, pcm16(std::vector<int>(40, 7))));
       },
       RuntimeBankOutcome::ok, [](const Scratch&) { return fixed(""); }},
      {"3 GiB of samples would not fit the arena",
       [](const Scratch& s) { s.sparse("a.wav", 3 * kGiB / 2 + 44, wavHead(0xFFFFFFF0u)); },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) {
         // The file holds 1610612736 data bytes, which at two bytes a frame are 805306368 frames,
         // or 3 GiB as floats. The chunk claims more than that, so the count comes from the file's
         // length. The load is called with capacity 0, and 268435456 is the limit that then
         // applies.
         return fixed("bank needs 805306368 arena frames, the kernel published 268435456");
       }},
      {"five pinned entries name one 2 GiB sparse file",
       [](const Scratch& s) {
         // The limit is 2148532224 bytes, 1 MiB above 2 GiB, so one entry fits and two do not. A
         // file named by several entries therefore counts once for each of them, and the sum is
         // refused before time goes into hashing.
         std::string entries;
         for (int i = 0; i < 5; ++i)
           entries += std::string(i ? "," : "") + R"({"id":"a)" + std::to_string(i) +
                      R"(","path":"big.wav","sha256":")" + std::string(64, '0') + "\"}";
         s.write("bank.json", bankJson(entries));
         s.sparse("big.wav", 2 * kGiB);
       },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) {
         return fixed("the assets of bank.json are more than the 2148532224 bytes a load verifies");
       }},
      {"more asset entries than a load verifies",
       [](const Scratch& s) {
         // One entry to start with and 16384 more make 16385, one over the limit. They all share
         // an id, so it is the entries that are counted and not the distinct assets. The text is
         // about 426 KB, well under the document limit.
         std::string entries = R"({"id":"a","path":"a.wav"})";
         for (int i = 0; i < 16384; ++i) entries += R"(,{"id":"a","path":"a.wav"})";
         s.write("bank.json", bankJson(entries));
       },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) {
         return fixed("bank.json declares 16385 assets, more than the 16384 a load verifies");
       }},
      {"1000 presets name one 4 MiB document",
       [](const Scratch& s) {
         // The 64 bytes left free cover the overshoot and the wrapper of paramsDocument, so the
         // file stays under 4 MiB and is small enough to be parsed. That parse is why this case
         // gets the larger memory allowance.
         s.write("p.json", paramsDocument((4u << 20) - 64));
         s.write("bank.json", presetsNaming(1000, [](size_t) { return std::string("p.json"); }));
       },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) {
         return fixed("the presets of bank.json hold more than 8388608 bytes");
       },
       kDocumentTreeKiB},
      {"more usable presets than a load keeps",
       [](const Scratch& s) {
         // One parameter makes a preset usable, and 1025 presets are one more than the 1024 in the
         // message. The document is tiny, so the size limits stay out of play.
         s.write("p.json", paramsDocument(1));
         s.write("bank.json", presetsNaming(1025, [](size_t) { return std::string("p.json"); }));
       },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) { return fixed("bank.json lists more than 1024 usable presets"); }},
      {"preset documents past what a load reads",
       [](const Scratch& s) {
         // Each file is about 3.5 MiB, below the limit for one document. Four come to some 14.7
         // million bytes and the fifth passes 16777216. Spaces after the closing brace are valid
         // JSON, so they cost reading but build no tree.
         for (int i = 0; i < 5; ++i)
           s.write("p" + std::to_string(i) + ".json",
                   paramsDocument(64) + std::string(7u << 19, ' '));
         s.write("bank.json",
                 presetsNaming(5, [](size_t i) { return "p" + std::to_string(i) + ".json"; }));
       },
       RuntimeBankOutcome::bankTooLarge,
       [](const Scratch&) {
         return fixed(
             "bank.json and the documents it names are more than the 16777216 bytes a load reads");
       }},
      {"bank.json just over the document limit",
       [](const Scratch& s) { s.write("bank.json", arrayBomb((4u << 20) + 1)); },
       RuntimeBankOutcome::bankMissing,
       [](const Scratch& s) { return "cannot read " + s.at("bank.json"); }},
  };

  // The peak of a child that does nothing is taken once and subtracted from each run, so the
  // bounds measure what the load adds.
  const long baseline = runInChild([] { return std::string("idle"); }, kDeadlineSeconds).peakKiB;
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    writeGoodPack(s);
    c.spoil(s);
    // Taken after the spoiling and before the child starts; the comparison at the end of the loop
    // depends on this order.
    const std::vector<std::string> before = s.tree();
    const std::string folder = s.pack();
    // The child sends back the outcome name, a line feed and the message as one text, and the
    // expected text below is put together the same way. Capacity 0 and an empty instrument id
    // leave both choices to the loader.
    const ChildRun run = runInChild(
        [&] {
          const RuntimeBankLoad load = loadRuntimeBank(folder, 0, "");
          return std::string(runtimeBankOutcomeName(load.outcome)) + "\n" + load.message;
        },
        kDeadlineSeconds);
    // The checks that follow need a finished run. A failure here ends the whole test, so the later
    // cases are not run.
    ASSERT_TRUE(run.finished) << "the load did not end by itself within " << kDeadlineSeconds
                              << " s";
    const std::string expected =
        std::string(runtimeBankOutcomeName(c.outcome)) + "\n" + c.message(s);
    // Compares only as many characters as expected, which lets a case stop before a number it does
    // not want to pin. An output shorter than that still differs.
    EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    EXPECT_LT(run.seconds, kExpectedSeconds);
    EXPECT_LT(run.peakKiB - baseline, c.peakKiB * kMemoryBoundScale);
    EXPECT_EQ(s.tree(), before);
  }
}

TEST(HostilePack, LargestDocumentTreeStaysBounded) {
  // The biggest bank.json we read, all of it empty arrays, builds the largest tree there can be.
  Scratch s;
  writeGoodPack(s);
  // The 256 bytes taken off leave room for the members around the list, so the document stays
  // below 4 MiB. It holds 1398016 empty arrays.
  s.write("bank.json", arrayBomb((4u << 20) - 256));
  const long baseline = runInChild([] { return std::string("idle"); }, kDeadlineSeconds).peakKiB;
  const std::string folder = s.pack();
  const ChildRun run = runInChild(
      [&] { return std::string(runtimeBankOutcomeName(loadRuntimeBank(folder, 0, "").outcome)); },
      kDeadlineSeconds);
  ASSERT_TRUE(run.finished);
  // "bomb" is a member the loader has no use for: it is parsed, costs its memory, and does not
  // stop the pack from loading.
  EXPECT_EQ(run.output, "ok");
  EXPECT_LT(run.peakKiB - baseline, kDocumentTreeKiB * kMemoryBoundScale)
      << "peak " << run.peakKiB - baseline << " KiB";
}

}  // namespace
}  // namespace tarnu
