// Screenshots of the invite offer banner (with a discount, and with a code) and of the free
// community card as users see them, in English and Arabic, through the program's fonts,
// theme and shipped texts: test_output/screens/invite_offer_banner_<look>.png and
// free_community_card_<look>.png. Nothing may fall back or show as its key.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/features/referral_prompts/banner/invite_offer_banner_view.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/links/referral_links.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/components/free_community_panel.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace screen_testing;
using namespace std::chrono_literals;

// As the home screen lays it out: 24 from each side, on the page's dark ground.
ui::WidgetPtr onHome(ui::WidgetPtr child) {
  return ui::Container::create({.color = KorvelPalette::base,
                                .child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(24, 80, 24, 24),
                                                              .child = ui::Column::create({.children = {std::move(child)}})})});
}

template <class T>
void await(AppScreen& screen, const toolkit::async::Future<T>& f) {
  for (int i = 0; i < 100 && !f.isReady(); ++i) screen.tester().pump(10ms);
  ASSERT_TRUE(f.isReady());
}

TEST(ReferralPromptsScreenshotsTest, BannerAndCommunityCardInEnglishAndArabic) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screenLooks()) {
    struct Shot {
      const char* name;
      const char* promo;
      const char* plan;
    };
    for (const Shot& shot : {Shot{"invite_offer_banner", "FRIEND25", "free"}, Shot{"invite_offer_banner_code", "WELCOME", "choice"}}) {
      Preferences::setStorage(nullptr);
      AppScreen screen(look);
      await(screen, PromoLinks::save(shot.promo).future());
      await(screen, ReferralLinks::instance().setPendingPlan(std::string(shot.plan)));
      screen.show(onHome(InviteOfferBannerView::create({.onOrder = [] {}})));
      screen.tester().pumpAndSettle();
      ASSERT_TRUE(ui::find::byKey(ui::ValueKey<std::string>::make(InviteOfferBannerView::kKey)).exists()) << look.name();
      screen.waitForImages();
      screen.screenshot(shot.name);
      screen.expectCleanAssets();
      await(screen, ReferralLinks::instance().setPendingPlan(std::nullopt));
    }
    AppScreen screen(look);
    screen.show(onHome(FreeCommunityPanel::create({.onOpenChat = [] {}, .onInvite = [] {}, .onDismiss = [] {}})));
    screen.tester().pumpAndSettle();
    ASSERT_TRUE(ui::find::byKey(ui::ValueKey<std::string>::make(FreeCommunityPanel::kInviteKey)).exists());
    screen.waitForImages();
    screen.screenshot("free_community_card");
    screen.expectCleanAssets();
  }
  Preferences::setStorage(nullptr);
}

}  // namespace
}  // namespace korvel::app
