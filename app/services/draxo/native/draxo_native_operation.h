#pragma once

// DraxoWindowsNativeOperation: one native Draxo start attempt as the runner knows it, named
// by a random operation id that travels with the start, every renewal of it and its stop, so
// that a stop arriving late can never end a newer tunnel.
//
//   auto op = DraxoWindowsNativeOperation::create(messenger, current, publishStop, retire);
//   op->learnOwned(true);                  // the runner names operations
//   op->publishBeforeDispatch();           // the stop handle goes to its owner first
//   op->beginDispatch();                   // refuses once a stop came
//   op->keepConnectCall(channel.invokeMethod("connect", args));
//   bool confirmed = co_await op->stop();  // one "disconnect" naming the id
//   bool moved = co_await op->stop({}, {.moving = true});  // ... and saying the tunnel moves
//
// A stop before dispatch never reaches the runner: it cancels the start (which then refuses
// to dispatch) and answers true, since nothing runs under the id. A stop after dispatch names the
// operation id (or, for a runner that does not name operations, asks the creator's current
// test first), waits until the start and every renewal of the operation settled, and only a
// confirmed stop reaches `onStopConfirmed`; an unconfirmed or failed stop is forgotten, so
// the next stop asks again. One stop at a time: calls while one stands share its answer.
// A stop for a move (a Draxo start follows at once) says so to the runner ("moving": true),
// which then keeps the tunnel's place for that start; a runner that does not name
// operations is never told.
//
// Failures (ChannelError): "CONNECT_CANCELLED" from beginDispatch after a stop;
// "OPERATION_OWNER_REQUIRED" / "Legacy Windows operation no longer owns the native session";
// "OPERATION_UNKNOWN" / "Original Windows operation was not issued"; and the runner's own
// answer to "disconnect". Everything runs on the app's event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/physical_stop.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "lib/crypto/random_source.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/channels/method_outcome.h"

namespace korvel::app {

class DraxoWindowsNativeOperation : public std::enable_shared_from_this<DraxoWindowsNativeOperation> {
 public:
  static constexpr const char* kChannel = "app.korvelvpn/draxo";
  static constexpr const char* kConnectCancelled = "CONNECT_CANCELLED";
  static constexpr const char* kOwnerRequired = "OPERATION_OWNER_REQUIRED";
  static constexpr const char* kUnknown = "OPERATION_UNKNOWN";
  static constexpr const char* kLegacyNoLongerOwns = "Legacy Windows operation no longer owns the native session";
  static constexpr const char* kNotIssued = "Original Windows operation was not issued";

  using Ptr = std::shared_ptr<DraxoWindowsNativeOperation>;
  // The operation's stop as a handle: `stop()` of the request with the creator's retirement.
  using StopHandle = std::function<toolkit::async::Future<bool>(PhysicalStopRequest)>;
  // Receives the stop handle of the operation before dispatch.
  using PublishStop = std::function<void(StopHandle)>;
  // The runner confirmed the stop of the operation: its session is retired.
  using StopConfirmed = std::function<void(const Ptr&)>;

  // A new operation with a fresh id from `random` (the OS source when null).
  static Ptr create(toolkit::channels::BinaryMessenger* messenger, std::function<bool()> current,
                    PublishStop publishStop, StopConfirmed onStopConfirmed, crypto::RandomSource* random = nullptr);

  // 32 lower-case hexadecimal characters.
  const std::string& operationId() const { return _operationId; }
  std::optional<bool> owned() const { return _owned; }
  bool stopRequested() const { return _stopRequested; }
  bool publishing() const { return _publishing; }
  bool dispatched() const { return _dispatched; }
  bool cancelledBeforeDispatch() const { return _cancelledBeforeDispatch; }
  bool connectSent() const { return _connectCall.has_value(); }
  const BlockedOsStartPtr& blockedStart() const { return _blockedStart; }

  // Whether the runner names operations (its capabilities' "owned_operations" is 1).
  void learnOwned(bool owned) { _owned = owned; }
  void keepBlockedStart(BlockedOsStartPtr start) { _blockedStart = std::move(start); }

  // Hands the stop handle to the publish callback; when that fails for an owned operation
  // not yet dispatched, the operation is cancelled before dispatch and the failure passes up.
  void publishBeforeDispatch();
  // Marks the operation dispatched; fails with "CONNECT_CANCELLED" once a stop came.
  void beginDispatch();
  // The runner's pending answer to the connect request.
  void keepConnectCall(toolkit::async::Future<toolkit::channels::MethodOutcome> call);
  // A renewal of this operation in flight; a stop waits for it.
  void addPendingRenewal(toolkit::async::Future<bool> renewal);

  // Whether the runner confirmed the stop; see above. A confirmed stop retires through
  // `retire` when given (a stop made for a restart), else through the creator's retirement.
  toolkit::async::Future<bool> stop(StopConfirmed retire = {}, PhysicalStopRequest request = {});

 private:
  DraxoWindowsNativeOperation(toolkit::channels::BinaryMessenger* messenger, std::function<bool()> current,
                              PublishStop publishStop, StopConfirmed onStopConfirmed, std::string operationId);
  friend struct DraxoWindowsNativeOperationStop;

  void settleStop(std::uint64_t attempt, bool keep);

  toolkit::channels::BinaryMessenger* _messenger;
  std::function<bool()> _current;
  PublishStop _publishStop;
  StopConfirmed _onStopConfirmed;
  std::string _operationId;
  BlockedOsStartPtr _blockedStart;
  std::optional<bool> _owned;
  bool _stopRequested = false;
  bool _publishing = false;
  bool _dispatched = false;
  bool _cancelledBeforeDispatch = false;
  std::optional<toolkit::async::Future<toolkit::channels::MethodOutcome>> _connectCall;
  std::vector<toolkit::async::Future<bool>> _pendingRenewals;
  std::optional<toolkit::async::Future<bool>> _stopCall;
  std::uint64_t _stopAttempts = 0;
  std::uint64_t _forgottenAttempt = 0;
};

}  // namespace korvel::app
