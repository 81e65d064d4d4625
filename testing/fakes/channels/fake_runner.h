#pragma once

// FakeRunner: the runner's four channels that the connection controller talks to, on the
// runner's end of one linked messenger pair, with the bridge state the VPN and Draxo
// channels share. The app under test gets the other end.
//
//   time::VirtualClock clock;
//   toolkit::async::VirtualExecutor executor{clock};
//   FakeRunner runner(executor);
//   DraxoVPNProtocol::configure({&runner.appMessenger(), &clock});   // app code under test
//   runner.vpn.script("wireguardStatus", {Reply::value("connecting")});
//   runner.hold.releases();  runner.draxo.current();  runner.exports.savedFiles();

#include <memory>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "testing/fakes/channels/fake_artifact_export_channel.h"
#include "testing/fakes/channels/fake_bridge_state.h"
#include "testing/fakes/channels/fake_draxo_channel.h"
#include "testing/fakes/channels/fake_reconnect_hold_channel.h"
#include "testing/fakes/channels/fake_vpn_channel.h"

namespace korvel::testing::fakes {

class FakeRunner {
 public:
  explicit FakeRunner(toolkit::async::Executor& executor)
      : FakeRunner(toolkit::channels::BinaryMessenger::linkedPair(executor)) {}
  FakeRunner(const FakeRunner&) = delete;
  FakeRunner& operator=(const FakeRunner&) = delete;

  // The end the app's code sends on.
  toolkit::channels::BinaryMessenger& appMessenger() { return *_app; }
  toolkit::channels::BinaryMessenger& runnerMessenger() { return *_runner; }

 private:
  using Ends = std::pair<std::unique_ptr<toolkit::channels::BinaryMessenger>,
                         std::unique_ptr<toolkit::channels::BinaryMessenger>>;
  explicit FakeRunner(Ends ends) : _runner(std::move(ends.first)), _app(std::move(ends.second)) {}

  // Declared before the channels, which go first.
  std::unique_ptr<toolkit::channels::BinaryMessenger> _runner;
  std::unique_ptr<toolkit::channels::BinaryMessenger> _app;

 public:
  FakeBridgeState bridge;
  FakeVpnChannel vpn{*_runner, bridge};
  FakeDraxoChannel draxo{*_runner, bridge};
  FakeReconnectHoldChannel hold{*_runner};
  FakeArtifactExportChannel exports{*_runner};
};

}  // namespace korvel::testing::fakes
