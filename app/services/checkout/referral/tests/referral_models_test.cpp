// The referral models as the backend's answers come: lenient numbers, items without their
// date left out, and the deferred match that needs both its flag and its code.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/services/checkout/referral/referral_calls.h"
#include "app/services/checkout/referral/referral_deferred_match.h"
#include "app/services/checkout/referral/referral_entries.h"
#include "app/services/checkout/referral/referral_fields.h"
#include "app/services/checkout/referral/referral_summary.h"

namespace korvel::app {
namespace {

// Covers the whole path of a summary: the refusals, a body in which many values have the wrong
// JSON type, the round trip through toJson, and the defaults.
TEST(ReferralSummaryTest, NeedsACodeAndReadsNumbersLeniently) {
  EXPECT_FALSE(ReferralSummary::fromJson(json::Json::parse(R"({"balance": 5})")));
  EXPECT_FALSE(ReferralSummary::fromJson(json::Json::parse(R"({"code": ""})")));
  // An array is refused although its first element would be a valid summary.
  EXPECT_FALSE(ReferralSummary::fromJson(json::Json::parse(R"([{"code": "A"}])")));

  // Mixes numbers sent as text, a flag sent as text, padded plan names and list items of the wrong
  // kind, so that one body exercises the lenient readers and the strict ones together.
  const std::optional<ReferralSummary> summary = ReferralSummary::fromJson(json::Json::parse(
      R"({"code": "AB12", "balance": "12.5", "min_payout": "x", "tier": "2", "hold_days": 14.0, "can_spend": "true",
          "invite_plan": " Shared ", "reserved_payments": [{"invoice_id": "9", "bonus_amount": "1.5"}, 3],
          "invite_plans": [{"plan": " Personal ", "available": true}, {"plan": ""}, 7,
                           {"plan": "free", "available": 1, "reason": "  "}]})"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->balance, 12.5);
  EXPECT_EQ(summary->minPayout, 0.0) << "an unreadable number reads as 0";
  EXPECT_EQ(summary->tier, 2);
  EXPECT_EQ(summary->holdDays, 14);
  EXPECT_FALSE(summary->canSpend) << "only the literal true";
  // The plan comes back trimmed and in lower case: " Shared " is read as "shared".
  EXPECT_EQ(summary->invitePlan, std::optional<std::string>("shared"));
  // Text numbers are read inside the items too, and the bare 3 in the list is dropped because it
  // is not an object.
  EXPECT_EQ(summary->reservedPayments, (std::vector<ReservedReferralPayment>{{.invoiceId = 9, .bonusAmount = 1.5}}));
  // Four items go in and two come out: the empty plan name and the 7 are dropped. For "free", the
  // number 1 is not a literal true, and its reason of two spaces becomes none.
  EXPECT_EQ(summary->invitePlans, (std::vector<ReferralInvitePlanOption>{{.plan = "personal", .available = true},
                                                                         {.plan = "free", .available = false}}));
  // Works because what was read is already normalised, so a second reading changes nothing more.
  EXPECT_EQ(ReferralSummary::fromJson(summary->toJson()), summary);

  // These values come from the member initialisers in the struct, so changing one of those
  // defaults must show up here.
  const ReferralSummary empty = ReferralSummary::empty();
  EXPECT_EQ(empty.tier, 1);
  EXPECT_EQ(empty.rateBps, 500);
  EXPECT_EQ(empty.firstPaymentRateBps, 0);
  EXPECT_EQ(empty.holdDays, 30);
  EXPECT_EQ(empty.minPayout, 10.0);
  EXPECT_EQ(empty.balance, 0);
  EXPECT_TRUE(empty.code.empty() && empty.link.empty() && empty.invitePlans.empty() && empty.tiers.empty());
  EXPECT_FALSE(empty.inviteePromo || empty.weeklyPayout || empty.invitePlan);
}

// Pins down how a rate becomes whole basis points: fractions are cut toward zero, and whatever is
// neither a number nor numeric text gives 0.
TEST(ReferralSummaryTest, RatesAreReadAsTheNumberReadersSay) {
  struct Case {
    const char* rate;
    std::int64_t bps;
  } cases[] = {{R"("750")", 750}, {"7.9", 7}, {"-7.9", -7}, {R"("abc")", 0}, {"null", 0}, {"true", 0}};
  for (const Case& c : cases) {
    // The rate is pasted into the body as raw JSON, so "750" with its quotes is a JSON string
    // while 7.9 is a number.
    const auto summary = ReferralSummary::fromJson(json::Json::parse(std::string(R"({"code": "A", "rate_bps": )") + c.rate + "}"));
    ASSERT_TRUE(summary) << c.rate;
    EXPECT_EQ(summary->rateBps, c.bps) << c.rate;
  }
  // The readers also take a bare value, without a key to look up.
  EXPECT_EQ(referral::_double(json::Json("2.5")), 2.5);
  EXPECT_EQ(referral::_double(json::Json("x")), 0.0);
  EXPECT_EQ(referral::_int(json::Json(3.99)), 3);
}

// Checks that each optional part fails alone: a promo, a tier or a weekly payout that does not
// hold becomes none or is skipped, and the summary around it survives.
TEST(ReferralSummaryTest, PartsThatDoNotHoldReadAsNone) {
  // The refused cases stand just outside the accepted range of 1 to 99, or have a blank code, or
  // are not an object at all.
  struct PromoCase {
    const char* promo;
    bool kept;
  } promos[] = {{R"({"enabled": true, "code": " friend15 ", "percent": 15, "available": true})", true},
                {R"({"enabled": true, "code": "FRIEND", "percent": 100})", false},
                {R"({"enabled": true, "code": "FRIEND", "percent": 0})", false},
                {R"({"enabled": true, "code": " ", "percent": 10})", false},
                {R"("FRIEND10")", false}};
  for (const PromoCase& c : promos) {
    const auto promo = ReferralInviteePromo::fromJson(json::Json::parse(c.promo));
    EXPECT_EQ(promo.has_value(), c.kept) << c.promo;
  }
  // Compares the whole struct, so it also shows that " friend15 " was trimmed and put in upper
  // case.
  EXPECT_EQ(ReferralInviteePromo::fromJson(json::Json::parse(promos[0].promo)),
            (ReferralInviteePromo{.enabled = true, .code = "FRIEND15", .percent = 15, .available = true}));

  // Tier 3 has no rate_bps, which reads as 0 and drops it just as level 0 is dropped, so one of
  // the three rows remains. The wallet here is valid, which shows that it cannot bring back a
  // payout whose threshold is 0.
  const auto summary = ReferralSummary::fromJson(json::Json::parse(
      R"({"code": "A", "tiers": [{"level": 0, "rate_bps": 500}, {"level": 2, "min_count": "10", "rate_bps": 700},
                                 {"level": 3}],
          "weekly_payout": {"threshold": 0}, "payout_wallet": {"set": true, "address": "T9"}})"));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->tiers, (std::vector<ReferralTier>{{.level = 2, .minCount = 10, .rateBps = 700}})) << "level 0 dropped";
  EXPECT_FALSE(summary->weeklyPayout) << "a threshold of 0 is no weekly payout";

