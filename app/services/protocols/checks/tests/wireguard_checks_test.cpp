#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/log/capture.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;
using samples::kPresharedKey;
using samples::kPrivateKey;
using samples::kPublicKey;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(WireGuardCheck, Profiles) {
  const std::string valid = samples::wireGuard();
  const std::string peerEndpoint = "Endpoint = 203.0.113.30:51820\n";
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"valid", valid, true},
      {"no endpoint", replaced(valid, peerEndpoint, ""), false},
      {"no address", replaced(valid, "Address = 10.66.0.2/32\n", ""), false},
      {"no private key", replaced(valid, std::string("PrivateKey = ") + kPrivateKey + "\n", ""), false},
      {"no peer", valid.substr(0, valid.find("[Peer]")), false},
      {"bare interface address", replaced(valid, "10.66.0.2/32", "10.0.0.2"), true},
      {"bare allowed address", replaced(valid, "AllowedIPs = 0.0.0.0/0", "AllowedIPs = 10.0.0.0"), false},
      {"trailing comma in allowed", replaced(valid, "AllowedIPs = 0.0.0.0/0", "AllowedIPs = 0.0.0.0/0,"), false},
      {"bracketed IPv6 endpoint", replaced(valid, peerEndpoint, "Endpoint = [2001:db8::1]:51820\n"), true},
      {"IPv6 endpoint without brackets", replaced(valid, peerEndpoint, "Endpoint = 2001:db8::1:51820\n"), false},
      {"port 0", replaced(valid, peerEndpoint, "Endpoint = 203.0.113.30:0\n"), false},
      {"port 65536", replaced(valid, peerEndpoint, "Endpoint = 203.0.113.30:65536\n"), false},
      {"empty port", replaced(valid, peerEndpoint, "Endpoint = 203.0.113.30:\n"), false},
      {"host with one trailing dot", replaced(valid, peerEndpoint, "Endpoint = gateway.:443\n"), true},
      {"key without fill", replaced(valid, kPublicKey, std::string(kPublicKey).substr(0, 43)), false},
      {"key of 31 bytes", replaced(valid, kPublicKey, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="), false},
      {"names in any case",
       "[INTERFACE]\nPRIVATEKEY = " + std::string(kPrivateKey) + "\nprivatekey = " + kPrivateKey +
           "\naddress = 10.0.0.2/32\n[peer]\npublickey = " + kPublicKey +
           "\nALLOWEDIPS = 0.0.0.0/0\nEndPoint = h.test:1\n",
       true},
      {"keys before the first header are ignored",
       "PrivateKey = " + std::string(kPrivateKey) + "\n" + replaced(valid, std::string("PrivateKey = ") + kPrivateKey + "\n", ""),
       false},
      {"any DNS and MTU value", samples::wireGuard("DNS = not an address\nMTU = big\n"), true},
      {"valid preshared key", samples::wireGuard("", std::string("PresharedKey = ") + kPresharedKey + "\n"), true},
      {"bad preshared key", samples::wireGuard("", "PresharedKey = short\n"), false},
      {"bad interface public key", samples::wireGuard("PublicKey = short\n"), false},
      {"carriage returns", replacedAll(valid, "\n", "\r\n"), true},
      {"small letters and carriage returns",
       "[interface]\r\nprivatekey=" + std::string(kPrivateKey) + "\r\naddress=10.0.0.2/32\r\n[peer]\r\npublickey=" +
           kPublicKey + "\r\nallowedips=::/0\r\nendpoint=h:1\r\n",
       true},
      {"a second peer without its fields", valid + "[Peer]\nPublicKey = " + kPublicKey + "\n", false},
      {"a second complete peer", valid + valid.substr(valid.find("[Peer]")), true},
      {"empty key value is skipped, so the key is missing", replaced(valid, kPrivateKey, ""), false},
      {"comment lines", "# profile\n; exported\n" + valid, true},
      // Saved with a byte-order mark, indented with no-break spaces: lines are trimmed of
      // Unicode white space.
      {"byte-order mark", "\xEF\xBB\xBF" + valid, true},
      {"no-break spaces around lines and names",
       replaced(replaced(valid, "[Peer]", "\xE2\x80\x83[Peer]"), "Endpoint =", "Endpoint\xC2\xA0="), true},
      {"a key whose value is only white space", replaced(valid, kPrivateKey, "\xC2\xA0"), false},
      {"blank", "  \n ", false},
  };
  log::ScopedLogCapture logs;
  for (const Case& c : cases) EXPECT_EQ(F::isValidWireGuardConfig(c.text), c.valid) << c.name;
  EXPECT_FALSE(F::isValidWireGuardConfig(std::nullopt));
  EXPECT_TRUE(logs.lines().empty()) << "checks never log";
}

