// The assistant's restore of store purchases against the scripted store, on virtual time: the
// final report floats as information, a text of the store service as an error, and nothing
// shows once the flow is no longer current.

#include "app/features/assistant/navigation/zel_restore_purchases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/tests/scripted_store.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace ui = toolkit::ui;
namespace find = ui::find;
using testing::ScriptedStore;

// Mounts a SnackBarMessenger around the root navigator, because the restore looks the messenger up
// from the navigator's context, and runs restoreZelPurchases against a scripted store with a
// signed-in account.
class ZelRestorePurchasesTest : public ::testing::Test {
 protected:
  ZelRestorePurchasesTest() {
    // MyPurch keeps state outside the fixture, so it is reset before the scripted store goes in
    // and again in the destructor; otherwise one test could see what the previous one left.
    MyPurch::resetForTest();
    store = ScriptedStore::install();
    account.signIn("alice:1");
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Navigator::create(
                  {.key = zelNavigatorKey(),
                   .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}})})}));
    tester.pump();
  }
  ~ZelRestorePurchasesTest() override {
    // Replacing the tree takes the navigator and a notice still showing down while the executor
    // can run their last work; only then is the store plugin removed.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    installStorePlugin(nullptr);
    MyPurch::resetForTest();
  }

  // Runs the restore to its end, giving the store's purchases their time to arrive.
  void restore(CurrencyTest isCurrent = {}) {
    // Time is virtual, so nothing arrives until the tester is pumped: 3 s cover the store's
    // delivery and 100 ms more bring the notice into the tree. A flow that needs longer fails the
    // assertion below.
    toolkit::async::Future<void> done = restoreZelPurchases(captureAccountRequestScope(account), isCurrent).future();
    tester.pump(3s);
    tester.pump(100ms);
    tester.idle();
    ASSERT_TRUE(done.isReady());
  }
  // Null when no notice is in the tree. The result points into the mounted widget, so read it
  // before pumping further.
  const NoticeImpressionProps* notice() {
    if (!find::byType<NoticeImpression>().exists()) return nullptr;
    return &tester.widget<NoticeImpression>(find::byType<NoticeImpression>()).props;
  }

  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {1280, 820}}};
  // Declared after the tester because it uses the tester's executor: it is entered before the
  // constructor body runs and is destroyed before the tester.
  toolkit::async::Executor::Scope scope{tester.executor()};
  testing::FakeAccountState account;
  std::shared_ptr<ScriptedStore> store;
};

TEST_F(ZelRestorePurchasesTest, TheFinalReportFloatsAsInformationOnlyWhileTheFlowIsCurrent) {
  bool alive = true;
  toolkit::async::Future<void> given =
      restoreZelPurchases(captureAccountRequestScope(account), [&alive] { return alive; }).future();
  tester.pump(1s);
  // The test turns false while the restore is still waiting for the store. The flow must still
  // complete, but its report is dropped.
  alive = false;
  tester.pump(3s);
  tester.idle();
  EXPECT_TRUE(given.isReady());
  EXPECT_EQ(notice(), nullptr) << "a flow given up on shows nothing";

  restore();
  const NoticeImpressionProps* shown = notice();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->reason, "restore_result");
  EXPECT_EQ(shown->severity, "info");
  EXPECT_EQ(shown->presentation, "snackbar");
  EXPECT_TRUE(find::text(MyAPI::tr("zel_restore_nothing_found")).exists());
  // The 8 s match kMessageShown; the extra second gives the message time to leave the tree.
  tester.pump(8s);
  tester.pump(1s);
  EXPECT_EQ(notice(), nullptr) << "the message floats for 8 s";
}

TEST_F(ZelRestorePurchasesTest, AnActivationStillPendingFloatsAsAnError) {
  // The store hands back a purchase, but its activation stays pending. That text comes through the
  // failure callback, hence "restore_failed" and not "restore_result".
  store->restoredPurchases = {testing::storeUpdate("app.korvelvpn.subscription.month", StorePurchaseStatus::restored, "GPA.1")};
  restore();
  const NoticeImpressionProps* shown = notice();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->reason, "restore_failed");
  EXPECT_EQ(shown->severity, "error");
  EXPECT_TRUE(find::text(MyAPI::tr("store_activation_pending")).exists());
}

}  // namespace
}  // namespace korvel::app
