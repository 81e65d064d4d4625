#include <gtest/gtest.h>

#include "windows/vpn_bridge/xray/xray_config.h"

namespace korvel::runner::xray {
namespace {

constexpr std::size_t kMax = 1 << 20;

TEST(XrayConfigTest, TheSocksInboundPortIsTheFirstSocksInboundsOwnPort) {
  struct Case {
    const char* config;
    int port;
  };
  const Case cases[] = {
      {R"({"inbounds": [{"protocol": "socks", "port": 10807}]})", 10807},
      {R"({"inbounds": [{"protocol": "http", "port": 8080}, {"protocol": "socks", "port": 1080}]})", 1080},
      {R"({"inbounds": [{"protocol": "socks", "port": 0}]})", -1},
      {R"({"inbounds": [{"protocol": "socks", "port": 70000}]})", -1},
      {R"({"inbounds": [{"protocol": "socks", "port": "1080"}]})", -1},
      {R"({"inbounds": [{"protocol": "SOCKS", "port": 1080}]})", -1},
      // A neighbour's port is not the socks inbound's.
      {R"({"inbounds": [{"protocol": "http", "port": 8080}, {"protocol": "socks"}]})", -1},
      {R"({"outbounds": []})", -1},
  };
  for (const auto& c : cases) {
    const auto facts = ReadXrayConfig(c.config, kMax);
    ASSERT_TRUE(facts) << c.config;
    EXPECT_EQ(facts->socksPort, c.port) << c.config;
  }
}

TEST(XrayConfigTest, ServersComeFromTheOutboundsWithTheirOwnPorts) {
  const auto facts = ReadXrayConfig(R"({
    "dns": {"servers": [{"address": "9.9.9.9"}]},
    "outbounds": [
      {"protocol": "vless", "settings": {"vnext": [{"address": "localhost", "port": 1},
                                                  {"address": "vpn.example", "port": 443}]}},
      {"protocol": "trojan", "settings": {"servers": [{"address": "vpn.example", "port": 8443},
                                                     {"address": "b.example"}, {"address": 7}]}},
      {"protocol": "freedom"}]
  })",
                                    kMax);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->servers, (std::vector<XrayServer>{{"vpn.example", 443}, {"b.example", 0}}));
}

TEST(XrayConfigTest, OnlyABoundedJsonObjectIsRead) {
  EXPECT_FALSE(ReadXrayConfig("[]", kMax));
  EXPECT_FALSE(ReadXrayConfig("{\"a\": ", kMax));
  EXPECT_FALSE(ReadXrayConfig(R"({"outbounds": []})", 4));
}

}  // namespace
}  // namespace korvel::runner::xray
