// Runs the protocol 2 frame fuzz entry point on the seed corpus, on mutations of it and on
// random inputs, so that every build exercises the frame and control readers and their
// round trips (the
// libFuzzer target in fuzz/ explores further when built with clang).
#include <gtest/gtest.h>

#include <vector>

#include "lib/crypto/insecure_seeded_random.h"
#include "testing/support/fuzz_inputs.h"
#include "native/draxo/core/draxo2/wire/fuzz/frame2_target.h"
#include "testing/support/source_root.h"

namespace korvel::core::draxo2 {
namespace {

using crypto::Bytes;

std::vector<Bytes> corpus() { return korvel::testing::readCorpus(korvel::testing::sourceRoot() / "native/draxo/core/draxo2/wire/fuzz/corpus"); }

TEST(Frame2ReplayTest, SeedsAreAcceptedWhole) {
  const std::vector<Bytes> seeds = corpus();
  ASSERT_GE(seeds.size(), 4u);
  fuzz::Frame2RunStats total;
  for (const Bytes& seed : seeds) {
    // Every frame or control message of a seed reads and survives its round trip; the
    // stream then ends.
    fuzz::Frame2RunStats stats;
    EXPECT_EQ(fuzz::runFrame2Input(seed, &stats), "");
    EXPECT_TRUE(stats.endedAtStreamEnd);
    EXPECT_GT(stats.frames + stats.controls, 0u);
    total.acks += stats.acks;
    total.settings += stats.settings;
    total.controls += stats.controls;
  }
  EXPECT_GE(total.acks, 2u);
  EXPECT_GE(total.settings, 1u);
  EXPECT_GE(total.controls, 8u);
}

TEST(Frame2ReplayTest, SurvivesRandomAndMutatedInputs) {
  crypto::InsecureSeededRandom random(20261231);
  for (int i = 0; i < 2000; ++i) {
    const Bytes input = random.bytes(random.uniform(200));
    ASSERT_EQ(fuzz::runFrame2Input(input), "");
  }
  for (const Bytes& seed : corpus()) {
    for (int i = 0; i < 1500; ++i) {
      const Bytes input = korvel::testing::mutated(random, seed);
      ASSERT_EQ(fuzz::runFrame2Input(input), "");
    }
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
