// The prompts on the home screen itself, through the toolkit's tester: the referral button
// in the top bar follows the account, and the invite offer banner below the ring offers the
// pending plan and hides for good once closed.

#include <gtest/gtest.h>

#include <string>

#include "app/features/referral_prompts/banner/invite_offer_banner_view.h"
#include "app/features/referral_prompts/home/referral_button.h"
#include "app/features/referral_prompts/tests/prompts_world.h"
#include "app/pages/home/home_page.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/services/links/referral_links.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

class HomePromptsTest : public testing::PromptsWorld {
 protected:
  void openHome() {
    mount(false);
    settle(30);
  }
};

TEST_F(HomePromptsTest, TheReferralButtonOpensTheReferralPageWhileSignedIn) {
  openHome();
  ASSERT_TRUE(shows(ReferralButton::kKey));
  tapKey(ReferralButton::kKey);
  EXPECT_EQ(topRoute(), ReferralPage::kRouteName);
  navigator().pop();
  settle();

  testing::signOutForTest();
  settle(2);
  EXPECT_FALSE(shows(ReferralButton::kKey)) << "gone at once after signing out";
  signInAs(kOwner);
  settle(2);
  EXPECT_TRUE(shows(ReferralButton::kKey));
}

TEST_F(HomePromptsTest, TheBannerOffersThePendingPlanUntilItIsClosed) {
  openHome();
  EXPECT_FALSE(shows(InviteOfferBannerView::kKey));
  ReferralLinks::instance().setPendingPlan(std::string("shared")).ignore();
  settle(3);
  ASSERT_TRUE(shows(InviteOfferBannerView::kKey));
  EXPECT_TRUE(ui::find::text("SHARED").exists());

  tapKey(InviteOfferBannerView::kOrderKey);
  EXPECT_EQ(onlyEvent("invite_offer_clicked")["plan"], "shared");
  EXPECT_NE(topRoute(), "/") << "ordering adds a service";
  navigator().pop();
  settle(10);

  ASSERT_TRUE(shows(InviteOfferBannerView::kCloseKey));
  tapKey(InviteOfferBannerView::kCloseKey);
  EXPECT_FALSE(shows(InviteOfferBannerView::kKey));
  // The page built again (a rebuild, a remount) keeps it closed.
  mount(false);
  settle(5);
  EXPECT_FALSE(shows(InviteOfferBannerView::kKey));
}

}  // namespace
}  // namespace korvel::app
