// The rules the referral page draws by: rate and price texts, the invite plan tiles, the
// tier bar, the history view's height, the shown link, reward subtitles, the weekly
// payout's wallet, and the programme guide's lines.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/referral/guide/referral_program_guide.h"
#include "app/pages/settings/referral/invite/invite_tariff_options.h"
#include "app/pages/settings/referral/view/referral_view_rules.h"
#include "app/services/checkout/referral/invite_tariff_prices.h"
#include "app/services/checkout/referral/referral_rates.h"
#include "app/services/checkout/referral/referral_record_states.h"
#include "app/widgets/tests/widget_test_support.h"

namespace korvel::app {
namespace {

// Starts from the one member set here, then lays the given members over it, so a test names only
// what it is about. The result is dereferenced without a check, so the members must leave a body
// that fromJson accepts.
ReferralSummary summaryOf(const json::Json& members) {
  json::Json body = {{"code", "OWN"}};
  for (auto it = members.begin(); it != members.end(); ++it) body[it.key()] = it.value();
  return *ReferralSummary::fromJson(body);
}

TEST(ReferralRatesTest, BasisPointsReadAsAWholeOrOneDecimalPercent) {
  struct Case {
    std::int64_t bps;
    const char* text;
  };
  // A rate that is not a whole percent keeps its decimal even when rounding lands on a whole
  // number: 999 is 9.99 percent and reads 10.0%, not 10%. 1234 is 12.34 and loses its last digit,
  // while 5 is 0.05 percent and rounds up to 0.1%.
  for (const Case& c : {Case{1500, "15%"}, Case{1250, "12.5%"}, Case{1234, "12.3%"}, Case{999, "10.0%"},
                        Case{500, "5%"}, Case{0, "0%"}, Case{5, "0.1%"}}) {
    EXPECT_EQ(_percent(c.bps), c.text) << c.bps;
  }
  // Three different rates show that each helper reads its own field. The key next_tier_rate names
  // no unit, but it holds basis points like the other two, so 999 gives 10.0%.
  const ReferralSummary s = summaryOf({{"rate_bps", 1250}, {"first_payment_rate_bps", 3000}, {"next_tier_rate", 999}});
  EXPECT_EQ(ratePercent(s), "12.5%");
  EXPECT_EQ(firstPaymentRatePercent(s), "30%");
  EXPECT_EQ(nextRatePercent(s), "10.0%");
}

TEST(InviteTariffPricesTest, FormatTakesTheDiscountInWholeCentsAndWritesTheCurrency) {
  const InviteTariffPrices usd{.currency = "USD"};
  const InviteTariffPrices lowerUsd{.currency = "usd"};
  const InviteTariffPrices eur{.currency = "EUR"};
  // 20 percent of 499 cents is 99.8, taken off as 100, which leaves 399. 15 percent is 74.85,
  // taken off as 75, which leaves 424. Cutting the fraction off the discount instead would give
  // $4.00 and $4.25.
  EXPECT_EQ(usd.format(4.99, 20), "$3.99");
  EXPECT_EQ(usd.format(4.99, 15), "$4.24");
  EXPECT_EQ(usd.format(4.99), "$4.99");
  // The dollar sign does not depend on the case of the code, while euros put the code after the
  // amount. Both write two decimals, so 2.5 and 5 gain their zeros.
  EXPECT_EQ(lowerUsd.format(2.5), "$2.50");
  EXPECT_EQ(eur.format(5), "5.00 EUR");
  // Without a price there is no text at all, so a caller has to handle an empty result even when
  // it passes a discount.
  EXPECT_EQ(usd.format(std::nullopt, 20), std::nullopt);
}

TEST(InviteTariffPricesTest, OnlyMonthlyPricesInTheFirstMonthlyCurrencyCount) {
  const auto source = [](int months, std::string price, std::string currency,
                         std::optional<std::string> shared = std::nullopt, bool sharedAvailable = true) {
    return VpnPricingSource{.termMonths = months,
                            .price = std::move(price),
                            .currency = currency,
                            .sharedPrice = std::move(shared),
                            .sharedCurrency = currency,
                            .sharedAvailable = sharedAvailable};
  };
  // The yearly source comes first but is skipped, so the 6.00 source sets the currency to EUR and
  // starts the prices at 6.00 and 3.00. The dollar source and "abc" are passed over, then 4.50
  // lowers the personal price while its unavailable 2.00 leaves shared at 3.00. The last source
  // shows that a price of zero is not taken as the lowest.
  const InviteTariffPrices eur = InviteTariffPrices::fromCatalog(
      {source(12, "1.00", "EUR"), source(1, "6.00", "EUR", "3.00"), source(1, "2.00", "USD", "1.00"),
       source(1, "abc", "EUR"), source(1, "4.50", "EUR", "2.00", false), source(1, "0", "EUR")});
  EXPECT_EQ(eur.currency, "EUR") << "the first monthly price decides the currency";
  EXPECT_EQ(eur.personal, 4.5) << "cheaper dollar prices and texts that are no number do not count";
  EXPECT_EQ(eur.shared, 3.0) << "an unavailable shared variant does not count";

  // The EUR source is skipped as a whole, so its currency does not stick either, and the result
  // equals a default-built value.
  const InviteTariffPrices none = InviteTariffPrices::fromCatalog({source(12, "1.00", "EUR")});
  EXPECT_EQ(none, InviteTariffPrices{}) << "no monthly price: no prices, in dollars";
}

TEST(InviteTariffPricesTest, TheCatalogueGivesOneSourcePerPriceWithYearlyTermsInMonths) {
  VpnCountry country;
  VpnPackage package;
  package.pricing = {Pricing{.sharedVpn = SharedVpnQuote{.price = "2.00", .currency = "USD", .available = true},
                             .price = "5.00",
                             .currency = "USD",
                             .term = "1",
                             .period = "month"},
                     Pricing{.price = "40.00", .currency = "USD", .term = "1", .period = "Year"},
                     Pricing{.price = "9.00", .currency = "USD", .term = "x", .period = "month"}};
  country.packages = {package};
  // Countries, packages and prices are flattened into one list that keeps the order of the prices,
  // which the indexes below rely on.
  const std::vector<VpnPricingSource> sources = invitePricingSources({country});
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0], (VpnPricingSource{.termMonths = 1,
                                          .price = "5.00",
                                          .currency = "USD",
                                          .sharedPrice = "2.00",
                                          .sharedCurrency = "USD",
                                          .sharedAvailable = true}));
  // One term of a period written "Year" becomes 1 times 12 months, so the capital letter does not
  // matter.
  EXPECT_EQ(sources[1].termMonths, 12);
  EXPECT_EQ(sources[2].termMonths, 1) << "a term that does not parse is one month";
}

