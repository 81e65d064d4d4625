// Every text of the home screen in the user's language: the page of an account with an own,
// a shared and the saved free service, in the gear design, drawn with the shipped texts of
// English and Arabic. Nothing the page draws is one of the English words that used to be
// written into the views, the group titles, the status words and the tier badges are the
// language's, and the free service is named by its country, not by its server's code.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "app/pages/home/home_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/home/view/tests/home_screen_backend.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/feature_flags/vpn_status_design_flag.h"
#include "app/localization/catalog_names.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/vpn_gear_status.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Every text the Text views under `root` hold, a rich text's runs one by one.
std::vector<std::string> shownTexts(ui::WidgetTester& tester, const ui::Finder& root) {
  std::vector<std::string> out;
  for (ui::Element* e : tester.elements(find::descendant(root, find::byType<ui::Text>()))) {
    const auto* text = dynamic_cast<const ui::Text*>(e->widget().get());
    if (!text) continue;
    if (!text->props.span) {
      out.push_back(text->props.data);
      continue;
    }
    text->props.span->visitTextRuns({}, [&](std::string_view run, const ui::TextStyle&) { out.emplace_back(run); });
  }
  return out;
}

bool holds(const std::vector<std::string>& texts, const std::string& wanted) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(wanted) != std::string::npos; });
}

TEST(HomeTextsScreens, EveryTextOfTheHomeScreenIsInTheUsersLanguage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  testing::HomeProcessState process;
  VpnStatusDesignFlag::design().setValue(VpnStatusDesign::gearC);
  const json::Json freeConfig = {{"city_ids", {21}}, {"domestic_country_code", "DE"}};
  const json::Json freeLocations = {
      {"locations", {{{"city_id", 21}, {"label", "ams-1"}, {"country_code", "NL"}, {"available", true}}}}};
  // What the views used to write in English whatever the language.
  const std::set<std::string> englishWords = {"ON", "OFF", "VPN ON", "VPN OFF", "PERSONAL", "SHARED",
                                              "FREE", "Personal", "Shared", "Free", "EXTERNAL"};
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    MyAPI::reset();
    MyAPI::accessToken = testing::accessTokenOf("customer-1");
    const ActiveServiceList services = {
        testing::listedDraxoService("svc-own", "Berlin, DE"),
        testing::listedDraxoService("svc-seat", "Paris, FR", {{"vpn_tier", "shared"}})};
    testing::HomeScreenBackend backend(screen, services, {.answerHealth = true, .freeConfig = freeConfig, .freeLocations = freeLocations});
    screen.show(HomePage::create({}));
    screen.tester().pump();
    HomePageState& state = screen.tester().state<HomePageState>(find::byType<HomePage>());
    state.update([&] {
      state._servicesList._services = services;
      state._selectedService = services.front();
      state._servicesList._servicesLoading = false;
    });
    // The page's own load of the free tier, which adds the saved free service to the list.
    toolkit::async::Future<void> loading = state._loadFreeAvailable().future();
    for (int i = 0; i < 10 && !loading.isReady(); ++i) screen.tester().pump(500ms);
    for (int i = 0; i < 40; ++i) screen.tester().pump(16ms);
    ASSERT_TRUE(loading.isReady());
    ASSERT_TRUE(state._free._hasSavedFreeService);
    ASSERT_TRUE(state._sheet._vpnSheetController->isAttached());
    state._sheet._vpnSheetController->jumpTo(state._sheet._vpnSheetMaxSize);
    for (int i = 0; i < 30; ++i) screen.tester().pump(16ms);
    screen.waitForImages();
    screen.tester().pump(16ms);
    screen.screenshot("home_texts");

    const auto& texts = *screen.texts();
    const std::vector<std::string> all = shownTexts(screen.tester(), find::byType<HomePage>());
    if (look.language != "en") {
      for (const std::string& text : all) EXPECT_FALSE(englishWords.contains(text)) << "English on screen: " << text;
    }
    EXPECT_FALSE(holds(all, "ams-1")) << "the free server's code is shown";
    for (const char* title : {"vpn_group_personal_title", "vpn_group_shared_title", "vpn_group_free_title"}) {
      EXPECT_TRUE(holds(all, texts.tr(title))) << title;
    }
    // Off, in capitals where the language has them.
    const std::string off = look.language == "en" ? std::string("OFF") : texts.tr("vpn_status_word_off");
    EXPECT_TRUE(holds(shownTexts(screen.tester(), find::byType<VpnGearStatus>()), off)) << off;
    // The free row names its country in the user's language.
    const std::vector<std::string> freeRow = shownTexts(screen.tester(), find::byKey(key("vpn-route-tile-free:saved")));
    const std::optional<std::string> country = countryNameForCode("NL", look.language);
    ASSERT_TRUE(country);
    EXPECT_TRUE(holds(freeRow, *country)) << *country;
    EXPECT_TRUE(holds(freeRow, texts.tr("vpn_tier_badge_free")));
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    // The page saved the list it fetched: the next page starts from none.
    (void)ActiveServicesCacheService::instance().clear();
    screen.tester().idle();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }
}

}  // namespace
}  // namespace korvel::app
