#include <gtest/gtest.h>

#include "windows/vpn_bridge/xray/xray_confinement.h"

namespace korvel::runner::xray {
namespace {

constexpr std::size_t kMax = 1 << 20;

TEST(XrayConfinementTest, TheEngineListensOnLoopbackAndWritesNoFileOfTheDocumentsChoosing) {
  struct Case {
    const char* name;
    const char* config;
    const char* confined;
  };
  const Case cases[] = {
      {"an inbound open to the network",
       R"({"inbounds": [{"listen": "0.0.0.0", "port": 1080, "protocol": "socks", "settings": {"auth": "noauth"}}]})",
       R"({"inbounds":[{"port":1080,"protocol":"socks","settings":{"auth":"noauth"},"listen":"127.0.0.1"}]})"},
      {"an inbound without an address, one on a socket path, one on IPv6",
       R"({"inbounds": [{"port": 1}, {"listen": "/tmp/x.sock", "port": 2}, {"listen": "::", "port": 3}]})",
       R"({"inbounds":[{"port":1,"listen":"127.0.0.1"},{"port":2,"listen":"127.0.0.1"},{"port":3,"listen":"127.0.0.1"}]})"},
      {"names in any letter case and with folding characters",
       R"({"Inbounds": [{"LISTEN": "0.0.0.0", "listen": "10.0.0.1", "port": 1}],)"
       R"( "LOG": {"Access": "/etc/cron.d/x", "erro\u0280": 1, "ERROR": "/etc/x", "loglevel": "debug"},)"
       R"( "API": {"listen": "0.0.0.0:8080"}, "metric\u017f": {"listen": "0.0.0.0:9"}})",
       R"({"Inbounds":[{"port":1,"listen":"127.0.0.1"}],"LOG":{"erroʀ":1,"loglevel":"debug"}})"},
      {"log files, the api, metrics and TLS key logs",
       R"({"log": {"access": "C:\\Windows\\System32\\x.dll", "error": "/etc/passwd", "loglevel": "warning"},)"
       R"( "api": {"tag": "api", "services": ["HandlerService"]}, "metrics": {"tag": "m"}, "stats": {},)"
       R"( "outbounds": [{"protocol": "vless", "streamSettings": {"tlsSettings": {"masterKeyLog": "/k",)"
       R"( "serverName": "a"}, "realitySettings": {"MasterKeyLog": "/k"}}}]})",
       R"({"log":{"loglevel":"warning"},"stats":{},"outbounds":[{"protocol":"vless","streamSettings":)"
       R"({"tlsSettings":{"serverName":"a"},"realitySettings":{}}}]})"},
      {"nothing to confine but the listener", R"({"inbounds": [{"listen": "127.0.0.1", "port": 10807}], "outbounds": []})",
       R"({"inbounds":[{"port":10807,"listen":"127.0.0.1"}],"outbounds":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConfineXrayConfig(c.config, kMax), std::optional<std::string>(c.confined));
  }
}

TEST(XrayConfinementTest, OnlyABoundedJsonObjectWithoutDuplicatesIsConfined) {
  EXPECT_FALSE(ConfineXrayConfig("[]", kMax));
  EXPECT_FALSE(ConfineXrayConfig("{\"a\": ", kMax));
  EXPECT_FALSE(ConfineXrayConfig(R"({"inbounds": []} // a comment)", kMax));
  EXPECT_FALSE(ConfineXrayConfig(R"({"log": {}, "log": {"access": "/etc/x"}})", kMax));
  EXPECT_FALSE(ConfineXrayConfig(R"({"outbounds": []})", 4));
}

}  // namespace
}  // namespace korvel::runner::xray