  // The threshold is given as text and still counts, while set is false and so the address is
  // ignored.
  EXPECT_EQ(ReferralWeeklyPayout::fromJson(json::Json::parse(R"({"threshold": "50"})"),
                                           json::Json::parse(R"({"set": false, "address": "T9"})")),
            (ReferralWeeklyPayout{.threshold = 50}))
      << "a wallet not set has no address";
  EXPECT_EQ(ReferralWeeklyPayout::fromJson(json::Json::parse(R"({"threshold": 50})"),
                                           json::Json::parse(R"({"set": true, "address": " T9 "})")),
            (ReferralWeeklyPayout{.threshold = 50, .walletAddress = "T9"}));
}

// Payouts, rewards and people each need their date; an item without a readable one is none, and
// the list reader skips it without failing.
TEST(ReferralEntriesTest, ItemsWithoutTheirDateAreLeftOut) {
  const json::Json body = json::Json::parse(R"({"items": [
      {"id": 3, "amount": "20.00", "destination": "x@pay.test", "requested_at": "2026-12-01T10:00:00Z"},
      {"id": 4, "amount": 5, "requested_at": "yesterday"},
      {"id": 5, "amount": 5},
      "not an object",
      {"id": "6", "status": "paid", "note": "sent", "requested_at": "2026-12-02T10:00:00+02:00"}]})");
  // Of the five items, ids 3 and 6 are kept. Id 4 has a date that cannot be read, id 5 has none,
  // and the text is not an object.
  const std::vector<ReferralPayout> payouts =
      _referralList<ReferralPayout>(body, [](const json::Json& item) { return ReferralPayout::fromJson(item); });
  ASSERT_EQ(payouts.size(), 2u);
  EXPECT_EQ(payouts[0].id, 3);
  EXPECT_EQ(payouts[0].amount, 20.0);
  // The first item carries no status, so this is the default a payout gets. The second shows that
  // a given status replaces it.
  EXPECT_EQ(payouts[0].status, "requested");
  EXPECT_EQ(payouts[1].id, 6);
  EXPECT_EQ(payouts[1].status, "paid");
  EXPECT_EQ(payouts[1].note, "sent");
  EXPECT_TRUE(payouts[1].destination.empty());

  // An items member that is not an array, a missing one and a body that is itself an array each
  // give an empty list.
  for (const char* noList : {R"({"items": {"id": 1}})", R"({})", R"([1, 2])"}) {
    EXPECT_TRUE(_referralList<ReferralPayout>(json::Json::parse(noList), [](const json::Json& i) {
                  return ReferralPayout::fromJson(i);
                }).empty())
        << noList;
  }

  const std::optional<ReferralReward> reward = ReferralReward::fromJson(json::Json::parse(
      R"({"id": 1, "email_masked": "a***@b.test", "rate_bps": "700", "amount": 1.25, "kind": "repeat",
          "created_at": "2026-11-01T00:00:00Z"})"));
  ASSERT_TRUE(reward);
  // The item has no status, and a reward without one reads as pending, where a payout reads as
  // requested.
  EXPECT_EQ(reward->status, "pending");
  EXPECT_EQ(reward->rateBps, 700);
  EXPECT_EQ(reward->kind, ReferralRewardKind::repeat);
  // An unknown kind does not drop the reward; the kind alone becomes none. The date has to be
  // there, or the dereference would have nothing to point to.
  EXPECT_EQ(ReferralReward::fromJson(json::Json::parse(R"({"kind": "other", "created_at": "2026-11-01T00:00:00Z"})"))->kind,
            std::nullopt);
  EXPECT_FALSE(ReferralReward::fromJson(json::Json::parse(R"({"id": 1})")));

  // Purchases come as a number and earned as text; both are read.
  const std::optional<ReferralPerson> person = ReferralPerson::fromJson(
      json::Json::parse(R"({"email_masked": "c***@d.test", "purchases": 3, "earned": "4.5", "joined_at": "2026-10-01T00:00:00Z"})"));
  ASSERT_TRUE(person);
  EXPECT_EQ(person->purchases, 3);
  EXPECT_EQ(person->earned, 4.5);
  EXPECT_FALSE(ReferralPerson::fromJson(json::Json::parse(R"({"purchases": 3})")));
}