TEST(InviteTariffOptionsTest, PlansWithoutOptionsAndPricesAreOfferedAsTheyStand) {
  const ReferralSummary plain = summaryOf({{"invite_plan", "personal"}});
  // With no invite_plans in the summary, personal is open by default and the other two count as
  // coming soon.
  const std::vector<InviteTariffOption> options = inviteTariffOptions(plain, std::nullopt, 0, false);
  ASSERT_EQ(options.size(), 3u) << "free only when the free tier offers it";
  EXPECT_EQ(options[0], (InviteTariffOption{.tariff = InviteTariff::personal, .available = true}));
  EXPECT_EQ(options[1], (InviteTariffOption{.tariff = InviteTariff::shared, .available = false, .comingSoon = true}));
  EXPECT_EQ(options[2], (InviteTariffOption{.tariff = InviteTariff::choice, .available = false, .comingSoon = true}));

  // The last argument alone adds the free tile here. It goes at the end, so the first three keep
  // their places.
  const std::vector<InviteTariffOption> withFree = inviteTariffOptions(plain, std::nullopt, 0, true);
  ASSERT_EQ(withFree.size(), 4u);
  EXPECT_EQ(withFree[3], (InviteTariffOption{.tariff = InviteTariff::free, .available = true}));
}

TEST(InviteTariffOptionsTest, PricesPromoPricesAndASoldOutPlan) {
  // Personal and choice have no entry here, so their tiles rest on the defaults. The promo is both
  // enabled and available, which is what lets its 20 percent through.
  const ReferralSummary s =
      summaryOf({{"invite_plan", "personal"},
                 {"invite_plans", json::Json::array({{{"plan", "shared"}, {"available", false}, {"reason", "sold_out"}},
                                                     {{"plan", "free"}, {"available", true}}})},
                 {"invitee_promo", {{"code", "FRIEND20"}, {"percent", 20}, {"enabled", true}, {"available", true}}}});
  const InviteTariffPrices prices{.personal = 4.99, .shared = 2.49, .currency = "USD"};
  // The second argument is a switch value that overrules the summary's enabled flag; with nullopt
  // the stored flag decides.
  const int percent = promoPercentShown(s, std::nullopt);
  EXPECT_EQ(percent, 20);
  const std::vector<InviteTariffOption> options = inviteTariffOptions(s, prices, percent, false);
  ASSERT_EQ(options.size(), 4u) << "the summary lists free as available";
  EXPECT_EQ(options[0].price, "$4.99");
  EXPECT_EQ(options[0].promoPrice, "$3.99");
  EXPECT_FALSE(options[1].available);
  EXPECT_FALSE(options[1].comingSoon) << "sold out is not coming soon";
  EXPECT_EQ(options[1].price, "$2.49");
  // Choice takes the lower of 4.99 and 2.49, even though the shared plan that the 2.49 belongs to
  // is sold out.
  EXPECT_EQ(options[2].price, "$2.49") << "the choice shows the lower price";
  // Free has no amount among the prices, so its tile carries no text rather than a zero.
  EXPECT_EQ(options[3].price, std::nullopt);
  EXPECT_EQ(promoPercentShown(s, false), 0) << "switched off while saving";
}

