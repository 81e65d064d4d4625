/*
 * Pins down when the free tier makes its offers and which buttons its error card shows. The
 * time-based rules get a fixed time and small JSON texts instead of a clock and a backend, so the
 * rows are repeatable. The two offers are linked: a running first-hour offer holds back the usage
 * offer. The card's tests first fix the actions for a reason, then show how the card's callbacks
 * narrow them.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/features/free_tier/cards/free_problem_card.h"
#include "app/features/free_tier/free_offer_rules.h"
#include "app/models/free_tier/free_upsell.h"
#include "app/models/free_tier/free_vpn_capabilities.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

// Both conversions are dereferenced at once, so the text must be a well-formed time.
time::WallTime at(const char* iso) { return *time::toWallTime(*time::parseIso8601(iso)); }

// The extra members are spliced in before the closing brace and so must begin with a comma; the
// two fixed ones are there because limits without them are not read.
std::optional<FreeVpnLimits> limits(const std::string& extra) {
  return FreeVpnLimits::fromJson(json::Json::parse(R"({"max_clients": 1, "rate_mbps": 10)" + extra + "}"));
}
std::optional<FreeUpsell> upsell(const std::string& text) { return FreeUpsell::fromJson(json::Json::parse(text)); }

TEST(FreeOfferRulesTest, FirstHourDeadline) {
  const time::WallTime now = at("2026-12-20T12:00:00Z");
  // An explicit end is decisive even when it has passed or cannot be read; only without one does
  // the start plus 24 hours count. Started at 02:00 on the 20th, the offer runs to 02:00 on the
  // 21st; a start on the 18th ran out on the 19th, before the test's noon on the 20th.
  struct Case {
    const char* name;
    std::optional<FreeVpnLimits> limits;
    std::optional<FreeUpsell> upsell;
    std::optional<const char*> deadline;
  } cases[] = {
      {"upsell end ahead", limits(""), upsell(R"({"first_hour_offer_until": "2026-12-20T12:30:00Z"})"),
       "2026-12-20T12:30:00Z"},
      {"limits end ahead", limits(R"(, "first_hour_offer_until": "2026-12-20T13:00:00Z")"), upsell("{}"),
       "2026-12-20T13:00:00Z"},
      {"end passed", limits(""), upsell(R"({"first_hour_offer_until": "2026-12-20T11:00:00Z"})"), std::nullopt},
      {"start plus a day", limits(R"(, "free_started_at": "2026-12-20T02:00:00Z")"), std::nullopt,
       "2026-12-21T02:00:00Z"},
      {"start too old", limits(R"(, "free_started_at": "2026-12-18T02:00:00Z")"), std::nullopt, std::nullopt},
      {"unlocked by paid",
       limits(R"(, "free_unlocked_by_paid": true, "free_started_at": "2026-12-20T02:00:00Z")"), std::nullopt,
       std::nullopt},
      {"suppressed", limits(R"(, "free_started_at": "2026-12-20T02:00:00Z")"), upsell(R"({"suppress_upsell": true})"),
       std::nullopt},
      {"an upsell without an end defers to the limits' end",
       limits(R"(, "first_hour_offer_until": "2026-12-20T12:10:00Z")"), upsell(R"({"first_hour_offer_until": ""})"),
       "2026-12-20T12:10:00Z"},
      {"a passed explicit end wins over a fresh start",
       limits(R"(, "free_started_at": "2026-12-20T11:59:00Z")"), upsell(R"({"first_hour_offer_until": "2026-12-20T11:00:00Z"})"),
       std::nullopt},
      {"an unreadable explicit end", limits(R"(, "free_started_at": "2026-12-20T11:59:00Z")"),
       upsell(R"({"first_hour_offer_until": "soon"})"), std::nullopt},
      {"started ten hours ago", limits(R"(, "free_started_at": "2026-12-20T02:00:00Z")"), upsell("{}"),
       "2026-12-21T02:00:00Z"},
      {"nothing", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = freeFirstHourOfferDeadline(c.limits, c.upsell, now);
    if (c.deadline) {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(*got, at(*c.deadline)) << c.name;
    } else {
      EXPECT_FALSE(got) << c.name;
    }
  }
}

// Active days count the current one: a period of 30 with 28 left gives 30 - 28 + 1 = 3, enough for
// the offer, while 29 left gives 2 and needs the traffic instead.
TEST(FreeOfferRulesTest, UsageOffer) {
  const time::WallTime now = at("2026-12-20T12:00:00Z");
  struct Case {
    const char* name;
    std::optional<FreeVpnLimits> limits;
    std::optional<FreeUpsell> upsell;
    // Traffic is an alternative trigger, inclusive at kFreeUsageOfferBytes: that amount shows the
    // offer and one byte less does not.
    std::int64_t bytes;
    bool shown;
  } cases[] = {
      {"three active days from the upsell", limits(""), upsell(R"({"active_days": 3})"), 0, true},
      {"two active days", limits(R"(, "free_active_days": 2)"), std::nullopt, 0, false},
      {"days from the period", limits(R"(, "period_days": 30, "free_days_left": 28)"), std::nullopt, 0, true},
      {"two days from the period", limits(R"(, "period_days": 30, "free_days_left": 29)"), std::nullopt, 0, false},
      {"two days from the period and 2 GiB", limits(R"(, "period_days": 30, "free_days_left": 29)"), std::nullopt,
       kFreeUsageOfferBytes, true},
      {"no active days in the upsell: the limits'", limits(R"(, "free_active_days": 5)"), upsell(R"({"active_days": 0})"), 0,
       true},
      {"2 GiB moved", limits(""), std::nullopt, kFreeUsageOfferBytes, true},
      {"just below 2 GiB", limits(""), std::nullopt, kFreeUsageOfferBytes - 1, false},
      {"a first-hour offer runs", limits(R"(, "free_started_at": "2026-12-20T11:00:00Z")"), std::nullopt,
       kFreeUsageOfferBytes, false},
      {"unlocked by paid", limits(R"(, "free_unlocked_by_paid": true)"), std::nullopt, kFreeUsageOfferBytes, false},
  };
  // The row started at 11:00 is still inside its day at noon, so the first-hour offer suppresses
  // the usage offer though the bytes suffice.
  for (const Case& c : cases) EXPECT_EQ(shouldShowFreeUsageUpsell(c.limits, c.upsell, now, c.bytes), c.shown) << c.name;
}

TEST(FreeOfferRulesTest, PeriodExpiredNeedsNotReadyCapabilitiesWithThatReason) {
  EXPECT_FALSE(freePeriodExpired(std::nullopt));
  // No "available" member is given, so these capabilities are not ready, as the rule requires; the
  // reason alone then tells expired from paused.
  EXPECT_TRUE(freePeriodExpired(FreeVpnCapabilities::fromJson(json::Json::parse(R"({"blocked_reason": "free_period_expired"})"))));
  EXPECT_FALSE(freePeriodExpired(FreeVpnCapabilities::fromJson(json::Json::parse(R"({"blocked_reason": "free_paused"})"))));
}

TEST(FreeProblemActionsTest, EachErrorOffersItsChoices) {
  using A = FreeProblemAction;
  struct Case {
    const char* reason;
    std::vector<A> actions;
  } cases[] = {
      {"free_session_other_device", {A::takeover, A::compare}},
      {"free_notifications_required", {A::notifications, A::shared, A::compare}},
      {"free_sign_in_required", {A::signIn}},
      {"free_no_seats", {A::shared, A::compare, A::retry}},
      {"free_period_expired", {A::shared, A::compare, A::retry}},
      {"free_unavailable", {A::shared, A::compare, A::retry}},
      {"free_network", {A::retry}},
      {"free_config_changed", {A::retry}},
  };
  // Vectors are compared in order, so the sequence of the actions is part of what is checked.
  for (const Case& c : cases) EXPECT_EQ(freeProblemActions(FreeVpnError{.reason = c.reason}), c.actions) << c.reason;
}

TEST(FreeProblemActionsTest, AButtonNeedsItsActionAndTheCardAnError) {
  using A = FreeProblemAction;
  auto any = [] {};
  // Takeover belongs to this reason too, but has no callback here, so only compare is left.
  EXPECT_EQ(freeProblemActions(FreeProblemCardProps{.error = FreeVpnError{.reason = "free_session_other_device"},
                                                    .onCompare = any}),
            (std::vector<A>{A::compare}));
  // A callback adds nothing by itself: retry is not among this reason's actions, and the reason's
  // own three have no callbacks.
  EXPECT_EQ(freeProblemActions(FreeProblemCardProps{.error = FreeVpnError{.reason = "free_notifications_required"},
                                                    .onRetry = any}),
            (std::vector<A>{}));
  EXPECT_EQ(freeProblemActions(FreeProblemCardProps{.message = "x", .onTakeover = any, .onShared = any, .onRetry = any}),
            (std::vector<A>{}))
      << "without an error no button shows";
}

}  // namespace
}  // namespace korvel::app
