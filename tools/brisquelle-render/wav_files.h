// Sound files in and out of brisquelle-render, through libsndfile.
#pragma once

#include <string>
#include <vector>

// Reads a mono or stereo file of any rate as interleaved stereo (mono duplicated).
bool readStereoFile(const std::string& path, std::vector<float>& stereo, int& sampleRate, std::string& error);

// Writes interleaved stereo as 32-bit float WAV. The whole file or nothing: the samples go to a
// temporary file beside the target, which replaces it only once complete.
bool writeStereoWav(const std::string& path, const std::vector<float>& stereo, int sampleRate, std::string& error);
