// The location picker through the widget tester, hosted as a page hosts it: the host keeps
// the choice and passes it back after every pick. Listing and pinning, search with its count
// and empty state, country and city picks, the selection block, the best-location card, the
// arrow keys in the search field, and the latency refresh while the picker is open.

#include "app/pages/settings/change_location/picker/location_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/features/best_location/picker/tests/scripted_probe.h"
#include "app/features/best_location/picker/tests/test_catalogue.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_opacity.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace ui = toolkit::ui;
namespace find = ui::find;
namespace async = toolkit::async;
namespace cat = test_catalogue;

// Drives the picker with taps, typing, keys and simulated time, then checks the keyed widgets on
// screen and the picks the host recorded. HostState holds the country, city and list and hands
// them to the picker on each build; a pick comes back through setState, so a choice makes the full
// round trip before it is checked. choose() and replaceCountries() change the same fields without
// a pick, as an outside change would. The refresh tests add a probe factory and count probes made
// and closed. Latency cache, refresher and vantage are static, so the fixture resets them around
// each test.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Fixed English texts, so the tests can look for exact strings such as "Found: 2" without
// depending on the program's own translations.
std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  const auto t = toolkit::l10n::Translations::parse(R"({
    "best_location_button": "Find the best location", "best_location_show_result": "Your best location",
    "best_location_button_hint": "Measure every location", "best_location_ms": "{ms} ms",
    "location_search_placeholder": "Search", "location_search_clear": "Clear",
    "location_search_count": "Found: {count}", "location_search_empty": "Nothing found",
    "location_search_hint": "Try another name", "location_search_reset": "Show all",
    "location_auto_label": "Location:", "location_change": "Change city",
    "location_ru_warning_note": "May not work from Russia.", "location_recommended": "Recommended",
    "location_ru_warning": "RU warning", "location_ru_ok": "RU ok", "location_rtt_measuring": "Measuring"})");
  return std::make_shared<const toolkit::l10n::Localizations>(toolkit::l10n::Locale("en"), t,
                                                               toolkit::l10n::Locale("en"), t);
}

// Germany (Munich first in the catalogue, Berlin the default), France, recommended Spain,
// and Atlantis without any priced package.
std::vector<VpnCountry> catalogue() {
  VpnCountry de = cat::country("de", "Germany", {cat::package("11", "muc-1", "Munich"), cat::package("12", "ber-1", "Berlin")});
  // Package 12 is Berlin, the second in the list, so a pick that simply took the first city would
  // give Munich and be noticed.
  de.defaultPackageId = "12";
  VpnCountry fr = cat::country("fr", "France", {cat::package("21", "par-1", "Paris")});
  VpnCountry es = cat::country("es", "Spain", {cat::package("31", "mad-1", "Madrid")});
  es.recommended = true;
  VpnPackage unpriced = cat::package("41", "atl-1", "Poseidonis");
  // Without prices the country stays in the catalogue but must appear neither among the rows nor
  // in the search results.
  unpriced.pricing.clear();
  VpnCountry at = cat::country("xa", "Atlantis", {unpriced});
  return {de, fr, es, at};
}

struct Pick {
  std::string country;
  std::string city;
};

// The host: keeps the choice, passes it back after every pick, and may be told to change it
// or the catalogue from outside.
struct HostProps {
  ui::KeyRef key;
  // May be left null: show() then fills in a new list made by catalogue().
  LocationPickerCountries countries;
  std::optional<std::string> country;
  std::optional<std::string> city;
  std::function<void()> onFindBest;
  std::optional<LocationLatency> bestResult;
  LocationProbeFactory probeFactory;
  std::function<void()> onLatencyRefreshed;
};

class Host final : public ui::PropsWidget<Host, ui::StatefulWidget, HostProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

