#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

// The obfuscation keys with the line of `key` replaced (or dropped when `line` is empty).
std::string keysWith(const std::string& key, const std::string& line, std::string keys = samples::korvelKeys()) {
  const std::size_t at = keys.find(key + " = ");
  EXPECT_NE(at, std::string::npos) << key;
  const std::size_t end = keys.find('\n', at);
  keys.replace(at, end - at + 1, line.empty() ? "" : line + "\n");
  return keys;
}

TEST(KorvelCheck, Profiles) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const std::string hpk = samples::kHeaderProtectionKey;
  const Case cases[] = {
      {"the sample", samples::korvel(), true},
      {"plain WireGuard", samples::wireGuard(), false},
      {"no header protection key", samples::korvel(keysWith("HeaderProtectionKey", "")), false},
      {"protection key with stray bits", samples::korvel(keysWith("HeaderProtectionKey",
                                                                  "HeaderProtectionKey = " + hpk.substr(0, 42) + "J=")),
       false},
      {"s1 56 and s2 112 give one size", samples::korvel(keysWith("S2", "S2 = 112") + "S1 = 56\n"), false},
      {"s1 of 11", samples::korvel(keysWith("S1", "S1 = 11")), false},
      {"s3 of 65536", samples::korvel(keysWith("S3", "S3 = 65536")), false},
      {"s1 with a plus sign", samples::korvel(keysWith("S1", "S1 = +15")), false},
      {"a missing s4", samples::korvel(keysWith("S4", "")), false},
      {"a missing h3", samples::korvel(keysWith("H3", "")), false},
      {"h3 inside h2",
       samples::korvel(keysWith("H1", "H1 = 5") + "H2 = 10-20\nH3 = 20\nH4 = 30\n"), false},
      {"h2 written backwards", samples::korvel(keysWith("H2", "H2 = 20-10")), false},
      {"h1 past 32 bits", samples::korvel(keysWith("H1", "H1 = 4294967296")), false},
      {"h1 as a range with blanks", samples::korvel(keysWith("H1", "H1 = 100 - 200")), true},
      {"only jmin", samples::korvel(keysWith("Jmax", "")), false},
      {"jmin above jmax", samples::korvel(keysWith("Jmin", "Jmin = 50") + "Jmax = 40\n"), false},
      {"jmin equal to jmax", samples::korvel(keysWith("Jmin", "Jmin = 50")), true},
      {"neither jmin nor jmax", samples::korvel(keysWith("Jmax", "", keysWith("Jmin", ""))), true},
      {"jc past 16 bits", samples::korvel(keysWith("Jc", "Jc = 65536")), false},
      {"no jc", samples::korvel(keysWith("Jc", "")), true},
      {"jc inside a peer section is not looked at", samples::korvel("", "", "Jc = many\n"), true},
      {"j1 anywhere", samples::korvel("", "", "J1 = 1\n"), false},
      {"j1 before any section", "J2 = 7\n" + samples::korvel(), false},
      {"itime", samples::korvel("", "Itime = 5\n"), false},
      {"j1 with an empty value", samples::korvel("", "J1 =\n"), true},
      {"rekey timeout as a range", samples::korvel("", "RekeyTimeout = 10-20\n"), true},
      {"rekey timeout past 16 bits", samples::korvel("", "RekeyTimeout = 10-70000\n"), false},
      {"keepalive of 70000", samples::korvel("", "", "PersistentKeepalive = 70000\n"), false},
      {"keepalive of 25", samples::korvel("", "", "PersistentKeepalive = 25\n"), true},
      {"disable cookies yes", samples::korvel("", "DisableCookies = yes\n"), false},
      {"random trailers ON", samples::korvel("", "RandomTrailers = ON\n"), true},
      {"a full custom packet", samples::korvel("", "I1 = <b 0xc0ffee><r 16><t>\n"), true},
      {"a b tag without digits", samples::korvel("", "I2 = <b 0x>\n"), false},
      {"an r tag of five digits", samples::korvel("", "I3 = <r 12345>\n"), false},
      {"text outside the tags", samples::korvel("", "I5 = <t> hello\n"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(F::isValidKorvelConfig(c.text), c.valid) << c.name;
  EXPECT_FALSE(F::isValidKorvelConfig(std::nullopt));
}

}  // namespace
}  // namespace korvel::app