TEST(InviteTariffOptionsTest, AnUnavailablePromoShowsNoDiscountEvenWhenEnabled) {
  const ReferralSummary s =
      summaryOf({{"invitee_promo", {{"code", "FRIEND20"}, {"percent", 20}, {"enabled", true}, {"available", false}}}});
  // Availability outranks the switch: neither the stored flag nor a switch turned on brings the 20
  // percent back.
  EXPECT_EQ(promoPercentShown(s, std::nullopt), 0);
  EXPECT_EQ(promoPercentShown(s, true), 0);
}

TEST(ReferralRecordStatesTest, WalletShortAndPlanLookups) {
  struct Case {
    std::optional<std::string> address;
    std::optional<std::string> shown;
  };
  // Twelve characters are still shown whole; from thirteen on, the first four and the last four
  // remain around an ellipsis, so ABCDEFGH12345 loses its middle five. No address gives no text.
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{"ABCDEFGH1234", "ABCDEFGH1234"},
                        Case{"ABCDEFGH12345", "ABCD\u20262345"}, Case{"ABCD1234EFGH5678", "ABCD\u20265678"}}) {
    EXPECT_EQ(walletShort(ReferralWeeklyPayout{.threshold = 10, .walletAddress = c.address}), c.shown)
        << c.address.value_or("-");
  }
  // The two shared entries disagree on purpose, so the result tells which one the lookup uses.
  // Personal and free have no entry, and they fall back differently: personal to available, free
  // to unavailable.
  const ReferralSummary s =
      summaryOf({{"invite_plans", json::Json::array({{{"plan", "shared"}, {"available", false}},
                                                     {{"plan", "shared"}, {"available", true}},
                                                     {{"plan", "choice"}, {"available", true}}})}});
  EXPECT_FALSE(invitePlanAvailable(s, "shared")) << "the first entry of a name counts";
  EXPECT_TRUE(invitePlanAvailable(s, "choice"));
  EXPECT_TRUE(invitePlanAvailable(s, "personal")) << "personal without an entry";
  EXPECT_FALSE(invitePlanAvailable(s, "free"));
  // An empty reason has two causes, so it cannot be read as a sign that the plan is available.
  EXPECT_EQ(invitePlanReason(s, "shared"), std::nullopt) << "no reason given";
  EXPECT_EQ(invitePlanReason(s, "choice"), std::nullopt) << "available";
}

