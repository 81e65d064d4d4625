#include <gtest/gtest.h>

#include <string>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using F = VPNProtocolFactory;

std::string withoutLine(std::string text, const std::string& line) {
  const std::size_t at = text.find(line + "\n");
  EXPECT_NE(at, std::string::npos) << line;
  if (at != std::string::npos) text.erase(at, line.size() + 1);
  return text;
}

TEST(OpenVpnCheck, SafeProfiles) {
  const std::string valid = samples::openVpn();
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"the sample", valid, true},
      {"credentials asked for", samples::openVpn("auth-user-pass\n"), false},
      {"a script hook", samples::openVpn("up /etc/openvpn/up.sh\n"), false},
      {"a plugin", samples::openVpn("plugin /lib/x.so\n"), false},
      {"a management interface", samples::openVpn("management 127.0.0.1 7505\n"), false},
      {"a connection block", samples::openVpn("<connection>\nremote a.test 1194\n</connection>\n"), false},
      {"a CA from a file", "client\ndev tun\nremote a.test 1194\nca /etc/ca.crt\n", false},
      {"an inline CA named", "client\ndev tun\nremote a.test 1194\nca [inline]\n<ca>\nx\n</ca>\n", true},
      {"tls-auth inline with direction 1", samples::openVpn("tls-auth [INLINE] 1\n"), true},
      {"tls-auth inline with direction 2", samples::openVpn("tls-auth [inline] 2\n"), false},
      {"key-direction 1", samples::openVpn("key-direction 1\n"), true},
      {"a second ca block", valid + "<ca>\nx\n</ca>\n", false},
      {"a block left open", valid + "<cert>\nx\n", false},
      // openvpn ends a block only at its close tag as written, in small letters.
      {"a closing tag in capitals", "client\ndev tun\nremote a.test 1194\n<tls-crypt>\nk\n</TLS-CRYPT>\n", false},
      {"a closing tag without an opening", valid + "</key>\n", false},
      {"an unknown block", valid + "<extra>\n</extra>\n", false},
      {"remote without a port", withoutLine(valid, "remote 203.0.113.30 1194 udp") + "remote a.test\n", false},
      {"remote with host, port and udp", withoutLine(valid, "remote 203.0.113.30 1194 udp") + "remote a.test 1194 udp\n",
       true},
      {"remote with another word", withoutLine(valid, "remote 203.0.113.30 1194 udp") + "remote a.test 1194 fast\n",
       false},
      {"remote host with an underscore", withoutLine(valid, "remote 203.0.113.30 1194 udp") + "remote a_b.test 1194\n",
       false},
      {"remote port 65536", withoutLine(valid, "remote 203.0.113.30 1194 udp") + "remote a.test 65536\n", false},
      {"no client", withoutLine(valid, "client"), false},
      {"tls-client instead of client", withoutLine(valid, "client") + "tls-client\n", true},
      {"no dev", withoutLine(valid, "dev tun"), false},
      {"no remote", withoutLine(valid, "remote 203.0.113.30 1194 udp"), false},
      {"dev tun0", withoutLine(valid, "dev tun") + "dev tun0\n", true},
      {"dev TAP", withoutLine(valid, "dev tun") + "dev TAP\n", true},
      {"dev null", withoutLine(valid, "dev tun") + "dev null\n", false},
      {"nobind with a trailing comment", samples::openVpn("nobind # no local port\n"), false},
      {"mssfix without an argument", samples::openVpn("mssfix\n"), false},
      {"comp-lzo alone", samples::openVpn("comp-lzo\n"), true},
      {"comp-lzo with one argument", samples::openVpn("comp-lzo no\n"), true},
      {"comp-lzo with two arguments", samples::openVpn("comp-lzo no yes\n"), false},
      {"a directive with dashes", samples::openVpn("--verb 4\n--persist-tun\n"), true},
      {"setenv block-outside-dns", samples::openVpn("setenv opt block-outside-dns\n"), true},
      {"setenv forward compatible", samples::openVpn("setenv FORWARD_COMPATIBLE 1\n"), true},
      {"setenv forward compatible in small letters", samples::openVpn("setenv forward_compatible 1\n"), false},
      {"another setenv", samples::openVpn("setenv PATH /tmp\n"), false},
      {"proto with a transport", samples::openVpn("proto tcp-client\n"), true},
      {"proto with a word", samples::openVpn("proto quic\n"), false},
      {"remote-cert-tls client", samples::openVpn("remote-cert-tls client\n"), false},
      // openvpn starts a comment at a word beginning with a hash: "verb" would stand alone.
      {"a hash word later in a line", samples::openVpn("verb #3\n"), false},
      {"a hash inside a word is part of it", samples::openVpn("verb 3#\n"), true},
      {"blank", " \n ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(F::_isValidSafeOpenVpnProfile(c.text), c.valid) << c.name;
  EXPECT_FALSE(F::_isValidSafeOpenVpnProfile(std::nullopt));
}

