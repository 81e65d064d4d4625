#pragma once

// Inputs for the replay tests of the fuzz targets, which run every entry point in every
// build: the seed corpus of a target, and mutations of a seed.
//
//   for (const Bytes& seed : readCorpus(sourceRoot() / "native/draxo/core/wire/fuzz/corpus"))
//     run(mutated(random, seed));

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/crypto/bytes.h"
#include "lib/crypto/insecure_seeded_random.h"

namespace korvel::testing {

// Every file of the folder, whole.
inline std::vector<crypto::Bytes> readCorpus(const std::filesystem::path& folder) {
  std::vector<crypto::Bytes> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return inputs;
}

// `input` with one to four bytes at or after `from` changed, and one time in four cut short
// (never to nothing). `input` must be longer than `from`.
inline crypto::Bytes mutated(crypto::InsecureSeededRandom& random, crypto::Bytes input, std::size_t from = 0) {
  const std::uint32_t flips = 1 + random.uniform(4);
  for (std::uint32_t f = 0; f < flips; ++f) {
    const std::size_t at = from + random.uniform(static_cast<std::uint32_t>(input.size() - from));
    input[at] ^= static_cast<std::uint8_t>(1 + random.uniform(255));
  }
  if (random.uniform(4) == 0) input.resize(1 + random.uniform(static_cast<std::uint32_t>(input.size())));
  return input;
}

}  // namespace korvel::testing
