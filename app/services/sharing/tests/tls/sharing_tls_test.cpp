// The sharing calls over real TLS against the local backend, which keeps what each call
// changed: an invitation made is listed and can be claimed once, a revoked one stays
// revoked, a share ended is gone for both sides; refusals read as their texts, and a 401 is
// refreshed and repeated once.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/refreshing_tls_test.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/shares.h"
#include "testing/backend/service_api/sharing_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;
using korvel::testing::backend::SharingRoutes;

class SharingTlsTest : public testing::RefreshingTlsTest {
 protected:
  korvel::testing::backend::ServiceApiState& world() { return server->serviceApi().state(); }

  // The id of the account's first service, as the backend names it.
  std::string firstServiceId() {
    auto lock = korvel::testing::backend::lockState(world());
    const json::Json& id = world().services(lock).at(0).at("id");
    return id.is_string() ? id.get<std::string>() : id.dump();
  }

  korvel::testing::backend::ReceivedRequest last() { return server->requests().back(); }
};

TEST_F(SharingTlsTest, AnInvitationIsListedClaimedOnceAndEndsWithItsShare) {
  const std::string serviceId = firstServiceId();
  DataOrFailure<ShareInviteCreated> created =
      wait(createShareInvite({.scope = ShareScope::service, .serviceId = serviceId, .email = " friend@example.test "}));
  ASSERT_TRUE(created.isSuccess()) << created.message().value_or("");
  EXPECT_GT(created.data()->inviteId, 0);
  EXPECT_NE(created.data()->url, "");
  EXPECT_EQ(last().header("Authorization"), "Bearer " + *MyAPI::accessToken);
  const json::Json sent = json::Json::parse(last().body);
  EXPECT_EQ(sent["email"], "friend@example.test");
  EXPECT_EQ(sent["scope"], "service");

  DataOrFailure<OutgoingShares> listed = wait(getOutgoingShares());
  ASSERT_TRUE(listed.isSuccess()) << listed.message().value_or("");
  ASSERT_EQ(listed.data()->invites.size(), 1u);
  EXPECT_EQ(listed.data()->invites[0].id, created.data()->inviteId);
  EXPECT_EQ(listed.data()->max, SharingRoutes::kDefaultMaxShares);

  const std::string token = SharingRoutes::inviteToken(created.data()->inviteId);
  DataOrFailure<SharePreview> preview = wait(previewShareInvite(token));
  ASSERT_TRUE(preview.isSuccess()) << preview.message().value_or("");
  EXPECT_EQ(last().queryValue("token"), token);
  ASSERT_EQ(preview.data()->services.size(), 1u);
  EXPECT_EQ(preview.data()->services[0].id, serviceId);

  DataOrFailure<ShareClaimResult> claimed = wait(claimShareInvite(token));
  ASSERT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
  EXPECT_EQ(claimed.data()->serviceIds, std::vector<std::string>{serviceId});
  DataOrFailure<ShareClaimResult> again = wait(claimShareInvite(token));
  EXPECT_EQ(again.message(), std::optional<std::string>("accept_already")) << "409 already_claimed";

  DataOrFailure<std::vector<IncomingShare>> incoming = wait(getIncomingShares());
  ASSERT_TRUE(incoming.isSuccess());
  ASSERT_EQ(incoming.data()->size(), 1u);
  EXPECT_EQ(incoming.data()->at(0).id, claimed.data()->shareId);

  DataOrFailure<ShareRevokeResult> revoked = wait(revokeShare(claimed.data()->shareId));
  ASSERT_TRUE(revoked.isSuccess()) << revoked.message().value_or("");
  EXPECT_TRUE(revoked.data()->rekeyRecommended);
  EXPECT_TRUE(wait(getOutgoingShares()).data()->isEmpty()) << "the share and the claimed invitation are gone";
  EXPECT_TRUE(wait(getIncomingShares()).data()->empty());
  DataOrFailure<> left = wait(leaveShare(claimed.data()->shareId));
  EXPECT_EQ(left.message(), std::optional<std::string>("No such share")) << "the body's message";
}

