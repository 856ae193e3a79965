// libsndfile reading and writing for brisquelle-render.
#include "wav_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Frames read from the file at a time (mono files are widened in place).
constexpr sf_count_t kReadFrames = 4096;

sf_count_t memoryLength(void* user) {
  return static_cast<sf_count_t>(static_cast<StereoReader::Memory*>(user)->size);
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
  auto& m = *static_cast<StereoReader::Memory*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<sf_count_t>(m.position);
  if (whence == SEEK_END) base = static_cast<sf_count_t>(m.size);
  const sf_count_t to = base + offset;
  if (to < 0 || to > static_cast<sf_count_t>(m.size)) return -1;
  m.position = static_cast<std::size_t>(to);
  return to;
}

sf_count_t memoryRead(void* into, sf_count_t count, void* user) {
  auto& m = *static_cast<StereoReader::Memory*>(user);
  if (count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), m.size - m.position);
  std::memcpy(into, m.bytes + m.position, n);
  m.position += n;
  return static_cast<sf_count_t>(n);
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) {
  return static_cast<sf_count_t>(static_cast<StereoReader::Memory*>(user)->position);
}

// The containers whose header says how long their data is. Compressed formats (FLAC, Ogg, MPEG)
// are left to their decoders, which libsndfile does not run safely on every stream of bytes.
bool statesItsLength(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_CAF:
    case SF_FORMAT_AU: return true;
    default: return false;
  }
}

// Whether the first bytes of a stream open one of the containers above. libsndfile's other stream
// readers are not safe on every stream of bytes (its MPEG reader overflows a heap buffer on some),
// so a stream is only read as one of these.
bool opensAContainer(const uint8_t* b, std::size_t n) {
  auto at = [&](std::size_t offset, const char* tag) {
    return n >= offset + 4 && std::memcmp(b + offset, tag, 4) == 0;
  };
  return ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) || at(0, "riff") ||
         (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(0, "caff") || at(0, ".snd") ||
         at(0, "dns.");
}

// The first bytes of the pipe `fd`, copied with tee(2), so libsndfile still reads them afterwards.
// False when `fd` is no pipe.
bool peekPipe(int fd, uint8_t* into, std::size_t want, std::size_t& got) {
  got = 0;
  int copy[2];
  if (::pipe2(copy, O_CLOEXEC) != 0) return false;
  bool ok = true;
  for (;;) {
    // tee copies what the pipe holds without taking it; it waits while the pipe is empty.
    const ssize_t n = ::tee(fd, copy[1], want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    got = static_cast<std::size_t>(::read(copy[0], into, static_cast<std::size_t>(n)) == n ? n : 0);
    pollfd p{fd, POLLIN, 0};
    if (got >= want || n == 0 || (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP))) break;
    ::usleep(1000);  // the writer has not sent the first bytes yet
  }
  ::close(copy[0]);
  ::close(copy[1]);
  return ok;
}

// The frames a container's header claims. libsndfile measures a seekable file and quietly cuts a
// claim to what the file holds; reading the same first bytes as a stream, it cannot measure and
// reports the claim itself. -1 when that reading names no count (the header does not fit the bytes
// a pipe holds, or it gives no length).
sf_count_t claimedFrames(const uint8_t* head, std::size_t size) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  const int capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
  const std::size_t fits = std::min(size, static_cast<std::size_t>(capacity > 0 ? capacity : 4096));
  const bool written = ::write(ends[1], head, fits) == static_cast<ssize_t>(fits);
  ::close(ends[1]);
  sf_count_t frames = -1;
  SF_INFO info{};
  if (SNDFILE* stream = written ? sf_open_fd(ends[0], SFM_READ, &info, SF_TRUE) : nullptr) {
    if (info.frames != SF_COUNT_MAX) frames = info.frames;
    sf_close(stream);
  } else {
    ::close(ends[0]);
  }
  return frames;
}

// The first bytes of the open file `fd`, as many as a header can use.
std::vector<uint8_t> headOf(int fd) {
  std::vector<uint8_t> head(1 << 20);
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return head;
}

}  // namespace

StereoReader::~StereoReader() {
  if (file_ != nullptr) sf_close(file_);
  if (fd_ >= 0) ::close(fd_);
}

