// The lower views of the trouble-shooter page: what is said about a solution (title,
// paragraphs, icon, one-line description, the device word, the tested lines, the price as
// money in the user's language), the solution card's parts (badge, target pill, route
// diagram, tested heading, price line), the route diagram's places and arrows in both
// reading directions, the apply progress in every phase with its callbacks, the notice
// card's actions and subject, the icons' scale-in, the option cards' choose buttons, and
// screenshots of a split solution with a purchase, the apply progress and an outcome.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/page/look/autofix_actions.h"
#include "app/features/autofix/page/solution/autofix_apply_progress.h"
#include "app/features/autofix/page/solution/autofix_kind_texts.h"
#include "app/features/autofix/page/solution/autofix_notice_card.h"
#include "app/features/autofix/page/solution/autofix_option_cards.h"
#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/solution/autofix_route_diagram.h"
#include "app/features/autofix/page/look/autofix_scale_in.h"
#include "app/features/autofix/page/solution/autofix_solution_card.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;
namespace find = ui::find;
using namespace autofix_page;
using namespace std::chrono_literals;
using Kind = AutofixKind;
using Reason = AutofixReason;

// Two keys made from the same text are equal, so a key built in a test finds the widget whose view
// built its own.
ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Texts that answer their key, with the arguments a key takes written after it, so a test
// reads which text was chosen and what it was given.
std::shared_ptr<const l10n::Localizations> echoTexts(const std::string& language = "en") {
  // Only texts that take arguments are listed; a key that is not listed comes back as itself,
  // which is why the tests compare against bare key names. With ms = 42, "autofix_rtt_short" reads
  // "autofix_rtt_short(42)". A new text with an argument needs an entry here, or a test would see
  // the key alone and could not tell what was passed to it.
  return widget_testing::texts(
      {{"autofix_kind_protocol", "autofix_kind_protocol({protocol})"},
       {"autofix_kind_change_location", "autofix_kind_change_location({location})"},
       {"autofix_kind_split_existing", "autofix_kind_split_existing({entry})"},
       {"autofix_body_protocol", "autofix_body_protocol({protocol})"},
       {"autofix_body_change_location", "autofix_body_change_location({location})"},
       {"autofix_body_change_location_nosites", "autofix_body_change_location_nosites({location})"},
       {"autofix_body_change_location_draxo", "autofix_body_change_location_draxo({location})"},
       {"autofix_body_change_location_draxo_nosites", "autofix_body_change_location_draxo_nosites({location})"},
       {"autofix_body_change_location_draxo_ru", "autofix_body_change_location_draxo_ru({location})"},
       {"autofix_body_change_location_draxo_ru_nosites", "autofix_body_change_location_draxo_ru_nosites({location})"},
       {"autofix_body_split_existing", "autofix_body_split_existing({entry},{exit})"},
       {"autofix_body_split_existing_plain", "autofix_body_split_existing_plain({entry},{exit})"},
       {"autofix_tested_rtt_ms", "autofix_tested_rtt_ms({ms})"},
       {"autofix_rtt_short", "autofix_rtt_short({ms})"},
       {"autofix_price_second_year", "autofix_price_second_year({price})"},
       {"autofix_price_second_month", "autofix_price_second_month({price})"}},
      language);
}

AutofixPlace place(std::string city, std::string country, std::optional<std::int64_t> rtt = std::nullopt) {
  // Braced initialisers run from left to right, so the region reads the city before the next
  // member moves it away. Swapping the two would build the region from a moved-from string.
  return {.region = "r-" + city, .city = std::move(city), .country = std::move(country), .rttMs = rtt};
}

// The page's routine names a place by its city here.
const PlaceName kCityName = [](const AutofixPlace& p) { return p.city; };

// Fields not named here keep their defaults, and the tests lean on that: a bare solution has no
// places and no purchase, and its samePrice flag is on, which is why the price test switches the
// flag off where it wants no line.
AutofixSolution solution(Kind kind, Reason reason = Reason::unknown, std::vector<std::string> tested = {}) {
  return {.kind = kind, .reason = reason, .tested = std::move(tested)};
}

// The period defaults to "month", so a test that needs the yearly text must say "year". The price
// stays text, in whatever notation the test passes.
AutofixPurchase purchase(std::string price, std::string currency, std::string period = "month") {
  return {.packageId = "p1", .price = std::move(price), .currency = std::move(currency), .period = std::move(period)};
}

// ---------------------------------------------------------------------------------------
// Texts

