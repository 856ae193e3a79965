// libsndfile reading and writing for brisquelle-render.
#include "wav_files.h"

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>

bool readStereoFile(const std::string& path, std::vector<float>& stereo, int& sampleRate, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  bool ok = true;
  if (info.channels != 1 && info.channels != 2) {
    error = path + " has " + std::to_string(info.channels) + " channels; only mono or stereo input is supported";
    ok = false;
  } else if (info.samplerate < 1) {
    error = path + " names no sample rate";
    ok = false;
  }
  if (ok) {
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    if (read != info.frames) {
      error = "cannot read all of " + path + ": " + sf_strerror(file);
      ok = false;
    } else if (info.channels == 2) {
      stereo.swap(samples);
    } else {
      stereo.assign(samples.size() * 2, 0.0f);
      for (std::size_t i = 0; i < samples.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = samples[i];
    }
    sampleRate = info.samplerate;
  }
  sf_close(file);
  return ok;
}

bool writeStereoWav(const std::string& path, const std::vector<float>& stereo, int sampleRate, std::string& error) {
  const std::string temporary = path + ".partial-" + std::to_string(getpid());
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  const auto frames = static_cast<sf_count_t>(stereo.size() / 2);
  const bool written = sf_writef_float(file, stereo.data(), frames) == frames;
  if (!written) error = "cannot write " + path + ": " + sf_strerror(file);
  const bool closed = sf_close(file) == 0;
  if (written && !closed) error = "cannot finish " + path;
  if (written && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (written && closed) error = "cannot move the finished file to " + path;
  std::remove(temporary.c_str());
  return false;
}