// The wg-quick family runs the values of these keys as shell commands; the keys are read as
// WireGuard reads every key: any letter case, blanks around "=", "#" comments.
TEST(WireGuardCheck, HookCommandsAreRefusedInAnySpelling) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"PostUp", samples::wireGuard("PostUp = iptables -F\n"), false},
      {"PreUp", samples::wireGuard("PreUp = calc.exe\n"), false},
      {"PreDown", samples::wireGuard("PreDown = x\n"), false},
      {"PostDown", samples::wireGuard("PostDown = x\n"), false},
      {"small letters, no blanks", samples::wireGuard("postup=x\n"), false},
      {"capitals, tabs and a lead blank", samples::wireGuard(" \tPOSTDOWN\t=\tx\n"), false},
      {"with a trailing comment", samples::wireGuard("PostUp = x # note\n"), false},
      {"in a peer section", samples::wireGuard("", "PostUp = x\n"), false},
      {"before the first section", "PreUp = x\n" + samples::wireGuard(), false},
      {"in another section", samples::wireGuard() + "[Hooks]\nPostUp = x\n", false},
      {"commented out", samples::wireGuard("# PostUp = x\n; PreUp = y\n"), true},
      {"without a value", samples::wireGuard("PostUp =\n"), true},
      {"a longer key", samples::wireGuard("PostUpDelay = 1\n"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F::isValidWireGuardConfig(c.text), c.valid) << c.name;
    EXPECT_EQ(F::isValidConfigForProtocol(VPNProtocolType::wireguard, c.text), c.valid) << c.name;
  }
}

TEST(WireGuardCheck, AddressRewrite) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"bare addresses get host prefixes", "[Interface]\nAddress = 10.0.0.2, fd00::2\n",
       "[Interface]\nAddress = 10.0.0.2/32, fd00::2/128\n"},
      {"a prefixed address stays as written", "[Interface]\n  address=10.0.0.2/32 \n",
       "[Interface]\n  address=10.0.0.2/32 \n"},
      {"IPv4-only allowed networks capture IPv6 too", "[Peer]\nAllowedIPs = 0.0.0.0/0\n",
       "[Peer]\nAllowedIPs = 0.0.0.0/0, ::/0\n"},
      {"allowed networks with ::/0 stay", "[Peer]\nAllowedIPs = 0.0.0.0/0, ::/0\n", "[Peer]\nAllowedIPs = 0.0.0.0/0, ::/0\n"},
      {"allowed networks with another IPv6 network stay", "[Peer]\nAllowedIPs = 10.0.0.0/8,fd00::/8",
       "[Peer]\nAllowedIPs = 10.0.0.0/8,fd00::/8"},
      {"carriage-return lines stay", "[Interface]\r\nAddress = 10.0.0.2\r\n[Peer]\r\nAllowedIPs = 0.0.0.0/0\r\n",
       "[Interface]\r\nAddress = 10.0.0.2\r\n[Peer]\r\nAllowedIPs = 0.0.0.0/0\r\n"},
      {"address lines of a peer are not touched", "[Peer]\nAddress = 10.0.0.2\n", "[Peer]\nAddress = 10.0.0.2\n"},
      {"allowed networks of the interface are not touched", "[Interface]\nAllowedIPs = 0.0.0.0/0\n",
       "[Interface]\nAllowedIPs = 0.0.0.0/0\n"},
      {"other keys that begin the same stay", "[Interface]\nAddresses = 10.0.0.2\n", "[Interface]\nAddresses = 10.0.0.2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(F::normalizeWireGuardAddresses(c.text), c.want) << c.name;
}

TEST(WireGuardCheck, Base64ArtefactsDecodeWithinTheirBounds) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"standard", samples::base64("  [Interface]\n  "), "[Interface]"},
      {"URL-safe without fill", "-_8_", std::nullopt},  // decodes, but to bytes that are no UTF-8
      {"URL-safe text without fill", "fn5-", "~~~"},
      {"percent-escaped fill", "Zm8%3D", "fo"},
      {"blanks around", "  Zm8=\n", "fo"},
      {"not UTF-8", "/w==", std::nullopt},
      {"white space only", samples::base64("   "), ""},
      {"no bytes", "", std::nullopt},
      {"a character outside the alphabets", "Zm8*", std::nullopt},
      {"largest decoded size", samples::base64(std::string(10485760, 'a')), std::string(10485760, 'a')},
      {"one byte over", samples::base64(std::string(10485761, 'a')), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(F::decodeBase64ToString(c.text), c.want) << c.name;

  // Percent escapes make a text longer than its bytes: the text's own bound still holds.
  std::string escaped;
  for (int i = 0; i < 6990506; ++i) escaped += "%41";  // 20971518 characters
  EXPECT_EQ(F::decodeBase64ToString(escaped).value_or("").size(), 5242879u);
  EXPECT_EQ(F::decodeBase64ToString(escaped + "%41"), std::nullopt);  // 20971521 characters
  EXPECT_EQ(F::decodeBase64ToString(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
