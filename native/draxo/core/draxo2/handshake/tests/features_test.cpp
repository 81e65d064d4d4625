#include "native/draxo/core/draxo2/handshake/features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::draxo2 {
namespace {

using Names = std::vector<std::string>;

Names numbered(std::size_t count) {
  Names out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("f" + std::to_string(i));
  return out;
}

TEST(FeaturesTest, FeatureLists) {
  struct Case {
    const char* name;
    std::optional<Names> list;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, false},
      {"empty", Names{}, true},
      {"usual names", Names{"tcp", "udp-v2", "flows-8192"}, true},
      {"16 names", numbered(16), true},
      {"17 names", numbered(17), false},
      {"32 bytes", Names{std::string(32, 'a')}, true},
      {"33 bytes", Names{std::string(33, 'a')}, false},
      {"empty name", Names{""}, false},
      {"upper-case letter", Names{"Tcp"}, false},
      {"underscore", Names{"tcp_v2"}, false},
      {"repeated name", Names{"tcp", "udp", "tcp"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validFeatureList(c.list), c.valid);
  }
}

TEST(FeaturesTest, HexIDs) {
  EXPECT_TRUE(validHexID("00112233445566778899aabbccddeeff"));
  EXPECT_FALSE(validHexID("00112233445566778899AABBCCDDEEFF"));
  EXPECT_FALSE(validHexID("00112233445566778899aabbccddeeF0"));
  EXPECT_FALSE(validHexID(std::string(30, 'a')));
  EXPECT_FALSE(validHexID(std::string(34, 'a')));
  EXPECT_FALSE(validHexID("00112233445566778899aabbccddeeg0"));
  EXPECT_FALSE(validHexID(""));
}

TEST(FeaturesTest, FlowsWanted) {
  struct Case {
    const char* name;
    std::uint32_t field;
    std::optional<Names> features;
    std::uint32_t want;
  };
  const std::vector<Case> cases = {
      {"no features", 1024, std::nullopt, 1024},
      {"no wish", 4096, Names{"tcp"}, 4096},
      {"8192", 4096, Names{"flows-8192"}, 8192},
      {"4097", 4096, Names{"flows-4097"}, 4097},
      {"4096 is no wish", 100, Names{"flows-4096"}, 100},
      {"9000 is out of range", 4096, Names{"flows-9000"}, 4096},
      {"leading zero", 4096, Names{"flows-05000"}, 4096},
      {"sign", 4096, Names{"flows-+5000"}, 4096},
      {"no digits", 4096, Names{"flows-"}, 4096},
      {"letters", 4096, Names{"flows-5k"}, 4096},
      {"huge number", 4096, Names{"flows-99999999999999999999999"}, 4096},
      {"largest of several", 4096, Names{"flows-5000", "flows-7000", "flows-6000"}, 7000},
      {"field above the wish", 8000, Names{"flows-5000"}, 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flowsWanted(c.field, c.features), c.want);
  }
}

}  // namespace
}  // namespace korvel::core::draxo2
