#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/utils/testing/config_samples.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using T = VPNProtocolType;
using F = VPNProtocolFactory;
using json::Json;

ServiceProtocol entry(const Json& j) { return ServiceProtocol::fromJson(j); }
ActiveServicePtr service(const Json& j) { return ActiveService::fromJson(j); }

// A valid WireGuard profile told apart by its DNS line.
std::string profile(const std::string& tag) { return samples::wireGuard("DNS = " + tag + "\n"); }
std::string encoded(const std::string& tag) { return samples::base64(profile(tag)); }

Json bundleFile(const std::string& kind, const std::string& name, const std::string& text) {
  return Json{{"kind", kind},           {"schema_version", "1"},       {"encoding", "base64"},
              {"content_base64", samples::base64(text)}, {"media_type", "text/plain"}, {"file_name", name},
              {"sha256", crypto::sha256Hex(crypto::asBytes(text))}};
}

TEST(ServiceConfiguration, PeerProfilesAreTriedInPeerOrder) {
  // Only the profile under test is valid; the order shows which key was tried first.
  struct Case {
    const char* name;
    Json artefacts;
    std::string wantTag;
  };
  const std::string bad = samples::base64("[Interface]\n");
  const Case cases[] = {
      {"peer2 before peer10", {{"peer10_conf", encoded("ten")}, {"peer2_conf", encoded("two")}}, "two"},
      {"numbered before peer_conf", {{"peer_conf", encoded("plain")}, {"peer10_conf", encoded("ten")}}, "ten"},
      {"peer_conf before client_conf", {{"client_conf", encoded("client")}, {"peer_conf", encoded("plain")}}, "plain"},
      {"an invalid one is passed over", {{"peer1_conf", bad}, {"client_conf", encoded("client")}}, "client"},
      {"peer0_conf is never tried", {{"peer0_conf", encoded("zero")}, {"client_conf", encoded("client")}}, "client"},
      {"of equal numbers the key that sorts first", {{"peer1_conf", encoded("one")}, {"peer01_conf", encoded("zero-one")}},
       "zero-one"},
      {"a blank value is skipped", {{"peer1_conf", "  "}, {"peer2_conf", encoded("two")}}, "two"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> got = F::getConfigFromProtocol(entry({{"id", "wireguard"}, {"artefacts", c.artefacts}}),
                                                                     T::wireguard);
    ASSERT_TRUE(got) << c.name;
    EXPECT_NE(got->find("DNS = " + c.wantTag + "\n"), std::string::npos) << c.name;
  }
  EXPECT_EQ(F::getConfigFromProtocol(entry({{"id", "wireguard"}, {"artefacts", {{"peer0_conf", encoded("zero")}}}}),
                                     T::wireguard),
            std::nullopt);
}

TEST(ServiceConfiguration, WireGuardFallsBackToTheLegacyProfile) {
  const std::string legacy = "[Interface]\nPrivateKey = " + std::string(samples::kPrivateKey) +
                             "\nAddress = 10.0.0.2\n[Peer]\nPublicKey = " + samples::kPublicKey +
                             "\nAllowedIPs = 0.0.0.0/0\nEndpoint = h.test:1";
  const Json badEntry{{"id", "wireguard"}, {"artefacts", {{"peer1_conf", samples::base64("[Interface]\n")}}}};
  const ActiveServicePtr withLegacy =
      service(Json{{"id", "s"}, {"config_base64", samples::base64(legacy)}, {"protocols", Json::array({badEntry})}});
  EXPECT_EQ(F::getConfigForService(*withLegacy, T::wireguard),
            "[Interface]\nPrivateKey = " + std::string(samples::kPrivateKey) + "\nAddress = 10.0.0.2/32\n[Peer]\nPublicKey = " +
                samples::kPublicKey + "\nAllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = h.test:1");
  const ActiveServicePtr withoutLegacy = service(Json{{"id", "s"}, {"protocols", Json::array({badEntry})}});
  EXPECT_EQ(F::getConfigForService(*withoutLegacy, T::wireguard), std::nullopt);
  const ActiveServicePtr badLegacy =
      service(Json{{"id", "s"}, {"config_base64", samples::base64("[Interface]\n")}, {"protocols", Json::array({badEntry})}});
  EXPECT_EQ(F::getConfigForService(*badLegacy, T::wireguard), std::nullopt);
}

TEST(ServiceConfiguration, KorvelProfilesComeOutUnchanged) {
  const std::string text = samples::korvel("", "Address = 10.1.0.2\n");
  const std::optional<std::string> got =
      F::getConfigFromProtocol(entry({{"id", "korvel"}, {"artefacts", {{"peer1_conf", samples::base64(text)}}}}), T::korvel);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got + "\n", text) << "no address rewrite, only the decoder's trimming";
}

