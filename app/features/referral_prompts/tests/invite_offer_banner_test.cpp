// The invite offer banner: what it says for each plan and invite, that it follows the
// pending plan, the dismissal (kept in the preferences, cleared by a new plan) and the
// server switch, and what its buttons do.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/referral_prompts/banner/invite_offer_banner_view.h"
#include "app/features/referral_prompts/banner/invite_offer_texts.h"
#include "app/features/referral_prompts/tests/prompts_world.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/links/referral_links.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;

TEST(InviteOfferTextsTest, PlanLabelDescriptionAndChip) {
  struct Case {
    PendingInvite invite;
    const char* label;
    const char* description;
    std::optional<InviteOfferChip> chip;
  };
  // A chip needs a promo code: with a percentage it names the discount, without one the code
  // itself, and a percentage alone, as in the "shared" row, gives none. A plan the texts do not
  // know, such as "gold", is worded as personal. Descriptions and chips are translation keys with
  // their parameters, not finished texts.
  const std::vector<Case> cases = {
      {{.plan = "free", .promoCode = "ABC12", .percent = 12}, "FREE", "invite_offer_free",
       InviteOfferChip{"invite_offer_discount", "percent", "12"}},
      {{.plan = "free", .promoCode = "ABC"}, "FREE", "invite_offer_free", InviteOfferChip{"invite_offer_code", "code", "ABC"}},
      {{.plan = "choice"}, "PERSONAL / SHARED", "invite_offer_choice", std::nullopt},
      {{.plan = "shared", .percent = 30}, "SHARED", "invite_offer_shared", std::nullopt},
      {{.plan = "personal", .promoCode = "FRIEND25", .percent = 25}, "PERSONAL", "invite_offer_personal",
       InviteOfferChip{"invite_offer_discount", "percent", "25"}},
      {{.plan = "gold"}, "PERSONAL", "invite_offer_personal", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invitePlanLabel(c.invite.plan), c.label) << c.invite.plan;
    EXPECT_EQ(inviteOfferDescriptionKey(c.invite.plan), c.description) << c.invite.plan;
    EXPECT_EQ(inviteOfferChip(c.invite), c.chip) << c.invite.plan << " " << c.invite.promoCode.value_or("-");
  }
}

class InviteOfferBannerTest : public testing::PromptsWorld {
 protected:
  // Stores the code before the plan, so that it is already there when the plan brings the banners
  // up. Without a promo argument this leaves any stored code alone. Neither future is awaited;
  // settle gives both writes time to land.
  void pending(std::optional<std::string> plan, std::optional<std::string> promo = std::nullopt) {
    if (promo) PromoLinks::save(*promo).future().ignore();
    ReferralLinks::instance().setPendingPlan(std::move(plan)).ignore();
    settle(3);
  }
  // Two banners, as two screens may show one each; the order button counts.
  void showTwo() {
    // Both callbacks add to the same counter through this, so the banners must not outlive the
    // fixture.
    host(ui::Column::create({.children = {InviteOfferBannerView::create({.onOrder = [this] { ++orders; }}),
                                          InviteOfferBannerView::create({.onOrder = [this] { ++orders; }})}}));
  }
  // Both banners carry the same key, so the count tells one from two, and a tap has to choose with
  // first().
  std::size_t banners() { return ui::find::byKey(ui::ValueKey<std::string>::make(InviteOfferBannerView::kKey)).count(); }
  int orders = 0;
};

TEST_F(InviteOfferBannerTest, FollowsThePendingPlanAndItsDismissalHidesEveryBanner) {
  showTwo();
  EXPECT_EQ(banners(), 0u) << "no pending plan";
  pending("free", "ABC12");
  ASSERT_EQ(banners(), 2u);
  EXPECT_TRUE(ui::find::text("FREE").exists());
  // The code is "ABC12", and its trailing digits give the 12.
  EXPECT_TRUE(ui::find::text("-12%").exists()) << "the discount read from the code";
  EXPECT_TRUE(ui::find::text("invite_offer_free").exists());

  tester.tap(ui::find::byKey(ui::ValueKey<std::string>::make(InviteOfferBannerView::kOrderKey)).first());
  settle(2);
  // One tap runs one callback, although two banners are on screen.
  EXPECT_EQ(orders, 1);
  EXPECT_EQ(onlyEvent("invite_offer_clicked")["plan"], "free");
  EXPECT_EQ(banners(), 2u) << "ordering leaves the banner";

  tester.tap(ui::find::byKey(ui::ValueKey<std::string>::make(InviteOfferBannerView::kCloseKey)).first());
  settle();
  EXPECT_EQ(banners(), 0u) << "one close hides every banner";
  EXPECT_EQ(onlyEvent("invite_offer_dismissed")["plan"], "free");
  // The dismissal is stored, not held by the banner that was closed, which is how the other banner
  // and those hosted later learn of it.
  EXPECT_EQ(prefs()->getBool(ReferralLinks::kBannerDismissedKey), std::optional<bool>(true));

  // A new screen still finds it dismissed; a new plan brings it back.
  showTwo();
  EXPECT_EQ(banners(), 0u);
  // Setting a plan clears the dismissal, so nothing else has to be reset before the banners
  // return.
  pending("choice");
  EXPECT_EQ(banners(), 2u);
  EXPECT_TRUE(ui::find::text("PERSONAL / SHARED").exists());
  // A purchase clears the plan.
  pending(std::nullopt);
  EXPECT_EQ(banners(), 0u);
}

TEST_F(InviteOfferBannerTest, TheServerSwitchHidesAndShowsItAtOnce) {
  // Here the plan is set before the banners exist, the reverse of the test above, so they must
  // read the current plan when they start and not only follow changes.
  pending("shared");
  showTwo();
  ASSERT_EQ(banners(), 2u);
  // The switch hides the banners without touching the plan or the dismissal, so turning it on
  // again is enough to bring both back. That also leaves it on, as the test found it.
  InviteOfferBanner::serverEnabled().setValue(false);
  settle(1);
  EXPECT_EQ(banners(), 0u);
  InviteOfferBanner::serverEnabled().setValue(true);
  settle(1);
  EXPECT_EQ(banners(), 2u);
}

}  // namespace
}  // namespace korvel::app
