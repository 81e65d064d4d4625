#pragma once

// What the server settings page's tests share: an engine whose view the test sets and whose
// setting changes wait until the test answers them, a running flow A test drive's view with
// every card shown, and the page pushed from a home route (under the snack bar messenger, as
// the app shows it) through the sheet fixture's navigator, texts and taps on virtual time.
//
//   SettingsPageFixture p(tester, texts);
//   p.open();
//   p.tapSwitch(NopayLocalDirectCard::kSwitchKey);
//   p.engine->answer(false);  p.f.settle();
//   EXPECT_TRUE(p.f.showsText("Could not change the location. Please try again."));

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/settings/nopay_server_settings_page.h"
#include "app/features/nopay/settings/server_settings/nopay_ipv6_card.h"
#include "app/features/nopay/snackbars/nopay_snackbars.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app::nopay_settings_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;
using engine_testing::Event;
using nopay_sheet_testing::key;
using nopay_sheet_testing::SheetFixture;

enum class Setting { localDirect, ipv6, pair };

inline const char* nameOf(Setting s) {
  switch (s) {
    case Setting::localDirect: return "localDirect";
    case Setting::ipv6: return "ipv6";
    case Setting::pair: return "pair";
  }
  return "?";
}

// Each setting change is kept with its completer until the test answers it.
class SettingsEngine final : public engine_testing::ScriptedNopayEngine {
 public:
  explicit SettingsEngine(async::Executor& loop) : _loop(loop) {}

  struct Call {
    Setting setting;
    bool on;
    async::Completer<bool> answer;
  };

  async::Future<bool> setLocalDirect(bool on) override { return ask(Setting::localDirect, on); }
  async::Future<bool> setIpv6(bool on) override { return ask(Setting::ipv6, on); }
  async::Future<bool> setPairEntry(bool on) override { return ask(Setting::pair, on); }

  // Answers the oldest call still waiting.
  void answer(bool ok) {
    for (Call& call : calls) {
      if (!call.answer.isCompleted()) {
        call.answer.complete(ok);
        return;
      }
    }
    ADD_FAILURE() << "no setting change is waiting";
  }
  std::vector<std::pair<Setting, bool>> asked() const {
    std::vector<std::pair<Setting, bool>> all;
    for (const Call& call : calls) all.emplace_back(call.setting, call.on);
    return all;
  }

  std::vector<Call> calls;

 private:
  async::Future<bool> ask(Setting setting, bool on) {
    calls.push_back({setting, on, async::Completer<bool>(_loop)});
    return calls.back().answer.future();
  }
  async::Executor& _loop;
};