TEST_F(SharingTlsTest, ARevokedInvitationStaysRevoked) {
  DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account}));
  ASSERT_TRUE(created.isSuccess()) << created.message().value_or("");
  EXPECT_FALSE(json::Json::parse(last().body).contains("service_id"));
  ASSERT_TRUE(wait(revokeShareInvite(created.data()->inviteId)).isSuccess());
  EXPECT_EQ(last().method, "DELETE");
  EXPECT_EQ(last().route, "/shares/invites/" + std::to_string(created.data()->inviteId));

  const std::string token = SharingRoutes::inviteToken(created.data()->inviteId);
  EXPECT_EQ(wait(previewShareInvite(token)).message(), std::optional<std::string>("accept_invalid"));
  EXPECT_EQ(wait(claimShareInvite(token)).message(), std::optional<std::string>("accept_invalid"));
  EXPECT_TRUE(wait(getOutgoingShares()).data()->invites.empty());
  EXPECT_EQ(wait(revokeShareInvite(created.data()->inviteId)).message(), std::optional<std::string>("No such invitation"));
}

TEST_F(SharingTlsTest, RefusalsReadAsTheirTexts) {
  EXPECT_EQ(wait(createShareInvite({.scope = ShareScope::service, .serviceId = "999999"})).message(),
            std::optional<std::string>("share_service_inactive"));
  SharingRoutes::setMaxShares(world(), 0);
  EXPECT_EQ(wait(createShareInvite({.scope = ShareScope::account})).message(),
            std::optional<std::string>("share_limit_reached"));
  SharingRoutes::setMaxShares(world(), 5);

  DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account}));
  ASSERT_TRUE(created.isSuccess());
  const std::string token = SharingRoutes::inviteToken(created.data()->inviteId);
  SharingRoutes::expireInvite(world(), token);
  EXPECT_EQ(wait(claimShareInvite(token)).message(), std::optional<std::string>("accept_expired"));

  // A refusal without a text of the call's: the body's message, else the status's text.
  server->setRoute("GET", "/shares", R"({"status":"error","message":"Try later"})", 503);
  EXPECT_EQ(wait(getOutgoingShares()).message(), std::optional<std::string>("Try later"));
  server->setRoute("GET", "/shares", R"([1,2])", 403);
  EXPECT_EQ(wait(getOutgoingShares()).message(), std::optional<std::string>(MyAPI::_getErrorMessage(403)));
}

TEST_F(SharingTlsTest, A401IsRefreshedOnceAndRepeatedOnce) {
  for (const int unauthorized : {1, 2}) {
    server->clearRequests();
    server->setFault("GET", "/shares/incoming", RouteFault{.status = 401, .times = unauthorized});
    DataOrFailure<std::vector<IncomingShare>> result = wait(getIncomingShares());
    server->clearFaults();
    EXPECT_EQ(result.isSuccess(), unauthorized == 1) << unauthorized;
    EXPECT_EQ(server->requestCount("POST", "/refresh-token"), 1u) << unauthorized;
    EXPECT_EQ(server->requestCount("GET", "/shares/incoming"), 2u) << unauthorized;
    if (unauthorized == 2) {
      EXPECT_EQ(result.message(), std::optional<std::string>("Test backend fault 401"));
    }
  }
}

TEST_F(SharingTlsTest, NoAnswerGivesTheNetworkText) {
  server->setFault("GET", "/shares", RouteFault{.dropConnection = true});
  DataOrFailure<OutgoingShares> result = wait(getOutgoingShares());
  ASSERT_FALSE(result.isSuccess());
  EXPECT_NE(result.message(), std::optional<std::string>(""));
  EXPECT_NE(result.cause(), nullptr);
}

}  // namespace
}  // namespace korvel::app
