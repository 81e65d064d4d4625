#pragma once

// What the tests of the test drive's full-screen pages share: a window tall enough to show a
// whole page (so every button can be tapped without scrolling), an ended test drive's view
// with prices, checks and a flow B/C part to vary, and reading the route's answer.
//
//   PageWorld w;
//   w.f.engine->shown = endedView();
//   auto answer = showNopayEndedPage(w.f.home(), w.f.engine, end("expired")); w.f.settle();
//   w.f.tapKey(NopayEndedPage::kKeepKey);

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/price/nopay_price_strings.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app::nopay_page_testing {

using namespace nopay_sheet_testing;

// A whole page fits: nothing needs scrolling to be tapped.
inline constexpr ui::Size kTall{480, 2000};

// The windows a page's screenshots are taken on, with the end of the shot's name: narrow,
// wide, and narrow at the length of a whole page.
inline const std::vector<std::pair<ui::Size, std::string>> kShotSizes = {
    {{400, 720}, ""}, {{1100, 720}, ""}, {{400, 1500}, "_full"}};

struct PageWorld {
  explicit PageWorld(const std::string& language = "en")
      : tester(ui::WidgetTesterOptions{.size = kTall}), f(tester, screen_testing::shippedTexts(language)) {
    f.showHome();
  }
  const toolkit::l10n::Localizations& texts() const { return f.texts(); }
  // The names of the events recorded so far, in order.
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const Event& e : f.engine->events) names.push_back(e.name);
    return names;
  }

  ui::WidgetTester tester;
  SheetFixture f;
};

// A gateway's prices of one service and of a pair, with the week's trial on both.
inline NopayPriceStrings gatewayPrices() {
  PriceHint hint;
  hint.route = NopayPriceRoute::gateway;
  hint.one = "4.99";
  hint.pair = "8.99";
  hint.trialAvailable = true;
  hint.pairAvailable = true;
  return NopayPriceStrings{.inputs = {.hint = hint, .countryCode = "DE"}, .entryHome = false};
}

// A single route to Frankfurt that ended; its prices, no checks yet.
inline NopayHomeView endedView() {
  NopayHomeView v;
  v.stage = NopayHomeStage::returnWindow;
  v.exit = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  v.homeCountryName = "Turkey";
  v.homeCountryCode = "TR";
  v.prices = gatewayPrices();
  v.minutes = 10;
  return v;
}

inline NopayHomeView asPair(NopayHomeView v) {
  v.entry = NopayPlace{.country = "TR", .countryName = "Turkey", .cityName = "Istanbul"};
  return v;
}

inline NopayHomeView withChips(NopayHomeView v, std::vector<NopayChip> chips) {
  v.chips = std::move(chips);
  return v;
}

inline NopayHomeView withBc(NopayHomeView v, NopayBcView bc) {
  v.flow = bc.flow;
  v.bcView = std::make_shared<const NopayBcView>(std::move(bc));
  return v;
}

inline NopayEndInfo end(std::string reason, bool unseen = false, std::int64_t usedSeconds = 0) {
  return NopayEndInfo{.reason = std::move(reason), .unseen = unseen, .usedSeconds = usedSeconds};
}

// Whether the element keyed `name` shows `text`, itself or inside.
inline bool showsWithin(ui::WidgetTester& tester, const std::string& name, const std::string& text) {
  for (const ui::Element* keyed : tester.elements(ui::find::byKey(key(name)))) {
    if (ui::readElementText(*keyed) == text) return true;
  }
  return !tester.elements(ui::find::descendant(ui::find::byKey(key(name)), ui::find::text(text))).empty();
}

}  // namespace korvel::app::nopay_page_testing
