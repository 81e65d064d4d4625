// Purchase entries elsewhere reach the keep flow's test cart only through the home screen's
// registered handler; without one, or when it fails, the entry opens its own page.

#include "app/features/nopay/checkout/keep/nopay_test_cart_link.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;

// The handler is static and outlives a test. Clearing it in the destructor keeps one test's
// handler, with its references to that test's locals, from being called in the next.
class NopayTestCartLinkTest : public testing::AppLoopTest {
 protected:
  ~NopayTestCartLinkTest() override { NopayTestCartLink::setHandler({}); }
};

TEST_F(NopayTestCartLinkTest, ForwardsToTheHomeHandlerAndLeavesTheEntryToItsCallerOtherwise) {
  EXPECT_FALSE(await(NopayTestCartLink::open({}, false, "renew_banner"))) << "no handler registered";

  std::optional<NopayTestCartRequest> seen;
  // Records the request to show how open fills it: the trial wish is the opposite of the shared
  // flag, so true gives trial false and false gives trial true.
  NopayTestCartLink::setHandler([&](NopayTestCartRequest request) {
    seen = request;
    return async::makeReadyFuture(true);
  });
  EXPECT_TRUE(await(NopayTestCartLink::open({}, true, "shared_tab")));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->source, "shared_tab");
  EXPECT_TRUE(seen->shared);
  EXPECT_FALSE(seen->trial) << "a shared entry never asks for the trial";
  EXPECT_TRUE(await(NopayTestCartLink::open({}, false, "renew_banner")));
  EXPECT_TRUE(seen->trial);

  // A handler can fail in two ways, by a failed future or by throwing before it returns one. Both
  // must give false, and neither may reach the loop's unhandled errors.
  NopayTestCartLink::setHandler([](NopayTestCartRequest) {
    return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("gone")));
  });
  EXPECT_FALSE(await(NopayTestCartLink::open({}, false, "renew_banner"))) << "a failing handler counts as not handled";
  NopayTestCartLink::setHandler([](NopayTestCartRequest) -> async::Future<bool> { throw std::runtime_error("gone"); });
  EXPECT_FALSE(await(NopayTestCartLink::open({}, false, "renew_banner")));
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