TEST(OpenVpnCheck, MtuLinesAreAddedWhereMissing) {
  struct Case {
    const char* name;
    std::string profile;
    std::string want;
  };
  const Case cases[] = {
      {"both present", "client\ntun-mtu 1400\nmssfix 1360\n", "client\ntun-mtu 1400\nmssfix 1360\n"},
      {"neither", "client\ndev tun", "client\ndev tun\ntun-mtu 1300\nmssfix 1300\n"},
      {"only an MTU of 1400", "client\ntun-mtu 1400\n", "client\ntun-mtu 1400\nmssfix 1300\n"},
      {"an MTU only inside a block", "<ca>\ntun-mtu 1400\n</ca>\nmssfix 1300\n",
       "<ca>\ntun-mtu 1400\n</ca>\nmssfix 1300\ntun-mtu 1300\n"},
      {"an MTU written with dashes", "--tun-mtu 1400\nmssfix 1\n", "--tun-mtu 1400\nmssfix 1\ntun-mtu 1300\n"},
      {"commented lines do not count", "# tun-mtu 1400\n;mssfix 1\n", "# tun-mtu 1400\n;mssfix 1\ntun-mtu 1300\nmssfix 1300\n"},
      {"names in capitals count", "TUN-MTU 1400\nMSSFIX 1\n", "TUN-MTU 1400\nMSSFIX 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(F::applyMobileSafeOpenVpnMtu(c.profile), c.want) << c.name;
  EXPECT_EQ(F::_withMobileSafeMtu(VPNProtocolType::softether, "client"), "client\ntun-mtu 1300\nmssfix 1300\n");
  EXPECT_EQ(F::_withMobileSafeMtu(VPNProtocolType::wireguard, "client"), "client");
}

json::Json bundleEntry(const char* id, const char* server, const char* kind, const std::string& text) {
  const std::string base64 = samples::base64(text);
  return json::Json{{"id", id},
                    {"server_implementation", server},
                    {"client_artifact_bundle",
                     {{"schema_version", "1"},
                      {"artifacts", json::Json::array({json::Json{
                                        {"kind", kind},
                                        {"content_base64", base64},
                                        {"media_type", "text/plain"},
                                        {"file_name", std::string("korvel-") + kind +
                                                          (std::string(kind).ends_with("_ovpn") ? ".ovpn" : ".conf")},
                                        {"sha256", crypto::sha256Hex(crypto::asBytes(text))}}})}}}};
}

TEST(OpenVpnCheck, SoftEtherProfilesComeFromProfileArtefactsOfSoftEtherEntries) {
  const std::string profile = samples::openVpn();
  struct Case {
    const char* name;
    json::Json entry;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"a SoftEther entry with a profile artefact", bundleEntry("openvpn", "softether", "client_ovpn", profile),
       samples::openVpn().substr(0, profile.size() - 1)},
      {"its only profile is a client_conf", bundleEntry("openvpn", "softether", "client_conf", profile), std::nullopt},
      {"an OpenVPN entry of another server", bundleEntry("openvpn", "openvpn", "client_ovpn", profile), std::nullopt},
      {"an unsafe profile", bundleEntry("softether", "", "client_ovpn", profile + "auth-user-pass\n"), std::nullopt},
      {"the default server of a softether id", bundleEntry("softether", "", "peer_ovpn", profile),
       samples::openVpn().substr(0, profile.size() - 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F::_validatedSoftEtherProfile(ServiceProtocol::fromJson(c.entry)), c.want) << c.name;
  }
}

TEST(OpenVpnCheck, ArtifactTextIsTheVerifiedBytesTrimmed) {
  EXPECT_EQ(F::_artifactText(std::nullopt), std::nullopt);
  EXPECT_EQ(F::_artifactText(ProtocolArtifact::fromLegacy("client_ovpn", samples::base64("  client \n"))), "client");
  // Bytes that are no UTF-8, in an artefact whose kind and media type let them verify.
  const ProtocolArtifact binary = ProtocolArtifact::fromJson(
      {{"kind", "blob"}, {"content_base64", "/w=="}, {"media_type", "application/octet-stream"},
       {"file_name", "blob.bin"}, {"sha256", crypto::sha256Hex(std::vector<std::uint8_t>{0xFF})}},
      "1");
  ASSERT_TRUE(binary.verifiedBytes());
  EXPECT_EQ(F::_artifactText(binary), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
