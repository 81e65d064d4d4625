// The invite-a-friend offer after a payment on the tester's virtual time, against the test
// backend's referral summary: the 450 ms pause before it shows, the record it keeps per
// account in the preferences, the run's once-per-tier rule, the invite sheet it raises and the
// referral page behind the sheet's details button, and the quiet ways it gives up.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/features/referral_prompts/after_payment/invite_after_payment.h"
#include "app/features/referral_prompts/tests/prompts_world.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/share/invite_sheet/invite_friend_sheet.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;

class InviteAfterPaymentTest : public testing::PromptsWorld {
 protected:
  InviteAfterPaymentTest() { host(ui::SizedBox::expand()); }

  InviteAfterPayment& invite() { return InviteAfterPayment::instance(); }
  std::weak_ptr<ui::NavigatorState> root() {
    return std::static_pointer_cast<ui::NavigatorState>(navigator().shared_from_this());
  }
  std::string storedRecord(const std::string& owner = kOwner) {
    return prefs()->getString(InviteAfterPayment::storageKey(owner)).value_or("");
  }
  // Until the offer is ready (the summary answers at once unless delayed).
  std::optional<InviteOffer> prepared(InviteTrigger trigger, const std::string& tier = "personal") {
    async::Future<std::optional<InviteOffer>> offer = invite().prepare(trigger, tier);
    for (int i = 0; i < 200 && !offer.isReady(); ++i) tester.pump(50ms);
    EXPECT_TRUE(offer.isReady());
    return offer.isReady() ? offer.value() : std::nullopt;
  }
  bool referralPageOpen() { return topRoute() == ReferralPage::kRouteName; }
};

TEST_F(InviteAfterPaymentTest, TheFirstOfferShows450msAfterThePaymentAndIsRecorded) {
  const time::WallTime paidAt = tester.clock().wallNow();
  async::Future<void> presenting = invite().present(root(), invite().prepare(InviteTrigger::gateway));
  tester.pump(440ms);
  EXPECT_FALSE(shows(InviteFriendSheet::kKey)) << "not before the pause";
  EXPECT_EQ(storedRecord(), "");
  tester.pump(20ms);
  settle();
  ASSERT_TRUE(shows(InviteFriendSheet::kKey)) << "the sheet rises";
  tapKey(InviteFriendSheet::kDetailsKey);
  settle();
  EXPECT_TRUE(referralPageOpen()) << "details lead to the referral page";
  EXPECT_TRUE(presenting.isReady());

  const InviteFrequency record = InviteFrequency::decode(storedRecord());
  EXPECT_EQ(record.shows, 1);
  EXPECT_EQ(record.tiers, std::set<std::string>{"personal"});
  ASSERT_TRUE(record.lastShown);
  EXPECT_EQ(*record.lastShown, time::toUnixMillis(paidAt + 450ms));
  EXPECT_EQ(record.ignored, 0) << "the way to the referral page is no ignored show";

  const json::Json shown = onlyEvent("invite_friend_shown");
  EXPECT_EQ(shown["placement"], "after_payment");
  EXPECT_EQ(shown["surface"], "app");
  EXPECT_EQ(shown["trigger"], "gateway");
  EXPECT_EQ(shown["show_index"], 1);
  EXPECT_EQ(shown["rate_bps"], 1500);
  EXPECT_EQ(shown["vpn_tier"], "personal");
  EXPECT_EQ(onlyEvent("invite_friend_details_opened")["placement"], "after_payment");
  EXPECT_TRUE(events("invite_friend_closed").empty());
}

TEST_F(InviteAfterPaymentTest, OncePerRunAndTierThenThePauseOfThirtyDays) {
  invite().afterPayment(InviteTrigger::balance, root()).ignore();
  settle();
  ASSERT_TRUE(shows(InviteFriendSheet::kKey));
  tapKey(InviteFriendSheet::kNotNowKey);
  settle();
  EXPECT_FALSE(shows(InviteFriendSheet::kKey));
  EXPECT_EQ(InviteFrequency::decode(storedRecord()).ignored, 1) << "left without acting";

  // Two payments close together in the same run: the second finds the run key presented.
  EXPECT_FALSE(prepared(InviteTrigger::gateway)) << "personal again in this run";
  const std::size_t reads = summaryReads();
  // A shared payment is due: its tier was never shown.
  const std::optional<InviteOffer> shared = prepared(InviteTrigger::gateway, "shared");
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->showIndex, 2);
  EXPECT_EQ(summaryReads(), reads + 1);

  // A new run 10 days later: neither tier is due; 30 days after the last show, both are.
  invite()._forgetRun();
  tester.pump(24h * 10);
  EXPECT_FALSE(prepared(InviteTrigger::gateway));
  EXPECT_EQ(summaryReads(), reads + 1) << "nothing is asked when nothing is due";
  tester.pump(24h * 20);
  EXPECT_TRUE(prepared(InviteTrigger::gateway));
}

