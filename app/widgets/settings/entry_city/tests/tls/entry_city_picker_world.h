#pragma once

// What the entry-city picker's tests over real TLS share: the controller's fixture (the fake
// runner channels carry a real tunnel), the backend on the tester's virtual clock so that its
// cooldowns and the picker's countdown move together, and the picker shown under a snack
// bar messenger in a widget tester whose loop runs with the network.
//
//   class MyTest : public entry_city_testing::EntryCityPickerTlsTest {};
//   TEST_F(MyTest, ...) { open(serviceOf("1003")); ASSERT_TRUE(settle([&] { return shows(chip("led")); })); }

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_tls_test.h"
#include "app/widgets/settings/entry_city/paired_entry_city_picker.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::entry_city_testing {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::EntryCityRoutes;

inline ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
inline ui::KeyRef chip(const std::string& mode) { return key(PairedEntryCityPicker::kChipKeyPrefix + mode); }

inline std::shared_ptr<const toolkit::l10n::Localizations> pickerTexts() {
  return widget_testing::texts({{"entry_city_server_title", "Entry server city"},
                                {"entry_city_auto", "Auto"},
                                {"entry_city_mow", "Moscow"},
                                {"entry_city_led", "St Petersburg"},
                                {"entry_city_ovb", "Novosibirsk"},
                                {"entry_city_cooldown", "Again in {}"},
                                {"entry_city_updated", "Entry city updated"},
                                {"unexpected_error", "Something went wrong"}});
}

class EntryCityPickerTlsTest : public testing::ControllerTlsTest {
 protected:
  void configure(korvel::testing::backend::BackendSettings& settings) override {
    if (backendOnVirtualTime) settings.clock = &clock;
  }

  void SetUp() override {
    ControllerTlsTest::SetUp();
    if (!active) return;
    tester = std::make_unique<ui::WidgetTester>(clock, ui::WidgetTesterOptions{.size = {400, 400}});
    // No wait between changes unless a test sets one.
    routes().setCooldown(std::chrono::seconds(0));
  }
  void TearDown() override {
    if (tester) {
      if (loop) {
        tester->pumpWidget(ui::SizedBox::create({}));
        // Calls still on the network end before the picker's loop goes.
        MyAPI::_http().close(true);
        tester->idle();
        loop.reset();
      }
      tester.reset();
    }
    ControllerTlsTest::TearDown();
  }

  EntryCityRoutes& routes() { return server->serviceApi().module<EntryCityRoutes>(); }

  // The service's tunnel of the kind runs; the runner's records start afresh. Before open().
  void running(const ActiveServicePtr& service, VPNProtocolType kind) {
    ASSERT_TRUE(service);
    ASSERT_TRUE(wait(MyVPN::connectService(service, kind, std::nullopt, true)));
    runner.vpn.clearCalls();
    runner.hold.clearCalls();
  }

  // Shows the picker for the service (again: the page handing in a service) and draws it.
  void open(const ActiveServicePtr& service, bool isRuAutoPairEntry = false) {
    if (!loop) loop.emplace(tester->executor());
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = pickerTexts(),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Align::create(
                  {.alignment = ui::Alignment::topCenter,
                   .child = ui::Padding::create(
                       {.padding = ui::EdgeInsets::all(16),
                        .child = PairedEntryCityPicker::create({.key = key(PairedEntryCityPicker::kKey),
                                                                .service = service,
                                                                .isRuAutoPairEntry = isRuAutoPairEntry})})})})}));
  }

  // Runs the picker's frames (without moving virtual time) and the network until done; the
  // limit is a safety bound, not a timing.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return pumpUntil(done, limit, [&] {
      tester->pump();
      tester->idle();
    });
  }

  // Until the running tunnel has been replaced: frames without moving virtual time while the
  // calls before the stop are on the network, then a frame at a time (the controller's own
  // short waits between the stop and the new start).
  bool reconnected(const std::string& serviceId) {
    return pumpUntil(
        // Its end: the new tunnel runs and the runner's reconnect hold is let go.
        [&] {
          return runner.vpn.callCount("wireguardConnect") == 1u && MyVPN::state().activeServiceId == serviceId &&
                 runner.hold.callCount("arm") == runner.hold.callCount("release");
        },
        std::chrono::seconds(30), [&] {
          const bool stopped = runner.vpn.callCount("wireguardDisconnect") > 0;
          tester->pump(stopped ? std::chrono::milliseconds(16) : std::chrono::milliseconds(0));
          tester->idle();
        });
  }

  // Moves virtual time by whole seconds, a frame each.
  void passSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) tester->pump(std::chrono::seconds(1));
  }

  bool shows(const ui::KeyRef& k) { return find::byKey(k).count() > 0; }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }
  const ui::ChoiceChip& chipWidget(const std::string& mode) { return tester->widget<ui::ChoiceChip>(find::byKey(chip(mode))); }
  bool selected(const std::string& mode) { return chipWidget(mode).props.selected; }
  bool tappable(const std::string& mode) { return static_cast<bool>(chipWidget(mode).props.onSelected); }
  bool noChipTappable() {
    for (const char* mode : {"auto", "mow", "led", "ovb"}) {
      if (tappable(mode)) return false;
    }
    return true;
  }
  // The backend's record of the service: its "current_city" and "selected_mode".
  json::Json record(const std::string& id) {
    auto& state = server->serviceApi().state();
    auto lock = korvel::testing::backend::lockState(state);
    const json::Json& mine = state.module(lock, "entry_cities");
    return mine.contains(id) ? mine[id] : json::Json::object();
  }

  // The backend's times follow the tester's clock (its cooldowns run with the countdown).
  bool backendOnVirtualTime = true;
  time::VirtualClock clock;
  std::unique_ptr<ui::WidgetTester> tester;
  std::optional<toolkit::async::Executor::Scope> loop;
};

}  // namespace korvel::app::entry_city_testing
