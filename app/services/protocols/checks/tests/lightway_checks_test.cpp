#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

const std::string kConfig = "server: vpn.example.test:443\nmode: udp\nuser: alice\npassword: \"s3cret\"\n";

TEST(LightwayCheck, Configurations) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"the sample", kConfig, true},
      {"comments and blank lines", "# lightway\n\n" + kConfig, true},
      {"a fifth key", kConfig + "cipher: aes\n", false},
      {"a repeated key", kConfig + "user: bob\n", false},
      {"a line without a colon", kConfig + "oops\n", false},
      {"a line ending in a colon", kConfig + "note:\n", false},
      {"a semicolon line is no comment", kConfig + "; note\n", false},
      {"mode tcp", "server: vpn.example.test:443\nmode: tcp\nuser: a\npassword: b\n", false},
      {"mode in capitals", "server: vpn.example.test:443\nmode: UDP\nuser: a\npassword: b\n", true},
      {"a one-character password in double quotes", "server: h.test:1\nmode: udp\nuser: a\npassword: \"x\"\n", true},
      {"an empty pair of quotes", "server: h.test:1\nmode: udp\nuser: a\npassword: \"\"\n", false},
      {"mismatched quotes", "server: h.test:1\nmode: udp\nuser: a\npassword: \"x'\n", false},
      {"a value ending in a quote", "server: h.test:1\nmode: udp\nuser: a\npassword: x'\n", false},
      {"a server without a port", "server: h.test\nmode: udp\nuser: a\npassword: b\n", false},
      {"a missing key", "server: h.test:1\nmode: udp\nuser: a\n", false},
      {"keys in capitals", "SERVER: h.test:1\nMode: udp\nUser: a\nPASSWORD: b\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(F::_isValidLightwayConfig(c.text), c.valid) << c.name;
  EXPECT_FALSE(F::isValidConfigForProtocol(VPNProtocolType::lightway, kConfig)) << "only through its own lookup";
}

json::Json file(const char* kind, const char* name, const char* type, const std::string& text) {
  return {{"kind", kind},
          {"content_base64", samples::base64(text)},
          {"media_type", type},
          {"file_name", name},
          {"sha256", crypto::sha256Hex(crypto::asBytes(text))}};
}

TEST(LightwayCheck, AnEntryNeedsItsCaCertificate) {
  const json::Json config = file("client_yaml", "client.yaml", "application/yaml", kConfig);
  const json::Json ca = file("ca_crt", "ca.pem", "text/plain", samples::kCertificate);
  const json::Json notACertificate = file("ca_crt", "ca.pem", "text/plain", "not a certificate");
  const auto entry = [](const char* protocol, json::Json files) {
    return ServiceProtocol::fromJson(
        {{"id", "lightway"}, {"client_protocol", protocol}, {"artifacts", std::move(files)}, {"artifact_contract_version", "1"}});
  };
  std::string trimmedConfig = kConfig;
  trimmedConfig.pop_back();
  EXPECT_EQ(F::_validatedLightwayConfig(entry("lightway", json::Json::array({config, ca}))), trimmedConfig);
  EXPECT_EQ(F::getConfigFromProtocol(entry("lightway", json::Json::array({config, ca})), VPNProtocolType::lightway), trimmedConfig);
  EXPECT_EQ(F::_validatedLightwayConfig(entry("lightway", json::Json::array({config}))), std::nullopt);
  EXPECT_EQ(F::_validatedLightwayConfig(entry("lightway", json::Json::array({config, notACertificate}))), std::nullopt);
  EXPECT_EQ(F::_validatedLightwayConfig(entry("wireguard", json::Json::array({config, ca}))), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