TEST_F(InviteAfterPaymentTest, NoOfferWithoutALinkARateAnAccountOrOutsideTv) {
  struct Case {
    const char* name;
    json::Json summary;
    bool refuse = false;
    std::chrono::milliseconds delay{0};
  };
  const std::vector<Case> cases = {
      {"an empty link", {{"link", "  "}, {"rate_bps", 1500}}},
      {"no reward rate", {{"link", kOwnLink}, {"rate_bps", 0}}},
      {"the summary refused", {{"link", kOwnLink}, {"rate_bps", 1500}}, true},
      {"the summary later than 10 s", {{"link", kOwnLink}, {"rate_bps", 1500}}, false, 10'500ms},
  };
  for (const Case& c : cases) {
    referral().updateSummary(c.summary);
    refuseSummary = c.refuse;
    summaryDelay = c.delay;
    EXPECT_FALSE(prepared(InviteTrigger::gateway)) << c.name;
  }
  EXPECT_TRUE(logs.containsFragment("skipped: TimeoutException")) << "the time-out is logged";
  refuseSummary = false;
  summaryDelay = 0ms;
  referral().updateSummary({{"link", kOwnLink}, {"rate_bps", 1500}});
  ASSERT_TRUE(prepared(InviteTrigger::gateway)) << "the world offers it";

  // An account switch while the summary is on its way.
  summaryDelay = 2000ms;
  async::Future<std::optional<InviteOffer>> switched = invite().prepare(InviteTrigger::gateway);
  tester.pump(500ms);
  signInAs("owner-8");
  for (int i = 0; i < 60 && !switched.isReady(); ++i) tester.pump(100ms);
  ASSERT_TRUE(switched.isReady());
  EXPECT_FALSE(switched.value());

  // Signed out, or on a TV: nothing asked.
  summaryDelay = 0ms;
  const std::size_t reads = summaryReads();
  MyAPI::accessToken.reset();
  EXPECT_FALSE(prepared(InviteTrigger::gateway));
  signInAs(kOwner);
  TvDevice::adoptLaunchArguments({"--television"});
  EXPECT_FALSE(prepared(InviteTrigger::gateway));
  // The switch is adopted once per process: the next tests run outside TV mode again.
  TvDeviceTesting::reset();
  EXPECT_EQ(summaryReads(), reads);
}

TEST_F(InviteAfterPaymentTest, ThreeIgnoredShowsEndTheOfferAndAStoredRecordFromBeforeTiersIsDue) {
  prefs()->setString(InviteAfterPayment::storageKey(kOwner), R"({"shows": 2, "last_shown": 0})").ignore();
  const std::optional<InviteOffer> old = prepared(InviteTrigger::appStore);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->showIndex, 3);

  prefs()->setString(InviteAfterPayment::storageKey(kOwner), R"({"shows": 5, "ignored": 3, "tiers": ["personal"]})")
      .ignore();
  EXPECT_FALSE(prepared(InviteTrigger::gateway));
  EXPECT_FALSE(prepared(InviteTrigger::gateway, "shared")) << "never again, for any tier";

  // The record belongs to its account only.
  signInAs("owner-9");
  EXPECT_TRUE(prepared(InviteTrigger::gateway));
}

TEST_F(InviteAfterPaymentTest, AGoneNavigatorShowsNothing) {
  async::Future<void> presenting = invite().present(root(), invite().prepare(InviteTrigger::gateway));
  tester.pump(100ms);
  tester.pumpWidget(ui::SizedBox::create({}));
  tester.pump(600ms);
  EXPECT_TRUE(presenting.isReady());
  EXPECT_EQ(storedRecord(), "") << "not shown, not counted";
  EXPECT_TRUE(events("invite_friend_shown").empty());
  // A later payment in the same run may still show it.
  host(ui::SizedBox::expand());
  EXPECT_TRUE(prepared(InviteTrigger::gateway));
}

}  // namespace
}  // namespace korvel::app
