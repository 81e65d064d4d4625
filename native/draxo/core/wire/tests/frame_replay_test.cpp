// Runs the frame fuzz entry point on the seed corpus, on mutations of it and on random
// inputs, so that every build exercises the frame reader and its round trips (the
// libFuzzer target in fuzz/ explores further when built with clang).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/crypto/insecure_seeded_random.h"
#include "native/draxo/core/wire/fuzz/frame_target.h"
#include "testing/support/source_root.h"

namespace korvel::core::draxo {
namespace {

using crypto::Bytes;

std::vector<Bytes> corpus() {
  std::vector<Bytes> inputs;
  const auto folder = korvel::testing::sourceRoot() / "native/draxo/core/wire/fuzz/corpus";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return inputs;
}

TEST(FrameReplayTest, SeedsAreAcceptedWhole) {
  const std::vector<Bytes> seeds = corpus();
  ASSERT_GE(seeds.size(), 4u);
  fuzz::FrameRunStats total;
  for (const Bytes& seed : seeds) {
    // Every frame of a seed reads and survives its round trip; the stream then ends.
    fuzz::FrameRunStats stats;
    EXPECT_EQ(fuzz::runFrameInput(seed, &stats), "");
    EXPECT_TRUE(stats.endedAtStreamEnd);
    EXPECT_GT(stats.frames, 0u);
    total.endpoints += stats.endpoints;
    total.limits += stats.limits;
  }
  EXPECT_GE(total.endpoints, 4u);
  EXPECT_GE(total.limits, 1u);
}

TEST(FrameReplayTest, SurvivesRandomAndMutatedInputs) {
  crypto::InsecureSeededRandom random(20261219);
  for (int i = 0; i < 2000; ++i) {
    const Bytes input = random.bytes(random.uniform(200));
    ASSERT_EQ(fuzz::runFrameInput(input), "");
  }
  for (const Bytes& seed : corpus()) {
    for (int i = 0; i < 1500; ++i) {
      Bytes input = seed;
      const std::uint32_t flips = 1 + random.uniform(4);
      for (std::uint32_t f = 0; f < flips; ++f) {
        const std::size_t at = random.uniform(static_cast<std::uint32_t>(input.size()));
        input[at] ^= static_cast<std::uint8_t>(1 + random.uniform(255));
      }
      if (random.uniform(4) == 0) input.resize(1 + random.uniform(static_cast<std::uint32_t>(input.size())));
      ASSERT_EQ(fuzz::runFrameInput(input), "");
    }
  }
}

}  // namespace
}  // namespace korvel::core::draxo
