/*
 * Gives each test its own temporary folder and a policy that stores into it and reads its time
 * from a virtual clock. Helpers write policy files directly, past the policy, so a test can place
 * stored state that the policy must load for itself.
 */
#pragma once

// A scratch policy folder and a policy on a wall clock the test moves.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "lib/time/virtual_clock.h"
#include "native/draxo/pools/policy/hybrid_policy.h"
#include "native/draxo/pools/policy/policy_file.h"

namespace korvel::core::pools::testing {

namespace fs = std::filesystem;

class policyScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    std::string base = (fs::temp_directory_path() / "korvel-policy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    folder = base;
    policy.SetDir(folder.string());
  }
  void TearDown() override { fs::remove_all(folder); }

  // Whole seconds, the unit of the times in policy files.
  std::int64_t nowSeconds() const {
    return std::chrono::floor<std::chrono::seconds>(clock.wallNow().time_since_epoch()).count();
  }
  void writeText(const std::string& key, const std::string& text) {
    std::ofstream(folder / policyFileName(key), std::ios::binary) << text;
  }
  void writeNet(const policyNet& net) {
    auto text = encodePolicyNet(net);
    ASSERT_TRUE(text);
    writeText(net.Key, *text);
  }
  // Samples of the given scores, each ageSeconds old.
  std::vector<policySample> scores(std::initializer_list<double> values, std::int64_t ageSeconds = 60) const {
    std::vector<policySample> out;
    for (double v : values) out.push_back({v, nowSeconds() - ageSeconds});
    return out;
  }

  fs::path folder;
  // Declared before the policy, whose function reads it, so the clock is constructed first and
  // destroyed last.
  time::VirtualClock clock;
  hybridPolicy policy{[this] { return clock.wallNow(); }};
};

}  // namespace korvel::core::pools::testing
