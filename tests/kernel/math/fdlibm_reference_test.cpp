// kmath's exp, log, sin, cos and pow against the committed reference results (fdlibm 5.3 via
// StrictMath): a digest over about a million arguments each, and a table of explicit vectors.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "argument_sequence.h"
#include "kmath.h"

namespace {

using mathref::Arguments;

struct Digest {
  long long count = -1;
  uint64_t arguments = 0;
  uint64_t results = 0;
  std::vector<uint64_t> chunks;
};

struct Vector {
  std::string function;
  uint64_t x = 0;
  uint64_t y = 0;
  uint64_t result = 0;
};

const std::string kFixtures = std::string(TARNU_FIXTURES) + "/kernel/math/";

std::map<std::string, Digest> loadDigests() {
  std::map<std::string, Digest> out;
  std::ifstream in(kFixtures + "digests.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string first;
    s >> first;
    if (first == "chunk") {
      std::string name;
      size_t index = 0;
      std::string hex;
      s >> name >> index >> hex;
      auto& chunks = out[name].chunks;
      if (chunks.size() <= index) chunks.resize(index + 1);
      chunks[index] = std::stoull(hex, nullptr, 16);
    } else {
      std::string a, r;
      Digest& d = out[first];
      s >> d.count >> a >> r;
      d.arguments = std::stoull(a, nullptr, 16);
      d.results = std::stoull(r, nullptr, 16);
    }
  }
  return out;
}

std::vector<Vector> loadVectors() {
  std::vector<Vector> out;
  std::ifstream in(kFixtures + "vectors.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<std::string> fields;
    std::string f;
    while (s >> f) fields.push_back(f);
    Vector v;
    v.function = fields[0];
    v.x = std::stoull(fields[1], nullptr, 16);
    if (fields.size() == 4) v.y = std::stoull(fields[2], nullptr, 16);
    v.result = std::stoull(fields.back(), nullptr, 16);
    out.push_back(v);
  }
  return out;
}

double evaluate(int fn, Arguments a) {
  switch (fn) {
    case mathref::Exp: return kmath::exp(a.x);
    case mathref::Log: return kmath::log(a.x);
    case mathref::Sin: return kmath::sin(a.x);
    case mathref::Cos: return kmath::cos(a.x);
    default: return kmath::pow(a.x, a.y);
  }
}

int functionIndex(const std::string& name) {
  for (int fn = 0; fn < mathref::kFunctionCount; ++fn)
    if (name == mathref::functionName(fn)) return fn;
  return -1;
}

std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

class ReferenceDigest : public ::testing::TestWithParam<int> {};

TEST_P(ReferenceDigest, MatchesEveryResultBit) {
  const int fn = GetParam();
  const std::string name = mathref::functionName(fn);
  const auto digests = loadDigests();
  ASSERT_TRUE(digests.count(name)) << "no digest for " << name << " in " << kFixtures;
  const Digest& want = digests.at(name);

  const std::vector<Arguments> args = mathref::argumentSequence(fn);
  ASSERT_EQ(static_cast<long long>(args.size()), want.count) << name;

  uint64_t argHash = mathref::kFnvOffset;
  uint64_t resultHash = mathref::kFnvOffset;
  uint64_t chunkHash = mathref::kFnvOffset;
  size_t chunk = 0;
  std::vector<size_t> badChunks;
  for (size_t n = 0; n < args.size(); ++n) {
    argHash = mathref::fnv1a(argHash, mathref::bitsOf(args[n].x));
    if (fn == mathref::Pow) argHash = mathref::fnv1a(argHash, mathref::bitsOf(args[n].y));
    const uint64_t bits = mathref::canonicalBits(evaluate(fn, args[n]));
    resultHash = mathref::fnv1a(resultHash, bits);
    chunkHash = mathref::fnv1a(chunkHash, bits);
    if ((n + 1) % mathref::kChunk == 0 || n + 1 == args.size()) {
      if (chunk >= want.chunks.size() || want.chunks[chunk] != chunkHash)
        badChunks.push_back(chunk);
      ++chunk;
      chunkHash = mathref::kFnvOffset;
    }
  }
  ASSERT_EQ(hex(argHash), hex(want.arguments))
      << name << ": the argument sequence differs from the generator's; fix argument_sequence.cpp";
  EXPECT_EQ(hex(resultHash), hex(want.results)) << name << ": result digest differs";
  for (size_t i = 0; i < badChunks.size() && i < 5; ++i) {
    const size_t first = badChunks[i] * mathref::kChunk;
    ADD_FAILURE() << name << ": results " << first << ".." << first + mathref::kChunk - 1
                  << " differ (chunk starts at x=" << hex(mathref::bitsOf(args[first].x))
                  << (fn == mathref::Pow ? " y=" + hex(mathref::bitsOf(args[first].y))
                                         : std::string())
                  << "); " << badChunks.size() << " chunk(s) in all. Reference values: java "
                  << "tools/fdlibm-vectors/FdlibmVectors.java --dump " << name << " " << first
                  << " " << first + mathref::kChunk - 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, ReferenceDigest, ::testing::Range(0, mathref::kFunctionCount),
                         [](const auto& test) {
                           return std::string(mathref::functionName(test.param));
                         });

TEST(ReferenceVectors, EveryVectorBitForBit) {
  const auto vectors = loadVectors();
  ASSERT_GT(vectors.size(), 1000u) << "vector table missing in " << kFixtures;
  size_t failures = 0;
  for (const Vector& v : vectors) {
    const int fn = functionIndex(v.function);
    ASSERT_GE(fn, 0) << v.function;
    const Arguments a{mathref::fromBits(v.x), mathref::fromBits(v.y)};
    const uint64_t got = mathref::canonicalBits(evaluate(fn, a));
    if (got == v.result) continue;
    if (++failures <= 20) {
      ADD_FAILURE() << v.function << "(" << hex(v.x)
                    << (fn == mathref::Pow ? ", " + hex(v.y) : std::string()) << ") = " << hex(got)
                    << ", want " << hex(v.result);
    }
  }
  EXPECT_EQ(failures, 0u) << "of " << vectors.size() << " vectors";
}

}  // namespace
