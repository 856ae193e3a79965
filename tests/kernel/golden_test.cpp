// The whole chain locked bit for bit: checksums of the output of fixed scenarios, driven
// through the entry points, against a committed fixture. Set TARNU_WRITE_GOLDEN=1 to rewrite it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "kernel_session.h"

namespace {

// Renders fixed scenarios from a repeatable input, hashes the output and compares the sums with
// the fixture. scenarios() gives render callbacks that push events or reset the instance at chosen
// blocks, and render feeds a new PluckSignal through a newly opened instance. The signal, the
// events and the block layout all shape the sums, so an edit to this test code can change them
// just as a kernel change can. With the write switch set, the sums go to the fixture and the test
// is skipped.
const std::string GOLDEN_PATH = std::string(TARNU_FIXTURES) + "/kernel/golden/checksums.txt";
constexpr int BLOCKS = 1500;  // 4 s at 48 kHz

// The state must not start at 0, since shifts and xors would keep it there.
struct XorShift {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // The top 53 bits over 2^53 give a double in [0, 1) without rounding.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

// Plucked strings (Karplus-Strong) on both channels at different pitches, plus a click now and
// then.
class PluckSignal {
 public:
  // Call for channel 0 and then channel 1: the second call moves the frame on, and both voices
  // draw from the same noise.
  float next(int channel) {
    Voice& v = voices[channel];
    // Channel 0 is plucked at frames 0, 24000 and so on, channel 1 at 6000, 30000 and so on.
    if (frame % 24000 == static_cast<long>(channel) * 6000)
      v.pluck(noise, channel == 0 ? 109 : 163);
    float out = v.tick();
    if (frame % 52000 == 31000) out += 0.8f;
    if (channel == 1) ++frame;
    return out;
  }