bool StereoReader::open(const std::string& path, std::string& error) {
  name_ = path;
  fd_ = path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat file {};
  if (fd_ < 0 || ::fstat(fd_, &file) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(file.st_mode)) {
    uint8_t head[12];
    std::size_t got = 0;
    if (!peekPipe(fd_, head, sizeof head, got) || !opensAContainer(head, got)) {
      error = "cannot read " + path +
              ": from a pipe only WAV, RF64, W64, AIFF, CAF or AU input is read";
      return false;
    }
  }
  SF_INFO info{};
  file_ = sf_open_fd(fd_, SFM_READ, &info, SF_FALSE);
  if (file_ == nullptr) {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  channels_ = info.channels;
  rate_ = info.samplerate;
  claimed_ = info.frames;
  if (info.seekable && statesItsLength(info.format)) {
    const std::vector<uint8_t> head = headOf(fd_);
    headerClaim_ = claimedFrames(head.data(), head.size());
  }
  return check(error);
}

bool StereoReader::openBytes(const uint8_t* bytes, std::size_t size, const std::string& name,
                             std::string& error) {
  static SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
  memory_ = Memory{bytes, size, 0};
  SF_INFO info{};
  file_ = sf_open_virtual(&io, SFM_READ, &info, &memory_);
  name_ = name;
  if (file_ == nullptr) {
    error = "cannot read " + name + ": " + sf_strerror(nullptr);
    return false;
  }
  channels_ = info.channels;
  rate_ = info.samplerate;
  claimed_ = info.frames;
  if (statesItsLength(info.format)) headerClaim_ = claimedFrames(bytes, size);
  return check(error);
}

bool StereoReader::check(std::string& error) {
  // A seekable file whose header claims more frames than its bytes hold lies, in any format; a
  // stream is held to its claim as it is read.
  if (headerClaim_ > claimed_) {
    error = name_ + "'s header claims " + std::to_string(headerClaim_) +
            " frames, but the file holds " + std::to_string(claimed_);
    return false;
  }
  if (channels_ != 1 && channels_ != 2) {
    error = name_ + " has " + std::to_string(channels_) +
            " channels; only mono or stereo input is supported";
    return false;
  }
  if (rate_ < 1) {
    error = name_ + " names no sample rate";
    return false;
  }
  return true;
}

bool StereoReader::read(float* stereo, std::size_t frames, std::size_t& got, std::string& error) {
  got = 0;
  while (got < frames) {
    const sf_count_t want =
        std::min<sf_count_t>(kReadFrames, static_cast<sf_count_t>(frames - got));
    float* at = stereo + 2 * got;
    const sf_count_t n = sf_readf_float(file_, at, want);
    if (n < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
      error = "cannot read all of " + name_ + ": " + sf_strerror(file_);
      return false;
    }
    if (n == 0) break;
    if (channels_ == 1)
      for (sf_count_t i = n; i-- > 0;) at[2 * i] = at[2 * i + 1] = at[i];
    got += static_cast<std::size_t>(n);
    delivered_ += n;
  }
  // A stream of unknown length names no count; any other file must hold what its header says.
  if (got < frames && claimed_ != SF_COUNT_MAX && delivered_ < claimed_) {
    error = name_ + " ends after " + std::to_string(delivered_) + " of the " +
            std::to_string(claimed_) + " frames its header claims";
    return false;
  }
  return true;
}

StereoWriter::~StereoWriter() {
  if (file_ != nullptr) {
    sf_close(file_);
    std::remove(temporary_.c_str());
  }
}

bool StereoWriter::open(const std::string& path, int sampleRate, std::string& error) {
  path_ = path;
  temporary_ = path + ".partial-" + std::to_string(getpid());
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  file_ = sf_open(temporary_.c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  return true;
}

bool StereoWriter::write(const float* stereo, std::size_t frames, std::string& error) {
  const auto count = static_cast<sf_count_t>(frames);
  if (sf_writef_float(file_, stereo, count) == count) return true;
  error = "cannot write " + path_ + ": " + sf_strerror(file_);
  return false;
}

bool StereoWriter::finish(std::string& error) {
  if (file_ == nullptr) {
    error = "nothing was rendered to " + path_;
    return false;
  }
  SNDFILE* file = file_;
  file_ = nullptr;
  const bool closed = sf_close(file) == 0;
  if (!closed) error = "cannot finish " + path_;
  if (closed && std::rename(temporary_.c_str(), path_.c_str()) == 0) return true;
  if (closed) error = "cannot move the finished file to " + path_;
  std::remove(temporary_.c_str());
  return false;
}
