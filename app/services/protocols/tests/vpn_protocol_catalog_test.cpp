// Reading the backend's protocol catalogue leniently, and the ids the home screen keeps of it.

#include "app/services/protocols/vpn_protocol_catalog.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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
