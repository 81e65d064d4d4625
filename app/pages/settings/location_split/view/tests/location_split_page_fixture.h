#pragma once

// The location split page on a widget tester, as the program shows it (the shipped texts, the
// app's theme, a navigator), over a configuration, a catalogue and services given as JSON, with
// the device's preferences in memory. Signed out: the page's origin stays current until the
// test starts a new sign-in.
//
//   LocationSplitPageFixture page({.config = R"({"entry_service_id":"101","others":"101"})"});
//   page.tap(find::byKey(keyed("split-ru-direct-preset-card")));
//   EXPECT_EQ(page.state().c.rules.size(), 1u);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/settings/location_split/location_split_page.h"
#include "app/pages/settings/location_split/state/location_split_state.h"
#include "app/services/api/my_api.h"
#include "app/services/preferences/memory_preferences_storage.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/reader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_position.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"

namespace korvel::app::location_split_testing {

namespace ui = toolkit::ui;
namespace find = ui::find;

inline ui::KeyRef keyed(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline ActiveServicePtr serviceOf(const std::string& text) { return ActiveService::fromJson(json::parse(text).value()); }

// The account of most tests: an owned service abroad, an owned one in Russia, another owned
// one abroad and a shared seat.
inline ActiveServiceList standardServices() {
  return {serviceOf(R"({"id":"101","location":"Amsterdam, NL","flag":"nl"})"),
          serviceOf(R"({"id":"102","location":"Moscow, RU","flag":"ru"})"),
          serviceOf(R"({"id":"103","location":"Berlin, DE","flag":"de"})"),
          serviceOf(R"({"id":"104","location":"Paris, FR","flag":"fr","access":"guest"})")};
}

inline LocationSplitConfig configOf(const std::string& text) {
  return LocationSplitConfig::fromJson(json::parse(text).value());
}

inline TrafficPreset presetOf(const std::string& text) { return TrafficPreset::fromJson(json::parse(text).value()); }

struct PageSetup {
  std::string config = R"({"entry_service_id":"101","others":"101","rules":[]})";
  std::string savedEntryServiceId = "101";
  ActiveServiceList services = standardServices();
  std::vector<TrafficPreset> presetLibrary;
  std::optional<std::string> settingsServiceId;
  std::string language = "en";
  double devicePixelRatio = 1;
  ui::Size size{420, 800};
};

class LocationSplitPageFixture {
 public:
  explicit LocationSplitPageFixture(PageSetup setup = {})
      : _storage(std::make_shared<MemoryPreferencesStorage>()),
        _screen(std::make_unique<screen_testing::AppScreen>(
            screen_testing::ScreenLook{setup.language, setup.devicePixelRatio}, setup.size)) {
    MyAPI::accessToken.reset();
    Preferences::setStorage(_storage);
    _screen->show(LocationSplitPage::create({.settingsServiceId = setup.settingsServiceId,
                                             .config = configOf(setup.config),
                                             .savedEntryServiceId = setup.savedEntryServiceId,
                                             .services = setup.services,
                                             .presetLibrary = setup.presetLibrary}));
    settle();
  }
  ~LocationSplitPageFixture() { Preferences::setStorage(nullptr); }

  screen_testing::AppScreen& screen() { return *_screen; }
  ui::WidgetTester& tester() { return _screen->tester(); }
  LocationSplitPageState& state() { return tester().state<LocationSplitPageState>(find::byType<LocationSplitPage>()); }
  const std::shared_ptr<MemoryPreferencesStorage>& storage() const { return _storage; }

  void settle() { tester().pumpAndSettle(); }
  // The device's preferences, once loaded.
  std::shared_ptr<Preferences> prefs() {
    toolkit::async::Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    tester().idle();
    return loading.value();
  }
  bool exists(const std::string& key) { return !tester().elements(find::byKey(keyed(key))).empty(); }
  // Brings the control into view, taps it and lets the page settle.
  void tap(const std::string& key) {
    ensureVisible(key);
    tester().tap(find::byKey(keyed(key)));
    settle();
  }
  void ensureVisible(const std::string& key) {
    const ui::Finder scroll = find::byKey(keyed("location-split-scroll"));
    if (tester().elements(find::descendant(scroll, find::byKey(keyed(key)))).empty()) return;
    ui::ScrollPosition& position =
        tester().state<ui::ScrollableState>(find::descendant(scroll, find::byType<ui::Scrollable>())).position();
    const ui::Rect view = tester().getRect(scroll);
    const ui::Rect target = tester().getRect(find::byKey(keyed(key)));
    if (target.top >= view.top && target.bottom <= view.bottom) return;
    const double wanted = position.pixels() + (target.top - view.top) - 24;
    position.jumpTo(std::clamp(wanted, 0.0, position.maxScrollExtent()));
    tester().pump();
  }
  // Scrolls the page's body to `pixels` from its top (clamped).
  void scrollTo(double pixels) {
    const ui::Finder scroll = find::byKey(keyed("location-split-scroll"));
    ui::ScrollPosition& position =
        tester().state<ui::ScrollableState>(find::descendant(scroll, find::byType<ui::Scrollable>())).position();
    position.jumpTo(std::clamp(pixels, 0.0, position.maxScrollExtent()));
    tester().pump();
  }
  void tap(const ui::KeyRef& key) {
    tester().tap(find::byKey(key));
    settle();
  }
  // Opens a destination field's picker and picks the row of the value.
  void pick(const std::string& fieldKey, const std::string& value) {
    tap(fieldKey);
    tap("split-destination-row-" + value);
  }

 private:
  std::shared_ptr<MemoryPreferencesStorage> _storage;
  std::unique_ptr<screen_testing::AppScreen> _screen;
};

}  // namespace korvel::app::location_split_testing
