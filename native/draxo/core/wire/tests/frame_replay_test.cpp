// Runs the frame fuzz entry point on the seed corpus, on mutations of it and on random
// inputs, so that every build exercises the frame reader and its round trips (the
// libFuzzer target in fuzz/ explores further when built with clang).
#include <gtest/gtest.h>

#include <vector>

#include "lib/crypto/insecure_seeded_random.h"
#include "testing/support/fuzz_inputs.h"
#include "native/draxo/core/wire/fuzz/frame_target.h"
#include "testing/support/source_root.h"

namespace korvel::core::draxo {
namespace {

using crypto::Bytes;

std::vector<Bytes> corpus() { return korvel::testing::readCorpus(korvel::testing::sourceRoot() / "native/draxo/core/wire/fuzz/corpus"); }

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
      const Bytes input = korvel::testing::mutated(random, seed);
      ASSERT_EQ(fuzz::runFrameInput(input), "");
    }
  }
}

}  // namespace
}  // namespace korvel::core::draxo
