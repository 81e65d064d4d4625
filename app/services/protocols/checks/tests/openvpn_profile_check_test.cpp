// The safe profile rule against profiles that try to get a directive past it: each reads
// differently to openvpn than to a plain line-and-word reading, and openvpn would run what
// the plain reading cannot see.

#include <gtest/gtest.h>

#include <string>

#include "app/services/protocols/checks/openvpn_profile_reader.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/utils/testing/config_samples.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

constexpr const char* kNbsp = "\u00A0";

// A client profile with every key inline, as a served profile comes.
std::string inlineKeyProfile(const std::string& lineEnd = "\n") {
  std::string text;
  for (const char* line :
       {"client", "dev tun", "proto udp", "remote vpn.example.test 1194 udp", "resolv-retry infinite", "nobind",
        "persist-key", "persist-tun", "remote-cert-tls server", "verify-x509-name \"CN=vpn server\" subject",
        "data-ciphers AES-256-GCM:CHACHA20-POLY1305", "auth SHA256", "key-direction 1", "verb 3",
        "# keys follow", "<ca>", "-----BEGIN CERTIFICATE-----", "TUlJQ0F0Q0NB", "-----END CERTIFICATE-----",
        "</ca>", "<cert>", "-----BEGIN CERTIFICATE-----", "TUlJQ0F0Q0NC", "-----END CERTIFICATE-----", "</cert>",
        "<key>", "-----BEGIN PRIVATE KEY-----", "TUlJRXZRSUJB", "-----END PRIVATE KEY-----", "  </key>",
        "<tls-crypt>", "-----BEGIN OpenVPN Static key V1-----", "0123456789abcdef0123456789abcdef",
        "-----END OpenVPN Static key V1-----", "</tls-crypt>"}) {
    text += std::string(line) + lineEnd;
  }
  return text;
}

// The sample profile with `lines` before its ca block.
std::string with(const std::string& lines) { return samples::openVpn(lines); }

TEST(OpenVpnProfileCheck, ProfilesThatHideADirectiveFromAPlainReadingAreRefused) {
  const std::string hook = "script-security 2\nup /tmp/korvel-marker.sh\n";
  const std::string longLine(255, 'A');
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      // openvpn ends a block at a line that starts with the close tag, and a line starting
      // with U+00A0 does not close it: the hook stands outside any block for openvpn.
      {"a close tag with text after it, then one after U+00A0",
       with("setenv FORWARD_COMPATIBLE 1\n<cert>\nx\n</cert>#x\n" + hook + kNbsp + "</cert>\n")},
      {"a close tag with words after it", with("<cert>\nx\n</cert> done\n" + hook + "</cert>\n")},
      {"an indented close tag with a tail", with("<cert>\nx\n\t</cert>;\n" + hook + "</cert>\n")},
      {"a close tag in another case", with("<cert>\nx\n</CERT>\n" + hook + "</cert>\n")},
      {"another block's close tag inside a block", with("<cert>\nx\n</key>\n" + hook + "</cert>\n")},
      // openvpn reads a block's lines in pieces of 255 bytes: the next piece is a close tag.
      {"a block line longer than openvpn reads at once",
       with("<cert>\n" + longLine + "</cert>\n" + hook + "</cert>\n")},
      {"a directive line longer than openvpn reads at once", with("verb 3" + std::string(260, ' ') + "\n")},
      {"a NUL inside a line", with(std::string("verb 3\0 up /x\n", 14))},
      {"carriage returns alone as line ends", "client\rdev tun\rremote 203.0.113.30 1194\rup /x\r"},
      {"a carriage return inside a line", with("verb 3\rup /x\n")},
      {"U+00A0 between words", with(std::string("remote-cert-tls") + kNbsp + "server\n")},
      {"U+00A0 after a word", with(std::string("persist-tun") + kNbsp + "\n")},
      {"a byte-order mark inside the profile", with("\xEF\xBB\xBFverb 3\n")},
      {"other non-ASCII text", with("verb 3\n# r\xC3\xA9seau\n")},
      {"a control character", with("verb\x01 3\n")},
      {"route-up", with(hook + "route-up /tmp/x.sh\n")},
      {"up", with("up /tmp/x.sh\n")},
      {"down", with("down /tmp/x.sh\n")},
      {"a plugin", with("plugin /usr/lib/x.so\n")},
      {"script-security alone", with("script-security 2\n")},
      {"setenv of a variable", with("setenv PATH /tmp\n")},
      {"setenv with a third word", with("setenv opt block-outside-dns x\n")},
      {"setenv-safe", with("setenv-safe FORWARD_COMPATIBLE 1\n")},
      {"tls-verify", with("tls-verify /tmp/x.sh\n")},
      {"auth-user-pass-verify", with("auth-user-pass-verify /tmp/x.sh via-env\n")},
      {"learn-address", with("learn-address /tmp/x.sh\n")},
      {"client-connect", with("client-connect /tmp/x.sh\n")},
      {"ipchange", with("ipchange /tmp/x.sh\n")},
      {"another configuration file", with("config /tmp/other.ovpn\n")},
      {"a directive with dashes", with("--up /tmp/x.sh\n")},
      {"a directive in capitals", with("UP /tmp/x.sh\n")},
      {"a known directive in capitals", with("VERB 3\n")},
      {"a quoted directive", with("\"up\" /tmp/x.sh\n")},
      {"a single-quoted directive", with("'up' '/tmp/x.sh'\n")},
      {"a quote left open", with("verb \"3\n")},
      {"a single quote left open", with("verb '3\n")},
      {"a quoted word glued to the next", with("verb \"3\"up\n")},
      {"a backslash before a letter", with("verb \\3\n")},
      {"a backslash at the end of a line", with("verb 3\\\n")},
      {"an empty quoted word", with("verb \"\"\n")},
      {"a quoted block opening", with("\"<cert>\"\n" + hook + "</cert>\n")},
      {"a block opening with a comment", with("<cert> # client certificate\n" + hook + "</cert>\n")},
      {"a block name in capitals", with("<CERT>\nx\n</CERT>\n")},
      {"a comment after a word", with("verb 3 ; quiet\n")},
      {"a hash word after a directive", with("verb #3\n")},
      {"a connection block", with("<connection>\nremote 203.0.113.31 1194\n</connection>\n")},
      {"a connection block closed early", with("<connection>\n</connection>x\n" + hook + "</connection>\n")},
  };
  ASSERT_TRUE(F::_isValidSafeOpenVpnProfile(samples::openVpn()));
  for (const Case& c : cases) EXPECT_FALSE(F::_isValidSafeOpenVpnProfile(c.text)) << c.name;
}