 private:
  struct Voice {
    float ring[512] = {};
    // Until the first pluck a voice loops over one zero sample and stays silent.
    int length = 1;
    int at = 0;
    void pluck(XorShift& n, int period) {
      length = period;
      for (int i = 0; i < period; ++i) ring[i] = static_cast<float>(n.unit() * 1.2 - 0.6);
      at = 0;
    }
    float tick() {
      const int nextAt = at + 1 == length ? 0 : at + 1;
      const float out = ring[at];
      // Averaging neighbours dulls the tone, and 2 * 0.497 = 0.994 makes it die away. A period of
      // 109 samples sounds at about 440 Hz.
      ring[at] = 0.497f * (ring[at] + ring[nextAt]);
      at = nextAt;
      return out;
    }
  };
  XorShift noise{0x2545F4914F6CDD1Du};
  Voice voices[2];
  long frame = 0;
};

struct Event {
  std::uint32_t frame, parameter;
  double value;
};

// Runs BLOCKS blocks; `eventsFor(block, queue)` pushes that block's events; `between(block)`
// runs before the block is filled. Returns FNV-1a 64 over the bytes of every output sample.
std::uint64_t render(const std::function<void(int, KernelInstance&)>& eventsFor,
                     const std::function<void(int, KernelInstance&)>& between = nullptr) {
  kernelAbi().runtimeInit();
  KernelInstance k;
  if (!k.open()) return 0;
  PluckSignal signal;
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (int block = 0; block < BLOCKS; ++block) {
    // Must come before the fill, because a reset here zeroes the input region.
    if (between) between(block, k);
    for (int i = 0; i < 128; ++i) {
      k.in[i] = signal.next(0);
      k.in[128 + i] = signal.next(1);
    }
    eventsFor(block, k);
    if (k.process(128) != 0) return 0;
    unsigned char bytes[256 * sizeof(float)];
    // Hashing bytes rather than values makes even 0.0 and -0.0 differ.
    std::memcpy(bytes, k.out, sizeof bytes);
    for (unsigned char b : bytes) hash = (hash ^ b) * 0x100000001b3u;
  }
  return hash;
}

void noEvents(int, KernelInstance&) {}

void everyStageOn(KernelInstance& k) {
  // All 18 events sit at frame 0, so they can be pushed in any order and fit the 64-event queue.
  const Event events[] = {{0, 17, 1},   {0, 19, 1},  {0, 21, 1},  {0, 20, 0.8}, {0, 18, 0.7},
                          {0, 22, -30}, {0, 23, 6},  {0, 24, 9},  {0, 14, 0.6}, {0, 11, 0.8},
                          {0, 10, 0.3}, {0, 9, 0.7}, {0, 8, 3},   {0, 3, 0.85}, {0, 4, 0.4},
                          {0, 5, 0},    {0, 6, 400}, {0, 7, 3000}};
  for (const Event& e : events) k.push(e.frame, e.parameter, e.value);
}

std::map<std::string, std::uint64_t> scenarios() {
  std::map<std::string, std::uint64_t> sums;
  sums["defaults"] = render(noEvents);
  sums["every-stage-on"] = render([](int block, KernelInstance& k) {
    if (block == 0) everyStageOn(k);
  });

  sums["random-events"] = render([](int block, KernelInstance& k) {
    static XorShift rng{0xD1B54A32D192ED03u};
    // The static generator outlives a render, so it is seeded again at block 0 to repeat the same
    // events.
    if (block == 0) rng = XorShift{0xD1B54A32D192ED03u};
    // Ranges widened by a tenth on each side so the kernel's own limits are exercised too.
    static const double LOW[25] = {40, 0, 0, 0, 0, 0, 20, 1000, 0.05, 0,   0, 0, 0,
                                   0,  0, 0, 0, 0, 0, 0,  0,    0,    -60, 1, 0};
    static const double HIGH[25] = {240, 13, 13, 1, 1, 2, 2000, 20000, 8, 1, 1,  1, 1,
                                    1,   1,  1,  1, 1, 1, 1,    1,     1, 0, 20, 24};
    const int count = static_cast<int>(rng.next() % 5);
    std::uint32_t frame = 0;
    for (int e = 0; e < count; ++e) {
      // Steps of 0 to 39 keep the frames from going backwards, which pushEvent would refuse.
      frame += static_cast<std::uint32_t>(rng.next() % 40);
      if (frame > 127) break;
      const auto p = static_cast<std::uint32_t>(rng.next() % 25);
      const double span = HIGH[p] - LOW[p];
      // Parameter 0 has limits 40 and 240, so its values run from 20 to 260.
      k.push(frame, p, LOW[p] - span * 0.1 + rng.unit() * span * 1.2);
    }
  });

  sums["delay-crossfade"] = render([](int block, KernelInstance& k) {
    if (block == 0) k.push(0, 9, 0);
    if (block == 300) k.push(17, 1, 9);
    if (block == 400) k.push(100, 0, 97);
    // Arrives 10 * 128 + 5 - 100 = 1185 frames after the tempo change.
    if (block == 410) k.push(5, 2, 3);  // while the tempo change still fades
    if (block == 800) k.push(64, 1, 0);
  });

  sums["reset"] = render(
      [](int block, KernelInstance& k) {
        if (block == 0) everyStageOn(k);
        if (block == 900) k.push(0, 1, 2);
      },
      [](int block, KernelInstance& k) {
        // Blocks from 700 on run with default parameters, as everyStageOn is not repeated, while
        // the input signal carries on.
        if (block == 700) k.abi.reset(k.handle);
      });
  return sums;
}

std::string hex(std::uint64_t v) {
  char text[17];
  // Padding to 16 digits keeps leading zeros, so sums can be compared as text.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

TEST(Golden, EveryScenarioMatchesItsChecksum) {
  const std::map<std::string, std::uint64_t> actual = scenarios();
  const char* write = std::getenv("TARNU_WRITE_GOLDEN");
  if (write != nullptr && std::string(write) == "1") {
    std::ofstream out(GOLDEN_PATH);
    out << "# FNV-1a 64 over the bytes of every output float, both channels per 128-frame block, 1500 blocks\n";
    for (const auto& [name, sum] : actual) out << name << ' ' << hex(sum) << '\n';
    ASSERT_TRUE(out.good()) << GOLDEN_PATH;
    GTEST_SKIP() << "wrote " << GOLDEN_PATH;
  }
  std::ifstream in(GOLDEN_PATH);
  ASSERT_TRUE(in.good()) << "missing " << GOLDEN_PATH;
  std::map<std::string, std::string> expected;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, sum;
    fields >> name >> sum;
    expected[name] = sum;
  }
  // Catches a scenario that was added or removed without rewriting the fixture.
  ASSERT_EQ(expected.size(), actual.size());
  // A name absent from the fixture yields an empty string here and so fails as a mismatch.
  for (const auto& [name, sum] : actual) EXPECT_EQ(hex(sum), expected[name]) << name;
}

}  // namespace
