// brisquelle-render end to end: bad command lines fail cleanly, and a render comes back at the
// input's rate with the plug-in's latency taken out.
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ::testing::TempDir() + "render_" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  ToolRun run(const std::string& args) {
    const std::string command = std::string("'") + TARNU_RENDER_TOOL + "' " + args + " >'" + dir +
                                "stdout' 2>'" + dir + "stderr'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir + "stdout"),
            slurp(dir + "stderr")};
  }

  // A 16-bit file: a 440 Hz tone for 0.1 s, then silence, one second in all.
  std::string writeInput(const std::string& name, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const std::string path = dir + name;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> frames(size_t(rate) * size_t(channels), 0.0f);
    for (int i = 0; i < rate / 10; ++i)
      for (int c = 0; c < channels; ++c) frames[size_t(i * channels + c)] = tone(i, rate);
    sf_writef_float(f, frames.data(), rate);
    sf_close(f);
    return path;
  }

  static float tone(int i, int rate) { return 0.5f * float(std::sin(2 * M_PI * 440.0 * i / rate)); }

  bool readOutput(const std::string& path, SF_INFO& info, std::vector<float>& samples) {
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    samples.resize(size_t(info.frames * info.channels));
    sf_readf_float(f, samples.data(), info.frames);
    sf_close(f);
    return true;
  }

  bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  std::string dir;
};

}  // namespace

TEST_F(RenderTool, BadCommandLinesFailWithAMessageAndNoOutput) {
  const std::string stereo = writeInput("stereo.wav", 48000, 2);
  const std::string three = writeInput("three.wav", 48000, 3);
  struct Case {
    std::string args, message;
  };
  const Case cases[] = {
      {"", "no output file"},
      {"--block 0 OUT", "--block"},
      {"--block 16385 OUT", "--block"},
      {"--block", "needs a value"},
      {"--preset Nope OUT", "unknown preset \"Nope\""},
      {"--set nope.path=1 OUT", "unknown parameter path \"nope.path\""},
      {"--set mix.wet=loud OUT", "--set mix.wet"},
      {"--set mix.wet=1.5 OUT", "from 0 to 1"},
      {"--set mix.wet OUT", "PATH=VALUE"},
      {"--volume 3 OUT", "unknown option"},
      {"a.wav b.wav OUT", "too many file names"},
      {"'" + dir + "missing.wav' OUT", "cannot read"},
      {"'" + three + "' OUT", "3 channels"},
      {"--bundle '" + dir + "' '" + stereo + "' OUT", "cannot load the bundle"},
  };
  for (const Case& c : cases) {
    std::string args = c.args;
    const auto at = args.find("OUT");
    if (at != std::string::npos) args.replace(at, 3, "'" + dir + "out.wav'");
    ToolRun r = run(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << args << "\n" << r.err;
    EXPECT_FALSE(exists(dir + "out.wav")) << args;
  }
}

// Little-endian fields for hand-made headers.
void put(std::string& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}

// The "fmt " chunk of 16-bit stereo PCM at 48 kHz.
std::string stereoFormatChunk() {
  std::string b = "fmt ";
  put(b, 16, 4);
  put(b, 1, 2);
  put(b, 2, 2);
  put(b, 48000, 4);
  put(b, 192000, 4);
  put(b, 4, 2);
  put(b, 16, 2);
  return b;
}

// A 16-bit stereo RF64 header whose ds64 chunk claims `frames` frames, then `dataBytes` of silence.
std::string rf64(uint64_t frames, size_t dataBytes) {
  std::string b = "RF64";
  put(b, 0xFFFFFFFF, 4);
  b += "WAVEds64";
  put(b, 28, 4);
  put(b, frames * 4 + 36, 8);  // RIFF size
  put(b, frames * 4, 8);       // data size
  put(b, frames, 8);           // sample count
  put(b, 0, 4);                // table length
  b += stereoFormatChunk();
  b += "data";
  put(b, 0xFFFFFFFF, 4);
  return b + std::string(dataBytes, '\0');
}

// 16-bit stereo WAV whose data chunk claims `dataBytes` but holds `heldBytes`.
std::string shortWav(uint32_t dataBytes, size_t heldBytes) {
  std::string b = "RIFF";
  put(b, 36 + uint64_t(dataBytes), 4);
  b += "WAVE" + stereoFormatChunk();
  b += "data";
  put(b, dataBytes, 4);
  return b + std::string(heldBytes, '\0');
}

// Big-endian fields for AIFF headers.
void putBig(std::string& b, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(char((v >> (8 * i)) & 0xFF));
}

// 16-bit mono AIFF at 48 kHz whose COMM and SSND chunks claim `frames` (SSND as far as its 32-bit
// size reaches), then `heldBytes` of silence.
std::string aiff(uint64_t frames, size_t heldBytes) {
  std::string comm;
  putBig(comm, 1, 2);
  putBig(comm, frames, 4);
  putBig(comm, 16, 2);
  putBig(comm, 0x400E, 2);  // 48000 as an 80-bit float: exponent, then mantissa
  putBig(comm, 0xBB80000000000000u, 8);
  std::string b = "FORM";
  putBig(b, 4 + 8 + comm.size() + 8 + 8 + heldBytes, 4);
  b += "AIFFCOMM";
  putBig(b, comm.size(), 4);
  b += comm + "SSND";
  putBig(b, std::min<uint64_t>(8 + 2 * frames, 0xFFFFFFFEu), 4);
  putBig(b, 0, 8);  // offset and block size
  return b + std::string(heldBytes, '\0');
}

// Each header claims more than its file holds, far more (lying) or a file's worth more
// (truncated); read from a file or from a pipe, the tool refuses it before writing anything. A pipe
// is read only as a container that states its length.
TEST_F(RenderTool, LyingOrUnreadableInputFailsWithAMessageAndNoOutput) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string fromFile, fromPipe;  // what the message says each way
  };
  const Case cases[] = {
      {"WAV lying", shortWav(0xFFFFFFF0u, 400), "claims 1073741820 frames, but the file holds 100",
       "ends after 100 of the 1073741820 frames its header claims"},
      {"WAV truncated", shortWav(48000 * 4, 400), "claims 48000 frames, but the file holds 100",
       "ends after 100 of the 48000 frames its header claims"},
      // libsndfile reads the first frames of an RF64 stream short, so only the claim is named here.
      {"RF64 lying", rf64(uint64_t(1) << 40, 400),
       "claims 1099511627776 frames, but the file holds 100",
       "of the 1099511627776 frames its header claims"},
      {"RF64 truncated", rf64(48000, 400), "claims 48000 frames, but the file holds 100",
       "of the 48000 frames its header claims"},
      {"AIFF lying", aiff(0x7FFFFFFF, 400), "claims 2147483643 frames, but the file holds 200",
       "ends after 200 of the 2147483643 frames its header claims"},
      {"AIFF truncated", aiff(48000, 400), "claims 48000 frames, but the file holds 200",
       "ends after 200 of the 48000 frames its header claims"},
      {"garbage", std::string(5000, 'x'), "cannot read", "cannot read"},
      // MPEG audio, which libsndfile cannot read safely from a stream (tried from a pipe only).
      {"MPEG",
       std::string(
           "\xff\xff\x04\x00\x20\x00\x00\x16\xff\xff\x04\x00\x20\x00\x00\x16\x00\x00\x41\x56", 20),
       "", "from a pipe only WAV, RF64, W64, AIFF, CAF or AU input is read"},
  };
  for (const Case& c : cases) {
    for (const bool throughPipe : {false, true}) {
      if (!throughPipe && c.fromFile.empty()) continue;
      SCOPED_TRACE(std::string(c.name) + (throughPipe ? " from a pipe" : " from a file"));
      const std::string input = dir + "in";
      std::remove(input.c_str());
      std::thread writer;
      if (throughPipe) {
        ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
        writer = std::thread([&] { std::ofstream(input, std::ios::binary) << c.bytes; });
      } else {
        std::ofstream(input, std::ios::binary) << c.bytes;
      }
      const ToolRun r = run("--block 512 '" + input + "' '" + dir + "out.wav'");
      if (writer.joinable()) writer.join();
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find(throughPipe ? c.fromPipe : c.fromFile), std::string::npos) << r.err;
      EXPECT_FALSE(exists(dir + "out.wav"));
      EXPECT_FALSE(exists(dir + "out.wav.partial-")) << "no partial file is left";
    }
  }
  // Nothing was sized by a header: no run of the tool came near the memory the claims name.
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  EXPECT_LT(children.ru_maxrss, 1024L * 1024L) << "KiB";
}

