#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

TEST(IkeV2Check, Credentials) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const std::string rest = R"("password":"p","server":"vpn.example.test","psk":"k")";
  const Case cases[] = {
      {"username", R"({"username":"u",)" + rest + "}", true},
      {"user only", R"({"user":"u",)" + rest + "}", true},
      {"both username and user", R"({"username":"u","user":"v",)" + rest + "}", false},
      {"a blank user beside a username", R"({"username":"u","user":" ",)" + rest + "}", true},
      {"neither", "{" + rest + "}", false},
      {"an extra key", R"({"user":"u","remote_id":"x",)" + rest + "}", false},
      {"ports 500/udp,4500/udp", R"({"user":"u","ports":"500/udp, 4500/udp",)" + rest + "}", true},
      {"ports 500/tcp", R"({"user":"u","ports":"500/tcp",)" + rest + "}", false},
      {"ports 0/udp", R"({"user":"u","ports":"0/udp",)" + rest + "}", false},
      {"ports 500/UDP", R"({"user":"u","ports":"500/UDP",)" + rest + "}", false},
      {"ports 123456/udp", R"({"user":"u","ports":"123456/udp",)" + rest + "}", false},
      {"a number for ports", R"({"user":"u","ports":500,)" + rest + "}", false},
      {"null ports", R"({"user":"u","ports":null,)" + rest + "}", true},
      {"a server that is no host", R"({"user":"u","password":"p","server":"a_b","psk":"k"})", false},
      {"no psk", R"({"user":"u","password":"p","server":"h.test"})", false},
      {"a blank password", R"({"user":"u","password":" ","server":"h.test","psk":"k"})", false},
      {"a list", "[]", false},
      {"not JSON", "{user: u}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(F::_isValidIkeV2CredentialsJson(c.text), c.valid) << c.name;
  EXPECT_TRUE(F::isValidConfigForProtocol(VPNProtocolType::ikev2Ipsec, R"({"user":"u",)" + rest + "}"));
}

TEST(IkeV2Check, AStrongSwanEntryMustBeServedByStrongSwan) {
  const std::string credentials = R"({"user":"u","password":"p","server":"vpn.example.test","psk":"k"})";
  const auto entry = [&](const char* id, std::optional<const char*> server) {
    json::Json e{{"id", id}, {"artefacts", {{"credentials_json", samples::base64(credentials)}}}};
    if (server) e["server_implementation"] = *server;
    return ServiceProtocol::fromJson(e);
  };
  EXPECT_EQ(F::_validatedIkeV2Artifact(entry("strongswan", std::nullopt)), credentials);
  EXPECT_EQ(F::_validatedIkeV2Artifact(entry("strongswan", "libreswan")), std::nullopt);
  EXPECT_EQ(F::_validatedIkeV2Artifact(entry("ikev2", "libreswan")), credentials);
}

}  // namespace
}  // namespace korvel::app