// A running flow A test drive from Russia on a single Frankfurt exit: local direct off, a
// pair through Finland offered, IPv6 available and off, two switches left.
inline NopayHomeView runningView() {
  NopayHomeView v;
  v.stage = NopayHomeStage::running;
  v.look = NopayTunnelLook::connected;
  v.exit = NopayPlace{.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
  v.endsAt = time::WallTime{std::chrono::seconds(1'767'225'600 + 14 * 3600 + 35 * 60)};
  v.homeCountryName = "Russia";
  v.homeCountryCode = "RU";
  v.pairSwitch = NopayPairSwitchView{.entryCountry = "FI", .entryCountryName = "Finland", .home = false};
  v.ipv6 = NopayIpv6State{.available = true, .enabled = false};
  v.switchesLeft = 2;
  v.remainingSeconds = 420;
  return v;
}

class SettingsPageFixture {
 public:
  SettingsPageFixture(ui::WidgetTester& tester, std::shared_ptr<const toolkit::l10n::Localizations> texts)
      : f(tester, texts), _tester(tester), _texts(std::move(texts)) {
    engine = std::make_shared<SettingsEngine>(tester.executor());
    engine->shown = runningView();
    // The change-location page measures nothing outside this test.
    LocationRttCache::reset();
    RttVantage::setSources({.fingerprint = [] { return async::makeReadyFuture(std::optional<std::string>()); },
                            .controllerConnected = [] { return false; },
                            .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>()); }});
    f.showRoot = [this](ui::WidgetPtr root) {
      if (showRoot) {
        showRoot(ui::SnackBarMessenger::create({.child = std::move(root)}));
      } else {
        _tester.pumpWidget(ui::Localizations::create(
            {.localizations = _texts, .child = ui::SnackBarMessenger::create({.child = std::move(root)})}));
      }
    };
  }
  ~SettingsPageFixture() {
    _tester.pumpWidget(ui::SizedBox::create({}));
    _tester.idle();
    RttVantage::setSources({});
    LocationRttCache::reset();
  }
  SettingsPageFixture(const SettingsPageFixture&) = delete;
  SettingsPageFixture& operator=(const SettingsPageFixture&) = delete;

  // The home route, then the page pushed from it as flow A pushes it.
  void open() {
    f.showHome();
    closed = showNopayServerSettingsPage(f.home(), engine).future();
    f.settle();
  }
  // A new view, told to the page as the engine tells a change.
  void show(NopayHomeView view) {
    engine->show(std::move(view));
    f.settle();
  }
  template <class Change>
  void change(Change change) {
    NopayHomeView view = engine->shown;
    change(view);
    show(std::move(view));
  }

  bool pageShown() const { return f.shows(NopayServerSettingsPage::kKey); }
  std::string topRoute() {
    ui::NavigatorState* nav = f.navigatorKey->currentState<ui::NavigatorState>();
    return nav && nav->currentRoute() ? nav->currentRoute()->settings().name : "";
  }
  detail::NopayServerSettingsPageState& state() {
    return _tester.state<detail::NopayServerSettingsPageState>(ui::find::byType<NopayServerSettingsPage>());
  }

  // The switch under a card's switch key, or the IPv6 tile's.
  ui::Finder switchFinder(const std::string& name) {
    if (name == NopayIpv6Card::kTileKey) return ui::find::descendant(ui::find::byKey(key(name)), ui::find::byType<ui::Switch>());
    return ui::find::byKey(key(name));
  }
  bool hasSwitch(const std::string& name) { return !_tester.elements(switchFinder(name)).empty(); }
  const ui::Switch& switchOf(const std::string& name) { return _tester.widget<ui::Switch>(switchFinder(name)); }
  bool switchOn(const std::string& name) { return switchOf(name).props.value; }
  bool switchChangeable(const std::string& name) { return static_cast<bool>(switchOf(name).props.onChanged); }
  void tapSwitch(const std::string& name) {
    ASSERT_TRUE(hasSwitch(name)) << name;
    _tester.tap(switchFinder(name));
    f.settle();
  }
  bool ipv6Spinning() {
    return !_tester
                .elements(ui::find::descendant(ui::find::byKey(key(NopayIpv6Card::kTileKey)),
                                               ui::find::byType<ui::CircularProgressIndicator>()))
                .empty();
  }
  // The failure's snack bar with this text is up.
  bool snackSays(const std::string& text) {
    return !_tester
                .elements(ui::find::descendant(
                    ui::find::byKey(key(std::string(NopaySnackbars::kKeyPrefix) + NopayServerSettingsPage::kFailedSnack)),
                    ui::find::text(text)))
                .empty();
  }
  bool snackUp() {
    return !_tester
                .elements(ui::find::byKey(
                    key(std::string(NopaySnackbars::kKeyPrefix) + NopayServerSettingsPage::kFailedSnack)))
                .empty();
  }
  // Lets a shown snack bar run out.
  void snackGone() {
    _tester.pump(5s);
    f.settle();
  }

  SheetFixture f;
  std::shared_ptr<SettingsEngine> engine;
  async::Future<void> closed;
  // Shows the messenger-wrapped root in the program's look (screenshots); empty: the test's texts.
  std::function<void(ui::WidgetPtr)> showRoot;

 private:
  ui::WidgetTester& _tester;
  std::shared_ptr<const toolkit::l10n::Localizations> _texts;
};

}  // namespace korvel::app::nopay_settings_testing
