/*
 * Drives nopayConnectFreshVpn with two callbacks, one telling whether the connection is still
 * wanted and one making a try, and checks the answer, the number of tries and the time taken on
 * the loop's clock. A second test lets a try throw or fail its future and expects the retries to
 * go on.
 */
#include "app/features/nopay/checkout/keep/nopay_fresh_connect.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using namespace std::chrono_literals;

class NopayFreshConnectTest : public testing::AppLoopTest {};

TEST_F(NopayFreshConnectTest, RetriesEveryEightSecondsUntilConnectedOrOutOfTime) {
  struct Case {
    const char* name;
    int connectsOnTry;  // 0: never
    int unwantedAfterTry;  // 0: always wanted
    bool connected;
    int tries;
    std::chrono::seconds took;
  };
  const std::vector<Case> cases = {
      {"first try", 1, 0, true, 1, 0s},
      {"third try", 3, 0, true, 3, 16s},
      // Tries at 0, 8, ..., 144 s; a wait from 144 s would end past the 150 s deadline.
      {"never: gives up before the deadline", 0, 0, false, 19, 144s},
      {"page closed after the second try", 0, 2, false, 2, 8s},
  };
  for (const Case& c : cases) {
    int tries = 0;
    const auto start = executor.now();
    // Both callbacks share the tries counter. With a limit of 2 the first one turns false as soon
    // as the second try is made, so the run ends at 8 s without a further wait.
    async::Future<bool> connected = nopayConnectFreshVpn(
        [&] { return c.unwantedAfterTry == 0 || tries < c.unwantedAfterTry; },
        [&] { return async::makeReadyFuture(++tries == c.connectsOnTry); });
    EXPECT_EQ(await(connected), c.connected) << c.name;
    EXPECT_EQ(tries, c.tries) << c.name;
    EXPECT_EQ(executor.now() - start, c.took) << c.name;
  }
}

TEST_F(NopayFreshConnectTest, AFailingConnectCountsAsNotConnected) {
  int tries = 0;
  // The first try throws from the call itself and the second returns a failed future. Both must
  // lead to another try, so the answer comes from the third.
  async::Future<bool> connected = nopayConnectFreshVpn([] { return true; }, [&]() -> async::Future<bool> {
    ++tries;
    if (tries == 1) throw std::runtime_error("no tunnel yet");
    if (tries == 2) return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("refused")));
    return async::makeReadyFuture(true);
  });
  EXPECT_TRUE(await(connected));
  EXPECT_EQ(tries, 3);
  EXPECT_TRUE(unhandled.empty());
}

}  // namespace
}  // namespace korvel::app
