// A node change followed in place against the local HTTPS backend over real TLS and the fake
// runner channel: with a running Draxo tunnel of the service, MyVPN::followNodeChange renews
// its profile with a reconnect through the runner's "renew" of the running operation, raises
// the connection revision once and reconnects nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/tests/tls/draxo_tls_test.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/utils/testing/trace_lines.h"
#include "lib/log/capture.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

const std::string kService = "1001";

class FollowNodeChangeTlsTest : public testing::DraxoTlsTest {
 protected:
  // Enrols and starts the service's tunnel as one owned operation of the Draxo client, as
  // the controller's connect leaves it, and makes it the controller's tunnel.
  void startRunning() {
    StartedProfile started;
    ASSERT_NO_FATAL_FAILURE(startEnrolled(kService, started));
    operation = driver->windowsOperation->operationId();
    holdRunning(kService, started);
    MyVPN::state().activeProtocol = driver;
    MyVPN::state().activeServiceId = kService;
  }

  testing::ScopedConnectionState controller;
  log::ScopedLogCapture logs;
  std::string operation;
};

TEST_F(FollowNodeChangeTlsTest, ARunningDraxoTunnelSwitchesToTheNewNodeInPlace) {
  startRunning();
  const int revision = MyVPN::connectionRevision().value();

  EXPECT_TRUE(wait(MyVPN::followNodeChange(kService)));

  ASSERT_EQ(runner->draxo.callCount("renew"), 1u);
  const auto* renew = runner->draxo.lastCall("renew");
  EXPECT_EQ(renew->text("operation_id"), operation);
  EXPECT_EQ(*renew->argument("reconnect"), toolkit::channels::EncodableValue(true));
  EXPECT_EQ(runner->draxo.callCount("connect"), 1u) << "no second start";
  EXPECT_EQ(MyVPN::connectionRevision().value(), revision + 1);
  EXPECT_TRUE(testing::traceContains(logs, "server node change on 1001: switching in place"));
  EXPECT_FALSE(testing::traceContains(logs, "server node change on 1001: reconnecting"));
}

}  // namespace
}  // namespace korvel::app