TEST_F(RenderTool, FailedRenderKeepsAnExistingOutputFile) {
  std::ofstream(dir + "out.wav") << "previous";
  EXPECT_NE(run("'" + dir + "missing.wav' '" + dir + "out.wav'").status, 0);
  EXPECT_EQ(slurp(dir + "out.wav"), "previous");
  EXPECT_NE(run("'" + dir + "out.wav' '" + dir + "out.wav'").status, 0);  // not a sound file
  EXPECT_EQ(slurp(dir + "out.wav"), "previous");
}

// Mono at 44100 Hz: the converter's 35 frames are dropped, so the dry signal lines up with the
// input to within the fraction of a frame the whole-frame latency cannot express.
TEST_F(RenderTool, RendersAtTheInputRateWithTheLatencyRemoved) {
  const std::string in = writeInput("mono44.wav", 44100, 1);
  ToolRun r = run("--set mix.wet=0 --block 300 '" + in + "' '" + dir + "out.wav'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("latency: 35 samples"), std::string::npos) << r.out;

  SF_INFO info;
  std::vector<float> out;
  ASSERT_TRUE(readOutput(dir + "out.wav", info, out));
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(info.frames, 44100 + 3 * 44100);

  auto worstError = [&](int shift) {
    double worst = 0;
    for (int i = 200; i < 4000; ++i)
      for (int c = 0; c < 2; ++c)
        worst = std::max(worst, std::fabs(out[size_t(2 * i + c)] - 0.9 * tone(i + shift, 44100)));
    return worst;
  };
  // The converter delays by 34.375 frames and reports 35, so the dry signal leads by 0.625.
  const double aligned = worstError(0);
  EXPECT_LT(aligned, 0.025);
  for (int shift : {-35, -3, -2, 2, 3}) EXPECT_GT(worstError(shift), aligned * 1.5) << shift;
}

TEST_F(RenderTool, PresetsAreFoundByNameOrIdAndChangeTheSound) {
  ASSERT_EQ(run("'" + dir + "default.wav'").status, 0);
  ASSERT_EQ(run("--preset 'Dotted Pong' '" + dir + "byname.wav'").status, 0);
  ASSERT_EQ(run("--preset dotted-pong --block 4096 '" + dir + "byid.wav'").status, 0);
  SF_INFO info;
  std::vector<float> byName, byId, plain;
  ASSERT_TRUE(readOutput(dir + "byname.wav", info, byName));
  ASSERT_TRUE(readOutput(dir + "byid.wav", info, byId));
  ASSERT_TRUE(readOutput(dir + "default.wav", info, plain));
  // At 48000 Hz the kernel runs in 128-frame chunks whatever the host's block size.
  EXPECT_TRUE(byName == byId);
  EXPECT_FALSE(byName == plain);
}