TEST(ReferralViewRulesTest, TierProgressTabHeightAndShownLink) {
  struct Progress {
    json::Json members;
    double progress;
  };
  // next_tier_at is the number still to go, not the total: 3 active with 1 to go fills 3 / (3 + 1)
  // = 0.75 of the bar. A next_tier of 0 or nothing left to go gives a full bar, whatever the
  // active count.
  for (const Progress& c : {Progress{{{"next_tier", 0}, {"next_tier_at", 5}, {"active", 1}}, 1.0},
                            Progress{{{"next_tier", 2}, {"next_tier_at", 0}, {"active", 1}}, 1.0},
                            Progress{{{"next_tier", 2}, {"next_tier_at", 1}, {"active", 3}}, 0.75},
                            Progress{{{"next_tier", 2}, {"next_tier_at", 4}, {"active", 0}}, 0.0}}) {
    EXPECT_DOUBLE_EQ(tierProgress(summaryOf(c.members)), c.progress) << c.members.dump();
  }
  // From one row on, the height is 74 per row plus 16, so 3 rows give 222 + 16 = 238. Six rows
  // reach 460 exactly, and that is the ceiling, so ten rows get the same. An empty list gets 160,
  // more than a single row.
  for (auto [rows, height] : {std::pair{0, 160.0}, {1, 90.0}, {3, 238.0}, {6, 460.0}, {10, 460.0}}) {
    EXPECT_EQ(referralTabHeight(rows), height) << rows;
  }
  // Only a scheme at the very start is cut off; one further along is part of the link and stays,
  // as the third check shows.
  EXPECT_EQ(inviteLinkShown("https://korvel.test/r/A"), "korvel.test/r/A");
  EXPECT_EQ(inviteLinkShown("http://korvel.test/r/A"), "korvel.test/r/A");
  EXPECT_EQ(inviteLinkShown("korvel.test/r/https://x"), "korvel.test/r/https://x");
  EXPECT_EQ(inviteLinkShown(""), "");
}

TEST(ReferralViewRulesTest, RewardSubtitlesJoinTheKindAndTheStatus) {
  const auto texts = widget_testing::texts({{"referral_reward_reversed", "Reversed"},
                                            {"referral_reward_pending", "Held {days} days"},
                                            {"referral_reward_available", "{rate}, available"},
                                            {"referral_reward_kind_first", "{rate} of a first payment"},
                                            {"referral_reward_kind_repeat", "{rate} of a repeat payment"}});
  const ReferralSummary s = summaryOf({{"hold_days", 14}});
  // The rate stays at 1250, so differences between the subtitles below come from the status and
  // the kind alone.
  const auto reward = [](std::string status, std::optional<ReferralRewardKind> kind) {
    return ReferralReward{.rateBps = 1250, .status = std::move(status), .kind = kind};
  };
  // With a known kind, the rate goes into the kind text and the status follows after a middle dot.
  // The pending status takes its 14 days from the summary, not from the reward.
  EXPECT_EQ(rewardSubtitle(*texts, reward("reversed", ReferralRewardKind::first), s),
            "12.5% of a first payment \u00B7 Reversed");
  EXPECT_EQ(rewardSubtitle(*texts, reward("pending", ReferralRewardKind::repeat), s),
            "12.5% of a repeat payment \u00B7 Held 14 days");
  // An available reward with a kind drops the status part, since the kind text already has the
  // rate.
  EXPECT_EQ(rewardSubtitle(*texts, reward("available", ReferralRewardKind::repeat), s), "12.5% of a repeat payment");
  // Without a kind the status text stands alone, and then the available text is the one that has
  // to carry the rate.
  EXPECT_EQ(rewardSubtitle(*texts, reward("pending", std::nullopt), s), "Held 14 days");
  EXPECT_EQ(rewardSubtitle(*texts, reward("available", std::nullopt), s), "12.5%, available");
  EXPECT_EQ(payoutTitleKey(ReferralPayout{.status = "on_review"}), "referral_payout_status_on_review");
}

