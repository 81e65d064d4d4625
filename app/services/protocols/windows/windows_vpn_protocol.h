#pragma once

// WindowsVPNProtocol: the driver of every kind whose tunnel the runner brings up with an
// outside tool or tunnel service (WireGuard, korvel, OpenVPN and SoftEther, Hysteria, the
// Xray family). It is the app's end of "com.korvelvpn.vpn": a connect is a one-time
// "setupVPN", a stop of a tunnel that is not down, the kind's connect method and status
// polls every 200 ms; a start that fails once the connect method went out is undone.
//
//   WindowsVPNProtocol::configure({.messenger = &messenger, .executor = &executor});  // the app's wiring
//   WindowsVPNProtocol driver(VPNProtocolType::wireguard);
//   ConnectResult r = co_await driver.connect(profileText);
//   ConnectionStatus s = co_await driver.status();
//   bool down = co_await driver.disconnect();
//
// Nothing escapes as an error: a failed status reads `unknown`, a failed stop false, a
// failed connect `unknown` with the error's text as detail; the failures are logged (tag
// "VPN"). A kind without an engine here answers `platformRejected`, `unknown` and false
// without a word on the channel. An instance holds only its kind; the work of a call runs
// on its own and may outlive the instance (an undo that outlasts its budget goes on).
// Serialising starts and stops is the controller's duty. Runs on the app's event loop.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/protocols/vpn_protocol.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class WindowsVPNProtocol final : public VPNProtocol {
 public:
  static constexpr const char* kChannel = "com.korvelvpn.vpn";
  // How long the undo of a failed start waits for the stop.
  static constexpr time::Duration failedStartCleanupBudget = std::chrono::seconds(25);
  // A start: status polls this far apart, at most this many, and a tunnel reading
  // "disconnected" from the poll after kStartGracePolls on has dropped back.
  static constexpr time::Duration kStartPollInterval = std::chrono::milliseconds(200);
  static constexpr int kStartPolls = 60;
  static constexpr int kStartGracePolls = 25;
  // The pause after stopping a tunnel found up before a start.
  static constexpr time::Duration kStopSettle = std::chrono::milliseconds(200);
  // A stop: status reads this far apart, the first one after one interval, at most this
  // many before the last one.
  static constexpr time::Duration kStopPollInterval = std::chrono::milliseconds(500);
  static constexpr int kStopPolls = 10;

  struct Config {
    toolkit::channels::BinaryMessenger* messenger = nullptr;
    // The loop the pauses run on; none: the current one.
    toolkit::async::Executor* executor = nullptr;
  };
  // Sets the collaborators and starts from a new run's state ("setupVPN" not yet sent).
  static void configure(Config config);

  explicit WindowsVPNProtocol(VPNProtocolType type) : _type(type) {}

  VPNProtocolType type() const override { return _type; }
  // `blockedApps` is not used here.
  toolkit::async::Future<ConnectResult> connect(std::string config, std::vector<std::string> blockedApps = {}) override;
  toolkit::async::Future<bool> disconnect() override;
  toolkit::async::Future<ConnectionStatus> status() override;

  // The text steps of a proxy-family kind's configuration (proxy_engine_config.h): the
  // trimmed text, made into the engine document where it can be; never fails.
  static std::string _prepareXrayConfig(VPNProtocolType type, std::string_view config);

 private:
  bool _hasNativeEngine() const;

  // Sends "setupVPN" once per run: the mark is set only when it answered without error,
  // so the next connect tries again after a failure (which propagates).
  static toolkit::async::Task<void> _ensureSetup();
  // Stops the tunnel, waiting at most failedStartCleanupBudget, and answers `result`.
  static toolkit::async::Task<ConnectResult> _undoFailedStart(VPNProtocolType type, ConnectResult result);

  static toolkit::async::Task<ConnectResult> runConnect(VPNProtocolType type, std::string config);
  // The polls after the connect method: none when the tunnel came up, else why it did not.
  static toolkit::async::Task<std::optional<std::string>> pollStart(VPNProtocolType type);
  static toolkit::async::Task<bool> runDisconnect(VPNProtocolType type);
  static toolkit::async::Task<ConnectionStatus> readStatus(VPNProtocolType type);

  const VPNProtocolType _type;
};

}  // namespace korvel::app
