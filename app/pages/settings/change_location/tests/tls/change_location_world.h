#pragma once

// What the change-location page's tests over real TLS share: a catalogue they give the test
// backend, the page pushed onto a navigator in a widget tester, and a loop that runs the
// page's frames and the network together.
//
//   ChangeLocationWorld world(*server, executor);
//   world.open(ChangeLocationPage::create({}));
//   ASSERT_TRUE(world.settle([&] { return !world.page().loading; }));

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::change_location_testing {

namespace ui = toolkit::ui;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// One priced, placed package of a catalogue country.
inline json::Json package(const std::string& id, const std::string& cityId, const std::string& city,
                          const std::string& location, int ready = 5) {
  return json::Json{{"id", id},
                    {"city_id", cityId},
                    {"location", location},
                    {"ready", ready},
                    {"city_names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"names", json::Json::array({json::Json{{"lang", "en"}, {"name", city}}})},
                    {"pricing", json::Json::array({json::Json{{"id", "m1-" + id},
                                                              {"price", "5.00"},
                                                              {"currency", "USD"},
                                                              {"term", "1"},
                                                              {"period", "month"},
                                                              {"pricing_id", "p-" + id}}})}};
}

inline json::Json country(const std::string& id, const std::string& flag, const std::string& name,
                          json::Json packages, bool recommended = false, std::optional<std::string> defaultPackage = {}) {
  json::Json c{{"id", id},
               {"flag", flag},
               {"names", json::Json::array({json::Json{{"lang", "en"}, {"name", name}}})},
               {"packages", std::move(packages)}};
  if (recommended) c["recommended"] = true;
  if (defaultPackage) c["default_package_id"] = *defaultPackage;
  return c;
}

// Germany (recommended, Berlin by default), the Netherlands and France.
inline json::Json catalogue() {
  return json::Json::array(
      {country("nl", "NL", "Netherlands", json::Json::array({package("301", "ams", "Amsterdam", "ams-1")})),
       country("de", "DE", "Germany",
               json::Json::array({package("302", "fra", "Frankfurt", "fra-1"), package("303", "ber", "Berlin", "ber-1")}),
               true, "303"),
       country("fr", "FR", "France", json::Json::array({package("304", "par", "Paris", "par-1")}))});
}

inline std::shared_ptr<const toolkit::l10n::Localizations> pageTexts() {
  return widget_testing::texts({{"choose_location", "Choose location"},
                                {"select", "Select"},
                                {"change_location", "Change location"},
                                {"get_packages", "Load locations"},
                                {"please_wait_for_the_connection_data", "Loading the locations"}});
}

// The test drive's options, as its screens hand them to the page.
class FakeNopaySource final : public NopayLocationSource {
 public:
  std::vector<VpnCountry> countries() const override {
    std::vector<VpnCountry> out;
    for (const json::Json& c : catalogue()) out.push_back(VpnCountry::fromJson(c).value());
    return out;
  }
  std::optional<std::string> currentId() const override { return inUse; }
  bool canFindBest() const override { return false; }
  std::optional<std::string> hint(const toolkit::l10n::Localizations&) const override { return "2 switches left"; }
  toolkit::async::Task<bool> apply(std::string optionId, toolkit::ui::BuildContext&) override {
    applied.push_back(optionId);
    co_return true;
  }
  std::string failureMessage(const toolkit::l10n::Localizations&) const override { return "apply_failed"; }
  toolkit::async::Task<bool> openBestLocation(toolkit::ui::BuildContext&) override { co_return false; }
  toolkit::ui::WidgetPtr latencyLabel(const VpnCountry&, const VpnCity*) const override { return nullptr; }
  LocationProbeFactory probeFactory() const override { return {}; }

  std::optional<std::string> inUse;
  std::vector<std::string> applied;
};

class ChangeLocationWorld {
 public:
  ChangeLocationWorld() : _scope(tester.executor()) {
    tester.pumpWidget(widget_testing::app(ui::SizedBox::expand(), pageTexts(), navigatorKey));
  }
  // The pages' own work still waiting on the network resumes on this tester's loop: the world
  // runs that loop (and the network) until the work has ended before the loop goes.
  ~ChangeLocationWorld() {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    settle([&] {
      for (const Opened& opened : _opened) {
        if (!opened.page.expired() || (opened.prefetch && !opened.prefetch->isReady())) return false;
      }
      return true;
    });
  }
  ChangeLocationWorld(const ChangeLocationWorld&) = delete;
  ChangeLocationWorld& operator=(const ChangeLocationWorld&) = delete;

  // Pushes the page as its openers do and draws its first frame.
  void open(ui::WidgetPtr page) {
    closed = navigator().pushFor<bool>(MyNavigator::rightRoute(ChangeLocationPage::kRouteName, std::move(page)));
    tester.pump();
    if (isOpen()) _opened.push_back({this->page().weak_from_this(), this->page().slotsPrefetch});
  }
  ui::NavigatorState& navigator() { return *navigatorKey->currentState<ui::NavigatorState>(); }

  bool isOpen() { return ui::find::byType<ChangeLocationPage>().count() > 0; }
  ChangeLocationState& page() { return tester.state<ChangeLocationState>(ui::find::byType<ChangeLocationPage>()); }
  bool shows(const std::string& k) { return ui::find::byKey(key(k)).count() > 0; }

  // Runs frames and the network together until done (a safety bound, not a timing); then a
  // few frames so that a route settles.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
      tester.pump();
      tester.idle();
      if (done()) {
        for (int i = 0; i < 6; ++i) tester.pump(std::chrono::milliseconds(50));
        return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
  }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  toolkit::async::Future<std::optional<bool>> closed;

 private:
  struct Opened {
    std::weak_ptr<ui::StateBase> page;
    std::optional<toolkit::async::Future<SubscriptionSlots>> prefetch;
  };

  toolkit::async::Executor::Scope _scope;
  std::vector<Opened> _opened;
};

}  // namespace korvel::app::change_location_testing