TEST(AutofixKindTextsTest, TitlesBodiesIconsAndShortLinesFollowTheKindAndReason) {
  const auto texts = echoTexts();
  // The two protocol values take different paths: "korvel-draxo" has a title and body of its own
  // without an argument, while "wireguard" goes through the general text and appears there as
  // "WireGuard".
  AutofixSolution draxo = solution(Kind::protocol, Reason::protocolBlocked);
  draxo.protocol = "korvel-draxo";
  AutofixSolution wireguard = solution(Kind::protocol, Reason::protocolBlocked);
  wireguard.protocol = "wireguard";
  // Same protocol as the first solution, only the reason differs. It shows that a connection to
  // verify takes over title and body, while icon and short line still come from the kind.
  AutofixSolution verify = solution(Kind::protocol, Reason::verifyConnection);
  verify.protocol = "korvel-draxo";
  // The tested codes choose between two bodies for a location change: with "internet_ok" the plain
  // one, without it the one ending in "_nosites". The copies below change one field each, so a
  // failing case points at that field.
  AutofixSolution location = solution(Kind::changeLocation, Reason::locationBlocked, {"internet_ok"});
  location.target = place("Riga", "LV");
  AutofixSolution locationNoSites = location;
  locationNoSites.tested = {"node_ok"};
  AutofixSolution locationFiltered = location;
  locationFiltered.reason = Reason::draxoFiltered;
  // The entry alone is named in the title, entry and exit both in the body. The copy with another
  // reason gets the "_plain" body, since the throttled wording belongs to foreignThrottled.
  AutofixSolution existing = solution(Kind::splitExisting, Reason::foreignThrottled);
  existing.entry = place("Moscow", "RU");
  existing.exit = place("Amsterdam", "NL");
  AutofixSolution existingPlain = existing;
  existingPlain.reason = Reason::nodeBroken;

  // One row holds what all four text routines must answer for the same solution, so a new kind or
  // reason is covered by adding a row here.
  struct Case {
    const char* name;
    AutofixSolution solution;
    bool fromRussia;
    std::string title;
    std::vector<std::string> body;
    ui::IconData icon;
    std::string shortLine;
  };
  const Case cases[] = {
      {"verify", verify, false, "autofix_verify_title", {"autofix_verify_text"}, icons::swapArrows,
       "autofix_short_kind_protocol"},
      {"draxo", draxo, false, "autofix_kind_protocol_draxo", {"autofix_body_protocol_draxo"}, icons::swapArrows,
       "autofix_short_kind_protocol"},
      {"protocol", wireguard, false, "autofix_kind_protocol(WireGuard)", {"autofix_body_protocol(WireGuard)"},
       icons::swapArrows, "autofix_short_kind_protocol"},
      {"change ip", solution(Kind::changeIp, Reason::addressBlocked), true, "autofix_kind_change_ip",
       {"autofix_body_change_ip"}, icons::renew, "autofix_short_kind_change_ip"},
      {"change ip, filtered", solution(Kind::changeIp, Reason::draxoFiltered), false, "autofix_kind_change_ip",
       {"autofix_body_change_ip_draxo"}, icons::renew, "autofix_short_kind_change_ip"},
      {"change ip, filtered in Russia", solution(Kind::changeIp, Reason::draxoFiltered), true, "autofix_kind_change_ip",
       {"autofix_body_change_ip_draxo_ru"}, icons::renew, "autofix_short_kind_change_ip"},
      {"location", location, false, "autofix_kind_change_location(Riga)", {"autofix_body_change_location(Riga)"},
       icons::mapPin, "autofix_short_kind_change_location"},
      {"location, sites untested", locationNoSites, false, "autofix_kind_change_location(Riga)",
       {"autofix_body_change_location_nosites(Riga)"}, icons::mapPin, "autofix_short_kind_change_location"},
      {"location, filtered", locationFiltered, false, "autofix_kind_change_location(Riga)",
       {"autofix_body_change_location_draxo(Riga)"}, icons::mapPin, "autofix_short_kind_change_location"},
      {"location, filtered in Russia", locationFiltered, true, "autofix_kind_change_location(Riga)",
       {"autofix_body_change_location_draxo_ru(Riga)"}, icons::mapPin, "autofix_short_kind_change_location"},
      {"redeploy", solution(Kind::redeploy, Reason::nodeBroken), false, "autofix_kind_redeploy", {"autofix_body_redeploy"},
       icons::wrenchRing, "autofix_short_kind_redeploy"},
      {"split existing, throttled", existing, false, "autofix_kind_split_existing(Moscow)",
       {"autofix_body_split_existing(Moscow,Amsterdam)"}, icons::forkRoute, "autofix_short_kind_split_existing"},
      {"split existing", existingPlain, false, "autofix_kind_split_existing(Moscow)",
       {"autofix_body_split_existing_plain(Moscow,Amsterdam)"}, icons::forkRoute, "autofix_short_kind_split_existing"},
      {"split buy, throttled", solution(Kind::splitBuy, Reason::foreignThrottled), false, "autofix_kind_split_buy",
       {"autofix_body_split_buy", "autofix_body_split_buy_how"}, icons::forkRoute, "autofix_short_kind_split_buy"},
      {"split buy", solution(Kind::splitBuy), false, "autofix_kind_split_buy",
       {"autofix_body_split_buy_plain", "autofix_body_split_buy_how"}, icons::forkRoute, "autofix_short_kind_split_buy"},
      {"split trial", solution(Kind::splitTrial), false, "pe_autofix_title", {"pe_autofix_body_1", "pe_autofix_body_2"},
       icons::forkRoute, "pe_autofix_short"},
      {"device, sign-in", solution(Kind::device, Reason::deviceSignin), false, "autofix_kind_device_signin",
       {"autofix_body_device_signin"}, icons::phoneSetup, "autofix_short_kind_device"},
      {"device, app location", solution(Kind::device, Reason::deviceAppLocation), false,
       "autofix_kind_device_app_location", {"autofix_body_device_app_location"}, icons::phoneSetup,
       "autofix_short_kind_device"},
      {"device, outside the device reasons", solution(Kind::device, Reason::protocolBlocked), false,
       "autofix_kind_device_generic", {"autofix_body_device_generic"}, icons::phoneSetup, "autofix_short_kind_device"},
      {"none", solution(Kind::none), false, "autofix_no_solution_title", {"autofix_no_solution_text"},
       icons::supportAgent, ""},
  };
  // Bodies are compared as whole lists, so a missing, extra or reordered paragraph fails;
  // splitBuy, for instance, must give exactly its reason paragraph and then its "_how" paragraph.
  // The trace puts the row's name into a failure message, which the shared expectations could not
  // tell by themselves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindTitle(*texts, c.solution, kCityName), c.title);
    EXPECT_EQ(kindBody(*texts, c.solution, kCityName, c.fromRussia), c.body);
    EXPECT_EQ(kindIcon(c.solution.kind), c.icon);
    EXPECT_EQ(kindShort(*texts, c.solution), c.shortLine);
  }
}

TEST(AutofixKindTextsTest, TheDeviceWordNamesTheSixDeviceReasonsAndGenericForAnyOther) {
  // The last two rows keep the device kind but carry reasons from outside the device group. They
  // must fall back to "generic" rather than to an empty word, because the word becomes part of a
  // text key such as "autofix_kind_device_generic".
  const std::pair<Reason, const char*> cases[] = {
      {Reason::deviceSignin, "signin"},   {Reason::deviceExtension, "extension"},
      {Reason::deviceAppLocation, "app_location"}, {Reason::deviceBusy, "busy"},
      {Reason::devicePermission, "permission"},    {Reason::deviceKey, "key"},
      {Reason::verifyConnection, "generic"},       {Reason::unknown, "generic"},
  };
  for (const auto& [reason, word] : cases) {
    SCOPED_TRACE(word);
    EXPECT_EQ(deviceReason(solution(Kind::device, reason)), word);
  }
}