class HostState final : public ui::State<Host> {
 public:
  // The choice and the list are copied once, when the state is created. If a later show() updates
  // this same state, new values for these three are not taken over, while the props that build()
  // reads directly, such as onFindBest and bestResult, are.
  void initState() override {
    country = widget().props.country;
    city = widget().props.city;
    countries = widget().props.countries;
  }
  ui::WidgetPtr build(ui::BuildContext&) override {
    const HostProps& p = widget().props;
    return LocationPicker::create({.countries = countries,
                                   .selectedCountryId = country,
                                   .selectedCityId = city,
                                   .onPick =
                                       [this](const VpnCountry& c, const VpnCity& picked) {
                                         // Noted before the state changes, so picks holds only
                                         // what the picker itself reported; choose() adds nothing
                                         // to it.
                                         picks.push_back({c.id, picked.id});
                                         setState([&] {
                                           country = c.id;
                                           city = picked.id;
                                         });
                                       },
                                   .onFindBest = p.onFindBest,
                                   .bestResult = p.bestResult,
                                   .latencyLabel = &LocationRttLabel::forLocation,
                                   .probeFactory = p.probeFactory,
                                   .onLatencyRefreshed = p.onLatencyRefreshed});
  }
  // Stands for a change made elsewhere: the picker receives a new selection that it did not report
  // through onPick.
  void choose(std::optional<std::string> c, std::optional<std::string> ci) {
    setState([&] {
      country = std::move(c);
      city = std::move(ci);
    });
  }
  void replaceCountries(LocationPickerCountries list) {
    setState([&] { countries = std::move(list); });
  }
  // Builds again with the same list pointer, which lets a test tell a mere rebuild from a new
  // list.
  void rebuild() { setState(); }

  std::optional<std::string> country;
  std::optional<std::string> city;
  LocationPickerCountries countries;
  std::vector<Pick> picks;
};

std::shared_ptr<ui::StateBase> Host::createState() const { return std::make_shared<HostState>(); }

class LocationPickerTest : public ::testing::Test {
 protected:
  LocationPickerTest() {
    Preferences::setStorage(std::make_shared<MemoryPreferencesStorage>());
    LocationRttCache::reset();
    PickerRttRefresher::resetForTest();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>("eth0=10.0.0.2")); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
  }
  ~LocationPickerTest() override {
    // The tester is a member and outlives this body, so the picker is taken out of the tree and
    // its remaining work run by hand while the vantage sources and the storage are still in place.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    RttVantage::setSources({});
    PickerRttRefresher::resetForTest();
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
  }

  void show(HostProps props) {
    if (!props.countries) props.countries = std::make_shared<const std::vector<VpnCountry>>(catalogue());
    tester.pumpWidget(ui::Localizations::create({.localizations = texts(), .child = Host::create(std::move(props))}));
    settle();
  }
  // Runs the work that is ready, then draws two frames, so that a rebuild asked for during the
  // first is seen in the second. No duration is passed, so a probe answer that is still 100 ms
  // away does not arrive here.
  void settle() {
    tester.idle();
    tester.pump();
    tester.pump();
  }
  HostState& host() { return tester.state<HostState>(find::byType<Host>()); }
  bool shown(const std::string& name) { return find::byKey(key(name)).exists(); }
  std::string textOf(const std::string& name) {
    return tester.widget<ui::Text>(find::byKey(key(name))).props.data;
  }
  // The country rows from top to bottom.
  std::vector<std::string> rowOrder() {
    // The order is read from the screen: each visible row is stored with its top edge, and sorting
    // the pairs puts the highest row first. Rows that are not shown are left out, so the result
    // also tells which countries are listed.
    std::vector<std::pair<double, std::string>> rows;
    for (const char* id : {"de", "fr", "es", "xa"}) {
      const std::string k = std::string("country-") + id;
      if (shown(k)) rows.emplace_back(tester.getRect(find::byKey(key(k))).top, id);
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> ids;
    for (auto& r : rows) ids.push_back(r.second);
    return ids;
  }
  void search(const std::string& text) {
    tester.enterText(find::byType<ui::TextField>(), text);
    settle();
  }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
};

TEST_F(LocationPickerTest, CountriesAreListedPinnedFirstThenRecommendedThenByName) {
  show({.country = "fr", .city = "paris"});
  // Atlantis has no priced package: not listed.
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"fr", "es", "de"}));
  // Without a choice the recommended country leads.
  host().choose(std::nullopt, std::nullopt);
  settle();
  // The picker gets an empty selection here, yet France keeps the top place it was given on
  // opening, ahead of the recommended Spain.
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"fr", "es", "de"})) << "a choice taken away does not move the pin";
  EXPECT_FALSE(shown("selected-city"));
}