TEST(OpenVpnProfileCheck, AnInlineKeyProfileIsReadAsOpenVpnReadsIt) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"line feeds", inlineKeyProfile()},
      {"carriage returns and line feeds", inlineKeyProfile("\r\n")},
      // Quotes and escapes are openvpn's: the words below are "dev tun" and a remote.
      {"quoted arguments", with("dev \"tun\"\nremote 'vpn.example.test' 1194\n")},
      {"escaped quotes inside a quoted word", with("verify-x509-name \"CN=a \\\"b\\\"\" subject\n")},
      {"a hash inside a word", with("verb 3#\n")},
      {"blanks of every kind between words", with("verb\t\v\f3 \r\n")},
      {"a comment after leading blanks", with("  ; nothing\n\t# nothing\n")},
      {"an indented block and close tag", with(" <cert>\nx\n \t</cert>\r\n")},
      {"non-ASCII text inside a block", with("<cert>\n\xC2\xA0r\xC3\xA9seau </cert>\n</cert>\n")},
      {"a line as long as openvpn reads at once", with("<cert>\n" + std::string(254, 'A') + "\n</cert>\n")},
  };
  for (const Case& c : cases) EXPECT_TRUE(F::_isValidSafeOpenVpnProfile(c.text)) << c.name;
}

TEST(OpenVpnProfileReader, SplitsWordsAsOpenVpnDoes) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* line;
    std::optional<Words> words;
  };
  const Case cases[] = {
      {"remote a 1194", Words{"remote", "a", "1194"}},
      {"  \t", Words{}},
      {"# remote a", Words{}},
      {";remote a", Words{}},
      {"verb 3#x", Words{"verb", "3#x"}},
      {"a;b c", Words{"a;b", "c"}},
      {"\"a b\" c", Words{"a b", "c"}},
      {"'a \\\" b' c", Words{"a \\\" b", "c"}},
      {"\"a\\\\b\\\"c\" d", Words{"a\\b\"c", "d"}},
      {"a\\ b c", Words{"a b", "c"}},
      {"a\\\\b", Words{"a\\b"}},
      {"a\"b c", Words{"a\"b", "c"}},
      {"a'b", Words{"a'b"}},
      {"\\\"a b", Words{"\"a", "b"}},
      {"\"a #b\" c", Words{"a #b", "c"}},
      {"a #b", std::nullopt},
      {"a\\b", std::nullopt},
      {"\"a\\b\"", std::nullopt},
      {"\"ab\"cd", std::nullopt},
      {"'ab", std::nullopt},
      {"a\xC2\xA0"
       "b",
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(openvpn_profile::words(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace korvel::app
