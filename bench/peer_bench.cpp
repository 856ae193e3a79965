// Brisquelle next to the open Linux delays it is measured against: Calf Vintage Delay, and a
// Calf chain of Vintage Delay, Reverb, Saturator and Compressor in series, hosted through lilv;
// Brisquelle through our own VST 3 host library. Every subject renders the same stereo signal,
// on one pinned core, in interleaved rounds; the best round of each counts, since only ratios
// measured side by side in one run mean anything on a shared machine.
//
//   peer_bench [--rounds N] [--seconds S] [--block N]... [--compare BUNDLE]...
// Defaults: 12 rounds of 2 s, blocks of 512 and 128 frames. Each --compare bundle (an earlier
// build of Brisquelle.vst3, say) runs in the same rounds, so before and after are measured alike.
#include <lilv/lilv.h>
#include <sched.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/host_application.h"
#include "host/module.h"
#include "host/plugin_instance.h"
#include "params/parameter_table.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace {

constexpr const char* CALF = "http://calf.sourceforge.net/plugins/";
// Brisquelle's stage switches, by path in its parameter table.
constexpr const char* STAGE_SWITCHES[] = {"verb.on", "sat.on", "comp.on"};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Plucked noise bursts over a low hum, different on each channel: enough level to keep every
// stage (reverb tails, saturation, compression) busy without clipping.
std::vector<float> testSignal(double rate, double seconds, int channel) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  std::vector<float> out(frames);
  std::uint32_t noise = 12345u + static_cast<std::uint32_t>(channel);
  double envelope = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    if (i % static_cast<std::size_t>(rate * (channel ? 0.37 : 0.29)) == 0) envelope = 0.7;
    envelope *= 0.9995;
    const double hum =
        0.1 * std::sin(2 * 3.141592653589793 * 110.0 * static_cast<double>(i) / rate);
    out[i] =
        static_cast<float>(envelope * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) + hum);
  }
  return out;
}

// Something that renders stereo blocks.
class Subject {
 public:
  virtual ~Subject() = default;
  virtual bool ok() const = 0;
  virtual void process(const float* const* in, float* const* out, int frames) = 0;
};

// One LV2 plug-in instance with every control port at its default and stereo audio in and out.
class Lv2Plugin {
 public:
  Lv2Plugin(LilvWorld* world, const char* uri, double rate) {
    LilvNode* node = lilv_new_uri(world, uri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    if (plugin == nullptr) return;
    instance = lilv_plugin_instantiate(plugin, rate, nullptr);
    if (instance == nullptr) return;
    LilvNode* audio = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    controls.assign(ports, 0.0f);
    for (uint32_t p = 0; p < ports; ++p) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      if (lilv_port_is_a(plugin, port, audio)) {
        const bool isInput = lilv_port_is_a(plugin, port, input);
        std::vector<uint32_t>& list = isInput ? audioIn : audioOut;
        list.push_back(p);
      } else if (lilv_port_is_a(plugin, port, control)) {
        controls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
        lilv_instance_connect_port(instance, p, &controls[p]);
      } else {
        // Atom and other ports get an empty buffer they may read and write.
        lilv_instance_connect_port(instance, p, scratch);
      }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(input);
    if (audioIn.size() == 2 && audioOut.size() == 2) {
      lilv_instance_activate(instance);
      ready = true;
    }
  }
  ~Lv2Plugin() {
    if (instance != nullptr) {
      if (ready) lilv_instance_deactivate(instance);
      lilv_instance_free(instance);
    }
  }
  Lv2Plugin(const Lv2Plugin&) = delete;
  Lv2Plugin& operator=(const Lv2Plugin&) = delete;

  bool ok() const { return ready; }

  void run(const float* const* in, float* const* out, int frames) {
    for (int c = 0; c < 2; ++c) {
      lilv_instance_connect_port(instance, audioIn[c], const_cast<float*>(in[c]));
      lilv_instance_connect_port(instance, audioOut[c], out[c]);
    }
    lilv_instance_run(instance, static_cast<uint32_t>(frames));
  }

 private:
  const LilvPlugin* plugin = nullptr;
  LilvInstance* instance = nullptr;
  std::vector<float> controls;
  std::vector<uint32_t> audioIn, audioOut;
  alignas(16) char scratch[8192] = {};
  bool ready = false;
};

// Calf plug-ins in series: each one's output is the next one's input.
class Lv2Chain : public Subject {
 public:
  Lv2Chain(LilvWorld* world, const std::vector<std::string>& names, double rate, int maxBlock) {
    for (auto& channel : scratch) channel.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    for (const std::string& name : names)
      plugins.push_back(std::make_unique<Lv2Plugin>(world, (CALF + name).c_str(), rate));
  }
  bool ok() const override {
    for (const auto& p : plugins)
      if (!p->ok()) return false;
    return !plugins.empty();
  }
  void process(const float* const* in, float* const* out, int frames) override {
    // Two scratch pairs taken in turn, so no plug-in runs in place.
    float* pairs[2][2] = {{scratch[0].data(), scratch[1].data()},
                          {scratch[2].data(), scratch[3].data()}};
    const float* const* source = in;
    for (std::size_t k = 0; k < plugins.size(); ++k) {
      float* const* target = k + 1 == plugins.size() ? out : pairs[k % 2];
      plugins[k]->run(source, target, frames);
      source = target;
    }
  }

