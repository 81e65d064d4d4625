// What the sharing calls read from their answers: the unwrapped body, the result records
// with their defaults, the invitation body and the refusal texts by status and code.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/sharing/share_invites.h"
#include "app/services/sharing/share_request.h"
#include "app/services/sharing/share_results.h"
#include "app/services/sharing/share_status_texts.h"
#include "app/services/speed_limits/share_speed_limit_calls.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return json::Json::parse(text); }

TEST(ShareReadingTest, TheBodyIsUnwrappedFromItsDataObject) {
  EXPECT_EQ(_shareBody(parsed(R"({"status":"success","data":{"id":1}})")), parsed(R"({"id":1})"));
  EXPECT_EQ(_shareBody(parsed(R"({"status":"success","data":[1]})")), parsed(R"({"status":"success","data":[1]})"));
  EXPECT_EQ(_shareBody(parsed(R"({"id":1})")), parsed(R"({"id":1})"));
  EXPECT_EQ(_shareBody(parsed("[1]")), std::nullopt);
  EXPECT_EQ(_shareBody(json::Json("text")), std::nullopt);
}

TEST(ShareReadingTest, EmptyAnswersGiveEmptyResults) {
  const json::Json none;
  EXPECT_EQ(ShareClaimResult::fromJson(none), ShareClaimResult{});
  EXPECT_EQ(ShareClaimResult::fromJson(none).scope, ShareScope::service);
  EXPECT_EQ(ShareInviteCreated::fromJson(none), ShareInviteCreated{});
  EXPECT_TRUE(OutgoingShares::fromJson(none).isEmpty());
  EXPECT_FALSE(ShareRevokeResult::fromJson(none).rekeyRecommended);
  EXPECT_TRUE(incomingSharesOf(none).empty());
}

TEST(ShareReadingTest, ResultsReadTheirKeys) {
  const ShareClaimResult claim =
      ShareClaimResult::fromJson(parsed(R"({"id":4,"share_id":"9","scope":"ACCOUNT","service_ids":[42,"43"]})"));
  EXPECT_EQ(claim.shareId, 9) << "share_id before id";
  EXPECT_EQ(claim.scope, ShareScope::account);
  EXPECT_EQ(claim.serviceIds, (std::vector<std::string>{"42", "43"}));
  EXPECT_EQ(ShareClaimResult::fromJson(parsed(R"({"id":4,"service_ids":"42"})")).shareId, 4);
  EXPECT_TRUE(ShareClaimResult::fromJson(parsed(R"({"service_ids":"42"})")).serviceIds.empty());

  EXPECT_EQ(ShareInviteCreated::fromJson(parsed(R"({"id":3,"url":"https://k.test/s/x"})")),
            (ShareInviteCreated{.inviteId = 3, .url = "https://k.test/s/x"}));
  EXPECT_TRUE(ShareRevokeResult::fromJson(parsed(R"({"rekey_recommended":true})")).rekeyRecommended);
  EXPECT_FALSE(ShareRevokeResult::fromJson(parsed(R"({"rekey_recommended":"true"})")).rekeyRecommended);

  const std::vector<std::pair<const char*, std::optional<std::int64_t>>> maxima = {
      {R"({"max":5})", 5}, {R"({"max":"5"})", 5}, {R"({"max":5.0})", std::nullopt}, {R"({"max":"many"})", std::nullopt},
      {R"({})", std::nullopt}};
  for (const auto& [text, max] : maxima) EXPECT_EQ(OutgoingShares::fromJson(parsed(text)).max, max) << text;
  const OutgoingShares lists = OutgoingShares::fromJson(parsed(R"({"shares":[{"id":1},2],"invites":[{"id":3}]})"));
  EXPECT_EQ(lists.shares.size(), 1u) << "elements that are no objects are skipped";
  EXPECT_EQ(lists.invites.size(), 1u);
}

TEST(ShareReadingTest, TheInvitationBody) {
  EXPECT_EQ(shareInviteBody({.scope = ShareScope::service, .serviceId = "42", .email = "  a@b.test "}),
            parsed(R"({"scope":"service","service_id":42,"email":"a@b.test"})"));
  EXPECT_EQ(shareInviteBody({.scope = ShareScope::service, .serviceId = "svc-42", .email = "  "}),
            parsed(R"({"scope":"service","service_id":"svc-42"})"));
  EXPECT_EQ(shareInviteBody({.scope = ShareScope::account, .serviceId = ""}), parsed(R"({"scope":"account"})"));
}

TEST(ShareReadingTest, RefusalTextsByStatusAndCode) {
  struct Case {
    int status;
    const char* body;
    std::optional<std::string> claim;
    std::optional<std::string> invite;
    std::optional<std::string> speed;
  };
  const std::vector<Case> cases = {
      {403, "{}", "accept_email_mismatch", std::nullopt, std::nullopt},
      {404, "{}", "accept_invalid", std::nullopt, "speed_limit_share_gone"},
      {410, "{}", "accept_expired", std::nullopt, std::nullopt},
      {409, R"({"error_code":"already_self"})", "accept_own", "share_service_inactive", std::nullopt},
      {409, R"({"error_code":"owner_is_you"})", "accept_own", "share_service_inactive", std::nullopt},
      {409, R"({"error_code":"share_exists"})", "accept_already", "share_service_inactive", std::nullopt},
      {409, R"({"error_code":"full"})", "accept_limit", "share_service_inactive", std::nullopt},
      {409, "{}", "accept_limit", "share_service_inactive", std::nullopt},
      {409, R"({"error_code":"share_limit"})", "accept_limit", "share_limit_reached", std::nullopt},
      {400, "{}", std::nullopt, std::nullopt, "speed_limit_invalid"},
      {403, R"({"error":"the speed_limit_unavailable flag is set"})", "accept_email_mismatch", std::nullopt,
       "speed_limit_unavailable"},
      {403, R"({"error_code":"forbidden","error":"speed_limit_unavailable"})", "accept_email_mismatch", std::nullopt,
       std::nullopt},
      {500, "{}", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const json::Json body = parsed(c.body);
    EXPECT_EQ(claimStatusMessage(c.status, body), c.claim) << c.status << " " << c.body;
    EXPECT_EQ(shareInviteStatusMessage(c.status, body), c.invite) << c.status << " " << c.body;
    EXPECT_EQ(speedLimitStatusMessage(c.status, body), c.speed) << c.status << " " << c.body;
  }
}

TEST(ShareReadingTest, TheSpeedLimitQuery) {
  EXPECT_TRUE(speedLimitQuery(std::nullopt).empty());
  EXPECT_TRUE(speedLimitQuery(std::string()).empty());
  EXPECT_EQ(speedLimitQuery(std::string("4 2")), (std::vector<std::pair<std::string, std::string>>{{"service_id", "4 2"}}));
}

}  // namespace
}  // namespace korvel::app
