// Reading the e-mail change replies: the state with its defaults, a pending change, the
// challenge, the lenient numbers, and the failures with their codes, retry times and
// attempts left.

#include <gtest/gtest.h>

#include "app/services/email_change/email_change_failure.h"
#include "app/services/email_change/email_change_records.h"

namespace korvel::app {
namespace {

using json::Json;

// The reply holds nothing but the address, so each other value checked here is the reader's own
// fallback: 900 seconds for a code, three attempts an hour, the password as confirmation, and no
// pending change.
TEST(EmailChangeStateTest, AnAlmostEmptyStateTakesTheDefaults) {
  const EmailChangeState s = EmailChangeState::fromJson(Json{{"email", "a@b.test"}});
  EXPECT_EQ(s.email, "a@b.test");
  EXPECT_EQ(s.provider, "regular");
  EXPECT_EQ(s.confirmation, EmailChangeConfirm::password);
  EXPECT_EQ(s.codeTtlSeconds, 900);
  EXPECT_EQ(s.attemptsPerHour, 3);
  EXPECT_FALSE(s.providerFresh);
  EXPECT_FALSE(s.emailVerified);
  EXPECT_FALSE(s.pending);
  EXPECT_FALSE(s.typoFixUntil);
}

// The match on "confirm" is exact. "Provider" with a capital, true and null all fall back to the
// password, so an odd reply never leads to a provider sign-in.
TEST(EmailChangeStateTest, OnlyTheTextProviderAsksForAProviderSignIn) {
  for (const Json& value : {Json("provider"), Json("Provider"), Json("password"), Json(true), Json(nullptr)}) {
    const EmailChangeState s = EmailChangeState::fromJson(Json{{"confirm", value}});
    // The expectation is worked out from the value itself: of the five, the first expects provider
    // and the other four expect password.
    EXPECT_EQ(s.confirmation, value == Json("provider") ? EmailChangeConfirm::provider : EmailChangeConfirm::password)
        << value.dump();
  }
  const EmailChangeState s = EmailChangeState::fromJson(
      Json{{"provider_fresh", "true"}, {"typo_fix", true}, {"email_verified", false}, {"typo_fix_until", "2026-12-30T10:00:00Z"}});
  // The text "true" does not count as a set flag, although numbers sent as text are accepted. The
  // JSON true of typo_fix, read from the same reply, does count.
  EXPECT_FALSE(s.providerFresh) << "only JSON true";
  EXPECT_TRUE(s.typoFix);
  EXPECT_EQ(s.emailVerified, false);
  EXPECT_TRUE(s.typoFixUntil);
}

// One value for "code_ttl_seconds" and the seconds it must read as; 900 as the expected number
// means that the value was rejected and the default used.
struct NumberCase {
  Json value;
  int expected;
};

class EmailChangeNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EmailChangeNumberTest, NumbersAreIntegersRealsOrDecimalTexts) {
  const EmailChangeState s = EmailChangeState::fromJson(Json{{"code_ttl_seconds", GetParam().value}});
  EXPECT_EQ(s.codeTtlSeconds, GetParam().expected) << GetParam().value.dump();
}

// 59.9 loses its fraction and gives 59, not 60. "12a" is rejected as a whole and not read as 12,
// and true does not become 1. 1e300 is a valid JSON number but fits no int, so it too ends at 900.
INSTANTIATE_TEST_SUITE_P(Numbers, EmailChangeNumberTest,
                         ::testing::Values(NumberCase{600, 600}, NumberCase{59.9, 59}, NumberCase{"120", 120},
                                           NumberCase{"12a", 900}, NumberCase{true, 900}, NumberCase{nullptr, 900},
                                           NumberCase{Json::array(), 900}, NumberCase{1e300, 900}));

// Without a usable id there is nothing to confirm or cancel, so a bare text, an empty id, a
// numeric id and an empty object each read as no pending change, not as an error.
TEST(EmailChangePendingTest, APendingChangeNeedsAnObjectWithAChallengeId) {
  for (const Json& pending : {Json("ec-1"), Json{{"challenge_id", ""}}, Json{{"challenge_id", 7}}, Json::object()}) {
    EXPECT_FALSE(EmailChangeState::fromJson(Json{{"pending", pending}}).pending) << pending.dump();
  }
  const EmailChangeState s =
      EmailChangeState::fromJson(Json{{"pending", {{"challenge_id", "ec-1"}, {"new_email_masked", "n***@x.test"}}}});
  // An ASSERT, because the lines below dereference the pending change.
  ASSERT_TRUE(s.pending);
  EXPECT_EQ(s.pending->expiresIn, 900);
  // A pending change without a resend time may be resent at once, while a start reply without one,
  // tested further down, waits 60 seconds.
  EXPECT_EQ(s.pending->resendIn, 0);
  // The challenge rebuilt from a pending change keeps its id and masked address; the code length,
  // which this pending object does not give, becomes 6.
  const EmailChangeChallenge c = EmailChangeChallenge::fromPending(*s.pending);
  EXPECT_EQ(c.challengeId, "ec-1");
  EXPECT_EQ(c.newEmailMasked, "n***@x.test");
  EXPECT_EQ(c.codeLength, 6);
  EXPECT_EQ(c.resendIn, 0);
}

// The id is the one required member: an expiry alone gives no challenge. With an id the gaps are
// filled, and a code length sent as the text "8" reads as 8.
TEST(EmailChangeChallengeTest, AStartReplyNeedsAChallengeId) {
  EXPECT_FALSE(EmailChangeChallenge::fromJson(Json{{"expires_in", 900}}));
  const auto c = EmailChangeChallenge::fromJson(Json{{"challenge_id", "ec-2"}, {"code_length", "8"}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->resendIn, 60);
  EXPECT_EQ(c->expiresIn, 900);
  EXPECT_EQ(c->codeLength, 8);
}

// A reply and what must be read from it. An empty status stands for a request that got no answer.
// The name becomes part of the test's name, so it has to be unique and free of spaces.
struct FailureCase {
  const char* name;
  std::optional<int> status;
  Json body;
  std::string code;
  std::optional<int> attemptsLeft;
  std::optional<int> retryAfter;
};

class EmailChangeFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EmailChangeFailureTest, FailuresReadTheirCodeAndCounts) {
  const FailureCase& c = GetParam();
  const EmailChangeFailure f = EmailChangeFailure::fromResponse(c.status, c.body);
  EXPECT_EQ(f.errorCode, c.code);
  EXPECT_EQ(f.attemptsLeft, c.attemptsLeft);
  EXPECT_EQ(f.retryAfter, c.retryAfter);
  EXPECT_EQ(f.toString(), "EmailChangeFailure(" + c.code + ")");
}

// Without a status the body is ignored and the code is "network"; a backend that sends "network"
// itself gets "error". An unknown code on a 404 becomes "not_supported", while a known one
// survives even a 500. Attempts come from "data" or, for invalid_code, from the message: "Code
// 1234 is wrong, 2 tries left" gives 2, not 1234, and "after 3" under code_expired gives none. A
// retry time of 61.7 is cut to 61.
INSTANTIATE_TEST_SUITE_P(
    Replies, EmailChangeFailureTest,
    ::testing::Values(
        FailureCase{"NoReply", std::nullopt, Json{{"error_code", "invalid_code"}}, "network", {}, {}},
        FailureCase{"UnknownOn404", 404, Json{{"error_code", "nope"}}, "not_supported", {}, {}},
        FailureCase{"KnownOn500", 500, Json{{"error_code", "email_unavailable"}}, "email_unavailable", {}, {}},
        FailureCase{"NotAnObject", 502, Json("bad gateway"), "error", {}, {}},
        FailureCase{"ClientCodeFromBackend", 400, Json{{"error_code", "network"}}, "error", {}, {}},
        FailureCase{"AttemptsInData", 400, Json{{"error_code", "invalid_code"}, {"data", {{"attempts_left", "4"}}}},
                    "invalid_code", 4, {}},
        FailureCase{"AttemptsFromTheMessage", 400,
                    Json{{"error_code", "invalid_code"}, {"message", "Code 1234 is wrong, 2 tries left"}}, "invalid_code", 2, {}},
        FailureCase{"NoDigitsInTheMessage", 400, Json{{"error_code", "invalid_code"}, {"message", "wrong"}}, "invalid_code",
                    {}, {}},
        FailureCase{"MessageDigitsOnlyForCodes", 400, Json{{"error_code", "code_expired"}, {"message", "after 3"}},
                    "code_expired", {}, {}},
        FailureCase{"RetryAfter", 429, Json{{"error_code", "email_change_rate_limited"}, {"retry_after", 61.7}},
                    "email_change_rate_limited", {}, 61},
        FailureCase{"RetryAfterInData", 429,
                    Json{{"error_code", "email_change_rate_limited"}, {"data", {{"retry_after", "120"}}}},
                    "email_change_rate_limited", {}, 120}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::app
