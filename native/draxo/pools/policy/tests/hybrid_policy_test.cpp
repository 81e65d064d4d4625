/*
 * Tests how a hybridPolicy turns stored scores into a start mode, and how it keeps those scores in
 * memory and in one file per network. The fixture gives a policy whose wall clock the test moves,
 * so ages, fast marks and eviction order are exact. Tests either write a policy file and let
 * chooseMode or samples load it, or go through record and markFast and then compare two views:
 * held, which shows what is in memory, and readPolicyFile, which shows what was saved. SetDir
 * empties the memory, so the next lookup goes back to the file.
 */
#include "native/draxo/pools/policy/hybrid_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/log/capture.h"
#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/tests/policy_scratch.h"

namespace korvel::core::pools::testing {
namespace {

using namespace std::chrono_literals;

// Sixteen hex digits, the shape policyKey produces from eight bytes.
const std::string kKey = "0123456789abcdef";

TEST(PolicyKeyTest, IsTheFirstEightBytesOfTheDigestInHex) {
  // SHA-256 of "korvel-hybrid-policy" NUL network NUL node, computed outside this code.
  EXPECT_EQ(policyKey("v6:2001:db8:1::/64", "203.0.113.7"), "a66e6e8216b29816");
  EXPECT_EQ(policyKey("", ""), "0ddbc200a46b3d5a");
  // The separator keeps network and node apart.
  EXPECT_NE(policyKey("ab", "c"), policyKey("a", "bc"));
}

TEST(HybridModeTest, Names) {
  EXPECT_EQ(hybridModeName(modeHybrid), "hybrid");
  EXPECT_EQ(hybridModeName(modeD1Only), "d1_only");
  EXPECT_EQ(policyClassName(policySmall), "small");
  EXPECT_EQ(policyClassName(policyLarge), "large");
}

class ChooseModeTest : public policyScratch {};

// The current mode is the stored choice, or the default when the choice is -1 or no fresh score is
// left. Medians within one size class are compared: 9, 10, 11 against 16 gives 16 / 10 = 1.6,
// enough to switch on a single score, while 12 / 10 = 1.2 only earns a probe. With two scores on
// each side, 11.6 / 10 = 1.16 switches and 11 / 10 = 1.1 stays.
TEST_F(ChooseModeTest, FollowsTheEvidenceOfEachNetwork) {
  struct Case {
    std::string what;
    int choice;
    std::int64_t fastAgeSeconds;  // 0: no fast mark
    std::vector<policySample> largeHybrid, largeD1, smallHybrid, smallD1;
    int mode;
    bool probe;
    // The choice held afterwards: a switch moves it, a probe leaves it alone, and it drops to -1
    // when the scores behind it have aged out.
    int choiceAfter;
  };
  const std::int64_t day = 24 * 3600;
  const std::vector<Case> cases = {
      {"no samples, no fast mark: protocol 1 only", -1, 0, {}, {}, {}, {}, modeD1Only, false, -1},
      {"a fast mark of yesterday makes hybrid the default", -1, day, {}, {}, {}, {}, modeHybrid, false, -1},
      {"a fast mark of 8 days ago no longer counts", -1, 8 * day, {}, {}, {}, {}, modeD1Only, false, -1},
      {"the other mode better by 1.2 with one score: probe it", 0, 0, scores({9, 10, 11}), scores({12}), {}, {},
       modeD1Only, true, 0},
      {"the other mode better by 1.6: switch", 0, 0, scores({9, 10, 11}), scores({16}), {}, {}, modeD1Only, false,
       modeD1Only},
      {"current scores all older than 24 h: the default, no probe", 0, 0, scores({10, 10}, day + 1), {}, {}, {},
       modeD1Only, false, -1},
      {"current has scores, the other none: probe the other", 1, 0, {}, scores({5, 6}), {}, {}, modeHybrid, true, 1},
      {"two scores each, better by more than 1.15: switch", 1, 0, scores({11.6, 11.6}), scores({10, 10}), {}, {},
       modeHybrid, false, modeHybrid},
      {"two scores each, better by less: stay", 1, 0, scores({11, 11}), scores({10, 10}), {}, {}, modeD1Only, false,
       modeD1Only},
      {"better by 1.2, the current mode has fewer scores: probe the current", 0, 0, scores({10}), scores({12, 12, 12}),
       {}, {}, modeHybrid, true, modeHybrid},
      {"one score each, close: stay", 0, 0, scores({10}), scores({11}), {}, {}, modeHybrid, false, modeHybrid},
      {"the small class when only it has both modes", 0, 0, scores({10}), {}, scores({10, 10}), scores({20, 20}),
       modeD1Only, false, modeD1Only},
      {"the large class when the small lacks a mode too", -1, 0, {}, scores({8}), scores({50}), {}, modeHybrid, true,
       -1},
      {"the small class when the large is empty", -1, 0, {}, {}, {}, scores({8}), modeHybrid, true, -1},
  };
  for (const Case& c : cases) {
    // Setting the folder again forgets the previous case's network, so chooseMode has to load the
    // file written below.
    policy.SetDir(folder.string());
    policyNet net;
    net.Key = kKey;
    net.Updated = nowSeconds();
    net.Choice = c.choice;
    net.FastAt = c.fastAgeSeconds == 0 ? 0 : nowSeconds() - c.fastAgeSeconds;
    net.Class[policyLarge].Samples = {c.largeHybrid, c.largeD1};
    net.Class[policySmall].Samples = {c.smallHybrid, c.smallD1};
    writeNet(net);
    const auto [mode, probe] = policy.chooseMode(kKey);
    EXPECT_EQ(mode, c.mode) << c.what;
    EXPECT_EQ(probe, c.probe) << c.what;
    auto held = policy.held(kKey);
    ASSERT_TRUE(held) << c.what;
    EXPECT_EQ(held->Choice, c.choiceAfter) << c.what;
  }
}

// The medians are 10 for hybrid and 16 for protocol 1, so chooseMode switches the choice in memory
// from 0 to 1. The file keeps 0 until record saves the network, and then carries the new choice
// along with the new score.
TEST_F(ChooseModeTest, AChoiceReachesTheFileOnlyWithTheNextSave) {
  policyNet net;
  net.Key = kKey;
  net.Choice = 0;
  net.Class[policyLarge].Samples = {scores({9, 10, 11}), scores({16})};
  writeNet(net);
  EXPECT_EQ(policy.chooseMode(kKey), std::make_pair(modeD1Only, false));
  EXPECT_EQ(readPolicyFile(folder, kKey)->Choice, 0);
  policy.record(kKey, policyLarge, modeD1Only, "", 15);
  EXPECT_EQ(readPolicyFile(folder, kKey)->Choice, modeD1Only);
}

// One bad field discards the whole file: the negative score follows three valid ones, yet the
// count is 0 and not 3.
TEST_F(ChooseModeTest, DamagedOrForeignFilesAreIgnored) {
  const std::int64_t t = nowSeconds();
  const std::string sample = "{\"s\":10.0,\"t\":" + std::to_string(t) + "}";
  // Builds a file whose small class has null lists and whose large class has the given hybrid
  // samples and no protocol 1 samples. Its fast mark is set to now, which matters for the
  // expectations below.
  auto file = [&](const std::string& key, const std::string& choice, const std::string& hybrid) {
    return "{\"k\":\"" + key + "\",\"u\":" + std::to_string(t) + ",\"f\":" + std::to_string(t) + ",\"c\":" + choice +
           ",\"g\":[{\"e\":[null,null]},{\"e\":[[" + hybrid + "],[]]}]}";
  };
  const std::string three = sample + "," + sample + "," + sample;
  const std::string six = three + "," + three;
  struct Case {
    std::string what;
    std::string text;
    int samples;
  };
  const std::vector<Case> cases = {
      {"a valid file", file(kKey, "0", three), 3},
      {"six samples in one list", file(kKey, "0", six), 0},
      {"a negative score", file(kKey, "0", three + ",{\"s\":-1.0,\"t\":1}"), 0},
      {"choice 2", file(kKey, "2", three), 0},
      {"another network's key", file("fedcba9876543210", "0", three), 0},
      {"a score as text", file(kKey, "0", "{\"s\":\"10\",\"t\":1}"), 0},
      {"a key given twice", "{\"k\":\"" + kKey + "\"," + file(kKey, "0", three).substr(1), 0},
      {"not JSON", "{\"k\":", 0},
      {"larger than the bound", file(kKey, "0", three) + std::string(policyFileMaxBytes, ' '), 0},
  };
  for (const Case& c : cases) {
    policy.SetDir(folder.string());
    writeText(kKey, c.text);
    EXPECT_EQ(policy.samples(kKey), c.samples) << c.what;
    if (c.samples == 0) {
      // A fast mark taken from the rejected file would make hybrid the default, so protocol 1
      // without a probe shows that the mark was dropped together with the scores.
      EXPECT_EQ(policy.chooseMode(kKey), std::make_pair(modeD1Only, false)) << c.what;
      EXPECT_EQ(policy.held(kKey)->Choice, -1) << c.what;
    } else {
      // Here the stored choice 0 is in force with three hybrid scores and none for the other mode,
      // so the start probes protocol 1.
      EXPECT_EQ(policy.chooseMode(kKey), std::make_pair(modeD1Only, true)) << c.what;
    }
  }
  // The next save overwrites a damaged file with a valid one.
  policy.record(kKey, policySmall, modeHybrid, "", 3);
  auto rewritten = readPolicyFile(folder, kKey);
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->Class[policySmall].Samples[modeHybrid].size(), 1u);
}

// Scores 1 to 7 go in one second apart and each list holds five, so 1 and 2 fall out and 3 to 7
// remain, oldest first, with median 5. The protocol 1 list is bounded separately, which makes 5 +
// 1 = 6 samples in total.
TEST_F(ChooseModeTest, RecordKeepsTheNewestFiveAndLogsTheMedians) {
  log::ScopedLogCapture logs;
  for (int i = 1; i <= 7; ++i) {
    clock.setWallTime(clock.wallNow() + 1s);
    policy.record(kKey, policyLarge, modeHybrid, "size=4", i);
  }
  policy.record(kKey, policyLarge, modeD1Only, "size=5 flows=5", 2.25);
  auto held = policy.held(kKey);
  ASSERT_TRUE(held);
  const auto& kept = held->Class[policyLarge].Samples[modeHybrid];
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept.front().Score, 3);
  EXPECT_EQ(kept.back().Score, 7);
  EXPECT_EQ(kept.back().At, nowSeconds());
  EXPECT_EQ(held->Updated, nowSeconds());
  EXPECT_TRUE(logs.containsFragment(
      "hybrid policy: key=" + kKey +
      " class=large mode=d1_only score=2.25 median_hybrid=5.00(5) median_d1_only=2.25(1) size=5 flows=5"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_EQ(policy.samples(kKey), 6);
  // What was saved reads back as it was.
  auto stored = readPolicyFile(folder, kKey);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Class[policyLarge].Samples[modeHybrid].size(), 5u);
  EXPECT_EQ(stored->Class[policyLarge].Samples[modeD1Only].front().Score, 2.25);
}

// A rejected score leaves no trace: neither an entry in memory nor a file. Zero is a valid score
// and is the lower bound.
TEST_F(ChooseModeTest, ScoresThatAreNotFiniteOrAreNegativeAreNeverStored) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -0.5}) {
    policy.record(kKey, policySmall, modeHybrid, "", bad);
  }
  EXPECT_FALSE(policy.held(kKey));
  EXPECT_FALSE(fs::exists(folder / policyFileName(kKey)));
  policy.record(kKey, policySmall, modeHybrid, "", 0);
  EXPECT_EQ(policy.samples(kKey), 1);
}

