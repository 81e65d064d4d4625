// The free community card: when it turns up (connected, once a week per account owner, not
// for 30 days after "hide"), that it acts only for the controller's active free service, and
// that its invite copies only the account's own https referral link. Marks and dismissals
// live in the preferences; time is the tester's virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/features/referral_prompts/community/community_card_marks.h"
#include "app/features/referral_prompts/community/community_links.h"
#include "app/features/referral_prompts/community/free_community_card.h"
#include "app/features/referral_prompts/tests/prompts_world.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/widgets/checkout/components/free_community_panel.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

constexpr const char* kFree = "free:de-1";
constexpr std::int64_t kDay = 86'400'000;

TEST(CommunityCardMarksTest, AWeekSinceTheLastShowingAndNotWhileHidden) {
  const std::int64_t now = 1'800'000'000'000;
  struct Case {
    const char* name;
    CommunityCardMarks marks;
    bool due;
  };
  // Both limits are inclusive: a showing exactly 604,800,000 ms old is due again, while one of
  // 601,200,000 ms (6 days 23 hours) is not, and a hiding that ends at now no longer holds. The
  // two marks count separately, so in the last row the hiding is long over and yesterday's showing
  // still blocks the card.
  const std::vector<Case> cases = {
      {"never shown, never hidden", {}, true},
      {"shown 6 days 23 hours ago", {.lastShown = now - 7 * kDay + 3'600'000}, false},
      {"shown 7 days ago to the millisecond", {.lastShown = now - 7 * kDay}, true},
      {"hidden until a minute from now", {.hiddenUntil = now + 60'000, .lastShown = now - 40 * kDay}, false},
      {"hidden until now", {.hiddenUntil = now, .lastShown = now - 40 * kDay}, true},
      {"hidden for good ago, shown yesterday", {.hiddenUntil = now - 10 * kDay, .lastShown = now - kDay}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(communityCardDue(now, c.marks), c.due) << c.name;
  // The key texts are spelled out because marks already stored on a device are found only under
  // them. The owner id is part of the key, which keeps the accounts apart.
  EXPECT_EQ(CommunityCardMarks::dismissKey("c-1"), "free.community.dismiss.v1.c-1");
  EXPECT_EQ(CommunityCardMarks::shownKey("c-1"), "free.community.dismiss.v1.c-1.shown");
}

TEST(CommunityLinksTest, OnlyTheProductsOwnHttpsReferralLinks) {
  struct Case {
    const char* link;
    bool own;
  };
  const std::vector<Case> cases = {
      {"https://korvelvpn.test/r/KRVL2346", true},
      {"https://WWW.korvelvpn.test/r/KRVL2346?plan=free", true},
      {"http://korvelvpn.test/r/KRVL2346", false},
      {"https://me@korvelvpn.test/r/KRVL2346", false},
      {"https://korvelvpn.test.evil.test/r/KRVL2346", false},
      {"https://korvelvpn.test/s/TOKEN", false},
      {"https://korvelvpn.test/r", false},
      {"korvelvpn://r/KRVL2346", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isOwnReferralLink(c.link), c.own) << c.link;
}

class FreeCommunityCardTest : public testing::PromptsWorld {
 protected:
  // Sets up everything the card asks for, so that a test has to spoil only the condition it is
  // about.
  FreeCommunityCardTest() {
    tunnel(true);
    MyVPN::state().activeProtocol = VPNProtocolFactory::createByType(VPNProtocolType::wireguard);
    MyVPN::state()._selectedProtocol = VPNProtocolType::wireguard;
    MyVPN::state().activeServiceId = kFree;
  }
  // The controller's state is reached through a static accessor and outlives the fixture, so a
  // service left active here would carry over into the next test.
  ~FreeCommunityCardTest() override {
    MyVPN::state().activeProtocol.reset();
    MyVPN::state().activeServiceId.reset();
  }
  // The runner's WireGuard tunnel, up or down.
  void tunnel(bool up) {
    // The bridge's protocol, its engine state and the status reply change together; otherwise the
    // sources could disagree on whether the tunnel is up.
    runner.bridge.activeProtocol = up ? "wireguard" : "";
    runner.bridge.engineState = up ? 2 : 0;
    runner.vpn.setDefault("wireguardStatus", Reply::value(up ? "connected" : "disconnected"));
  }
  // A new card (a new state), as the home screen makes one for a new connection.
  void showCard(const std::string& id = kFree) {
    // The empty box takes the previous card out of the tree. Without it a card with the same type
    // and key would keep its old state, and since the card decides only when it starts, the second
    // showCard would check nothing new.
    host(ui::SizedBox::create({}));
    host(FreeCommunityCard::create({.key = ui::ValueKey<std::string>::make("free-community-" + id), .serviceId = id}));
  }
  // Looks for a button inside the card, not for the card's type, because the widget is hosted even
  // when it decides to show nothing.
  bool cardShown() { return shows(FreeCommunityPanel::kInviteKey); }
  std::int64_t nowMs() { return time::toUnixMillis(tester.clock().wallNow()); }
  // Reaches the clipboard through the card's own element, so a card must be hosted when this is
  // called.
  std::optional<std::string> clipboard() { return ui::clipboardOf(ui::WidgetsBinding::of(tester.element(ui::find::byType<FreeCommunityCard>()))).text(); }
};

TEST_F(FreeCommunityCardTest, OnceAWeekPerOwnerAndThirtyDaysAwayAfterHide) {
  const std::int64_t before = nowMs();
  showCard();
  ASSERT_TRUE(cardShown());
  // A missing mark reads as 0, which is below before and so fails the next check.
  const std::int64_t marked = prefs()->getInt(CommunityCardMarks::shownKey(kOwner)).value_or(0);
  EXPECT_GE(marked, before) << "marked when it turned up";
  EXPECT_LE(marked, nowMs());

  // The refused card on day 6 must not renew the mark: if it did, only 2 days would have passed at
  // the next try instead of 8, and the card would stay away.
  tester.pump(24h * 6);
  showCard();
  EXPECT_FALSE(cardShown()) << "six days later";
  tester.pump(24h * 2);
  showCard();
  EXPECT_TRUE(cardShown()) << "the eighth day";

  // Hide: away for 30 days although the weekly mark runs out after 7.
  const std::int64_t hiddenAt = nowMs();
  tapKey(FreeCommunityPanel::kDismissKey);
  EXPECT_FALSE(cardShown());
  // The exact sum holds because the virtual clock was read just before the tap.
  EXPECT_EQ(prefs()->getInt(CommunityCardMarks::dismissKey(kOwner)), hiddenAt + CommunityCardMarks::kAwayMs);
  // By now the weekly mark from day 8 is 29 days old, so only the hiding can keep the card away.
  tester.pump(24h * 29);
  showCard();
  EXPECT_FALSE(cardShown()) << "29 days after hiding";
  // Another owner on the same device is not bound by it.
  signInAs("owner-8");
  showCard();
  EXPECT_TRUE(cardShown());
  signInAs(kOwner);
  // 29 and 2 days make 31 since the hiding. The showing to owner-8 two days ago is stored under
  // that owner's key and does not count here.
  tester.pump(24h * 2);
  showCard();
  EXPECT_TRUE(cardShown()) << "31 days after hiding";
}

TEST_F(FreeCommunityCardTest, OnlyTheActiveConnectedFreeServiceGetsTheCard) {
  struct Case {
    const char* name;
    std::string cardFor;
    std::optional<std::string> active;
    bool up;
  };
  // Each row breaks one condition and keeps the others. For the paid service the ids match and the
  // tunnel is up, so only the missing "free:" prefix can refuse it.
  const std::vector<Case> cases = {
      {"a paid service", "svc-1", "svc-1", true},
      {"a free service that is not the active one", kFree, "free:other", true},
      {"no active service", kFree, std::nullopt, true},
      {"the tunnel not connected", kFree, kFree, false},
  };
  for (const Case& c : cases) {
    MyVPN::state().activeServiceId = c.active;
    tunnel(c.up);
    showCard(c.cardFor);
    EXPECT_FALSE(cardShown()) << c.name;
  }
  // Has to come before the part below, which does mark a showing. A refused card that left a mark
  // would also use up the week, and the next showCard would fail.
  EXPECT_FALSE(prefs()->getInt(CommunityCardMarks::shownKey(kOwner))) << "no check marked a showing";

  // Shown, then the tunnel moves to another service: the card goes and does nothing.
  MyVPN::state().activeServiceId = kFree;
  tunnel(true);
  showCard();
  ASSERT_TRUE(cardShown());
  // The card was current when it started, so the taps below test the check made at the moment of
  // the press.
  MyVPN::state().activeServiceId = "svc-1";
  tapKey(FreeCommunityPanel::kInviteKey);
  tapKey(FreeCommunityPanel::kDismissKey);
  // An invite starts with reading the referral summary, so zero reads mean that it stopped before
  // asking the backend, not just before copying.
  EXPECT_EQ(summaryReads(), 0u) << "no invite for a card that is no longer current";
  EXPECT_TRUE(events("free_community_click").empty());
  EXPECT_FALSE(prefs()->getInt(CommunityCardMarks::dismissKey(kOwner))) << "nor a dismissal";
}

TEST_F(FreeCommunityCardTest, InviteCopiesOnlyTheOwnReferralLink) {
  showCard();
  ASSERT_TRUE(cardShown());
  tapKey(FreeCommunityPanel::kInviteKey);
  EXPECT_EQ(clipboard(), std::optional<std::string>(kOwnLink));
  EXPECT_TRUE(ui::find::text("free_community_link_copied").exists());
  EXPECT_EQ(onlyEvent("free_community_click")["target"], "invite");

  struct Case {
    const char* name;
    const char* link;
  };
  const std::vector<Case> cases = {
      {"a host the product does not own", "https://korvel.elsewhere.test/r/KRVL2346"},
      {"a path that is not a referral", "https://korvelvpn.test/s/TOKEN"},
      {"plain http", "http://korvelvpn.test/r/KRVL2346"},
      {"no link", ""},
  };
  for (const Case& c : cases) {
    // A known text replaces the link copied before, so an untouched clipboard can be told from one
    // that was written again.
    ui::clipboardOf(ui::WidgetsBinding::of(tester.element(ui::find::byType<FreeCommunityCard>()))).setText("before");
    // The card stays the same while the link changes, so this also requires the invite to read the
    // summary at each press and not to reuse the first answer.
    referral().updateSummary({{"link", c.link}});
    tester.pump(5s);  // the earlier message goes
    tapKey(FreeCommunityPanel::kInviteKey);
    EXPECT_EQ(clipboard(), std::optional<std::string>("before")) << c.name;
    EXPECT_FALSE(ui::find::text("free_community_link_copied").exists()) << c.name;
  }
  // A failed summary copies nothing either.
  referral().updateSummary({{"link", kOwnLink}});
  // The good link is put back first, which leaves the refusal as the only reason not to copy. The
  // clipboard still holds "before" from the last row.
  refuseSummary = true;
  tapKey(FreeCommunityPanel::kInviteKey);
  EXPECT_EQ(clipboard(), std::optional<std::string>("before"));
}

TEST_F(FreeCommunityCardTest, TheChannelButtonRecordsItsClick) {
  showCard();
  ASSERT_TRUE(cardShown());
  tapKey(FreeCommunityPanel::kChatKey);
  EXPECT_EQ(onlyEvent("free_community_click")["target"], "telegram");
  // Unlike hide, opening the channel leaves the card in place.
  EXPECT_TRUE(cardShown());
}

}  // namespace
}  // namespace korvel::app
