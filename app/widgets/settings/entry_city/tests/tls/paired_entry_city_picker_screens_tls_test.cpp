// Screenshots of the paired entry city picker as the program draws it, its state read from
// the local HTTPS backend over real TLS: on the automatic choice, on a city, and counting
// down a cooldown, in every look.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/entry_cities/entry_city_calls.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/settings/entry_city/paired_entry_city_picker.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "testing/backend/service_api/entry_city_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::EntryCityRoutes;
using screen_testing::AppScreen;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class PairedEntryCityPickerScreensTlsTest : public app::testing::SignedInTlsTest {
 protected:
  // The backend's time stands still: a cooldown it reports is the whole wait.
  void configure(korvel::testing::backend::BackendSettings& settings) override { settings.clock = &backendClock; }

  EntryCityRoutes& routes() { return server->serviceApi().module<EntryCityRoutes>(); }

  ActiveServicePtr service(const std::string& id) {
    DataOrFailure<ActiveServiceList> list = wait(getActiveServices({.includeFree = false}));
    EXPECT_TRUE(list.isSuccess()) << list.message().value_or("");
    for (const ActiveServicePtr& s : list.data().value_or(ActiveServiceList{})) {
      if (s->id() == id) return s;
    }
    ADD_FAILURE() << "no " << id;
    return nullptr;
  }

  void change(const std::string& id, const std::string& city) {
    DataOrFailure<ChangeEntryCityResult> changed = wait(changeServiceEntryCity({.serviceId = id, .city = city}));
    ASSERT_TRUE(changed.isSuccess()) << changed.message().value_or("");
  }

  // The picker of the service in the look, drawn once its state is in.
  void shoot(const screen_testing::ScreenLook& look, const ActiveServicePtr& s, const std::string& name,
             const std::function<bool()>& ready) {
    AppScreen screen(look, {400, 260});
    screen.showBare(ui::SnackBarMessenger::create(
        {.child = ui::Align::create(
             {.alignment = ui::Alignment::topCenter,
              .child = ui::Padding::create(
                  {.padding = ui::EdgeInsets::all(20),
                   .child = PairedEntryCityPicker::create({.key = key(PairedEntryCityPicker::kKey), .service = s})})})}));
    ASSERT_TRUE(pumpUntil(ready, std::chrono::seconds(30), [&] {
      screen.tester().pump();
      screen.tester().idle();
    }));
    screen.tester().pump(std::chrono::milliseconds(16));
    screen.screenshot(name);
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }

  time::VirtualClock backendClock;
};

TEST_F(PairedEntryCityPickerScreensTlsTest, AutomaticACityAndCountingDown) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  routes().setCooldown(std::chrono::seconds(0));
  const ActiveServicePtr automatic = service("1001");
  const ActiveServicePtr city = service("1002");
  const ActiveServicePtr waiting = service("1003");
  change("1002", "led");
  const auto chip = [](const std::string& mode) { return find::byKey(key(PairedEntryCityPicker::kChipKeyPrefix + mode)); };
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    shoot(look, automatic, "entry_city_picker_auto", [&] { return chip("auto").count() > 0; });
    shoot(look, city, "entry_city_picker_city", [&] { return chip("led").count() > 0; });
  }
  // The wait the backend asks after a change applies from now on.
  routes().setCooldown(std::chrono::seconds(600));
  change("1003", "ovb");
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    shoot(look, waiting, "entry_city_picker_cooldown",
          [&] { return find::byKey(key(PairedEntryCityPicker::kCooldownKey)).count() > 0; });
  }
}

}  // namespace
}  // namespace korvel::app
