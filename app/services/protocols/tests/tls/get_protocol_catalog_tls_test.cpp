// The backend's protocol catalogue read from the local HTTPS backend over real TLS: the
// fixture's catalogue with its canonical definitions and the ids the home screen keeps, the
// WireGuard-only catalogue of a backend without the endpoint, and a refusal's message.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/protocols/get_protocol_catalog.h"

namespace korvel::app {
namespace {

class ProtocolCatalogTlsTest : public testing::SignedInTlsTest {};

TEST_F(ProtocolCatalogTlsTest, TheFixtureCatalogueIsReadWithOneDefinitionPerId) {
  toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> answer = getProtocolCatalog();
  ASSERT_TRUE(pump(answer));
  const DataOrFailure<VpnProtocolCatalog> result = answer.value();
  ASSERT_TRUE(result.isSuccess()) << result.message().value_or("");
  ASSERT_TRUE(result.data());
  EXPECT_EQ(result.data()->defaultProtocolId, "korvel-draxo");
  const std::vector<VpnProtocolDefinition> canonical = result.data()->canonicalProtocols();
  ASSERT_EQ(canonical.size(), 5u) << "the repeated id and the element that is no object are dropped";
  EXPECT_EQ(canonical[1].displayName, "WireGuard") << "the first of an id wins";
  EXPECT_TRUE(canonical[2].isSoftEtherOpenVpn()) << "defaults by id";
  EXPECT_EQ(catalogAvailableIds(canonical), (std::set<std::string>{"korvel-draxo", "wireguard", "softether"}))
      << "available and orderable, known kinds only";
  EXPECT_EQ(catalogIpv6UnsupportedIds(canonical), std::set<std::string>{"wireguard"});
  const std::vector<korvel::testing::backend::ReceivedRequest> seen = server->requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().route, "/protocols");
}

TEST_F(ProtocolCatalogTlsTest, ABackendWithoutTheCatalogueAnswersWireGuardAlone) {
  server->setRoute("GET", "/protocols", R"({"status":"error","message":"no such route"})", 404);
  toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> answer = getProtocolCatalog();
  ASSERT_TRUE(pump(answer));
  const DataOrFailure<VpnProtocolCatalog> result = answer.value();
  ASSERT_TRUE(result.isSuccess());
  ASSERT_TRUE(result.data());
  EXPECT_EQ(result.data()->defaultProtocolId, "wireguard");
  EXPECT_EQ(catalogAvailableIds(result.data()->canonicalProtocols()), std::set<std::string>{"wireguard"});
  EXPECT_TRUE(catalogIpv6UnsupportedIds(result.data()->canonicalProtocols()).empty());
}

TEST_F(ProtocolCatalogTlsTest, ARefusalCarriesTheRepliesMessage) {
  server->setRoute("GET", "/protocols", R"({"status":"error","message":"catalogue offline"})", 503);
  toolkit::async::Future<DataOrFailure<VpnProtocolCatalog>> answer = getProtocolCatalog();
  ASSERT_TRUE(pump(answer));
  EXPECT_EQ(answer.value().message(), "catalogue offline");
}

}  // namespace
}  // namespace korvel::app
