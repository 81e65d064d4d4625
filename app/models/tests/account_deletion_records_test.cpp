/*
 * Checks how the account deletion records are read from JSON: the confirmation a provider allows,
 * the browser challenge, its status, the billing list and the session claims. The helper functions
 * build acceptable bodies, and the tests then change single members to show which values are
 * refused. A refused confirmation, challenge or status is an empty optional, while billing and
 * session always give a record, with unusable parts left out or empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/models/account_deletion/account_deletion_billing.h"
#include "app/models/account_deletion/account_deletion_challenge.h"
#include "app/models/account_deletion/account_deletion_confirmation.h"
#include "app/models/account_deletion/account_deletion_session.h"
#include "app/models/account_deletion/account_deletion_status.h"

namespace korvel::app {
namespace {

using json::Json;
using Mode = AccountDeletionMode;

// The capability is any Json, so a case can pass a plain text where an object is expected.
Json withConfirmation(const char* provider, Json confirmation) {
  return Json{{"registration_provider", provider}, {"deletion_confirmation", std::move(confirmation)}};
}

// Transport and proof are filled in for every mode, so a case about either must remove or change
// it itself.
Json confirmation(const char* mode, bool grant = false) {
  return Json{{"version", 1},
              {"mode", mode},
              {"grant_required", grant},
              {"transport", "purpose_bound_browser"},
              {"proof", "new_provider_authorization_response"}};
}

TEST(AccountDeletionConfirmationTest, ReadsOnlyCapabilitiesWhoseProofFitsTheProvider) {
  struct Case {
    const char* name;
    Json data;
    // Empty when the body must be refused.
    std::optional<Mode> mode;
  };
  Json noTransport = confirmation("provider_confirmation");
  noTransport.erase("transport");
  Json version2 = confirmation("password");
  version2["version"] = 2;
  Json textGrant = confirmation("password");
  // The text "false" must not pass for the boolean, even though no grant is what the password mode
  // needs.
  textGrant["grant_required"] = "false";
  // Without a capability the provider alone picks the mode. With one, the two must fit: the
  // password mode is refused for one provider and accepted for another. A required grant is
  // accepted with the provider confirmation and refused with the password and legacy modes.
  const Case cases[] = {
      {"regular without a capability", Json{{"registration_provider", "regular"}}, Mode::password},
      {"google without a capability", Json{{"registration_provider", "google"}}, Mode::legacyConfirmation},
      {"regular with a password", withConfirmation("regular", confirmation("password")), Mode::password},
      {"regular with the legacy mode", withConfirmation("regular", confirmation("legacy_confirmation")), std::nullopt},
      {"apple with a password", withConfirmation("apple", confirmation("password")), std::nullopt},
      {"grant with a password", withConfirmation("regular", confirmation("password", true)), std::nullopt},
      {"grant with the legacy mode", withConfirmation("google", confirmation("legacy_confirmation", true)), std::nullopt},
      {"grant with the provider", withConfirmation("google", confirmation("provider_confirmation", true)),
       Mode::providerConfirmation},
      {"enrolment", withConfirmation("apple", confirmation("identity_enrollment_required")),
       Mode::identityEnrollmentRequired},
      {"unavailable", withConfirmation("apple", confirmation("unavailable")), Mode::unavailable},
      {"sign in again", withConfirmation("google", confirmation("session_confirmation_required")),
       Mode::sessionConfirmationRequired},
      {"browser mode without its transport", withConfirmation("google", noTransport), std::nullopt},
      {"version 2", withConfirmation("regular", version2), std::nullopt},
      {"grant as a text", withConfirmation("regular", textGrant), std::nullopt},
      {"unknown mode", withConfirmation("google", confirmation("sms")), std::nullopt},
      {"unknown provider", Json{{"registration_provider", "email"}}, std::nullopt},
      {"capability not an object", withConfirmation("regular", "password"), std::nullopt},
      {"not an object", Json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = AccountDeletionConfirmation::fromJson(c.data);
    // Compares presence before the mode is read. Being an ASSERT, it ends the whole test at the
    // first mismatch, so later rows are then not run.
    ASSERT_EQ(read.has_value(), c.mode.has_value());
    if (read) {
      EXPECT_EQ(read->mode, *c.mode);
    }
  }
}

// The prefix is followed by 40 + 3 = 43 characters, among them "-" and "_". The foreign id in the
// refused list below also has 43, so it differs in its value and not in its length.
const std::string kId = "p05_" + std::string(40, 'A') + "-_9";
const std::string kBase = "https://api.korvelvpn.test/api";

// The flag switches the purpose and the email code together, since an enrolment challenge carries
// both.
Json challengeData(std::string launch, bool enrollment = false) {
  return Json{{"challenge_id", kId},
              {"expires_in", 300},
              {"purpose", enrollment ? "oauth_identity_enroll" : "account_delete"},
              {"email_code_required", enrollment},
              {"proof", "new_provider_authorization_response"},
              {"launch_url", std::move(launch)}};
}

TEST(AccountDeletionChallengeTest, TheBrowserOpensOnlyTheBackendsOwnPageForThisChallenge) {
  const std::string page = "/api/account/oauth-action/browser?challenge_id=" + kId;
  const auto good = AccountDeletionChallenge::fromJson(challengeData(page), false, kBase);
  ASSERT_TRUE(good);
  // The launch path starts at the host's root: it replaces the "/api" of the base and is not
  // appended to it.
  EXPECT_EQ(good->launchUri, "https://api.korvelvpn.test" + page);
  EXPECT_EQ(good->expiresIn, 300);

  // Variations on the accepted address: another host, with and without a scheme, an extra or
  // repeated parameter, another id, a fragment, another page, parent steps in the path, no id, and
  // a path without its leading slash.
  const std::string refused[] = {
      "https://evil.test" + page,
      "//evil.test" + page,
      page + "&next=https://evil.test",
      "/api/account/oauth-action/browser?challenge_id=p05_" + std::string(43, 'b'),
      "/api/account/oauth-action/browser?challenge_id=" + kId + "&challenge_id=" + kId,
      page + "#top",
      "/api/account/oauth-action/other?challenge_id=" + kId,
      "/api/account/oauth-action/browser/../../../x?challenge_id=" + kId,
      "/api/account/oauth-action/browser",
      "api/account/oauth-action/browser?challenge_id=" + kId,
  };
  for (const std::string& launch : refused) {
    SCOPED_TRACE(launch);
    EXPECT_FALSE(AccountDeletionChallenge::fromJson(challengeData(launch), false, kBase));
  }
  EXPECT_FALSE(AccountDeletionChallenge::fromJson(challengeData(page), false, "http://api.korvelvpn.test/api"))
      << "only an https base";
}

TEST(AccountDeletionChallengeTest, TheChallengeMustBeTheOneAskedFor) {
  const std::string page = "/api/account/oauth-action/browser?challenge_id=" + kId;
  // The second argument tells whether an enrolment was asked for. The body must agree with it in
  // both directions, so an otherwise good challenge of the other kind is refused.
  EXPECT_TRUE(AccountDeletionChallenge::fromJson(challengeData(page, true), true, kBase));
  EXPECT_FALSE(AccountDeletionChallenge::fromJson(challengeData(page, true), false, kBase)) << "an enrolment";
  EXPECT_FALSE(AccountDeletionChallenge::fromJson(challengeData(page, false), true, kBase)) << "a deletion";
  struct Change {
    const char* key;
    Json value;
  };
  // The lifetime of 300 passes in the test above, while 0 and 301 fail here, as does 300 sent as a
  // text.
  const Change changes[] = {{"expires_in", 0},       {"expires_in", 301},     {"expires_in", "300"},
                            {"challenge_id", "p05_short"}, {"proof", "password"}, {"email_code_required", "false"}};
  for (const Change& change : changes) {
    SCOPED_TRACE(std::string(change.key) + " " + change.value.dump());
    // A fresh body for each change, so that one bad member cannot hide whether the next is
    // refused.
    Json data = challengeData(page);
    data[change.key] = change.value;
    EXPECT_FALSE(AccountDeletionChallenge::fromJson(data, false, kBase));
  }
}

TEST(AccountDeletionStatusTest, ReadsTheSixStatusesForTheChallengesPurpose) {
  // Zero seconds left is accepted in a status, unlike in a challenge, where a lifetime of 0 is
  // refused.
  EXPECT_EQ(AccountDeletionStatus::fromJson(Json{{"status", "verified"}, {"expires_in", 0}, {"purpose", "account_delete"}},
                                            "account_delete")
                ->expiresIn,
            0);
  // The status and the time would do, but the purpose is not the one passed as the second
  // argument.
  EXPECT_FALSE(AccountDeletionStatus::fromJson(
      Json{{"status", "verified"}, {"expires_in", 10}, {"purpose", "oauth_identity_enroll"}}, "account_delete"));
  EXPECT_FALSE(AccountDeletionStatus::fromJson(Json{{"status", "done"}, {"expires_in", 10}, {"purpose", "account_delete"}},
                                               "account_delete"));
  EXPECT_FALSE(AccountDeletionStatus::fromJson(
      Json{{"status", "created"}, {"expires_in", 301}, {"purpose", "account_delete"}}, "account_delete"));
}

TEST(AccountDeletionBillingTest, UnknownItemsAreSkippedAndMakeTheListIncomplete) {
  // Four elements go in and two come out: the second names an unknown provider and the last is no
  // object. The third stays, because "unknown" is an accepted renewal value. The two skipped
  // elements turn the backend's "complete" to false.
  const AccountDeletionBilling billing = AccountDeletionBilling::fromJson(Json::parse(R"({
    "complete": true,
    "subscriptions": [{"provider": "site", "renewal": "on"}, {"provider": "paypal", "renewal": "on"},
                      {"provider": "apple", "renewal": "unknown"}, "site"]})"));
  EXPECT_FALSE(billing.complete);
  EXPECT_EQ(billing.subscriptions, (std::vector<DeletionBillingSubscription>{{"site", "on"}, {"apple", "unknown"}}));
  // An empty list can still be complete, while an object in place of the list gives the default
  // record although "complete" is true.
  EXPECT_TRUE(AccountDeletionBilling::fromJson(Json::parse(R"({"complete": true, "subscriptions": []})")).complete);
  EXPECT_EQ(AccountDeletionBilling::fromJson(Json::parse(R"({"complete": true, "subscriptions": {}})")),
            AccountDeletionBilling{});
  EXPECT_FALSE(AccountDeletionBilling::fromJson(Json::parse(R"({"complete": "yes", "subscriptions": []})")).complete);
}

TEST(AccountDeletionSessionTest, TakesTextClaimsOnly) {
  // The numeric "sid" is read as empty and not as "101", so this session equals one built without
  // a "sid" below.
  const AccountDeletionSession s = AccountDeletionSession::of(3, Json{{"client_id", "c-1"}, {"sid", 101}});
  EXPECT_EQ(s.clientId, "c-1");
  EXPECT_EQ(s.sid, "") << "a session id that is not a text is none";
  EXPECT_TRUE(s.sameAs(AccountDeletionSession::of(3, Json{{"client_id", "c-1"}})));
  // The same claims under another first argument are a different session.
  EXPECT_FALSE(s.sameAs(AccountDeletionSession::of(4, Json{{"client_id", "c-1"}})));
  EXPECT_EQ(AccountDeletionSession::of(1, Json()).clientId, "");
}

}  // namespace
}  // namespace korvel::app