// Gives each guide text a short, distinct wording, so the returned list shows which texts were
// picked, in what order and with which values filled in. Only the text of each line is kept, so
// other properties of a line are not checked here.
std::vector<std::string> guideTexts(const ReferralSummary& s) {
  const auto texts = widget_testing::texts({{"referral_guide_invite", "invite"},
                                            {"referral_guide_count", "count"},
                                            {"referral_guide_first", "first {rate}"},
                                            {"referral_guide_levels", "levels"},
                                            {"referral_tier_badge", "L{level}"},
                                            {"referral_guide_threshold", "from {count}: {rate}"},
                                            {"referral_guide_threshold_repeat", "from {count}: {rate} later"},
                                            {"referral_guide_start", "start: {rate}"},
                                            {"referral_guide_start_repeat", "start: {rate} later"},
                                            {"referral_guide_current", "yours"},
                                            {"referral_guide_rate", "rate"},
                                            {"referral_guide_rate_v2", "rate2"},
                                            {"referral_guide_money", "{days} days, {minimum}"}});
  std::vector<std::string> lines;
  for (const ReferralGuideLine& line : referralGuideLines(*texts, s)) lines.push_back(line.text);
  return lines;
}

TEST(ReferralProgramGuideTest, TiersAreSortedAndTheUsersTierIsMarked) {
  // Listed as 3, 1, 2, so the expected L1, L2, L3 can only come from sorting.
  const json::Json tiers = json::Json::array({{{"level", 3}, {"min_count", 10}, {"rate_bps", 1500}},
                                              {{"level", 1}, {"min_count", 0}, {"rate_bps", 500}},
                                              {{"level", 2}, {"min_count", 3}, {"rate_bps", 1000}}});
  // A tier that starts at 0 gets the start text instead of "from 0", and the mark follows the line
  // of level 2. With no first payment rate, that line is left out and the plain texts are used.
  EXPECT_EQ(guideTexts(summaryOf({{"tiers", tiers}, {"tier", 2}, {"hold_days", 30}, {"min_payout", 10}})),
            (std::vector<std::string>{"invite", "count", "levels", "L1", "start: 5%", "L2", "from 3: 10%", "yours",
                                      "L3", "from 10: 15%", "rate", "30 days, 10.00 USD"}));
  // A first payment rate changes four things at once: its own line appears, the start and
  // threshold texts turn into their repeat forms, and the closing rate line becomes rate2. Tier 7
  // matches no level, so no line is marked as the user's.
  EXPECT_EQ(
      guideTexts(summaryOf(
          {{"tiers", tiers}, {"tier", 7}, {"first_payment_rate_bps", 3000}, {"hold_days", 30}, {"min_payout", 12.5}})),
      (std::vector<std::string>{"invite", "count", "first 30%", "levels", "L1", "start: 5% later", "L2",
                                "from 3: 10% later", "L3", "from 10: 15% later", "rate2", "30 days, 12.50 USD"}));
  // Without tiers the levels heading still appears, with nothing under it. The 30 days and 10.00
  // USD come from the defaults of an empty summary.
  EXPECT_EQ(guideTexts(ReferralSummary::empty()),
            (std::vector<std::string>{"invite", "count", "levels", "rate", "30 days, 10.00 USD"}));
}

}  // namespace
}  // namespace korvel::app
