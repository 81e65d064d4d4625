// Reading the backend's protocol catalogue leniently, and the ids the home screen keeps of it.

#include "app/services/protocols/vpn_protocol_catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

VpnProtocolDefinition definition(const char* text) {
  return VpnProtocolDefinition::fromJson(json::parse(text).value());
}

TEST(VpnProtocolCatalog, ADefinitionIsReadLeniently) {
  const VpnProtocolDefinition d = definition(
      R"({"id":"  WireGuard ","client_protocol":" WG ","artifact_contract_version":2,"aliases":["wg",null,3],)"
      R"("available":true,"orderable":"true","ipv6_unsupported":1,"security_status":" supported "})");
  EXPECT_EQ(d.id, "wireguard");
  EXPECT_EQ(d.displayName, "WireGuard") << "the raw id, trimmed, its case kept";
  EXPECT_EQ(d.clientProtocol, "wg");
  EXPECT_EQ(d.serverImplementation, "");
  EXPECT_EQ(d.artifactContractVersion, "2") << "numbers become text";
  EXPECT_EQ(d.aliases, (std::vector<std::string>{"wg", "3"}));
  EXPECT_TRUE(d.available);
  EXPECT_FALSE(d.orderable) << "only the boolean true counts";
  EXPECT_FALSE(d.ipv6Unsupported);
  EXPECT_EQ(d.securityStatus, "supported");
}

// Each member as the catalogue gives it, and what the definition reads of it.
TEST(VpnProtocolCatalog, EachMemberIsReadAsTheCatalogueGivesIt) {
  struct Case {
    const char* name;
    const char* json;
    std::function<std::string(const VpnProtocolDefinition&)> read;
    std::string expected;
  };
  const auto flags = [](const VpnProtocolDefinition& d) {
    return std::string(d.available ? "A" : "-") + (d.orderable ? "O" : "-") + (d.nativeConnect ? "N" : "-") +
           (d.ipv6Unsupported ? "6" : "-");
  };
  const auto joined = [](const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& item : list) out += "[" + item + "]";
    return out;
  };
  const std::vector<Case> cases = {
      {"id trimmed and lower-cased", R"({"id":"  WireGuard "})", [](auto& d) { return d.id; }, "wireguard"},
      {"a numeric id as text", R"({"id":42})", [](auto& d) { return d.id; }, "42"},
      {"no id", R"({})", [](auto& d) { return d.id; }, ""},
      {"display name trimmed, case kept", R"({"id":"x","display_name":"  Hysteria 2 "})",
       [](auto& d) { return d.displayName; }, "Hysteria 2"},
      {"no display name: the raw id trimmed, case kept", R"({"id":" WireGuard "})",
       [](auto& d) { return d.displayName; }, "WireGuard"},
      {"artifact protocol trimmed, case kept", R"({"artifact_protocol":" WG "})",
       [](auto& d) { return d.artifactProtocol; }, "WG"},
      {"client protocol lower-cased", R"({"id":"x","client_protocol":" OpenVPN "})",
       [](auto& d) { return d.clientProtocol; }, "openvpn"},
      {"no client protocol: the id's own", R"({"id":"VLESS"})", [](auto& d) { return d.clientProtocol; }, "vless"},
      {"soft-ether stands for OpenVPN on SoftEther",
       R"({"id":"soft-ether"})",
       [](auto& d) { return d.clientProtocol + "/" + d.serverImplementation; }, "openvpn/softether"},
      {"strong-swan stands for IKEv2 on strongSwan",
       R"({"id":"Strong-Swan"})",
       [](auto& d) { return d.clientProtocol + "/" + d.serverImplementation; }, "ikev2-ipsec/strongswan"},
      {"another id has no server implementation", R"({"id":"vless"})",
       [](auto& d) { return d.serverImplementation; }, ""},
      {"server implementation lower-cased", R"({"id":"openvpn","server_implementation":" SoftEther "})",
       [](auto& d) { return d.serverImplementation; }, "softether"},
      {"contract version trimmed", R"({"artifact_contract_version":" 1.2 "})",
       [](auto& d) { return d.artifactContractVersion; }, "1.2"},
      {"aliases without nulls, each as text", R"({"aliases":["wg",null,3,true]})",
       [joined](auto& d) { return joined(d.aliases); }, "[wg][3][true]"},
      {"aliases that are no list", R"({"aliases":"wg"})", [joined](auto& d) { return joined(d.aliases); }, ""},
      {"artefact kinds as aliases", R"({"artifact_kinds":["peer1_conf",null]})",
       [joined](auto& d) { return joined(d.artifactKinds); }, "[peer1_conf]"},
      {"flags only for the boolean true",
       R"({"available":true,"orderable":"true","native_connect":1,"ipv6_unsupported":true})", flags, "A--6"},
      {"no flags", R"({})", flags, "----"},
      {"security status and reason trimmed", R"({"security_status":" supported ","unavailable_reason_code":" no_node "})",
       [](auto& d) { return d.securityStatus + "|" + d.unavailableReasonCode; }, "supported|no_node"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(definition(c.json)), c.expected) << c.name;
}