TEST(AutofixKindTextsTest, AbsentPlacesAreNamedByTheEmptyText) {
  const auto texts = echoTexts();
  // A solution can arrive without the place its title speaks of. The argument is then empty and
  // the title is still built, so the echo shows an empty pair of brackets.
  EXPECT_EQ(kindTitle(*texts, solution(Kind::changeLocation), kCityName), "autofix_kind_change_location()");
  EXPECT_EQ(kindTitle(*texts, solution(Kind::splitExisting), kCityName), "autofix_kind_split_existing()");
  // Here the place is present and the naming routine is missing. The answer is the empty text, so
  // a card made without a routine still builds.
  EXPECT_EQ(nameOf(nullptr, place("Riga", "LV")), "");
}

TEST(AutofixKindTextsTest, PricesAreMoneyInTheUsersLanguageAndOtherwiseTheTextAsItCame) {
  // The German format puts a no-break space before the currency sign. It looks like a plain space
  // in a failure message but does not compare equal to one.
  const std::string nbsp = "\u00A0";
  struct Case {
    const char* name;
    const char* language;
    AutofixPurchase purchase;
    std::string shown;
  };
  // The first rows parse: a comma or a point is read as the decimal mark, so "4,99" gives €4.99 in
  // English and "1234.5" gives 1.234,50 € in German, filled up to two decimals. The rest cannot be
  // formatted as money and fall back to price and currency as they came, joined by a space only
  // when both are there: "four EUR", but "EUR" for an empty price.
  const Case cases[] = {
      {"decimal comma, German", "de", purchase("4,99", "EUR"), "4,99" + nbsp + "€"},
      {"decimal comma, English", "en", purchase("4,99", "EUR"), "€4.99"},
      {"grouping of the locale", "de", purchase("1234.5", "EUR"), "1.234,50" + nbsp + "€"},
      {"no currency reads as dollars", "en", purchase("12", ""), "$12.00"},
      {"no number", "en", purchase("four", "EUR"), "four EUR"},
      {"empty price", "en", purchase("", "EUR"), "EUR"},
      {"empty price and currency", "en", purchase("", ""), ""},
      {"a currency code the formatter refuses", "en", purchase("4,99", "EURO"), "4,99 EURO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(price(l10n::Locale(c.language), c.purchase), c.shown);
  }
}

// Covers the overload that takes a build context; the table above passes the locale directly. It
// is the overload the solution card uses.
TEST(AutofixKindTextsTest, TheContextsLanguageFormatsThePrice) {
  ui::WidgetTester tester;
  // Declared after the tester whose executor it uses, so it is destroyed first and never refers to
  // a tester that is gone.
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::string seen;
  // The Builder sits under Localizations because the language is looked up from the context passed
  // to it. The price is taken out through a captured string, and the empty box is there only
  // because a builder must return a widget.
  tester.pumpWidget(ui::Localizations::create(
      {.localizations = echoTexts("de"), .child = ui::Builder::create({.builder = [&seen](ui::BuildContext& context) {
         seen = price(context, purchase("9,5", "EUR"));
         return ui::SizedBox::create({});
       }})}));
  // "9,5" is read as nine and a half and filled up to two decimals, in the German form because the
  // texts above are German.
  EXPECT_EQ(seen, "9,50\u00A0€");
}

TEST(AutofixKindTextsTest, TestedCodesGiveTheirLinesAndRttTheFirstLatencyOfTargetEntryAndExit) {
  const auto texts = echoTexts();
  // Each solution copies the one before and adds one latency, so the expected number climbs the
  // order of preference: 80 from the exit while the entry has none, 30 once the entry has one, 12
  // once there is a target.
  AutofixSolution none = solution(Kind::splitExisting);
  AutofixSolution exitOnly = none;
  exitOnly.exit = place("Amsterdam", "NL", 80);
  exitOnly.entry = place("Moscow", "RU");
  AutofixSolution entryAndExit = exitOnly;
  entryAndExit.entry = place("Moscow", "RU", 30);
  AutofixSolution all = entryAndExit;
  all.target = place("Riga", "LV", 12);
  struct Case {
    const char* code;
    // Held by reference, which works because the solutions above are locals that live longer than
    // the table.
    const AutofixSolution& solution;
    bool fromRussia;
    std::optional<std::string> line;
  };
  // Only "russia_open" has a separate wording for a check made from Russia. "rtt" without a
  // latency anywhere falls back to a text without a number. A code with no text gives no value at
  // all, not an empty line, and the card relies on that to leave it out.
  const Case cases[] = {
      {"russia_open", none, false, "autofix_tested_russia_open"},
      {"russia_open", none, true, "autofix_tested_russia_open_ru"},
      {"home_entry_ok", none, false, "autofix_tested_home_entry_ok"},
      {"internet_ok", none, false, "autofix_tested_internet_ok"},
      {"device_protocol_ok", none, false, "autofix_tested_device_protocol_ok"},
      {"node_ok", none, false, "autofix_tested_node_ok"},
      {"server_reachable", none, false, "autofix_tested_server_reachable"},
      {"rtt", all, false, "autofix_tested_rtt_ms(12)"},
      {"rtt", entryAndExit, false, "autofix_tested_rtt_ms(30)"},
      {"rtt", exitOnly, false, "autofix_tested_rtt_ms(80)"},
      {"rtt", none, false, "autofix_tested_rtt"},
      {"speed_ok", none, false, std::nullopt},
      {"", none, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(testedLabel(*texts, c.code, c.solution, c.fromRussia), c.line);
  }
}

// ---------------------------------------------------------------------------------------
// Views

class AutofixBottomViewsTest : public ::testing::Test {
 protected:
  // Puts a view on the screen with the echoing texts. The scroll view lets it be as tall as it
  // likes, so a card higher than the window still lays out, and the padding takes 12 on each side,
  // leaving 376 of the default 400 units. Calling it again on the same tester updates the tree
  // already there, so a view of the same type and key keeps its state.
  void show(ui::WidgetPtr view, const std::string& language = "en", ui::Size size = {400, 900}) {
    tester.pumpWidget(
        ui::Localizations::create(
            {.localizations = echoTexts(language),
             .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                         .child = ui::SingleChildScrollView::create(
                                             {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(12),
                                                                            .child = std::move(view)})})})}),
        size);
    tester.pump();
  }
  bool shows(const std::string& text) { return find::text(text).exists(); }
  // Also false when the parent itself is not on the screen, so a negative check means something
  // only next to a positive one for the same parent.
  bool within(const std::string& parent, const std::string& child) {
    return find::descendant(find::byKey(key(parent)), find::byKey(key(child))).exists();
  }

  // The order of these members matters: the scope takes its executor from the tester, so the
  // tester must be constructed first and destroyed last.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
};