// A match needs the literal true and a non-empty code together. With either missing the status is
// unmatched, and the reason is kept only if it is not empty.
TEST(ReferralDeferredMatchTest, MatchedNeedsTheFlagAndACode) {
  struct Case {
    const char* body;
    ReferralDeferredStatus status;
    std::optional<std::string> reason;
  } cases[] = {
      {R"({"matched": true, "code": "AB12", "promo_code": "WELCOME", "promo_percent": "15"})", ReferralDeferredStatus::matched,
       std::nullopt},
      {R"({"matched": true, "code": "", "reason": "no_code"})", ReferralDeferredStatus::unmatched, "no_code"},
      {R"({"matched": "true", "code": "AB12"})", ReferralDeferredStatus::unmatched, std::nullopt},
      {R"({"matched": false, "reason": ""})", ReferralDeferredStatus::unmatched, std::nullopt},
      {R"("matched")", ReferralDeferredStatus::unmatched, std::nullopt},
  };
  // fromJson returns a plain value here, not an optional, so even a body that is no object yields
  // an unmatched result.
  for (const Case& c : cases) {
    const ReferralDeferredMatch match = ReferralDeferredMatch::fromJson(json::Json::parse(c.body));
    EXPECT_EQ(match.status, c.status) << c.body;
    EXPECT_EQ(match.reason, c.reason) << c.body;
  }
  // Reads the first case again to check the details that come with a match; the percent arrives as
  // the text "15".
  const ReferralDeferredMatch matched = ReferralDeferredMatch::fromJson(json::Json::parse(cases[0].body));
  EXPECT_EQ(matched.code, "AB12");
  EXPECT_EQ(matched.promoCode, std::optional<std::string>("WELCOME"));
  EXPECT_EQ(matched.promoPercent, std::optional<std::int64_t>(15));
}

// Comparing addresses shows that the calls share one object. That keeps its requestedAt the same
// for each caller, so payouts can be compared with it for equality.
TEST(ReferralEmptyPayoutTest, IsMadeOnceAndRequested) {
  const ReferralPayout& payout = _emptyPayout();
  EXPECT_EQ(&payout, &_emptyPayout());
  EXPECT_EQ(payout.id, 0);
  EXPECT_EQ(payout.amount, 0);
  EXPECT_EQ(payout.status, "requested");
  EXPECT_TRUE(payout.destination.empty() && payout.note.empty());
  EXPECT_EQ(payout.requestedAt, _emptyPayout().requestedAt);
}

}  // namespace
}  // namespace korvel::app