TEST(VpnProtocolCatalog, IdsStandForTheirClientAndServerWhenTheEntryNamesNone) {
  EXPECT_TRUE(definition(R"({"id":"strong-swan"})").isStrongSwanIkeV2());
  EXPECT_TRUE(definition(R"({"id":"SoftEther-OpenVPN"})").isSoftEtherOpenVpn());
  const VpnProtocolDefinition plain = definition(R"({"id":"vless"})");
  EXPECT_EQ(plain.clientProtocol, "vless");
  EXPECT_FALSE(plain.isSoftEtherOpenVpn());
  EXPECT_FALSE(definition(R"({"id":"softether","client_protocol":"softether"})").isSoftEtherOpenVpn())
      << "a named client protocol wins over the default";
}

TEST(VpnProtocolCatalog, TheCatalogueKeepsObjectsAndOneDefinitionPerId) {
  const VpnProtocolCatalog c = VpnProtocolCatalog::fromJson(json::parse(
      R"({"default_protocol_id":" Korvel-Draxo ","protocols":[{"id":"wireguard","display_name":"A"},)"
      R"({"id":"WIREGUARD","display_name":"B"},{"id":""},7,{"id":"openvpn"}]})").value());
  EXPECT_EQ(c.defaultProtocolId, "korvel-draxo");
  ASSERT_EQ(c.protocols.size(), 4u);
  const std::vector<VpnProtocolDefinition> canonical = c.canonicalProtocols();
  ASSERT_EQ(canonical.size(), 2u);
  EXPECT_EQ(canonical[0].displayName, "A");
  EXPECT_EQ(canonical[1].id, "openvpn");
  EXPECT_TRUE(VpnProtocolCatalog::fromJson(json::parse(R"({"protocols":{}})").value()).protocols.empty());
}

TEST(VpnProtocolCatalog, TheHomeScreensIdsAreBackendNamesOfKnownKinds) {
  const std::vector<VpnProtocolDefinition> list = {
      definition(R"({"id":"softether-openvpn","available":true,"orderable":true})"),
      definition(R"({"id":"strongswan","available":true,"orderable":true,"ipv6_unsupported":true})"),
      definition(R"({"id":"wg","available":true,"orderable":true})"),
      definition(R"({"id":"hysteria","available":true})"),
      definition(R"({"id":"carrier-pigeon","available":true,"orderable":true,"ipv6_unsupported":true})"),
  };
  EXPECT_EQ(catalogAvailableIds(list), (std::set<std::string>{"softether", "strongswan", "wireguard"}));
  EXPECT_EQ(catalogIpv6UnsupportedIds(list), std::set<std::string>{"strongswan"});
}

}  // namespace
}  // namespace korvel::app
