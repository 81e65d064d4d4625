// The records of sharing a service, read leniently from the sharing answers.

#include <gtest/gtest.h>

#include <vector>

#include "app/models/service_share.h"

namespace korvel::app {
namespace {

json::Json parsed(const char* text) { return json::Json::parse(text); }

// Numbers are cut toward zero (7.9 gives 7), texts are trimmed and parsed, and everything
// unreadable becomes 0. A negative id passes through as it is.
TEST(ServiceShareTest, IdsAndScopesReadLeniently) {
  const std::vector<std::pair<const char*, std::int64_t>> ids = {
      {"7", 7}, {"7.9", 7}, {R"("12")", 12}, {R"(" 12 ")", 12}, {R"("x")", 0}, {"null", 0}, {"true", 0}, {"-3", -3}};
  for (const auto& [text, id] : ids) EXPECT_EQ(shareIdOf(parsed(text)), id) << text;

  // The scope is trimmed and compared without case, but the word must match whole: "accounts"
  // falls back to the service scope, as does a missing value.
  EXPECT_EQ(shareScopeOf(parsed(R"(" Account ")")), ShareScope::account);
  EXPECT_EQ(shareScopeOf(parsed(R"("accounts")")), ShareScope::service);
  EXPECT_EQ(shareScopeOf(json::Json()), ShareScope::service);
}

TEST(ServiceShareTest, AnIncomingShareAndTheLimitOfEachService) {
  // The services arrive as an object with a numeric id, a bare text id and an object without an
  // id. The first two end up as text ids.
  const IncomingShare general = IncomingShare::fromJson(parsed(R"({
      "id": "41", "scope": "account", "owner_email": " o***@example.test ",
      "services": [{"id": 42, "name": "Berlin"}, "43", {"name": "no id"}],
      "speed_limit": {"download_kbps": 8000}})"));
  EXPECT_EQ(general.id, 41);
  EXPECT_EQ(general.scope, ShareScope::account);
  EXPECT_EQ(general.ownerEmail, "o***@example.test");
  ASSERT_EQ(general.services.size(), 2u) << "a service without an id is dropped";
  EXPECT_EQ(general.services[0].id, "42");
  EXPECT_EQ(general.services[1].id, "43");
  // No speed_limits map was sent, so the general limit answers for a service.
  EXPECT_EQ(general.speedLimitFor("42"), (SpeedLimitValue{.downloadKbps = 8000}));

  // Once the map is present it alone decides. Service 43 has an entry of 0, which means no limit,
  // and 44 has no entry; neither falls back to the general 8000.
  const IncomingShare perService = IncomingShare::fromJson(parsed(R"({
      "id": 5, "speed_limit": {"download_kbps": 8000},
      "speed_limits": {"42": {"upload_kbps": 500}, "43": {"download_kbps": 0}}})"));
  EXPECT_EQ(perService.speedLimitFor("42"), (SpeedLimitValue{.uploadKbps = 500}));
  EXPECT_EQ(perService.speedLimitFor("43"), std::nullopt) << "a value without a limit is none";
  EXPECT_EQ(perService.speedLimitFor("44"), std::nullopt) << "per-service limits leave out the general one";

  // An empty map must stay distinct from an absent one: it still switches the general limit off,
  // which is why the field is optional.
  const IncomingShare emptyMap = IncomingShare::fromJson(parsed(R"({"id": 6, "speed_limits": {}})"));
  ASSERT_TRUE(emptyMap.speedLimits.has_value());
  EXPECT_EQ(emptyMap.speedLimitFor("42"), std::nullopt);
  EXPECT_EQ(IncomingShare::fromJson(perService.toJson()), perService) << "written and read back";
}

TEST(ServiceShareTest, OutgoingSharesAndInvitesTakeTheirServiceFromEitherForm) {
  // The service object may use service_id and title in place of id and name, and its country code
  // is lower-cased. The time of last use stays the text that was sent, blank included.
  const OutgoingShare share = OutgoingShare::fromJson(parsed(R"({
      "id": 9, "scope": "service", "grantee_email_masked": " g***@example.test ",
      "service": {"service_id": "42", "title": "Paris", "country_code": "FR"},
      "active": 1, "created_at": "2026-12-01T10:00:00Z", "last_used_at": "2026-12-03 08:30:00Z"})"));
  EXPECT_EQ(share.granteeEmailMasked, "g***@example.test");
  EXPECT_EQ(share.lastUsedAt, "2026-12-03 08:30:00Z");
  EXPECT_EQ(share.service.id, "42");
  EXPECT_EQ(share.service.name, "Paris");
  EXPECT_EQ(share.service.countryCode, "fr");
  EXPECT_FALSE(share.active) << "only the JSON true";

  // Here the service is only a service_id beside the other keys, and the number becomes the same
  // text id as in the object form.
  const PendingShareInvite invite =
      PendingShareInvite::fromJson(parsed(R"({"id": 3, "service_id": 42, "invited_email_masked": "f***@example.test"})"));
  EXPECT_EQ(invite.service.id, "42");
  EXPECT_EQ(invite.invitedEmailMasked, "f***@example.test");
  EXPECT_EQ(PendingShareInvite::fromJson(parsed(R"({"id": 4, "invited_email_masked": null})")).invitedEmailMasked, "")
      << "null: an invitation to anyone with the link";
  EXPECT_EQ(SharePreview::fromJson(json::Json()), SharePreview{}) << "no answer object: an empty preview";
}

}  // namespace
}  // namespace korvel::app