// A full split solution. "speed_ok" has no text and stands between two codes that have one, so the
// tests can see it dropped without disturbing the order. Entry and exit have different latencies,
// 18 and 64, so the number in the rtt line tells which of them was used.
AutofixSolution splitBuy(std::optional<AutofixPurchase> bought) {
  AutofixSolution s = solution(Kind::splitBuy, Reason::foreignThrottled, {"home_entry_ok", "speed_ok", "rtt"});
  s.entry = place("Moscow", "RU", 18);
  s.exit = place("Amsterdam", "NL", 64);
  s.purchase = std::move(bought);
  return s;
}

TEST_F(AutofixBottomViewsTest, ASplitPurchaseShowsItsRouteTestedLinesAndSecondYearPriceLedByABag) {
  // The price has a comma and only one decimal, and the period is a year, so the line seen at the
  // end proves that the text was parsed, formatted and put into the yearly wording.
  show(SolutionCard::create({.solution = splitBuy(purchase("1234,5", "EUR", "year")),
                             .placeName = kCityName,
                             .actions = ui::Text::create({.data = "the actions"})}));
  EXPECT_TRUE(find::byKey(key("autofix-solution-split_buy")).exists());
  // The echo gives back the key and the badge puts its label in capitals, so the label is the key
  // in upper case.
  EXPECT_TRUE(shows("AUTOFIX_READY_LABEL"));
  EXPECT_TRUE(shows("autofix_kind_split_buy"));
  EXPECT_TRUE(shows("autofix_split_why"));
  EXPECT_TRUE(shows("autofix_body_split_buy"));
  EXPECT_TRUE(shows("autofix_body_split_buy_how"));
  EXPECT_TRUE(find::byKey(key(AutofixRouteDiagram::kKey)).exists());
  // Tested lines in server order; the code without a line is dropped.
  EXPECT_TRUE(shows("autofix_tested_title"));
  // Position on the screen is compared, since finding both texts would not show their order.
  const double homeEntry = tester.getRect(find::text("autofix_tested_home_entry_ok")).top;
  const double rtt = tester.getRect(find::text("autofix_tested_rtt_ms(18)")).top;
  EXPECT_LT(homeEntry, rtt);
  // Each tested line has one tick, so two icons for three codes show that the dropped code left no
  // row with an icon and no words. The heading has no icon and does not count.
  EXPECT_EQ(find::descendant(find::byKey(key("autofix-tested")), find::byType<ui::Icon>()).count(), 2u);
  // The price in the user's language (English here), with the currency's symbol.
  EXPECT_TRUE(shows("autofix_price_second_year(€1,234.50)"));
  EXPECT_TRUE(within("autofix-price", "autofix-price-bag"));
  // The colour is read from the widget itself. White goes with the bag; a same-price line of
  // another kind would be in the success colour.
  const auto& priceText = tester.widget<ui::Text>(find::text("autofix_price_second_year(€1,234.50)"));
  EXPECT_EQ(priceText.props.style->color, ui::Color(0xFFFFFFFF));
  EXPECT_TRUE(shows("the actions"));
}

