/*
 * Tests the policy file itself: the JSON text a network is encoded to, and how saves treat the
 * folder around it. The encoder, decoder and reader are called directly where the format matters,
 * while saves go through hybridPolicy::record, so that replacing, pruning and failure are seen as
 * a running policy causes them.
 */
#include "native/draxo/pools/policy/policy_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "native/draxo/pools/policy/hybrid_mode.h"
#include "native/draxo/pools/policy/tests/policy_scratch.h"

namespace korvel::core::pools::testing {
namespace {

using namespace std::chrono_literals;

const std::string kKey = "00112233aabbccdd";

class PolicyFileTest : public policyScratch {};

// The first network has no fast mark, so its text has no "f" field; the second encoding sets one
// and must read it back. 0.1 + 0.2 needs all 17 digits to return as the same double, which is why
// the scores are compared for equality.
TEST_F(PolicyFileTest, WritesTheFieldsInTheirOrderAndReadsScoresBackExactly) {
  policyNet net;
  net.Key = kKey;
  net.Updated = 1767225600;
  net.Choice = 1;
  net.Class[policyLarge].Samples[modeD1Only] = {{0.1 + 0.2, 1767225599}, {12.0, 1767225600}};
  auto text = encodePolicyNet(net);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "{\"k\":\"00112233aabbccdd\",\"u\":1767225600,\"c\":1,\"g\":[{\"e\":[[],[]]},{\"e\":[[],"
            "[{\"s\":0.30000000000000004,\"t\":1767225599},{\"s\":12.0,\"t\":1767225600}]]}]}");
  net.FastAt = 1767225000;
  auto decoded = decodePolicyNet(*encodePolicyNet(net), kKey);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->FastAt, 1767225000);
  EXPECT_EQ(decoded->Choice, 1);
  ASSERT_EQ(decoded->Class[policyLarge].Samples[modeD1Only].size(), 2u);
  EXPECT_EQ(decoded->Class[policyLarge].Samples[modeD1Only][0].Score, 0.1 + 0.2);
  EXPECT_EQ(decoded->Class[policyLarge].Samples[modeD1Only][1].At, 1767225600);
  // Empty lists may be written as null.
  EXPECT_TRUE(decodePolicyNet("{\"k\":\"" + kKey + "\",\"u\":1,\"c\":-1,\"g\":[{\"e\":[null,null]},{\"e\":[null,[]]}]}",
                              kKey));
}

TEST_F(PolicyFileTest, ASaveReplacesTheFileForItsOwnerAndLeavesNoTemporary) {
  policy.record(kKey, policyLarge, modeHybrid, "", 2.25);
  policy.record(kKey, policyLarge, modeHybrid, "", 3.5);
  const fs::path file = folder / policyFileName(kKey);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{policyFileName(kKey)});
  // A second policy on the same clock starts with empty memory, so its two samples can only come
  // from the file.
  hybridPolicy again{[this] { return clock.wallNow(); }};
  again.SetDir(folder.string());
  EXPECT_EQ(again.samples(kKey), 2);
}

// The save brings the policy files to 40, so the 8 oldest go, numbers 0 to 7. The other two files
// are neither counted nor removed; the temporary is made older than all of them, so pruning by age
// alone would have taken it first.
TEST_F(PolicyFileTest, ASaveKeepsTheNewest32PolicyFiles) {
  // 39 older policy files, a temporary and a file of someone else's.
  const auto base = fs::file_time_type::clock::now() - 1h;
  std::vector<fs::path> older;
  for (int i = 0; i < 39; ++i) {
    const fs::path path = folder / policyFileName("old" + std::to_string(i));
    writeText("old" + std::to_string(i), "{}");
    fs::last_write_time(path, base + std::chrono::minutes(i));
    older.push_back(path);
  }
  writeText("x", "");
  fs::rename(folder / policyFileName("x"), folder / ".hybrid-policy-77");
  std::ofstream(folder / "notes.txt") << "kept";
  fs::last_write_time(folder / ".hybrid-policy-77", base - 1h);

  policy.record(kKey, policySmall, modeHybrid, "", 1);

  for (int i = 0; i < 39; ++i) EXPECT_EQ(fs::exists(older[i]), i >= 8) << i;
  EXPECT_TRUE(fs::exists(folder / policyFileName(kKey)));
  EXPECT_TRUE(fs::exists(folder / ".hybrid-policy-77"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

TEST_F(PolicyFileTest, AFailedSaveRemovesItsTemporaryAndKeepsTheSampleInMemory) {
  policy.record(kKey, policySmall, modeHybrid, "", 1);
  const fs::path file = folder / policyFileName(kKey);
  // A folder where the new file would go makes the rename fail.
  fs::remove(file);
  // A file cannot be renamed over a directory. The file inside must survive too, so a failed save
  // may not clear the way for itself.
  fs::create_directory(file);
  std::ofstream(file / "inside") << "x";
  policy.record(kKey, policySmall, modeHybrid, "", 2);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_TRUE(fs::exists(file / "inside"));
  EXPECT_EQ(policy.samples(kKey), 2);
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".hybrid-policy-")) << entry.path();
  }
}

TEST_F(PolicyFileTest, AnUnreadableFileIsIgnored) {
  // A link is not followed.
  policyNet net;
  net.Key = "ffeeddccbbaa9988";
  net.Choice = 0;
  net.Class[policySmall].Samples[modeHybrid] = scores({5});
  writeNet(net);
  fs::create_symlink(folder / policyFileName(net.Key), folder / policyFileName(kKey));
  EXPECT_FALSE(readPolicyFile(folder, kKey));
  // A missing file gives an empty result, like an unreadable one.
  EXPECT_FALSE(readPolicyFile(folder, "0000000000000000"));
  EXPECT_TRUE(readPolicyFile(folder, net.Key));
}

}  // namespace
}  // namespace korvel::core::pools::testing