// The first score is 12 h old at the first count and 24 h and 1 s at the second, where it drops
// out. The other is then 12 h and 1 s old and still counts, so age is judged per score and not per
// network.
TEST_F(ChooseModeTest, OnlyScoresOfTheLastDayCount) {
  policy.record(kKey, policySmall, modeHybrid, "", 4);
  clock.setWallTime(clock.wallNow() + 12h);
  policy.record(kKey, policyLarge, modeD1Only, "", 4);
  EXPECT_EQ(policy.samples(kKey), 2);
  clock.setWallTime(clock.wallNow() + 12h + 1s);
  EXPECT_EQ(policy.samples(kKey), 1);
}

// At 59 s the second mark changes neither memory nor file; at exactly 60 s the mark and the update
// time both move and are saved.
TEST_F(ChooseModeTest, AFastMarkMakesHybridTheDefaultAndIsRefreshedAtMostEveryMinute) {
  policy.markFast(kKey);
  const std::int64_t first = nowSeconds();
  EXPECT_EQ(policy.chooseMode(kKey), std::make_pair(modeHybrid, false));
  clock.setWallTime(clock.wallNow() + 59s);
  policy.markFast(kKey);
  EXPECT_EQ(policy.held(kKey)->FastAt, first);
  EXPECT_EQ(readPolicyFile(folder, kKey)->FastAt, first);
  clock.setWallTime(clock.wallNow() + 1s);
  policy.markFast(kKey);
  EXPECT_EQ(policy.held(kKey)->FastAt, first + 60);
  EXPECT_EQ(policy.held(kKey)->Updated, first + 60);
  EXPECT_EQ(readPolicyFile(folder, kKey)->FastAt, first + 60);
}

