// The WAV decoder: accepted and refused formats, the chunk scan and the 16-bit mono grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../support/wav_test_files.h"
#include "banks/wav_decoder.h"

namespace tarnu {
namespace {

using namespace tarnu::test;

// Turns integer steps into the floats the decoder should return. Dividing by 32768 is exact for
// 16-bit values, so the tests can compare whole vectors with plain equality and no tolerance.
std::vector<float> grid(const std::vector<int>& steps) {
  std::vector<float> out;
  for (int q : steps) out.push_back(static_cast<float>(q / 32768.0));
  return out;
}

// Decodes a file that must be accepted. EXPECT_TRUE does not stop the test, so on a failure the
// caller still gets the audio object and its own checks run too, next to the printed decoder
// error.
WavAudio decoded(const Bytes& file) {
  WavAudio audio;
  std::string error;
  EXPECT_TRUE(decodeWav(file, audio, error)) << error;
  return audio;
}

// The counterpart of decoded for files that must be refused; it hands back the error text so that
// callers can compare the exact wording.
std::string refusal(const Bytes& file) {
  WavAudio audio;
  std::string error;
  EXPECT_FALSE(decodeWav(file, audio, error));
  return error;
}

TEST(WavDecoder, DecodesEachAcceptedFormatOntoTheGrid) {
  Bytes pcm24;
  // Low byte first, three bytes per sample. For example 4194304 is 0x400000 and becomes 00 00 40,
  // while -8388608 becomes 00 00 80.
  for (int v : {4194304, -8388608, 8388607, -1}) {
    pcm24.push_back(static_cast<uint8_t>(v));
    pcm24.push_back(static_cast<uint8_t>(v >> 8));
    pcm24.push_back(static_cast<uint8_t>(v >> 16));
  }
  struct Case {
    const char* name;
    Bytes file;
    std::vector<float> samples;
  };
  // The expected steps follow from scaling full scale by 32767, rounding, then clamping to
  // -32768..32767. 16-bit 32767 gives 32766.00003, so 32766; 16384 gives 16383.5, so 16384; -32768
  // gives -32767. The 24-bit peak 8388607 gives about 32766.996, so 32767, and 24-bit -1 rounds to
  // 0. Float 2.0 and -2.0 hit the clamp, which is why -32768 appears only for input below -1.0.
  // Stereo is averaged first: 16384 and -16384 give 0.
  const Case cases[] = {
      {"16-bit mono", wav16(1, 44100, {0, 16384, 32767, -32768, 1, -1}),
       grid({0, 16384, 32766, -32767, 1, -1})},
      {"16-bit stereo averages", wav16(2, 48000, {16384, -16384, 16384, 16384, 32767, 32767}),
       grid({0, 16384, 32766})},
      {"24-bit mono", riff({chunk("fmt ", fmtBody(1, 1, 48000, 24)), chunk("data", pcm24)}),
       grid({16384, -32767, 32767, 0})},
      {"float mono",
       riff({chunk("fmt ", fmtBody(3, 1, 48000, 32)),
             chunk("data", float32({0.25f, 2.0f, -2.0f, std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity()}))}),
       grid({8192, 32767, -32768, 32767, -32768})},
      {"extensible PCM",
       riff({chunk("fmt ", extensibleFmtBody(1, 48000, 16, 1)), chunk("data", pcm16({16384}))}),
       grid({16384})},
      {"extensible float",
       riff({chunk("fmt ", extensibleFmtBody(1, 48000, 32, 3)), chunk("data", float32({-1.0f}))}),
       grid({-32767})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoded(c.file).samples, c.samples) << c.name;
  }
}

// NaN needs its own test because it compares unequal to itself, so a row in the table of accepted
// formats could not match it.
TEST(WavDecoder, NanSamplesStayNan) {
  const WavAudio audio =
      decoded(riff({chunk("fmt ", fmtBody(3, 1, 48000, 32)),
                    chunk("data", float32({std::numeric_limits<float>::quiet_NaN()}))}));
  // Fatal on purpose: the next line indexes the first sample.
  ASSERT_EQ(audio.samples.size(), 1u);
  EXPECT_TRUE(std::isnan(audio.samples[0]));
}

TEST(WavDecoder, SampleRateFromTheFormatChunk) {
  EXPECT_EQ(decoded(wav16(1, 44100, {1, 2})).sampleRate, 44100.0);
  // A declared rate of 0 is accepted and replaced by 48000 rather than refused.
  EXPECT_EQ(decoded(wav16(1, 0, {1, 2})).sampleRate, 48000.0);
}

TEST(WavDecoder, RefusesWithTheReason) {
  const Bytes fmt16 = chunk("fmt ", fmtBody(1, 1, 48000, 16));
  Bytes shortFile = wav16(1, 48000, {1});
  // A plain header with 16-byte format data takes 44 bytes, so 43 is one byte short of it.
  shortFile.resize(43);
  Bytes notWave = wav16(1, 48000, {1, 2, 3, 4});
  // Offset 8 is the first letter of the WAVE mark, after the RIFF mark and the four-byte size.
  notWave[8] = 'A';
  struct Case {
    const char* name;
    Bytes file;
    std::string error;
  };
  // The filler chunks and long data keep these files at 44 bytes or more, so that the length check
  // does not answer before the intended reason. The twelve samples without a format chunk give
  // exactly 12 + 8 + 24 = 44. Without that chunk the channel count stays 0, and this is what gets
  // reported. One byte of 16-bit data holds no whole frame, and 4-bit samples make a frame of zero
  // whole bytes, so both end in the same error.
  const Case cases[] = {
      {"too short", shortFile, "not a RIFF/WAVE file"},
      {"no WAVE mark", notWave, "not a RIFF/WAVE file"},
      {"no data", riff({fmt16, chunk("LIST", Bytes(24, 0))}), "no data chunk"},
      {"empty data", riff({fmt16, chunk("data", {}), chunk("junk", Bytes(20, 0))}),
       "no data chunk"},
      {"three channels",
       riff({chunk("fmt ", fmtBody(1, 3, 48000, 16)), chunk("data", pcm16({1, 2, 3}))}),
       "unsupported channel count 3"},
      {"no format chunk", riff({chunk("data", pcm16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))}),
       "unsupported channel count 0"},
      {"one byte of 16-bit data",
       riff({fmt16, chunk("data", Bytes{1}), chunk("junk", Bytes(20, 0))}),
       "empty or unreadable data chunk"},
      {"4-bit samples", riff({chunk("fmt ", fmtBody(1, 1, 48000, 4)), chunk("data", Bytes(20, 0))}),
       "empty or unreadable data chunk"},
      {"8-bit PCM", riff({chunk("fmt ", fmtBody(1, 1, 48000, 8)), chunk("data", Bytes(20, 0))}),
       "unsupported WAV format tag 1 / 8-bit"},
      {"32-bit PCM", riff({chunk("fmt ", fmtBody(1, 1, 48000, 32)), chunk("data", Bytes(20, 0))}),
       "unsupported WAV format tag 1 / 32-bit"},
      {"64-bit float", riff({chunk("fmt ", fmtBody(3, 1, 48000, 64)), chunk("data", Bytes(24, 0))}),
       "unsupported WAV format tag 3 / 64-bit"},
      {"extensible in 18 bytes",
       riff({chunk("fmt ",
                   [] {
                     Bytes b = fmtBody(0xFFFE, 1, 48000, 16);
                     // Adds an extension size of zero, making the body 18 bytes. It has no room
                     // for a subformat, so the tag stays 0xFFFE, printed as 65534.
                     putU16(b, 0);
                     return b;
                   }()),
             chunk("data", pcm16({1, 2, 3, 4, 5, 6, 7, 8}))}),
       "unsupported WAV format tag 65534 / 16-bit"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.file), c.error) << c.name;
}

TEST(WavDecoder, ChunkScanOrderPaddingAndTruncation) {
  const Bytes fmt16 = chunk("fmt ", fmtBody(1, 1, 48000, 16));
  // Data before the format, behind an odd-sized chunk with its pad byte.
  EXPECT_EQ(decoded(riff({chunk("odd ", Bytes(3, 7)),
                          chunk("data", pcm16({16384, 8192, 0, 0, 0, 0, 0, 0, 0, 0})), fmt16}))
                .samples.size(),
            10u);
  // A later data chunk replaces an earlier one.
  EXPECT_EQ(decoded(riff({fmt16, chunk("data", pcm16({1, 1, 1, 1, 1, 1, 1, 1})),
                          chunk("data", pcm16({16384}))}))
                .samples,
            grid({16384}));
  // A data chunk declared longer than the file keeps its whole frames; the half frame is dropped.
  Bytes cut = riff({fmt16, chunk("data", pcm16({16384, 8192, 0, 0, 0, 0, 0, 0, 0}), 1000)});
  // The data now has 9 * 2 + 1 = 19 bytes against 1000 declared, which leaves 9 whole frames and
  // one spare byte.
  cut.push_back(0x40);
  EXPECT_EQ(decoded(cut).samples, grid({16384, 8192, 0, 0, 0, 0, 0, 0, 0}));
  // Another chunk that runs past the end stops the scan; the data found before it still counts.
  Bytes tail = riff({fmt16, chunk("data", pcm16({8192, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
                     chunk("LIST", Bytes(4, 0), 99)});
  // The overlong LIST has 4 bytes but declares 99; that ends the walk without making the file
  // invalid.
  EXPECT_EQ(decoded(tail).samples.size(), 10u);
  // A format chunk hidden behind the overlong chunk is never seen.
  EXPECT_EQ(refusal(riff({chunk("data", pcm16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
                          chunk("LIST", Bytes(4, 0), 99), fmt16})),
            "unsupported channel count 0");
}

TEST(WavDecoder, HugeDeclaredSizesStayInsideTheFile) {
  // Sizes near 4 GiB must neither wrap the chunk walk nor allocate beyond the file.
  const Bytes fmt16 = chunk("fmt ", fmtBody(1, 1, 48000, 16));
  // 0xFFFFFFFF is odd, so adding its pad byte in 32 bits would wrap to 0 and the walk would go on
  // from the wrong place.
  Bytes file = riff({fmt16, chunk("junk", Bytes(10, 0), 0xFFFFFFFFLL)});
  EXPECT_EQ(refusal(file), "no data chunk");
  // The same size on the data chunk is cut to the 20 bytes present, giving 10 frames.
  file = riff({fmt16, chunk("data", pcm16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0xFFFFFFFFLL)});
  EXPECT_EQ(decoded(file).samples.size(), 10u);
}

}  // namespace
}  // namespace tarnu
