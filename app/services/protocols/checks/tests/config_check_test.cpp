#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;
using T = VPNProtocolType;

TEST(ConfigCheck, OneEntryRoutesEveryKindToItsCheck) {
  struct Case {
    T kind;
    std::string text;
    bool valid;
  };
  const std::string descriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";
  const std::string envelope = R"({"schema_version":1,"key_id":"k1","payload":"e30=","signature":")" +
                               crypto::base64Encode(crypto::Bytes(64, 7)) + R"("})";
  const std::string credentials = R"({"user":"u","password":"p","server":"h.test","psk":"k"})";
  const Case cases[] = {
      {T::korvel, samples::korvel(), true},
      {T::korvel, samples::wireGuard(), false},
      {T::wireguard, samples::wireGuard(), true},
      {T::wireguard, samples::openVpn(), false},
      {T::korvelDraxo, descriptor, true},
      {T::korvelDraxo, envelope, true},
      {T::korvelDraxo, R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":"yes"})", false},
      {T::korvelDraxo, R"({"schema_version":1,"key_id":"k1","payload":"e30=","signature":"c2ln"})", false},
      {T::korvelDraxo, R"({"schema_version":2,"key_id":"k1","payload":"e30=","signature":")" +
                           crypto::base64Encode(crypto::Bytes(64, 7)) + R"("})",
       false},
      {T::openvpn, samples::openVpn(), true},
      {T::softether, samples::openVpn(), true},
      {T::softether, samples::openVpn("auth-user-pass\n"), false},
      {T::hysteria, "server: h.test:443\nauth: a\n", true},
      {T::hysteria, "any text at all", false},
      {T::openconnect, "x", true},
      {T::pptp, " \n", false},
      {T::lightway, "server: h.test:1\nmode: udp\nuser: a\npassword: b\n", false},
      {T::ikev2Ipsec, credentials, true},
      {T::strongswan, credentials, true},
      {T::strongswan, "{}", false},
      {T::trustTunnel, "hostname = \"h\"\naddresses = [\"a\"]\nusername = \"u\"\npassword = \"p\"\n", true},
      {T::trustTunnel, "hostname = \"h\"\n", false},
  };
  log::ScopedLogCapture logs;
  for (const Case& c : cases) EXPECT_EQ(F::isValidConfigForProtocol(c.kind, c.text), c.valid) << toString(c.kind) << ": " << c.text;
  for (T kind : allVpnProtocolTypes()) EXPECT_FALSE(F::isValidConfigForProtocol(kind, std::nullopt)) << toString(kind);
  EXPECT_TRUE(logs.lines().empty()) << "checks never log";
}

TEST(ConfigCheck, DraxoShapesAreBounded) {
  // A descriptor padded with white space past 4096 characters is no descriptor.
  const std::string descriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";
  EXPECT_TRUE(F::isValidConfigForProtocol(T::korvelDraxo, descriptor + std::string(4096 - descriptor.size(), ' ')));
  EXPECT_FALSE(F::isValidConfigForProtocol(T::korvelDraxo, descriptor + std::string(4097 - descriptor.size(), ' ')));
}

}  // namespace
}  // namespace korvel::app
