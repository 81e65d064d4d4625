// The bypass hooks against the fake runner's Draxo channel, which does not serve the proxy:
// the probe answers none, the proxy start ends without a proxy after one debug line naming
// the error, the stop completes; a runner that does serve it gives the proxy address.

#include "app/features/autofix/autofix_bypass.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace channels = toolkit::channels;
using testing::fakes::FakeRunner;
using testing::fakes::Reply;

class AutofixBypassTest : public ::testing::Test {
 protected:
  void SetUp() override { DraxoVPNProtocol::configure({&runner.appMessenger(), &clock}); }
  void TearDown() override { DraxoVPNProtocol::configure({}); }

  template <class T>
  async::Future<T> settle(const async::Future<T>& f) {
    executor.advanceUntil([&] { return f.isReady(); }, 30s);
    EXPECT_TRUE(f.isReady());
    return f;
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  FakeRunner runner{executor};
};

TEST_F(AutofixBypassTest, ProbeAnswersNone) {
  log::ScopedLogCapture logs;
  EXPECT_EQ(settle(AutofixBypass::probe(6s)).value(), std::nullopt);
  EXPECT_TRUE(logs.containsFragment("bypass: not available on this platform"));
}

TEST_F(AutofixBypassTest, TheRunnerWithoutAProxyLeavesTheCheckWithoutOne) {
  log::ScopedLogCapture logs;
  EXPECT_EQ(settle(AutofixBypassProxy::start()).value(), std::nullopt);
  EXPECT_TRUE(logs.containsFragment("bypass proxy not started: MethodNotImplemented"));
  EXPECT_NO_THROW(settle(AutofixBypassProxy::stop()).value());
}

TEST_F(AutofixBypassTest, ARunnerThatServesTheProxyGivesItsAddress) {
  runner.draxo.setDefault("bypassProxyStart",
                          Reply::value(channels::EncodableMap{{"port", 40123}, {"user", "u"}, {"secret", "s"}}));
  EXPECT_EQ(settle(AutofixBypassProxy::start()).value(), "u:s@127.0.0.1:40123");
  runner.draxo.setDefault("bypassProxyStart", Reply::value(channels::EncodableMap{{"port", "40123"}}));
  EXPECT_EQ(settle(AutofixBypassProxy::start()).value(), std::nullopt);
}

TEST_F(AutofixBypassTest, ASilentRunnerTimesOut) {
  // Answers that come long after the bounds.
  runner.draxo.script("bypassProxyStart", {Reply::after(1h, Reply::value(channels::EncodableMap{
                                                                {"port", 1}, {"user", "u"}, {"secret", "s"}}))});
  runner.draxo.script("bypassProxyStop", {Reply::after(1h, Reply::value(true))});
  const time::MonoTime started = clock.now();
  log::ScopedLogCapture logs;
  EXPECT_EQ(settle(AutofixBypassProxy::start()).value(), std::nullopt);
  EXPECT_TRUE(logs.containsFragment("bypass proxy not started: TimeoutException")) << ::testing::PrintToString(logs.formatted());
  EXPECT_NO_THROW(settle(AutofixBypassProxy::stop()).value());
  EXPECT_EQ(clock.now() - started, AutofixBypassProxy::kStartBound + AutofixBypassProxy::kStopBound);
}

}  // namespace
}  // namespace korvel::app
