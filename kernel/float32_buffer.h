// An owned, fixed-length run of float32 samples: the storage of every delay ring and
// reverb buffer. Taken once when a node is built; allocation failure is a false result.
#pragma once

#include <cstddef>
#include <memory>

struct Float32Buffer {
  std::unique_ptr<float[]> samples;
  std::size_t length = 0;
};

// Replaces the buffer with `length` zeros; false (and an empty buffer) when memory runs out.
bool allocateFloat32Buffer(Float32Buffer& buffer, std::size_t length);
void clearFloat32Buffer(Float32Buffer& buffer);
