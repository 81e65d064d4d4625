/*
 * Runs a table of tray keys and tunnel statuses through homeTrayActionFor and compares the chosen
 * action, then checks how HomeTrayActions passes a key to its installed handler. That handler is
 * static state which outlives a single test, so the second test clears it both before and after
 * use.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/pages/home/home_tray_actions.h"

namespace korvel::app {
namespace {

struct KeyCase {
  const char* key;
  HomeTunnelStatus status;
  HomeTrayAction action;
};

class HomeTrayKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HomeTrayKeyTest, TrayKeysMapToHomeActions) {
  EXPECT_EQ(homeTrayActionFor(GetParam().key, GetParam().status), GetParam().action);
}

using S = HomeTunnelStatus;
using A = HomeTrayAction;
// The suffixed vpn keys depend on the status: vpn_cancel gives pressConnect while connecting but
// none once connected. The unknown vpn_other gives none.
INSTANTIATE_TEST_SUITE_P(Keys, HomeTrayKeyTest,
                         ::testing::Values(KeyCase{"choose", S::connected, A::openServiceSheet},
                                           KeyCase{"settings", S::connected, A::openTraySettings},
                                           KeyCase{"inbox", S::connected, A::openInbox},
                                           KeyCase{"help", S::connected, A::openSupport},
                                           KeyCase{"vpn", S::connecting, A::pressConnect},
                                           KeyCase{"vpn_disconnect", S::connected, A::pressConnect},
                                           KeyCase{"vpn_disconnect", S::disconnected, A::none},
                                           KeyCase{"vpn_cancel", S::connecting, A::pressConnect},
                                           KeyCase{"vpn_cancel", S::connected, A::none},
                                           KeyCase{"vpn_connect", S::disconnected, A::pressConnect},
                                           KeyCase{"vpn_connect", S::connecting, A::none},
                                           KeyCase{"vpn_other", S::disconnected, A::none}));

TEST(HomeTrayActionsTest, AKeyDoesNothingWhileNoHomeScreenIsMounted) {
  HomeTrayActions::clearHandler();
  // With no handler installed the call still returns a finished future, so a caller can wait on
  // it.
  EXPECT_TRUE(HomeTrayActions::trayAction("vpn").isReady());
  std::string seen;
  HomeTrayActions::setHandler([&seen](std::string_view key) {
    seen = key;
    return toolkit::async::makeReadyFuture();
  });
  EXPECT_TRUE(HomeTrayActions::trayAction("inbox").isReady());
  EXPECT_EQ(seen, "inbox");
  // The handler holds a reference to the local string, so it has to go before the test returns; a
  // later key would otherwise write to a destroyed object.
  HomeTrayActions::clearHandler();
}

}  // namespace
}  // namespace korvel::app
