#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

const std::string& kFirst = samples::kCertificate;
const std::string& kSecond = samples::kSecondCertificate;

// A block of the right shape whose body is `bytes` bytes of a repeated byte.
std::string blockOf(std::size_t bytes) {
  const std::string body = crypto::base64Encode(crypto::Bytes(bytes, 0x30));
  return "-----BEGIN CERTIFICATE-----\n" + body + "\n-----END CERTIFICATE-----\n";
}

TEST(CertificateCheck, PemCertificates) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"one certificate", kFirst, true},
      {"blanks around it", "\n  " + kFirst + "\n\n", true},
      {"two separated by line breaks", kFirst + "\n\n" + kSecond, true},
      {"text between them", kFirst + "junk\n" + kSecond, false},
      {"text after them", kFirst + "# end\n", false},
      {"text before them", "subject=korvel\n" + kFirst, false},
      {"a body of 63 bytes", blockOf(63), false},
      {"a well-formed block that is no certificate", blockOf(300), false},
      {"a body that is no base64", "-----BEGIN CERTIFICATE-----\nMII%%\n-----END CERTIFICATE-----\n", false},
      {"no end line", kFirst.substr(0, kFirst.find("-----END")), false},
      {"another label", "-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n", false},
      {"blank", "  ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(F::_isValidPemCertificate(c.text), c.valid) << c.name;
  EXPECT_FALSE(F::_isValidPemCertificate(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
