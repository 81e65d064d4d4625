#pragma once

// WindowsNopayNative: the native side over the runner's Draxo channel
// "app.korvelvpn/draxo".
//
//   startTrial   "connect" {profile, seed, key_id, trust_roots, operation_id}: the signed
//                envelope, the test drive's own Draxo identity (owner "nopay"), the built-in
//                trust roots and a fresh operation id (16 random bytes as lower-case hex);
//                a tunnel still active is ended first
//   stopTrial    "disconnect" {operation_id} of the active start (nothing is sent when no
//   pauseTrial   tunnel is active); "OPERATION_UNKNOWN" counts as already stopped
//   trialState   "status" while a tunnel is active ("connected" only counts as connected)
//   tunnelEvents state changes: from start and stop, and from a poll of "status" once a
//                second for as long as anybody listens
//
// Every start, stop and pause supersedes the calls still in flight: a superseded start
// fails with "CONNECT_CANCELLED" and leaves the tunnel it may have raised to the call that
// superseded it, which ends it by its operation id. The identity's seed is wiped on every
// way out of a start.
//
//   WindowsNopayNative native(executor, messenger);
//   co_await native.startTrial(envelopeJson, NopayMode::single);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/native/nopay_native.h"
#include "app/services/draxo/identity/draxo_identity.h"
#include "lib/crypto/random_source.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

namespace detail {
class NopayStatePoller;
}

class WindowsNopayNative final : public NopayNative {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  // The Draxo identity store's owner of the test drive's key.
  static constexpr const char* kIdentityOwner = "nopay";
  static constexpr const char* kOperationUnknown = "OPERATION_UNKNOWN";

  // The test drive's Draxo identity {keyId, seed}; the native side wipes the seed.
  using IdentityLoader = std::function<toolkit::async::Future<DraxoIdentity>()>;
  // The identity of owner "nopay" from the Draxo identity store, never adopting a legacy key.
  static IdentityLoader storeIdentity();

  struct Parts {
    IdentityLoader identity = storeIdentity();
    // Where operation ids come from; null: the OS source.
    crypto::RandomSource* random = nullptr;
  };

  WindowsNopayNative(toolkit::async::Executor& executor, toolkit::channels::BinaryMessenger& messenger);
  WindowsNopayNative(toolkit::async::Executor& executor, toolkit::channels::BinaryMessenger& messenger, Parts parts);
  ~WindowsNopayNative() override;

  toolkit::async::Future<void> startTrial(std::string envelopeJson, NopayMode mode) override;
  toolkit::async::Future<void> stopTrial() override;
  toolkit::async::Future<void> pauseTrial() override;
  toolkit::async::Future<NopayTunnelState> trialState() override;
  // The runner does not tell: none.
  toolkit::async::Future<std::optional<bool>> hasVpnTransport() override;
  toolkit::async::Stream<NopayTunnelEvent> tunnelEvents() override;

  // What the instance holds, for diagnostics.
  bool active() const { return _active; }
  const std::optional<std::string>& currentOperationId() const { return _operationId; }

 private:
  toolkit::async::Task<void> runStart(std::string envelopeJson);
  toolkit::async::Task<void> runStop();
  toolkit::async::Task<void> end();
  toolkit::async::Task<NopayTunnelState> askState();
  toolkit::async::Task<std::optional<NopayTunnelState>> pollState();
  std::string freshOperationId();
  void emit(bool connected);

  toolkit::async::Executor& _executor;
  toolkit::channels::BinaryMessenger& _messenger;
  Parts _parts;
  std::uint64_t _generation = 0;
  bool _active = false;
  std::optional<std::string> _operationId;
  std::unique_ptr<detail::NopayStatePoller> _poller;
};

}  // namespace korvel::app
