// Sound files in and out of brisquelle-render, through libsndfile, a block at a time: nothing is
// sized by what a file's header claims, and the output appears only once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

// A mono or stereo sound file of any rate, read as interleaved stereo (mono duplicated).
class StereoReader {
 public:
  StereoReader() = default;
  ~StereoReader();
  StereoReader(const StereoReader&) = delete;
  StereoReader& operator=(const StereoReader&) = delete;

  // Opens the file at `path`; false with the reason in `error`.
  bool open(const std::string& path, std::string& error);
  // Opens `size` bytes in memory, which must outlive the reader, named `name` in messages.
  bool openBytes(const uint8_t* bytes, std::size_t size, const std::string& name,
                 std::string& error);
  int sampleRate() const { return rate_; }

  // Reads up to `frames` frames into `stereo` (room for 2 × `frames` floats); `got` is short only
  // at the end. False with `error` when reading fails, or when the file ends before the frames its
  // header claims.
  bool read(float* stereo, std::size_t frames, std::size_t& got, std::string& error);

  struct Memory {
    const uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
  };

 private:
  bool check(std::string& error);

  int fd_ = -1;  // the file or pipe opened by name, which libsndfile reads but does not close
  SNDFILE* file_ = nullptr;
  std::string name_;
  int channels_ = 0;
  int rate_ = 0;
  int64_t claimed_ = 0;       // frames libsndfile will deliver; for a stream, what its header names
  int64_t headerClaim_ = -1;  // for a seekable file, what its header names; -1 when unknown
  int64_t delivered_ = 0;
  Memory memory_;
};

// 32-bit float stereo WAV written to a temporary file beside the target, which replaces the target
// only in finish(); a writer destroyed unfinished removes its temporary file.
class StereoWriter {
 public:
  StereoWriter() = default;
  ~StereoWriter();
  StereoWriter(const StereoWriter&) = delete;
  StereoWriter& operator=(const StereoWriter&) = delete;

  bool open(const std::string& path, int sampleRate, std::string& error);
  bool write(const float* stereo, std::size_t frames, std::string& error);
  bool finish(std::string& error);

 private:
  SNDFILE* file_ = nullptr;
  std::string path_;
  std::string temporary_;
};