TEST_F(AutofixBottomViewsTest, ThePriceLineFollowsThePurchaseTheSamePriceFlagAndTheKind) {
  struct Case {
    const char* name;
    AutofixSolution solution;
    std::optional<std::string> line;
    const char* glyph;
  };
  AutofixSolution monthly = splitBuy(purchase("4.99", "usd"));
  monthly.purchase->currency = "USD";
  // Without a purchase the line comes from the samePrice flag, yet the bag stays, because the
  // glyph follows the kind and not the purchase.
  AutofixSolution bagless = splitBuy(std::nullopt);
  // An empty price is passed over and the flag decides, so the flag has to be off here; left on,
  // the card would show "autofix_price_same".
  AutofixSolution unpriced = splitBuy(purchase("", "RUB"));
  unpriced.samePrice = false;
  AutofixSolution notSame = solution(Kind::changeIp);
  notSame.samePrice = false;
  // Both sources of a price line are present, a priced purchase and the default flag, so the
  // missing line can only come from the device kind.
  AutofixSolution deviceWithPurchase = solution(Kind::device, Reason::deviceBusy);
  deviceWithPurchase.purchase = purchase("4.99", "USD");
  const Case cases[] = {
      {"monthly purchase", monthly, "autofix_price_second_month($4.99)", "autofix-price-bag"},
      {"split buy without a purchase", bagless, "autofix_price_same", "autofix-price-bag"},
      {"split buy whose purchase has no price", unpriced, std::nullopt, nullptr},
      {"another kind, same price", solution(Kind::changeIp), "autofix_price_same", "autofix-price-tag"},
      {"another kind, not the same price", notSame, std::nullopt, nullptr},
      {"a device fix", deviceWithPurchase, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(SolutionCard::create({.solution = c.solution, .placeName = kCityName}));
    EXPECT_EQ(find::byKey(key("autofix-price")).exists(), c.line.has_value());
    // The rows without a line have a null glyph, and making a string from a null pointer is
    // undefined, so the loop must move on before the checks below.
    if (!c.line) continue;
    EXPECT_TRUE(shows(*c.line));
    EXPECT_TRUE(within("autofix-price", c.glyph));
  }
}

TEST_F(AutofixBottomViewsTest, TheBadgeSaysActionNeededForADeviceFixOrAConnectionToVerify) {
  struct Case {
    AutofixSolution solution;
    const char* badge;
    const char* cardKey;
  };
  // The protocol row needs action through its reason alone, the device row through its kind alone.
  // The redeploy row meets neither condition and keeps the ready label. The card's key is checked
  // along with the badge, which ties each label to the card of its own kind.
  const Case cases[] = {
      {solution(Kind::device, Reason::deviceKey), "AUTOFIX_ACTION_NEEDED", "autofix-solution-device"},
      {solution(Kind::protocol, Reason::verifyConnection), "AUTOFIX_ACTION_NEEDED", "autofix-solution-protocol"},
      {solution(Kind::redeploy, Reason::nodeBroken), "AUTOFIX_READY_LABEL", "autofix-solution-redeploy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cardKey);
    show(SolutionCard::create({.solution = c.solution, .placeName = kCityName}));
    EXPECT_TRUE(find::byKey(key(c.cardKey)).exists());
    EXPECT_TRUE(shows(c.badge));
  }
}

TEST_F(AutofixBottomViewsTest, ANewAddressShowsTheTargetsPillWithItsLatencyAndAGlobeForALongCode) {
  AutofixSolution s = solution(Kind::changeIp, Reason::addressBlocked, {"node_ok"});
  s.target = place("Riga", "LV", 42);
  show(SolutionCard::create({.solution = s, .placeName = kCityName}));
  EXPECT_TRUE(within(PlaceRow::kKey, "autofix-flag"));
  EXPECT_TRUE(find::descendant(find::byKey(key(PlaceRow::kKey)), find::text("Riga")).exists());
  EXPECT_TRUE(shows("autofix_rtt_short(42)"));
  EXPECT_TRUE(shows("  \u00B7  "));

  // The three-letter country cannot be matched to a flag, so the globe takes its place. The new
  // target also has no latency, and the separator must go with it.
  s.target = place("Nowhere", "XYZ");
  show(SolutionCard::create({.solution = s, .placeName = kCityName}));
  EXPECT_TRUE(within(PlaceRow::kKey, "autofix-globe"));
  EXPECT_FALSE(within(PlaceRow::kKey, "autofix-flag"));
  EXPECT_FALSE(shows("  \u00B7  "));

  // Only the new-address fix names its target in a pill.
  s.kind = Kind::changeLocation;
  // The target is still set and only the kind has changed, so this fails if the card ever draws
  // the pill for any solution that has a target.
  show(SolutionCard::create({.solution = s, .placeName = kCityName}));
  EXPECT_FALSE(find::byKey(key(PlaceRow::kKey)).exists());
}

TEST_F(AutofixBottomViewsTest, ASplitWithoutBothEndsHasNoRouteAndNoLineMeansNoTestedHeading) {
  AutofixSolution s = splitBuy(std::nullopt);
  // The entry stays, so the route is missing because of one absent end and not because the
  // solution has no places.
  s.exit.reset();
  s.tested = {"speed_ok", "unknown_code"};
  show(SolutionCard::create({.solution = s, .placeName = kCityName}));
  EXPECT_FALSE(find::byKey(key(AutofixRouteDiagram::kKey)).exists());
  EXPECT_FALSE(shows("autofix_tested_title"));
  // A route is only drawn for the split kinds.
  AutofixSolution other = solution(Kind::changeLocation, Reason::locationBlocked);
  // The reverse of the case above: both ends are present, and the kind alone keeps the route away.
  other.entry = place("Moscow", "RU");
  other.exit = place("Amsterdam", "NL");
  show(SolutionCard::create({.solution = other, .placeName = kCityName}));
  EXPECT_FALSE(find::byKey(key(AutofixRouteDiagram::kKey)).exists());
}

TEST_F(AutofixBottomViewsTest, TheRouteShowsItsFourPlacesAndArrowsBetweenTheDiscsInBothDirections) {
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    const bool rtl = std::string(language) == "ar";
    // The exit's country has three letters on purpose, so one picture covers both the flag, at the
    // entry, and the globe, at the exit.
    show(AutofixRouteDiagram::create(
             {.entry = place("Moscow", "RU"), .exit = place("Somewhere", "EUR"), .placeName = kCityName}),
         language);
    const std::pair<const char*, const char*> captions[] = {{"autofix-route-you", "autofix_route_you"},
                                                            {"autofix-route-entry", "autofix_route_entry"},
                                                            {"autofix-route-exit", "autofix_route_exit"},
                                                            {"autofix-route-internet", "autofix_route_internet"}};
    for (const auto& [node, caption] : captions) {
      EXPECT_TRUE(find::descendant(find::byKey(key(node)), find::text(caption)).exists()) << node;
    }
    EXPECT_TRUE(find::descendant(find::byKey(key("autofix-route-entry")), find::text("Moscow")).exists());
    EXPECT_TRUE(find::descendant(find::byKey(key("autofix-route-exit")), find::text("Somewhere")).exists());
    EXPECT_TRUE(within("autofix-route-entry", "autofix-flag"));
    EXPECT_TRUE(within("autofix-route-exit", "autofix-globe"));

    // Four equal quarters in reading order; arrow i from 22 past the centre of node i to 22
    // before the centre of node i + 1, level with the discs' centres.
    const ui::Rect you = tester.getRect(find::byKey(key("autofix-route-you")));
    const ui::Rect internet = tester.getRect(find::byKey(key("autofix-route-internet")));
    // The node's own width is the measure for everything below, so the checks hold whatever
    // padding the strip's frame takes. With w = 90 the arrows would be 46 wide and start 67, 157
    // and 247 units from the strip's reading start; the first would end at 113, which is 22 before
    // the second centre at 135.
    const double w = you.width();
    EXPECT_NEAR(std::abs(internet.left - you.left), 3 * w, 0.01);
    // Reading order is checked by position: the last node lies left of the first exactly when the
    // language runs from the right.
    EXPECT_EQ(internet.left < you.left, rtl);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const ui::Rect arrow = tester.getRect(find::byKey(key("autofix-route-arrow-" + std::to_string(i))));
      EXPECT_NEAR(arrow.width(), w - 44, 0.01);
      // Distance from the edge where reading starts: the right edge of the first node in Arabic,
      // its left edge in English. Measured this way, one formula serves both directions.
      const double fromStart = rtl ? you.right - arrow.right : arrow.left - you.left;
      EXPECT_NEAR(fromStart, i * w + w / 2 + 22, 0.01);
      // The disc is the top part of its node, so its centre lies half a disc, 20 units, below the
      // node's top; the caption and name under it do not move the arrow.
      EXPECT_NEAR(arrow.center().dy, you.top + AutofixRouteDiagram::kDisc / 2, 0.01);
    }
    const ui::Rect lock = tester.getRect(find::byKey(key("autofix-route-lock")));
    const ui::Rect middle = tester.getRect(find::byKey(key("autofix-route-arrow-1")));
    // The lock belongs to the tunnel between entry and exit, which is the arrow with index 1. It
    // must be centred on that arrow and end above it, with a hundredth of a unit allowed for
    // rounding.
    EXPECT_NEAR(lock.center().dx, middle.center().dx, 0.01);
    EXPECT_LE(lock.bottom, middle.top + 0.01);
  }
}

