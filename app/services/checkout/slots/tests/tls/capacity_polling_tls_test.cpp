// A shared slot order refused while seats are prepared, against the local HTTPS backend over
// real TLS: the refusal carries the preparation request, whose polls progress to ready, and
// a cancelled request is gone for later polls.

#include <gtest/gtest.h>

#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/replacing_invoice.h"
#include "app/services/checkout/subscription_slot_order.h"
#include "app/services/sharing/shared_capacity_calls.h"
#include "testing/backend/service_api/order_routes.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/sharing_routes.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::SharingRoutes;
using korvel::testing::backend::OrderRoutes;

class CapacityPollingTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    if (!active) return;
    setReplacingInvoiceId(std::nullopt);
    orders().setSources(json::Json::array(
        {json::Json{{"managed_by", "gateway"}, {"recurring_id", 9}, {"quantity", 3}, {"free", 1}, {"vpn_tier", "shared"}}}));
  }
  OrderRoutes& orders() { return server->serviceApi().module<OrderRoutes>(); }
  korvel::testing::backend::ServiceApiState& state() { return server->serviceApi().state(); }
  AccountRequestScope scope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }
};

TEST_F(CapacityPollingTlsTest, ThePreparationOfARefusedOrderIsPolledUntilReady) {
  const std::int64_t id = SharingRoutes::prepareCapacity(state(), {.pollsUntilDone = 2});
  orders().queueOrderAnswer(SharingRoutes::preparingRefusal(id));
  const SlotOrderResult result = wait(createSubscriptionSlotOrder({.accountScope = scope(),
                                                                   .cityId = "ber",
                                                                   .groupId = "de",
                                                                   .pricingId = "m1",
                                                                   .vpnTier = "shared",
                                                                   .protocolId = "korvel-draxo"}));
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.message, MyAPI::tr("shared_error_capacity"));
  ASSERT_TRUE(result.capacity);
  EXPECT_TRUE(result.capacity->preparing());
  ASSERT_TRUE(result.capacity->capacityRequest);
  EXPECT_EQ(result.capacity->capacityRequest->id, id);
  EXPECT_EQ(result.capacity->capacity.etaMinutes, 5);

  for (int poll = 1; poll <= 2; ++poll) {
    DataOrFailure<SharedCapacityRequest> waiting = wait(sharedCapacityRequest({.requestId = id}));
    ASSERT_TRUE(waiting.isSuccess()) << poll;
    EXPECT_TRUE(waiting.data()->isWaiting());
    EXPECT_FALSE(waiting.data()->isReady()) << poll;
  }
  DataOrFailure<SharedCapacityRequest> ready = wait(sharedCapacityRequest({.requestId = id}));
  ASSERT_TRUE(ready.isSuccess());
  EXPECT_TRUE(ready.data()->isReady());
  EXPECT_EQ(SharingRoutes::capacityPolls(state(), id), 3);
}

TEST_F(CapacityPollingTlsTest, ACancelledPreparationIsGone) {
  const std::int64_t id = SharingRoutes::prepareCapacity(state(), {.pollsUntilDone = 5});
  EXPECT_TRUE(wait(cancelSharedCapacityRequest({.requestId = id})));
  EXPECT_TRUE(SharingRoutes::capacityCancelled(state(), id));
  DataOrFailure<SharedCapacityRequest> gone = wait(sharedCapacityRequest({.requestId = id}));
  EXPECT_FALSE(gone.isSuccess());
  EXPECT_EQ(gone.code(), std::optional<std::string>(kCapacityRequestGone));
}

}  // namespace
}  // namespace korvel::app
