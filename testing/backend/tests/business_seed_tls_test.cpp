// The company invitation a hand run's backend gives the test account, over real TLS: its
// token previews it, joining it with consent makes the account a member of the company
// with its VPN grant, and afterwards the token no longer stands for an invitation.

#include <gtest/gtest.h>

#include <string>

#include "testing/backend/service_api/business_seed.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/tests/backend_api_tls_test.h"

namespace korvel::testing::backend {
namespace {

namespace http = toolkit::http;

class BusinessSeedTest : public BackendApiTlsTest {
 protected:
  http::Response post(const std::string& path, const json::Json& body, const std::string& key = {}) {
    http::Options options;
    if (!key.empty()) options.headers.set("Idempotency-Key", key);
    return send("POST", path, body, std::move(options));
  }
  json::Json list(const std::string& path) {
    const http::Response r = send("GET", path);
    EXPECT_EQ(r.statusCode, 200) << r.body;
    return r.data.value("items", json::Json::array());
  }
};

TEST_F(BusinessSeedTest, TheSeededInvitationPreviewsAndIsJoined) {
  const SeededInvitation seeded = seedCompanyInvitation(server->serviceApi().state());
  // The link has the form the app takes invitations from.
  EXPECT_EQ(seeded.token.size(), 43u);
  EXPECT_EQ(seeded.link, "korvelvpn://business/join?token=" + seeded.token);

  const http::Response preview = post("/business/v1/me/invitations/preview", {{"token", seeded.token}});
  ASSERT_EQ(preview.statusCode, 200) << preview.body;
  EXPECT_EQ(preview.data.value("id", ""), seeded.id);
  EXPECT_FALSE(preview.data.contains("token"));
  EXPECT_EQ(preview.data["data"].value("company_name", ""), seeded.company);

  // No consent, no membership.
  EXPECT_EQ(post("/business/v1/me/invitations/claim", {{"invitation_id", seeded.id}, {"consent", false}}, "k-0").statusCode,
            422);
  EXPECT_TRUE(list("/business/v1/organizations").empty());

  const http::Response claim =
      post("/business/v1/me/invitations/claim", {{"invitation_id", seeded.id}, {"consent", true}}, "k-1");
  ASSERT_EQ(claim.statusCode, 200) << claim.body;
  const json::Json organization = claim.data["organization"];
  EXPECT_EQ(organization.value("name", ""), seeded.company);

  const json::Json organizations = list("/business/v1/organizations");
  ASSERT_EQ(organizations.size(), 1u);
  EXPECT_EQ(organizations[0], organization);
  const json::Json grants = list("/business/v1/me/vpn-grants");
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].value("organization_id", ""), organization.value("id", ""));
  EXPECT_EQ(grants[0].value("company_name", ""), seeded.company);
  EXPECT_EQ(grants[0]["vpn"]["data"].value("service_id", ""), "1001");
  EXPECT_TRUE(list("/business/v1/me/invitations").empty());

  // The same claim again answers the same and joins nothing more; the token is used up.
  EXPECT_EQ(post("/business/v1/me/invitations/claim", {{"invitation_id", seeded.id}, {"consent", true}}, "k-1").data,
            claim.data);
  EXPECT_EQ(list("/business/v1/organizations").size(), 1u);
  EXPECT_EQ(post("/business/v1/me/invitations/preview", {{"token", seeded.token}}).statusCode, 404);
}

}  // namespace
}  // namespace korvel::testing::backend
