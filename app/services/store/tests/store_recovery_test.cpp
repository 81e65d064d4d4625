// The delivery recovery and the restore of earlier purchases against the scripted store, on
// virtual time. Nothing verifies a store receipt for this client, so a purchase that was
// found stays pending.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/call_results/tests/fake_account_state.h"
#include "app/services/store/purchases/store_checkout_tables.h"
#include "app/services/store/purchases/my_purch.h"
#include "app/services/store/purchases/store_recovery_runs.h"
#include "app/services/store/purchases/store_restore.h"
#include "app/services/store/tests/scripted_store.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
using testing::ScriptedStore;
using testing::storeUpdate;

constexpr const char* kMonth = "app.korvelvpn.subscription.month";

class StoreRecoveryTest : public ::testing::Test {
 protected:
  StoreRecoveryTest() {
    MyPurch::resetForTest();
    store = ScriptedStore::install();
    account.signIn("alice:1");
  }
  ~StoreRecoveryTest() override {
    installStorePlugin(nullptr);
    MyPurch::resetForTest();
  }

  // A restore for alice; what it told, in order.
  async::Future<void> restore(std::vector<std::string>& told) {
    return MyPurch::restore(
        captureAccountRequestScope(account), [&told](const std::string& text) { told.push_back("message:" + text); },
        [&told](bool found) { told.push_back(found ? "done:true" : "done:false"); });
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  testing::FakeAccountState account;
  std::shared_ptr<ScriptedStore> store;
};

TEST_F(StoreRecoveryTest, ARestoreWithNothingFoundReportsSoAfterTheStoreHadThreeSeconds) {
  std::vector<std::string> told;
  async::Future<void> restoring = restore(told);
  executor.advance(2999ms);
  EXPECT_TRUE(told.empty()) << "the restored purchases get three seconds to arrive";
  EXPECT_EQ(store->restores.size(), 1u);
  executor.advance(1ms);
  executor.runUntilIdle();
  EXPECT_EQ(told, (std::vector<std::string>{"done:false"}));
  EXPECT_TRUE(restoring.isReady());
  EXPECT_TRUE(MyPurch::recoveryStarted());
}

TEST_F(StoreRecoveryTest, ARestoreThatFoundAPurchaseStillPendingSaysTheActivationIsPending) {
  store->restoredPurchases = {storeUpdate(kMonth, StorePurchaseStatus::restored, "GPA.1")};
  std::vector<std::string> told;
  restore(told).ignore();
  executor.advance(3s);
  executor.runUntilIdle();
  EXPECT_EQ(told, (std::vector<std::string>{"message:" + MyAPI::tr("store_activation_pending")}));
  EXPECT_EQ(storeRecovery().tally(), (StoreRecoveryTally{.pending = 1, .found = 1, .delivered = 0}));

  // A later restore tries the pending purchase again, and so finds it again.
  store->restoredPurchases.clear();
  told.clear();
  restore(told).ignore();
  executor.advance(3s);
  executor.runUntilIdle();
  EXPECT_EQ(told, (std::vector<std::string>{"message:" + MyAPI::tr("store_activation_pending")}));
  EXPECT_EQ(storeRecovery().tally(), (StoreRecoveryTally{.pending = 1, .found = 1, .delivered = 0}));

  // Another account signing in during the wait silences the restore.
  told.clear();
  restore(told).ignore();
  executor.advance(1s);
  account.signIn("bob:1");
  executor.advance(5s);
  EXPECT_TRUE(told.empty());
}

TEST_F(StoreRecoveryTest, TheOutcomeMessageNamesARejectionOnlyForFoundPurchasesLeftPending) {
  struct Case {
    StoreRecoveryTally tally;
    std::optional<std::string> refusal;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {{.pending = 2, .found = 0}, "store_purchase_rejected", std::nullopt},
      {{.pending = 0, .found = 2, .delivered = 2}, std::nullopt, std::nullopt},
      {{.pending = 1, .found = 2, .delivered = 1}, std::nullopt, MyAPI::tr("store_activation_pending")},
      {{.pending = 1, .found = 1}, "store_purchase_rejected", MyAPI::tr("store_purchase_rejected")},
  };
  for (const Case& c : cases) EXPECT_EQ(restoreOutcomeMessage(c.tally, c.refusal), c.message);
}

TEST_F(StoreRecoveryTest, ARestoreForAnAccountNoLongerSignedInAsksNothingAndTellsNobody) {
  const AccountRequestScope alice = captureAccountRequestScope(account);
  account.signIn("bob:1");
  int told = 0;
  async::Future<void> restoring = MyPurch::restore(alice, [&](const std::string&) { ++told; }, [&](bool) { ++told; });
  executor.advance(5s);
  EXPECT_TRUE(restoring.isReady());
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(store->restores.empty());
  EXPECT_FALSE(MyPurch::recoveryStarted());
}

TEST_F(StoreRecoveryTest, APurchaseOfAProductWhoseCheckoutIsInFlightIsLeftToThatCheckout) {
  MyPurch::initializeRecovery();
  storeCheckoutTables().checkoutInFlight.insert(kMonth);
  store->deliver({storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.3")});
  executor.runUntilIdle();
  EXPECT_EQ(storeRecovery().tally(), StoreRecoveryTally{});
  storeCheckoutTables().checkoutInFlight.erase(kMonth);
  store->deliver({storeUpdate(kMonth, StorePurchaseStatus::purchased, "GPA.3"),
                  storeUpdate(kMonth, StorePurchaseStatus::pending, "GPA.4")});
  executor.runUntilIdle();
  EXPECT_EQ(storeRecovery().tally(), (StoreRecoveryTally{.pending = 1, .found = 1}));
}

}  // namespace
}  // namespace korvel::app