// One counter for each callback, so a test can check that the right one ran and also that the
// others did not.
struct Calls {
  int done = 0, retry = 0, verify = 0, askZel = 0, rire = 0;
};

// The callbacks hold the counters by reference, so the counters must outlive any tap on the view.
// The fixed key lets a second call update the view already on the screen. The last callback is
// wrapped in std::function explicitly because a lambda and nullptr have no common type for the
// conditional; without withRire it is empty, which is how the view learns that there is nothing to
// open.
ui::WidgetPtr progress(AutofixPhase phase, Calls& calls, bool withRire = true, bool timeout = false) {
  return ApplyProgress::create({.key = key("progress"),
                                .phase = phase,
                                .reconnectTimeout = timeout,
                                .onDone = [&calls] { ++calls.done; },
                                .onRetry = [&calls] { ++calls.retry; },
                                .onVerify = [&calls] { ++calls.verify; },
                                .onAskZel = [&calls] { ++calls.askZel; },
                                .onOpenRire = withRire ? std::function<void()>([&calls] { ++calls.rire; }) : nullptr});
}

TEST_F(AutofixBottomViewsTest, ApplyingRunsTheFirstLineAndReconnectingTheSecond) {
  struct Case {
    AutofixPhase phase;
    const char* states[3];
  };
  // Each phase stands for one state per line: the lines before the current one are done, the
  // current one runs, the later ones wait. The table lists them in screen order, matching the
  // texts below.
  const Case cases[] = {
      {AutofixPhase::applying, {"running", "pending", "pending"}},
      {AutofixPhase::reconnecting, {"ok", "running", "pending"}},
  };
  const char* lines[3] = {"autofix_applying", "autofix_reconnecting", "autofix_traffic_flows"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.phase)));
    Calls calls;
    show(progress(c.phase, calls));
    // The glyphs of the previous case switch over.
    tester.pump(400ms);
    const std::string runningState = "running";
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(lines[i]);
      const auto& text = tester.widget<ui::Text>(find::text(lines[i]));
      const bool running = c.states[i] == runningState;
      const bool pending = std::string(c.states[i]) == "pending";
      // Weight and colour are checked separately because they split the states differently: only
      // the running line is bold, and only a pending one is muted, so a finished line is white at
      // normal weight.
      EXPECT_EQ(*text.props.style->fontWeight, running ? ui::FontWeight::w700 : ui::FontWeight::w400);
      EXPECT_EQ(text.props.style->color, pending ? kMuted : ui::Color(0xFFFFFFFF));
    }
    // The expected number of glyphs is counted from the table, so a new row needs no numbers of
    // its own. Applying, for example, gives one running, two pending and no ok.
    int running = 0, pending = 0, ok = 0;
    for (const char* s : c.states) {
      running += std::string(s) == "running";
      pending += std::string(s) == "pending";
      ok += std::string(s) == "ok";
    }
    // The search stays inside the progress view and looks for the keys of the state glyphs. It
    // counts them, so a glyph left over from the previous state would be noticed.
    EXPECT_EQ(static_cast<int>(find::descendant(find::byKey(key("progress")), find::byKey(key("running"))).count()), running);
    EXPECT_EQ(static_cast<int>(find::descendant(find::byKey(key("progress")), find::byKey(key("pending"))).count()), pending);
    EXPECT_EQ(static_cast<int>(find::descendant(find::byKey(key("progress")), find::byKey(key("ok"))).count()), ok);
    // While the fix is still being applied there is nothing for the user to press.
    EXPECT_FALSE(find::byType<PrimaryAction>().exists());
  }
}

TEST_F(AutofixBottomViewsTest, CheckoutAsksToVerifyOrLeave) {
  Calls calls;
  show(progress(AutofixPhase::checkout, calls));
  EXPECT_TRUE(shows("autofix_checkout_title"));
  EXPECT_TRUE(shows("autofix_checkout_text"));
  tester.tap(find::byKey(key(ApplyProgress::kCheckoutVerifyKey)));
  EXPECT_EQ(calls.verify, 1);
  tester.tap(find::text("autofix_done_button"));
  EXPECT_EQ(calls.done, 1);
  // The sum covers the callbacks that were not tapped; it stays 0 only if none of them ran.
  EXPECT_EQ(calls.retry + calls.askZel + calls.rire, 0);
  // The callback for it is given here, as withRire is on by default, so the button is absent
  // because of the phase and not for want of a callback.
  EXPECT_FALSE(find::byKey(key(ApplyProgress::kOpenRireKey)).exists());
}

