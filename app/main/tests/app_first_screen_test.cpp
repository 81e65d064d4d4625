#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main/app_main.h"
#include "app/main/gate/startup_recovery_screen.h"
#include "app/main/app_first_screen.h"
#include "app/main/root/my_app.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;
namespace async = toolkit::async;

// The entry's start-up steps, the gate and the application root together: a session
// restore that hangs holds the splash, the gate's reports reach the entry's error record,
// and the root's home screen shows once the steps are done.
class AppFirstScreenTest : public ::testing::Test {
 protected:
  AppFirstScreenTest() {
    // No artwork here: the splash shows its base colour.
    tester.binding().setService(std::make_shared<ImageServices>(
        tester.binding(), std::make_shared<const AssetBundle>(std::filesystem::temp_directory_path() / "no-assets")));
  }

  log::ScopedLogCapture logs;
  WidgetTester tester;
  async::Executor::Scope scope{tester.executor()};
};

TEST_F(AppFirstScreenTest, AHangingSessionRestoreIsReportedAsStuckAndTheHomeScreenFollows) {
  async::Completer<void> restore;
  std::vector<std::string> errors;
  StartupSteps steps;
  steps.restoreSession = [&] { return restore.future(); };
  steps.appError = [&](const std::string& text, const std::string&) { errors.push_back(text); };
  std::shared_ptr<AppMain> main = AppMain::create(std::move(steps));
  main->main({"--korvel-login"}).ignore();
  tester.idle();

  MyAppServices services;
  services.home = [](BuildContext&) {
    return ColoredBox::create({.key = ValueKey<std::string>::make("home"), .child = SizedBox::expand()});
  };
  const auto gate = appFirstScreen(main, services);

  // The gate is shown a little later than the entry, so its timeout is measured from then.
  tester.pump(1s);
  tester.pumpWidget(gate);
  tester.executor().advance(4s);
  EXPECT_EQ(find::byType<MyApp>().count(), 0u) << "the restore's bound holds the splash";
  tester.pump();
  EXPECT_EQ(find::byType<MyApp>().count(), 1u);
  EXPECT_EQ(find::byKey(ValueKey<std::string>::make("home")).count(), 1u);
  EXPECT_TRUE(errors.empty()) << "no gate report for a start within 18 s";
  EXPECT_EQ(main->currentStep(), AppMain::kDoneStep);
}

TEST_F(AppFirstScreenTest, TheGatesReportsCarryTheEntrysCurrentStep) {
  std::vector<std::string> errors;
  StartupSteps steps;
  // A step the bound lets go after 4 s: the start-up takes more than 18 s in all.
  std::vector<std::shared_ptr<async::Completer<void>>> hanging;
  auto hang = [&] {
    hanging.push_back(std::make_shared<async::Completer<void>>());
    return hanging.back()->future();
  };
  steps.restoreSession = hang;
  steps.loadVpnConnectionHistory = hang;
  steps.syncKillSwitchFromNative = hang;
  steps.applyCliControlPreference = hang;
  steps.initNotifications = [&](StartupSteps::Notification, StartupSteps::TapReady) { return hang(); };
  steps.appError = [&](const std::string& text, const std::string&) { errors.push_back(text); };
  std::shared_ptr<AppMain> main = AppMain::create(std::move(steps));
  main->main({}).ignore();
  tester.idle();

  tester.pumpWidget(appFirstScreen(main, MyAppServices{}));
  tester.executor().advance(18s);
  tester.pump();
  EXPECT_EQ(find::byType<StartupRecoveryScreen>().count(), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "startup_stuck step=notifications waited_ms=18000");
  tester.executor().advance(2s);
  tester.pump();
  EXPECT_EQ(find::byType<MyApp>().count(), 1u);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "startup_recovered step=done waited_ms=20000");
}

}  // namespace
}  // namespace korvel::app