 private:
  std::vector<std::unique_ptr<Lv2Plugin>> plugins;
  std::vector<float> scratch[4];
};

// Brisquelle's processor through our VST 3 host library, as a realtime host drives it.
class Brisquelle : public Subject {
 public:
  Brisquelle(const std::string& bundle, double rate, int maxBlock, bool everyStage) {
    if (!module.open(bundle)) {
      std::fprintf(stderr, "peer_bench: %s\n", module.error().c_str());
      return;
    }
    if (!instance.open(module, host) || instance.setBusArrangements() != Steinberg::kResultOk ||
        instance.setupProcessing(rate, maxBlock) != Steinberg::kResultOk ||
        instance.setActive(true) != Steinberg::kResultOk ||
        instance.setProcessing(true) != Steinberg::kResultOk) {
      std::fprintf(stderr, "peer_bench: Brisquelle does not start at %g Hz: %s\n", rate,
                   instance.error().c_str());
      return;
    }
    if (everyStage)
      for (const char* path : STAGE_SWITCHES)
        instance.queueParameterChange(tarnu_param_find(path)->id, 0, 1.0);
    ready = true;
  }
  bool ok() const override { return ready; }
  void process(const float* const* in, float* const* out, int frames) override {
    instance.process(in, 2, out, 2, frames);
  }