TEST_F(LocationPickerTest, ACountryRowPicksItsDefaultCityAndDoesNotJumpToTheTop) {
  show({.country = "fr", .city = "paris"});
  tester.tap(find::byKey(key("country-de")));
  settle();
  ASSERT_EQ(host().picks.size(), 1u);
  EXPECT_EQ(host().picks[0].country, "de");
  // Germany's defaultPackageId is 12, which leads to Berlin although Munich comes first in the
  // catalogue.
  EXPECT_EQ(host().picks[0].city, "berlin") << "the default package's city, not the first";
  // The host passes "de" back after the tap, just as it would for an outside change. The picker
  // has to tell its own pick from a foreign one, or the tapped row would move away under the
  // pointer.
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"fr", "es", "de"})) << "picked here: stays in place";
  EXPECT_EQ(textOf("selected-country"), "Germany · ");
  EXPECT_EQ(textOf("selected-city"), "Berlin");

  // A change made elsewhere moves the pin to the new country.
  host().choose("es", "madrid");
  settle();
  // Spain is now pinned, and the rest are in name order: France before Germany, although the id
  // "de" sorts before "fr".
  EXPECT_EQ(rowOrder(), (std::vector<std::string>{"es", "fr", "de"}));
}

TEST_F(LocationPickerTest, TheSelectionBlockNeedsAListedCountryAndOneOfItsCities) {
  show({.country = "xa", .city = "poseidonis"});
  EXPECT_FALSE(shown("selected-city")) << "Atlantis is not listed";
  // The country is listed but the city is not one of its own, so the selection block stays away
  // while the rows remain.
  host().choose("de", "hamburg");
  settle();
  EXPECT_FALSE(shown("selected-city")) << "no such city";
  EXPECT_TRUE(shown("country-de"));

  host().choose("fr", "paris");
  settle();
  EXPECT_EQ(textOf("selected-country"), "France · ");
  EXPECT_FALSE(shown("location-change")) << "one city: no city choice";
  EXPECT_FALSE(shown("city-choice"));
}

TEST_F(LocationPickerTest, TheCityChoiceOpensAndStaysOpenAfterAPick) {
  show({.country = "de", .city = "berlin"});
  ASSERT_TRUE(shown("location-change"));
  EXPECT_FALSE(shown("city-choice"));
  tester.tap(find::byKey(key("location-change")));
  settle();
  EXPECT_FALSE(shown("location-change"));
  // The catalogue has Munich before Berlin, so the position check that follows passes only if the
  // choice sorts its items by name.
  ASSERT_TRUE(shown("city-choice"));
  // Items in display-name order.
  EXPECT_LT(tester.getRect(find::byKey(key("city-de-berlin"))).top, tester.getRect(find::byKey(key("city-de-munich"))).top);

  tester.tap(find::byKey(key("city-de-munich")));
  settle();
  ASSERT_EQ(host().picks.size(), 1u);
  EXPECT_EQ(host().picks[0].city, "munich");
  EXPECT_EQ(textOf("selected-city"), "Munich");
  EXPECT_TRUE(shown("city-choice")) << "stays open";

  // Another country from the host closes it.
  host().choose("fr", "paris");
  settle();
  // France has one city and could not show a city choice in any case. Only the return to Germany
  // tells whether the open state was dropped or merely hidden.
  host().choose("de", "berlin");
  settle();
  EXPECT_FALSE(shown("city-choice"));
  EXPECT_TRUE(shown("location-change"));
}

