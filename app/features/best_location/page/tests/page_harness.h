#pragma once

// What every best-location page test needs, whichever page it opens (the app's page or the
// test drive's): the stores the page measures into emptied around the test and the vantage
// answering as one fixed network, a navigator with a home route shown under the test's texts
// (or however `showRoot` shows it), virtual time settled the way the page's animations need,
// and finding and tapping by key. A page's own fixture derives from it and adds its page.
//
//   class MyFixture : public PageHarness { ... };
//   showHome(); MyNavigator::pushToRight<bool>(home(), ...); settle();
//   tapKey("start"); runToEnd([&] { return controller->running(); });

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/services/locations/rtt_vantage.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::page_testing {

namespace ui = toolkit::ui;
namespace async = toolkit::async;
using namespace std::chrono_literals;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

inline VpnCountry country(std::string id, std::string name, std::vector<VpnPackage> packages, bool client = false) {
  VpnCountry c;
  c.id = id;
  c.flag = id;
  c.clientCountry = client;
  c.names = {{.lang = "en", .name = std::move(name)}};
  c.packages = std::move(packages);
  return c;
}

// The network the latency vantage sees during the test.
struct HarnessNetwork {
  std::string fingerprint;
  bool controllerConnected = false;
};

class PageHarness {
 public:
  PageHarness(ui::WidgetTester& tester, std::shared_ptr<const toolkit::l10n::Localizations> texts,
              HarnessNetwork network)
      : _tester(tester), _texts(std::move(texts)) {
    Preferences::setStorage(nullptr);
    LocationRttCache::reset();
    RttVantage::setSources(
        {.fingerprint = [fingerprint = network.fingerprint] {
           return async::makeReadyFuture(std::optional<std::string>(fingerprint));
         },
         .controllerConnected = [connected = network.controllerConnected] { return connected; },
         .interfaceNames = [] { return async::makeReadyFuture(std::vector<std::string>{"eth0"}); }});
  }
  ~PageHarness() {
    clearScreen();
    _tester.idle();
    RttVantage::setSources({});
    LocationRttCache::reset();
    Preferences::setStorage(nullptr);
  }
  PageHarness(const PageHarness&) = delete;
  PageHarness& operator=(const PageHarness&) = delete;

  // Takes the page off the screen (once; a fixture that must end its page's work after the
  // page is gone calls it first).
  void clearScreen() {
    if (_cleared) return;
    _cleared = true;
    _tester.pumpWidget(ui::SizedBox::create({}));
  }

  // The navigator with only its home route, shown.
  void showHome() {
    ui::WidgetPtr root = ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}});
    if (showRoot) {
      showRoot(root);
    } else {
      _tester.pumpWidget(ui::Localizations::create({.localizations = _texts, .child = root}));
    }
  }
  ui::BuildContext& home() { return *navigatorKey->currentContext(); }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }

  // Lets animations of up to 600 ms end (spinners never settle, so no pumpAndSettle).
  void settle() {
    _tester.idle();
    for (int i = 0; i < 6; ++i) _tester.pump(100ms);
  }
  // Runs virtual time while a measuring run goes on (at most a minute), then settles. A run
  // over the real probes also waits on real work (the HTTP client reads the trust roots on a
  // worker before its first connection), so each round gives that a moment to report.
  template <class Running>
  void runToEnd(Running running) {
    for (int i = 0; i < 600 && running(); ++i) {
      _tester.pump(100ms);
      if (running()) _tester.executor().pumpIo(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(running()) << "the run did not end";
    settle();
  }
  // Pumps until the condition holds (at most a minute of virtual time).
  template <class F>
  void pumpUntil(F condition) {
    for (int i = 0; i < 600 && !condition(); ++i) _tester.pump(100ms);
    ASSERT_TRUE(condition());
  }

  bool shows(const std::string& name) const { return !_tester.elements(ui::find::byKey(key(name))).empty(); }
  bool showsText(const std::string& text) const { return !_tester.elements(ui::find::text(text)).empty(); }
  void tapKey(const std::string& name) {
    ASSERT_TRUE(shows(name)) << name;
    _tester.tap(ui::find::byKey(key(name)));
    _tester.pump();
    _tester.pump(400ms);
  }

  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  // Shows the navigator some other way (under the app's theme and shipped texts); unset: under
  // the fixture's texts.
  std::function<void(ui::WidgetPtr)> showRoot;

 protected:
  ui::WidgetTester& _tester;
  std::shared_ptr<const toolkit::l10n::Localizations> _texts;

 private:
  bool _cleared = false;
};

}  // namespace korvel::app::page_testing
