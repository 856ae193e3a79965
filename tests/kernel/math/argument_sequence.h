// The fixed argument sequence of the math reference check, the same one the fixture generator
// in tools/fdlibm-vectors builds: special values first, then 1,000,000 seeded pseudo-random ones.
#pragma once

#include <cstdint>
#include <vector>

namespace mathref {

enum Function { Exp = 0, Log = 1, Sin = 2, Cos = 3, Pow = 4 };
constexpr int kFunctionCount = 5;
constexpr int kRandomCount = 1000000;
constexpr int kChunk = 1000;
constexpr int kVectorStride = 2000;

const char* functionName(int fn);

struct Arguments {
  double x;
  double y;  // second argument of pow, 0 otherwise
};

// Every argument of one function, in order.
std::vector<Arguments> argumentSequence(int fn);
// How many leading entries of argumentSequence(fn) are special values.
int specialCount(int fn);

uint64_t bitsOf(double x);
double fromBits(uint64_t b);
// Result bits as the fixtures hash and store them: every NaN becomes 0x7ff8000000000000.
uint64_t canonicalBits(double x);

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
uint64_t fnv1a(uint64_t hash, uint64_t bits);  // the 8 little-endian bytes of bits

}  // namespace mathref