TEST_F(LocationPickerTest, SearchListsCitiesCountsThemAndResetsFromTheEmptyState) {
  show({.country = "fr", .city = "paris"});
  // The query matches the country's name and not a city's, and brings up both German cities. The
  // count is therefore of cities, 2, and not of countries.
  search("germ");
  EXPECT_TRUE(shown("location-result-de-munich"));
  EXPECT_TRUE(shown("location-result-de-berlin"));
  EXPECT_FALSE(shown("country-de"));
  EXPECT_TRUE(find::text("Found: 2").exists());
  EXPECT_TRUE(shown("location-search-clear"));

  tester.tap(find::byKey(key("location-result-de-munich")));
  settle();
  ASSERT_EQ(host().picks.size(), 1u);
  EXPECT_EQ(host().picks[0].city, "munich");
  // The pick rebuilds the picker with a new selection, which must not clear the search or bring
  // the country rows back.
  EXPECT_TRUE(shown("location-result-de-munich")) << "the query stays";

  search("poseidonis");
  EXPECT_TRUE(find::text("Nothing found").exists()) << "a city without a priced package is not found";

  search("zzz");
  EXPECT_TRUE(find::text("Nothing found").exists());
  EXPECT_TRUE(find::text("Found: 0").exists());
  tester.tap(find::text("Show all"));
  settle();
  EXPECT_TRUE(shown("country-de"));
  EXPECT_FALSE(shown("location-search-clear"));
  // The reset has to empty the field's own controller as well; otherwise the old query would stand
  // above the full list.
  EXPECT_EQ(tester.widget<ui::TextField>(find::byType<ui::TextField>()).props.controller->text(), "");
  EXPECT_FALSE(find::text("Found: 0").exists());

  // Only spaces: the country rows, yet the clear button.
  search("   ");
  // Two rules meet here: the list ignores a query of blanks, while the clear button depends on the
  // field holding any text at all.
  EXPECT_TRUE(shown("country-de"));
  EXPECT_TRUE(shown("location-search-clear"));
  EXPECT_FALSE(find::text("Found: 0").exists());
  tester.tap(find::byKey(key("location-search-clear")));
  settle();
  EXPECT_FALSE(shown("location-search-clear"));
}

TEST_F(LocationPickerTest, TheDividerShowsWhileTheListIsScrolledAndATypedQueryHidesIt) {
  // Thirty countries are more than the view can hold, so the list has something to scroll.
  auto countries = std::make_shared<const std::vector<VpnCountry>>(cat::large(30, 1));
  show({.countries = countries, .country = "ad", .city = "city ad a"});
  // Reads the opacity the widget was given as its target and not the value on screen, so the
  // checks need not wait for the fade. The lookup by type counts on this being the widget's only
  // use in the tree.
  auto dividerOpacity = [&] { return tester.widget<ui::AnimatedOpacity>(find::byType<ui::AnimatedOpacity>()).props.opacity; };
  EXPECT_EQ(dividerOpacity(), 0.0);
  tester.drag(find::byKey(key("country-at")), {0, -300});
  settle();
  EXPECT_EQ(dividerOpacity(), 1.0);
  // The list was dragged by 300 before, so 600 the other way surely reaches the top. pumpAndSettle
  // lets any leftover scroll motion end before the check.
  tester.drag(find::byType<ui::ListView>(), {0, 600});
  tester.pumpAndSettle();
  EXPECT_EQ(dividerOpacity(), 0.0) << "back at the top";
  tester.drag(find::byType<ui::ListView>(), {0, -300});
  settle();
  ASSERT_EQ(dividerOpacity(), 1.0);
  // Typed while the list is scrolled and the divider visible, as asserted just above, so the
  // change to 0 comes from the query and not from a scroll.
  search("c");
  EXPECT_EQ(dividerOpacity(), 0.0);
}

