#pragma once

// DraxoVPNProtocol: the app side of the Draxo tunnel. What exists so far is the check that
// the runner has the native engine, and the native-missing mark that check keeps:
//
//   DraxoVPNProtocol::configure({&messenger, &executor.clock()});   // the app's entry
//   bool there = co_await DraxoVPNProtocol::nativeAvailable();
//   if (DraxoVPNProtocol::nativeMissing()) ...                      // the mark, lapsing
//
// nativeAvailable asks "app.korvelvpn/draxo" for "capabilities": true when "wire_major" is
// 1, "packet_adapter" is true and "abi_available" is true or absent, which clears the mark.
// "abi_available" false sets the mark for good; any other answer sets it for 20 s the first
// time in a run and for good afterwards; no handler on the channel sets it for good; any
// other failure only answers false. Runs on the app's event loop.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/protocols/vpn_protocol.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

class DraxoVPNProtocol : public VPNProtocol {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  static constexpr time::Duration kFirstMissingLapse = std::chrono::seconds(20);

  struct Config {
    toolkit::channels::BinaryMessenger* messenger = nullptr;
    const time::Clock* clock = nullptr;
  };
  // Sets the collaborators and starts from a new run's state (no mark).
  static void configure(Config config);

  // Never fails; false without a configured messenger.
  static toolkit::async::Future<bool> nativeAvailable();
  // True while the mark is set; a mark past its lapse is cleared here.
  static bool nativeMissing();

  // A "Date" header and its "Age" header: a fresh answer's HTTP date becomes the latest
  // observation of the server's clock (for checking profile times). An empty date, an age
  // that is a whole number of 1 or more (a cached answer) and a date that does not parse
  // are ignored.
  static void observeHttpDateHeader(const std::string& date, const std::optional<std::string>& age);
  struct ServerClockObservation {
    time::WallTime serverTime;
    time::MonoTime observedAt;  // on the configured clock
  };
  // Records an observation of the server's clock.
  static void observeServerClock(time::WallTime serverTime);
  static std::optional<ServerClockObservation> lastServerClockObservation();

  // The shape of a signed profile envelope: at most 16777216 characters of a JSON object
  // whose "schema_version" is 1, whose "key_id" and "payload" are texts and whose "signature"
  // is standard base64 of 64 bytes. No signature is verified. Never throws.
  static bool hasEnvelope(std::optional<std::string_view> text);
  // An enrolment descriptor: at most 4096 characters of a JSON object whose "protocol" is
  // "korvel-draxo", whose "profile_schema_version" is 1 and whose "enrollment_required" is
  // true. Never throws.
  static bool isEnrollmentDescriptor(std::optional<std::string_view> text);

  // PLACEHOLDER driver instance, only so that the catalogue can hand out a Draxo driver: it
  // starts nothing and answers platformRejected, false and unknown. The Draxo driver
  // replaces these four members.
  VPNProtocolType type() const override { return VPNProtocolType::korvelDraxo; }
  toolkit::async::Future<ConnectResult> connect(std::string config, std::vector<std::string> blockedApps = {}) override {
    (void)config;
    (void)blockedApps;
    return toolkit::async::makeReadyFuture(
        ConnectResult{ConnectResultReason::platformRejected, std::string("the Draxo driver is not built yet")});
  }
  toolkit::async::Future<bool> disconnect() override { return toolkit::async::makeReadyFuture(false); }
  toolkit::async::Future<ConnectionStatus> status() override {
    return toolkit::async::makeReadyFuture(ConnectionStatus::unknown);
  }

  // Nothing is owed on this platform: completes at once.
  static toolkit::async::Future<void> settleAlwaysOnForgetDebt(std::optional<std::string> tokenOwner) {
    (void)tokenOwner;
    return toolkit::async::makeReadyFuture();
  }
};

}  // namespace korvel::app