TEST(ServiceConfiguration, OpenVpnAndSoftEther) {
  const std::string withMtu = samples::openVpn("tun-mtu 1400\nmssfix 1360\n");
  const Json softether{{"id", "openvpn"}, {"server_implementation", "softether"},
                       {"client_artifact_bundle",
                        {{"schema_version", "1"},
                         {"artifacts", Json::array({bundleFile("client_ovpn", "office.ovpn", samples::openVpn())})}}}};
  const Json plain{{"id", "openvpn"}, {"artefacts", {{"client_ovpn", samples::base64(withMtu)}}}};
  const ActiveServicePtr s = service(Json{{"id", "s"}, {"protocols", Json::array({softether, plain})}});

  EXPECT_EQ(F::getConfigFromProtocol(entry(softether), T::openvpn), std::nullopt);
  std::string trimmed = samples::openVpn();
  trimmed.pop_back();
  EXPECT_EQ(F::getConfigForService(*s, T::softether), trimmed + "\ntun-mtu 1300\nmssfix 1300\n");
  std::string plainTrimmed = withMtu;
  plainTrimmed.pop_back();
  EXPECT_EQ(F::getConfigForService(*s, T::openvpn), plainTrimmed) << "a profile with both lines is unchanged";
}

TEST(ServiceConfiguration, KeyListSelection) {
  const std::string descriptor = R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})";
  EXPECT_EQ(F::getConfigFromProtocol(entry({{"id", "korvel-draxo"}, {"artefacts", {{"config_json", samples::base64(descriptor)}}}}),
                                     T::korvelDraxo),
            descriptor);
  EXPECT_EQ(F::getConfigFromProtocol(
                entry({{"id", "korvel-draxo"}, {"artefacts", {{"config_json", samples::base64(R"({"profile":"x"})")}}}}),
                T::korvelDraxo),
            std::nullopt);
  // The first key whose text decodes but fails the check does not stop the search.
  const std::string credentials = R"({"user":"u","password":"p","server":"h.test","psk":"k"})";
  EXPECT_EQ(F::_firstValidDecodedArtefact(entry({{"id", "ikev2"},
                                                 {"artefacts",
                                                  {{"credentials_json", samples::base64("{}")},
                                                   {"return_txt", samples::base64(credentials)}}}}),
                                          T::ikev2Ipsec, {"credentials_json", "return_txt"}),
            credentials);
}