TEST_F(LocationPickerTest, TheBestLocationCardShowsTheKeptResult) {
  // onFindBest is empty here, and its presence alone decides whether the card is drawn.
  show({.country = "fr", .city = "paris"});
  EXPECT_FALSE(shown("find-best-location")) << "no action: no card";

  int opened = 0;
  show({.country = "fr", .city = "paris", .onFindBest = [&] { ++opened; }});
  EXPECT_TRUE(find::descendant(find::byKey(key("find-best-location")), find::text("Find the best location")).exists());
  EXPECT_TRUE(find::descendant(find::byKey(key("find-best-location")), find::text("Measure every location")).exists());
  tester.tap(find::byKey(key("find-best-location")));
  settle();
  EXPECT_EQ(opened, 1);

  const std::vector<VpnCountry> countries = catalogue();
  // The second German package is Berlin. Its 23,900 microseconds are 23.9 ms and the card says 23
  // ms: the fraction is cut off, not rounded.
  LocationLatency best{.country = countries[0], .package = countries[0].packages[1], .rtt = 23'900us};
  show({.country = "fr", .city = "paris", .onFindBest = [] {}, .bestResult = best});
  EXPECT_TRUE(find::descendant(find::byKey(key("find-best-location")), find::text("Your best location")).exists());
  EXPECT_TRUE(find::descendant(find::byKey(key("find-best-location")), find::text("Germany · Berlin · 23 ms")).exists());
}

TEST_F(LocationPickerTest, ArrowKeysMoveTheFocusOutOfTheSearchField) {
  // The action is given so that the card exists; without it nothing would stand above the field
  // for the up arrow to reach.
  show({.country = "fr", .city = "paris", .onFindBest = [] {}});
  ui::FocusManager& focus = tester.binding().service<ui::FocusManager>();
  tester.tap(find::byType<ui::TextField>());
  tester.pump();
  ui::FocusNode* field = focus.primaryFocus();
  ASSERT_NE(field, nullptr);

  // While an input method composes, the arrows stay in the field.
  tester.compose({.preeditText = "g"});
  // False means that no handler took the key, so the arrow is left to the input method, and the
  // focus must not move.
  EXPECT_FALSE(tester.sendKeyEvent(ui::LogicalKey::arrowDown));
  EXPECT_EQ(focus.primaryFocus(), field);
  // Ends the composition, after which the same arrow key is expected to leave the field.
  tester.compose({});

  EXPECT_TRUE(tester.sendKeyEvent(ui::LogicalKey::arrowDown));
  tester.pump();
  ui::FocusNode* below = focus.primaryFocus();
  ASSERT_NE(below, nullptr);
  ASSERT_NE(below, field);
  // France is the chosen country and so the pinned first row. The focused node is not looked up by
  // key; its rectangle is compared with the row's instead.
  const ui::Rect first = tester.getRect(find::byKey(key("country-fr")));
  ASSERT_TRUE(below->rect());
  EXPECT_TRUE(first.overlaps(*below->rect())) << "the first row has the focus";

  // Up from the field goes to the card above it.
  tester.tap(find::byType<ui::TextField>());
  tester.pump();
  EXPECT_TRUE(tester.sendKeyEvent(ui::LogicalKey::arrowUp));
  tester.pump();
  ASSERT_TRUE(focus.primaryFocus()->rect());
  EXPECT_TRUE(tester.getRect(find::byKey(key("find-best-location"))).overlaps(*focus.primaryFocus()->rect()));
}

// The latency refresh while the picker is open, with a probe that answers after 100 ms.
class LocationPickerRefreshTest : public LocationPickerTest {
 protected:
  // Each call makes one probe and a handle whose closing function counts. As a refresh asks for
  // one probe, made tells how many refreshes began and closed how many gave their probe back.
  LocationProbeFactory factory() {
    return [this] {
      ++made;
      auto probe = std::make_shared<testing::ScriptedProbe>(tester.executor());
      // Held here as well, so a test can still read what was asked after the refresh has let go of
      // the probe.
      probes.push_back(probe);
      return LocationProbeHandle{probe, [this] { ++closed; }};
    };
  }
  // Moves simulated time on, runs the work that became ready, then draws a frame so that the
  // labels show the new values.
  void runFor(time::Duration d) {
    tester.pump(d);
    tester.idle();
    tester.pump();
  }
  void lifecycle(ui::AppLifecycleState state) {
    tester.binding().handleAppLifecycleStateChanged(state);
    tester.idle();
  }

  int made = 0;
  int closed = 0;
  int refreshed = 0;
  std::vector<std::shared_ptr<testing::ScriptedProbe>> probes;
};

TEST_F(LocationPickerRefreshTest, OpeningMeasuresAndTheLabelsFollow) {
  show({.country = "fr", .city = "paris", .probeFactory = factory(), .onLatencyRefreshed = [this] { ++refreshed; }});
  // The refresh begins on opening, before any simulated time has passed.
  EXPECT_EQ(made, 1);
  runFor(1s);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(closed, 1) << "the probe is closed when its refresh ends";
  ASSERT_EQ(probes.size(), 1u);
  // muc-1, ber-1, par-1, mad-1 and atl-1 (seen, but without prices it is still measured).
  EXPECT_GE(probes[0]->asked.size(), 4u);
  // No answers are scripted in this test, so the 40 ms is what the scripted probe gives by itself.
  // Finding it in the row shows that the label follows the refresh without a rebuild from the
  // host.
  EXPECT_TRUE(find::descendant(find::byKey(key("country-fr")), find::text("40 ms")).exists());
  EXPECT_EQ(made, 1) << "nothing further is due";
}

TEST_F(LocationPickerRefreshTest, RequestsDuringARefreshMakeExactlyOneMore) {
  show({.country = "fr", .city = "paris", .probeFactory = factory()});
  EXPECT_EQ(made, 1);
  // Three requests while the first refresh runs: back from the background twice, a new list.
  lifecycle(ui::AppLifecycleState::inactive);
  lifecycle(ui::AppLifecycleState::resumed);
  lifecycle(ui::AppLifecycleState::inactive);
  lifecycle(ui::AppLifecycleState::resumed);
  host().replaceCountries(std::make_shared<const std::vector<VpnCountry>>(catalogue()));
  settle();
  // No time has passed since opening, so the first refresh is still waiting for its answers and
  // the requests can only be remembered.
  EXPECT_EQ(made, 1);
  runFor(1s);
  // The first refresh ended within this second and one more followed. The two returns and the new
  // list were merged into that single run, not queued as three.
  EXPECT_EQ(made, 2);
  // Gives the second refresh time to end; a request still kept after it would show up as a third
  // probe.
  runFor(1s);
  EXPECT_EQ(made, 2);
  EXPECT_EQ(closed, 2);
}

TEST_F(LocationPickerRefreshTest, NothingIsMeasuredInTheBackgroundAndOneRefreshRunsOnReturn) {
  // Twenty locations: eight are taken at once, the rest wait for a free worker.
  auto countries = std::make_shared<const std::vector<VpnCountry>>(cat::large(10, 2));
  show({.countries = countries, .country = "ad", .city = "city ad a", .probeFactory = factory()});
  ASSERT_EQ(made, 1);
  // Ten countries with two cities each make twenty locations, and eight of them are being asked
  // before any answer has come.
  ASSERT_EQ(probes[0]->asked.size(), 8u);
  lifecycle(ui::AppLifecycleState::inactive);
  runFor(1s);
  EXPECT_EQ(probes[0]->asked.size(), 8u) << "the keep-going test said no to the rest";
  EXPECT_EQ(made, 1);
  // A refresh cut short still has to close its probe.
  EXPECT_EQ(closed, 1);

  lifecycle(ui::AppLifecycleState::resumed);
  runFor(1s);
  EXPECT_EQ(made, 2) << "one refresh on the return";
  // Twenty locations less the eight already asked leave twelve: the answers that came in while the
  // picker was inactive were kept and are not measured again.
  EXPECT_EQ(probes[1]->asked.size(), 12u);
  runFor(1s);
  EXPECT_EQ(made, 2);
}

TEST_F(LocationPickerRefreshTest, OnlyANewListObjectAsksForARefresh) {
  show({.country = "fr", .city = "paris", .probeFactory = factory()});
  runFor(1s);
  ASSERT_EQ(made, 1);
  // The build hands over the same shared_ptr, so the picker sees no new list.
  host().rebuild();
  settle();
  runFor(1s);
  EXPECT_EQ(made, 1) << "the same list object";
  // The contents are equal but the pointer differs. The list is compared by identity, so a host
  // that makes a new list on each build would ask for a refresh each time.
  host().replaceCountries(std::make_shared<const std::vector<VpnCountry>>(catalogue()));
  settle();
  runFor(1s);
  EXPECT_EQ(made, 2) << "an equal list, but another object";
}

TEST_F(LocationPickerRefreshTest, ARefreshInFlightWhenThePickerClosesOnlyClosesItsProbe) {
  show({.country = "fr", .city = "paris", .probeFactory = factory(), .onLatencyRefreshed = [this] { ++refreshed; }});
  // The picker goes away while the probe's answers are still 100 ms off, so the refresh ends with
  // no picker left to report to.
  tester.pumpWidget(ui::SizedBox::create({}));
  runFor(1s);
  EXPECT_EQ(closed, 1);
  // The callback belongs to the page that showed the picker, so it must not be called once the
  // picker is gone.
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace korvel::app