TEST_F(AutofixBottomViewsTest, NotHelpedOffersRetryTheAssistantAndTheOutsideClientOnlyWhenGiven) {
  Calls calls;
  show(progress(AutofixPhase::notHelped, calls, /*withRire=*/true));
  EXPECT_TRUE(shows("autofix_not_helped_title"));
  EXPECT_TRUE(shows("autofix_not_helped_text"));
  // The primary button shows its label in capitals and the quiet one as it is, hence the two
  // spellings.
  tester.tap(find::text("AUTOFIX_RETRY"));
  tester.tap(find::text("autofix_ask_zel"));
  tester.tap(find::byKey(key(ApplyProgress::kOpenRireKey)));
  EXPECT_EQ(calls.retry, 1);
  EXPECT_EQ(calls.askZel, 1);
  EXPECT_EQ(calls.rire, 1);
  EXPECT_EQ(calls.done + calls.verify, 0);

  Calls without;
  // The timeout replaces the explanation but not the way out: retry and the assistant must still
  // be offered. Leaving the callback out at the same time shows that its button goes away entirely
  // and is not merely disabled.
  show(progress(AutofixPhase::notHelped, without, /*withRire=*/false, /*timeout=*/true));
  EXPECT_TRUE(shows("autofix_reconnect_timeout_text"));
  EXPECT_FALSE(shows("autofix_not_helped_text"));
  EXPECT_FALSE(find::byKey(key(ApplyProgress::kOpenRireKey)).exists());
  EXPECT_FALSE(shows("autofix_open_rire"));
  EXPECT_TRUE(shows("AUTOFIX_RETRY"));
  EXPECT_TRUE(shows("autofix_ask_zel"));
}

// Reads the scale the icon is drawn at in the current frame. The m11 entry of the matrix is the
// horizontal factor, which equals the scale as long as the icon is not rotated. The first
// transform box under the panel is taken, so the icon has to come before any other transformed
// part.
double iconScale(ui::WidgetTester& tester, const std::string& panel) {
  const auto& box =
      tester.widget<ui::TransformBox>(find::descendant(find::byKey(key(panel)), find::byType<ui::TransformBox>()).first());
  return box.props.transform.toQTransform().m11();
}

TEST_F(AutofixBottomViewsTest, TheIconsScaleInOnceWhenFirstShown) {
  Calls calls;
  show(progress(AutofixPhase::notHelped, calls));
  // Under way from its start size (the first frames have already moved it a little).
  EXPECT_GE(iconScale(tester, "progress"), Outcome::kIconStartScale - 1e-9);
  // Together with the lower bound this places the icon between its start size and its full size. A
  // view that appeared at full size straight away would fail here.
  EXPECT_LT(iconScale(tester, "progress"), 0.8);
  // Moves the clock on by the whole length of the entrance; the frame after it shows the settled
  // value.
  tester.pump(std::chrono::milliseconds(kScaleInMs));
  tester.pump();
  EXPECT_NEAR(iconScale(tester, "progress"), 1.0, 1e-6);
  // A rebuild with other texts keeps the icon where it is.
  show(progress(AutofixPhase::notHelped, calls, false, true));
  // Key, type and phase are the same as before, so the state is kept. If the rebuild started the
  // entrance again, the scale would be back near its start.
  EXPECT_NEAR(iconScale(tester, "progress"), 1.0, 1e-6);

  // A different widget with a different key is built from nothing, so its icon goes through an
  // entrance of its own from the notice card's start size.
  show(NoticeCard::create({.key = key("notice"), .icon = icons::error, .color = kWarning, .title = "t", .text = "x"}));
  EXPECT_GE(iconScale(tester, "notice"), NoticeCard::kIconStartScale - 1e-9);
  EXPECT_LT(iconScale(tester, "notice"), 0.85);
  tester.pumpAndSettle();
  EXPECT_NEAR(iconScale(tester, "notice"), 1.0, 1e-6);
}

TEST_F(AutofixBottomViewsTest, TheNoticeCardShowsItsSubjectAndActionsAndCallsThem) {
  int primary = 0;
  int quiet = 0;
  // Two actions of different types, each with its own counter, show that the card places whatever
  // it is given and leaves their callbacks alone.
  show(NoticeCard::create(
      {.key = key("autofix-done"),
       .icon = icons::tick,
       .color = kSuccess,
       .title = "autofix_done_title",
       .text = "autofix_done_text",
       .subject = NoticeSubject{icons::renew, "the applied fix"},
       .actions = {PrimaryAction::create({.key = key("autofix-retry"), .label = "go", .onPressed = [&] { ++primary; }}),
                   QuietAction::create({.key = key("quiet"), .icon = icons::chatBubble, .label = "ask",
                                        .onPressed = [&] { ++quiet; }})}}));
  EXPECT_TRUE(shows("autofix_done_title"));
  EXPECT_TRUE(shows("autofix_done_text"));
  EXPECT_TRUE(shows("the applied fix"));
  // The actions one under another, the primary first.
  EXPECT_LT(tester.getRect(find::byKey(key("autofix-retry"))).bottom, tester.getRect(find::byKey(key("quiet"))).top + 0.01);
  tester.tap(find::byKey(key("autofix-retry")));
  tester.tap(find::byKey(key("quiet")));
  EXPECT_EQ(primary, 1);
  EXPECT_EQ(quiet, 1);

  // The subject and the actions are optional. Showing a bare card on the same tester also proves
  // that nothing of the previous card stays on the screen.
  show(NoticeCard::create({.icon = icons::error, .color = kWarning, .title = "plain", .text = "body"}));
  EXPECT_FALSE(shows("the applied fix"));
  EXPECT_FALSE(find::byType<PrimaryAction>().exists());
}

