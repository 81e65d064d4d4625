#pragma once

// What the relay routing rules page's tests share: the page pushed onto a navigator in a
// widget tester as the assistant and its openers push it, under a small table of texts, and a
// loop that runs the page's frames and the network together; plus the rule records the test
// backend stores.
//
//   SplitTunnelingPageWorld world;
//   world.open();
//   ASSERT_TRUE(world.settle([&] { return world.loaded(); }));
//   world.tap(SplitTunnelingPage::kAddRuleKey);

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/pages/settings/split_tunneling/split_tunneling_page.h"
#include "app/pages/settings/split_tunneling/state/split_tunneling_state.h"
#include "app/services/api/my_api.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app::split_tunneling_testing {

namespace ui = toolkit::ui;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// A stored rule of the test backend.
inline json::Json storedRule(const std::string& id, const std::string& serviceId, const std::string& target,
                             const std::string& destination, const std::string& exit = "",
                             const std::string& targetType = "domain") {
  json::Json rule{{"id", id},
                  {"service_id", serviceId},
                  {"target", target},
                  {"target_type", targetType},
                  {"action", destination == "relay" ? "relay" : "direct"},
                  {"destination_type", destination}};
  if (!exit.empty()) rule["destination_service_id"] = exit;
  return rule;
}

// The texts the tests look for.
inline std::shared_ptr<const toolkit::l10n::Localizations> pageTexts() {
  return widget_testing::texts({{"split_tunnel_direct", "Direct"},
                                {"split_tunnel_rule_saved", "Rule saved"},
                                {"split_tunnel_preset_applied", "Preset applied"},
                                {"split_tunnel_preset_applied_with_skips", "Preset applied, {count} skipped"},
                                {"split_tunnel_connected", "Connected with rules"},
                                {"split_tunnel_connect_failed", "Connect failed"},
                                {"split_tunnel_exclusions_unavailable", "Needs {protocols}"},
                                {"split_tunnel_empty_state", "No rules"},
                                {"relay_rule_error_invalid", "Invalid!"},
                                {"split_tunnel_preset_relay_conflict_body", "Overwrite {target}?"},
                                {"split_shared_title", "Shared split"}});
}

// Runs the tester's frames and the network together until done (a safety bound, not a
// timing); virtual time moves a frame at a time; then a few frames so that a route settles.
inline bool settleTester(ui::WidgetTester& tester, const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    tester.pump(std::chrono::milliseconds(16));
    tester.idle();
    if (done()) {
      for (int i = 0; i < 6; ++i) tester.pump(std::chrono::milliseconds(50));
      return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
}

class SplitTunnelingPageWorld {
 public:
  // The navigator carries `key` (the app's root navigator key, for an opener that finds the
  // root navigator by it).
  explicit SplitTunnelingPageWorld(ui::GlobalKeyRef key = ui::GlobalKey::make("navigator"))
      : navigatorKey(std::move(key)), _scope(tester.executor()) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = pageTexts(),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create(
                  {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
  }
  // Requests still in flight end with the network before the loop goes.
  ~SplitTunnelingPageWorld() {
    tester.pumpWidget(ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    settle([] { return false; }, std::chrono::milliseconds(300));
    tester.idle();
  }
  SplitTunnelingPageWorld(const SplitTunnelingPageWorld&) = delete;
  SplitTunnelingPageWorld& operator=(const SplitTunnelingPageWorld&) = delete;

  // Pushes the page as its openers do and waits for its first load.
  bool open(SplitTunnelingPageProps props = {}) {
    ui::NavigatorState& nav = *navigatorKey->currentState<ui::NavigatorState>();
    nav.push(MyNavigator::rightRoute(SplitTunnelingPage::kRouteName, SplitTunnelingPage::create(std::move(props))))
        .ignore();
    return settle([&] { return isOpen() && !page().loading; });
  }

  // Closes the page and waits until it is gone (the world stays for the next page).
  bool close() {
    navigatorKey->currentState<ui::NavigatorState>()->pop();
    return settle([&] { return !isOpen(); });
  }
  bool isOpen() { return ui::find::byType<SplitTunnelingPage>().count() > 0; }
  SplitTunnelingPageState& page() { return tester.state<SplitTunnelingPageState>(ui::find::byType<SplitTunnelingPage>()); }
  bool shows(const std::string& k) { return ui::find::byKey(key(k)).count() > 0; }
  bool showsText(const std::string& text) { return ui::find::text(text, true).count() > 0; }
  // Taps the control of the key and lets the frames run.
  void tap(const std::string& k) {
    tester.tap(ui::find::byKey(key(k)));
    tester.pump(std::chrono::milliseconds(16));
    settle([] { return true; });
  }
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return settleTester(tester, done, limit);
  }
  // Until done holds and no load of the page runs.
  bool settleLoaded(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return settle([&] { return isOpen() && !page().loading && done(); }, limit);
  }
  // Runs the loop until the future is ready.
  template <class T>
  bool settleFuture(const toolkit::async::Future<T>& f) {
    return settle([&] { return f.isReady(); });
  }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {420, 1800}}};
  ui::GlobalKeyRef navigatorKey;

 private:
  toolkit::async::Executor::Scope _scope;
};

}  // namespace korvel::app::split_tunneling_testing