// An entry that declares the artifact contract must carry its bundle under a bundle key:
// artefacts under the flat key are not read as its bundle, so the kind is not configured and
// nothing of it can connect.
TEST(ServiceConfiguration, AContractEntryWithOnlyFlatArtefactsIsNotConfigured) {
  const Json file = bundleFile("peer1_conf", "peer1.conf", profile("flat"));
  struct Case {
    const char* name;
    Json entry;
    bool configured;
  };
  const std::vector<Case> cases = {
      {"version and a flat list", {{"id", "wireguard"}, {"artifact_contract_version", "1"}, {"artefacts", Json::array({file})}},
       false},
      {"schema version and a flat list", {{"id", "wireguard"}, {"artifact_schema_version", "v1"}, {"artefacts", Json::array({file})}},
       false},
      {"version and a flat object of objects",
       {{"id", "wireguard"}, {"artifact_contract_version", "1"}, {"artefacts", {{"peer1_conf", file}}}}, false},
      {"version and flat texts", {{"id", "wireguard"}, {"artifact_contract_version", "1"}, {"artefacts", {{"peer1_conf", encoded("flat")}}}},
       false},
      // The same artefact under the bundle key.
      {"version and its bundle",
       {{"id", "wireguard"}, {"artifact_contract_version", "1"}, {"client_artifact_bundle", {{"artifacts", Json::array({file})}}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ActiveServicePtr s = service(Json{{"id", "s"}, {"protocols", Json::array({c.entry})}});
    EXPECT_EQ(F::getConfigForService(*s, T::wireguard).has_value(), c.configured);
    const std::vector<T> configured = F::configuredProtocolsForService(*s);
    EXPECT_EQ(std::find(configured.begin(), configured.end(), T::wireguard) != configured.end(), c.configured);
  }
}

TEST(ServiceConfiguration, TheGenericKindsTakeOneArtefact) {
  const Json bundle{{"schema_version", "1"},
                    {"artifacts", Json::array({bundleFile("return_txt", "r.txt", "from return"),
                                               bundleFile("client_url_txt", "u.txt", "from url")})}};
  EXPECT_EQ(F::getConfigFromProtocol(entry({{"id", "openconnect"}, {"client_artifact_bundle", bundle}}), T::openconnect),
            "from return");
  EXPECT_EQ(F::getConfigFromProtocol(entry({{"id", "openconnect"},
                                            {"artefacts",
                                             {{"return_txt", samples::base64("from return")},
                                              {"client_url_txt", samples::base64("from url")}}}}),
                                     T::openconnect),
            "from url");
  // Only that one artefact is decoded.
  EXPECT_EQ(F::getConfigFromProtocol(
                entry({{"id", "openconnect"}, {"artefacts", {{"client_url_txt", "%%%"}, {"return_txt", samples::base64("x")}}}}),
                T::openconnect),
            std::nullopt);
}

TEST(ServiceConfiguration, WhichEntriesCountForAKind) {
  const Json wireguard{{"id", "wireguard"}, {"artefacts", {{"peer1_conf", encoded("w")}}}};
  const Json korvel{{"id", "korvel"}, {"artefacts", {{"peer1_conf", samples::base64(samples::korvel())}}}};
  const Json draxo{{"id", "korvel-draxo"},
                   {"artefacts",
                    {{"config_json",
                      samples::base64(R"({"protocol":"korvel-draxo","profile_schema_version":1,"enrollment_required":true})")}}}};
  const Json protocols = Json::array({korvel, wireguard, draxo});
  const ActiveServicePtr personal = service(Json{{"id", "s"}, {"protocols", protocols}});
  ASSERT_TRUE(F::getConfigForService(*personal, T::wireguard));
  EXPECT_NE(F::getConfigForService(*personal, T::wireguard)->find("DNS = w"), std::string::npos)
      << "the korvel entry does not count for wireguard";
  EXPECT_TRUE(F::getConfigForService(*personal, T::korvel));
  EXPECT_FALSE(F::getConfigForService(*personal, T::openvpn));

  const ActiveServicePtr company =
      service(Json{{"id", "s"}, {"access", "corporate"}, {"protocols", protocols}, {"config_base64", encoded("legacy")}});
  EXPECT_EQ(F::getConfigForService(*company, T::wireguard), std::nullopt);
  EXPECT_TRUE(F::getConfigForService(*company, T::korvelDraxo));
}

TEST(ServiceConfiguration, Ipv4DnsServers) {
  EXPECT_EQ(F::ipv4DnsServers({" 9.9.9.9 ", "10.203.0.1", "2001:db8::53", "dns.example.test", "1.1.1.1", "10.66.0.1",
                               "01.1.1.1", ""}),
            (std::vector<std::string>{"9.9.9.9", "1.1.1.1", "10.66.0.1"}));
  EXPECT_TRUE(F::ipv4DnsServers({}).empty());
}

}  // namespace
}  // namespace korvel::app