TEST_F(AutofixBottomViewsTest, ThePrimaryActionIs420By52WhereThereIsRoom) {
  // A window 800 wide leaves 776 inside the padding, more than the button wants, so it must stop
  // at its own width and not fill the room.
  show(PrimaryAction::create({.key = key("primary"), .label = "go", .onPressed = [] {}}), "en", {800, 400});
  const ui::Size wide = tester.getSize(find::descendant(find::byKey(key("primary")), find::byType<PrimaryTextButton>()));
  EXPECT_EQ(wide.width, PrimaryAction::kWidth);
  EXPECT_EQ(wide.height, PrimaryAction::kHeight);
  show(PrimaryAction::create({.key = key("primary"), .label = "go", .onPressed = [] {}}), "en", {360, 400});
  const ui::Size narrow = tester.getSize(find::descendant(find::byKey(key("primary")), find::byType<PrimaryTextButton>()));
  // The window is 360 wide and the padding takes 12 on each side, so the button shrinks to the
  // remaining 336 instead of overflowing.
  EXPECT_EQ(narrow.width, 360 - 24);
}

TEST_F(AutofixBottomViewsTest, TheOptionCardsChooseThroughTheirButtons) {
  // A yearly purchase, so that the recommended card has a price to show; the second card below has
  // none and must leave the price out.
  AutofixSolution recommended = splitBuy(purchase("4,99", "EUR", "year"));
  int chosen = 0;
  show(RecommendedCard::create({.key = key("autofix-recommended-2"),
                                .solution = recommended,
                                .fromRussia = true,
                                .placeName = kCityName,
                                .onChoose = [&] { ++chosen; }}));
  EXPECT_TRUE(shows("AUTOFIX_RECOMMENDED_BADGE"));
  EXPECT_TRUE(shows("autofix_kind_split_buy"));
  // With fromRussia set, the why line takes its Russian variant; the card without the flag,
  // further down, must show the plain key.
  EXPECT_TRUE(shows("autofix_split_why_ru"));
  EXPECT_TRUE(shows("autofix_price_second_year(€4.99)"));
  tester.tap(find::byKey(key(RecommendedCard::kChooseKey)));
  EXPECT_EQ(chosen, 1);

  // Away from Russia, and for a kind without a purchase: the plain why line, no price.
  show(RecommendedCard::create(
      {.key = key("autofix-recommended-1"), .solution = solution(Kind::changeIp), .placeName = kCityName}));
  EXPECT_TRUE(shows("autofix_split_why"));
  EXPECT_FALSE(find::byKey(key("autofix-recommended-price")).exists());

  AutofixSolution alternative = solution(Kind::changeLocation, Reason::locationBlocked);
  alternative.target = place("Riga", "LV");
  // This button adds 10 where the first added 1, so one counter tells them apart: 11 at the end
  // means each card's button ran its own callback exactly once.
  show(AlternativeCard::create(
      {.key = key("autofix-alt-1"), .solution = alternative, .placeName = kCityName, .onChoose = [&] { chosen += 10; }}));
  EXPECT_TRUE(shows("autofix_kind_change_location(Riga)"));
  EXPECT_TRUE(shows("autofix_short_kind_change_location"));
  // The button is looked up inside its card, because its label is the same on every alternative
  // and would not single one out when several are shown.
  tester.tap(find::descendant(find::byKey(key("autofix-alt-1")), find::text("autofix_choose")));
  EXPECT_EQ(chosen, 11);
}

// ---------------------------------------------------------------------------------------
// Screenshots

ui::WidgetPtr screen(ui::WidgetPtr child) {
  return ui::SingleChildScrollView::create(
      {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(12), .child = std::move(child)})});
}

TEST(AutofixBottomScreensTest, ASplitPurchaseTheApplyProgressAndAnOutcome) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using namespace screen_testing;
  const PlaceName names = [](const AutofixPlace& p) { return p.city; };
  AutofixSolution split = splitBuy(purchase("4,99", "EUR", "year"));
  split.entry = place("Moscow", "RU", 18);
  split.exit = place("Amsterdam", "NL", 64);
  // Unlike the codes set by splitBuy, all three have a text, so the picture shows three ticked
  // lines.
  split.tested = {"home_entry_ok", "internet_ok", "rtt"};
  for (const ScreenLook& look : screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      // The block ends the life of this screen before the next ones are created. The window is
      // tall enough to hold the solution card together with an alternative below it.
      AppScreen shot(look, {420, 980});
      shot.show(screen(ui::Column::create(
          {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
           .children = {SolutionCard::create(
                            {.solution = split,
                             .placeName = names,
                             .actions = PrimaryAction::create({.label = shot.texts()->tr("autofix_verify_button"),
                                                               .onPressed = [] {}})}),
                        ui::SizedBox::create({.height = 12}),
                        AlternativeCard::create({.solution = solution(Kind::changeIp), .placeName = names,
                                                 .onChoose = [] {}})}})));
      // Nothing in these two cards moves without end, so the frames can run until all is still.
      // Images are waited for separately, since they may arrive after the last animation, and only
      // then is the picture taken.
      shot.tester().pumpAndSettle();
      shot.waitForImages();
      shot.screenshot("autofix_solution_split_buy");
      shot.expectCleanAssets();
    }
    // One phase that is still working and one that has ended, which between them draw the list of
    // steps and the outcome panel.
    for (const AutofixPhase phase : {AutofixPhase::reconnecting, AutofixPhase::notHelped}) {
      AppScreen shot(look, {420, 520});
      Calls calls;
      shot.show(screen(progress(phase, calls)));
      // The running glyph spins for ever: let the entrances finish, then take the frame.
      shot.tester().pump(500ms);
      shot.tester().pump(500ms);
      shot.waitForImages();
      // The name must differ by phase, or the second picture of the loop would overwrite the
      // first.
      shot.screenshot(phase == AutofixPhase::reconnecting ? "autofix_apply_progress" : "autofix_outcome_not_helped");
      shot.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