 private:
  tarnu::host::Module module;
  tarnu::host::HostApplication host{"peer_bench"};
  tarnu::host::PluginInstance instance;
  bool ready = false;
};

struct Entry {
  std::string name;
  double rate;
  std::unique_ptr<Subject> subject;
  double best = 1e300;  // CPU seconds of the best round
};

double timeRound(Entry& e, const std::vector<float>& inL, const std::vector<float>& inR,
                 int block) {
  std::vector<float> outL(static_cast<std::size_t>(block)), outR(static_cast<std::size_t>(block));
  float* out[2] = {outL.data(), outR.data()};
  const std::size_t frames = inL.size();
  const double start = threadSeconds();
  for (std::size_t at = 0; at + static_cast<std::size_t>(block) <= frames;
       at += static_cast<std::size_t>(block)) {
    const float* in[2] = {inL.data() + at, inR.data() + at};
    e.subject->process(in, out, block);
  }
  const double spent = threadSeconds() - start;
  volatile float sink = outL[0] + outR[static_cast<std::size_t>(block) - 1];
  (void)sink;
  return spent;
}

bool pinToOneCore() {
  const int cpu = sched_getcpu();
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu < 0 ? 0 : cpu, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// The three Brisquelle subjects of one bundle, first in `entries` from `at` on.
void addBrisquelle(std::vector<Entry>& entries, const std::string& bundle, const std::string& label,
                   int block) {
  entries.push_back({"Brisquelle defaults, 48 kHz" + label, 48000,
                     std::make_unique<Brisquelle>(bundle, 48000, block, false)});
  entries.push_back({"Brisquelle every stage on, 48 kHz" + label, 48000,
                     std::make_unique<Brisquelle>(bundle, 48000, block, true)});
  entries.push_back({"Brisquelle defaults, 44.1 kHz converted" + label, 44100,
                     std::make_unique<Brisquelle>(bundle, 44100, block, false)});
}

int runBlockSize(LilvWorld* world, int block, int rounds, double seconds,
                 const std::vector<std::string>& compare) {
  std::vector<Entry> entries;
  entries.push_back(
      {"Calf Vintage Delay", 48000,
       std::make_unique<Lv2Chain>(world, std::vector<std::string>{"VintageDelay"}, 48000, block)});
  entries.push_back(
      {"Calf chain: Vintage Delay, Reverb, Saturator, Compressor", 48000,
       std::make_unique<Lv2Chain>(
           world, std::vector<std::string>{"VintageDelay", "Reverb", "Saturator", "Compressor"},
           48000, block)});
  addBrisquelle(entries, TARNU_BUNDLE_PATH, "", block);
  for (std::size_t k = 0; k < compare.size(); ++k)
    addBrisquelle(entries, compare[k], " [" + std::to_string(k + 1) + "]", block);
  for (Entry& e : entries) {
    if (!e.subject->ok()) {
      std::fprintf(stderr, "peer_bench: cannot start \"%s\"\n", e.name.c_str());
      return 1;
    }
  }
  const std::vector<float> in48[2] = {testSignal(48000, seconds, 0), testSignal(48000, seconds, 1)};
  const std::vector<float> in441[2] = {testSignal(44100, seconds, 0),
                                       testSignal(44100, seconds, 1)};
  // One warm-up round, then the timed ones, every subject once per round.
  for (int round = -1; round < rounds; ++round) {
    for (Entry& e : entries) {
      const std::vector<float>* in = e.rate == 44100 ? in441 : in48;
      const double spent = timeRound(e, in[0], in[1], block);
      if (round >= 0 && spent < e.best) e.best = spent;
    }
  }
  auto realtime = [&](const Entry& e) {
    const double audio = std::floor(e.rate * seconds / block) * block / e.rate;
    return audio / e.best;
  };
  std::printf(
      "\n%d-frame blocks, best of %d rounds of %.3g s audio (realtime factor = audio time / CPU time):\n",
      block, rounds, seconds);
  for (const Entry& e : entries) std::printf("  %-58s %9.1fx\n", e.name.c_str(), realtime(e));
  for (std::size_t first = 2; first < entries.size(); first += 3) {
    const std::string label = first == 2 ? "" : " [" + std::to_string((first - 2) / 3) + "]";
    std::printf(
        "  ratios%s: defaults / Calf Vintage Delay %.2f (goal >= 1.5), every stage on / Calf chain %.2f "
        "(goal >= 5), 44.1 kHz converted / 48 kHz direct %.2f (goal >= 0.8)\n",
        label.c_str(), realtime(entries[first]) / realtime(entries[0]),
        realtime(entries[first + 1]) / realtime(entries[1]),
        realtime(entries[first + 2]) / realtime(entries[first]));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 12;
  double seconds = 2;
  std::vector<int> blocks;
  std::vector<std::string> compare;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0)
      rounds = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--block") == 0)
      blocks.push_back(std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--compare") == 0)
      compare.emplace_back(argv[i + 1]);
    else
      rounds = 0;
  }
  if (blocks.empty()) blocks = {512, 128};
  bool blocksOk = true;
  for (int block : blocks) blocksOk = blocksOk && block >= 1 && block <= 16384;
  if (argc % 2 == 0 || rounds < 1 || seconds <= 0 || !blocksOk) {
    std::fprintf(
        stderr,
        "usage: peer_bench [--rounds N] [--seconds S] [--block N]... [--compare BUNDLE]...\n");
    return 2;
  }
  if (!pinToOneCore())
    std::fprintf(stderr, "peer_bench: could not pin to one core; timings are less steady\n");
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  int status = 0;
  for (int block : blocks) status |= runBlockSize(world, block, rounds, seconds, compare);
  lilv_world_free(world);
  return status;
}