// Memory and folder each hold 32 networks but drop by different measures: memory by the update
// time on the policy's clock, the folder by the files' modification times. The clock moves one
// second per network, so the first key is the one memory drops.
TEST_F(ChooseModeTest, The33rdNetworkDropsTheLeastRecentlyUpdatedFromMemoryOnly) {
  std::vector<std::string> keys;
  for (int i = 0; i < 33; ++i) {
    keys.push_back(policyKey("v6:net" + std::to_string(i), "203.0.113.7"));
    clock.setWallTime(clock.wallNow() + 1s);
    // The first network's file the newest one, so that the folder's pruning spares it.
    if (i == 32) fs::last_write_time(folder / policyFileName(keys.front()), fs::file_time_type::clock::now() + 1h);
    policy.record(keys.back(), policySmall, modeHybrid, "", 1);
  }
  EXPECT_EQ(policy.networks(), 32u);
  EXPECT_FALSE(policy.held(keys.front()));
  EXPECT_TRUE(policy.held(keys[1]));
  EXPECT_TRUE(policy.held(keys.back()));
  // Its file stays, and brings it back.
  EXPECT_TRUE(fs::exists(folder / policyFileName(keys.front())));
  // Asking for samples loads the first network from its file again, which needs a place in memory.
  // The second network gives way, although the one just loaded carries an even older update time.
  EXPECT_EQ(policy.samples(keys.front()), 1);
  EXPECT_FALSE(policy.held(keys[1]));
}

// With an empty folder name, record still counts the score but writes nothing. Setting a folder
// afterwards does not carry that score over: memory is emptied and the new folder has no file to
// load.
TEST_F(ChooseModeTest, WithoutAFolderThePolicyLivesInMemoryAndANewFolderForgetsIt) {
  policy.SetDir("");
  policy.record(kKey, policySmall, modeHybrid, "", 1);
  EXPECT_EQ(policy.samples(kKey), 1);
  EXPECT_TRUE(fs::is_empty(folder));
  policy.SetDir(folder.string());
  EXPECT_EQ(policy.networks(), 0u);
  EXPECT_EQ(policy.samples(kKey), 0);
}

}  // namespace
}  // namespace korvel::core::pools::testing
