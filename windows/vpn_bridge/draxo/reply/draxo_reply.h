#pragma once

// The Draxo channel's own error codes and fixed texts, and DraxoReply: the answer object of
// one Draxo call, which answers them as well as the bridge's shared errors.
//
//   DraxoReply reply(bridgeResult, methodResult);
//   reply.error(draxo_error::kOperationBusy);
//   reply.error({"HANDSHAKE_FAILED", coreText});
//
// Every code is upper case; no error carries details. A reply after the first is not sent and
// is logged as the bridge's other answers are ("WARNING: ignored a second answer to ...").

#include <string>
#include <string_view>

#include "platform/toolkit/channels/encodable_value.h"
#include "platform/toolkit/channels/method_result.h"
#include "windows/vpn_bridge/bridge_log.h"
#include "windows/vpn_bridge/bridge_result.h"

namespace korvel::runner {

// A code with a text of its own (a reply of the core, a route that failed).
struct DraxoFailure {
  std::string code;
  std::string message;
  friend bool operator==(const DraxoFailure&, const DraxoFailure&) = default;
};

struct DraxoError {
  std::string_view code;
  std::string_view message;
  operator DraxoFailure() const { return {std::string(code), std::string(message)}; }
};

namespace draxo_code {
inline constexpr std::string_view kOperationOwnerRequired = "OPERATION_OWNER_REQUIRED";
inline constexpr std::string_view kOperationBusy = "OPERATION_BUSY";
inline constexpr std::string_view kOperationUnknown = "OPERATION_UNKNOWN";
inline constexpr std::string_view kConnectCancelled = "CONNECT_CANCELLED";
inline constexpr std::string_view kHandshakeFailed = "HANDSHAKE_FAILED";
inline constexpr std::string_view kRoutesNotApplied = "ROUTES_NOT_APPLIED";
inline constexpr std::string_view kDnsPolicyCleanupUnconfirmed = "DNS_POLICY_CLEANUP_UNCONFIRMED";
inline constexpr std::string_view kOwnedCleanupUnconfirmed = "OWNED_CLEANUP_UNCONFIRMED";
inline constexpr std::string_view kMissingBinary = "MISSING_BINARY";
inline constexpr std::string_view kMissingArgs = "MISSING_ARGS";
inline constexpr std::string_view kWorkerFailed = "WORKER_FAILED";
}  // namespace draxo_code

namespace draxo_error {
// connect
inline constexpr DraxoError kArgumentsTooLarge{"INVALID_ARGS", "profile, seed or trust_roots is too large"};
inline constexpr DraxoError kProfileAndRootsRequired{draxo_code::kMissingArgs, "profile and trust_roots are required"};
inline constexpr DraxoError kExpectedOperationId{draxo_code::kOperationOwnerRequired, "Expected original operation_id"};
inline constexpr DraxoError kSeedRequired{draxo_code::kMissingArgs, "Original identity seed is required"};
inline constexpr DraxoError kOperationBusy{draxo_code::kOperationBusy,
                                           "Previous Windows operation has not physically drained"};
inline constexpr DraxoError kPreviousProtocolOwnsAdapter{draxo_code::kOperationBusy,
                                                         "Previous protocol still owns the adapter"};
inline constexpr DraxoError kStartCancelled{draxo_code::kConnectCancelled, "Original Windows operation was canceled"};
inline constexpr DraxoError kCancelledBeforePublication{
    draxo_code::kConnectCancelled, "Original Windows operation was canceled before publication"};
inline constexpr DraxoError kStartFailed{draxo_code::kWorkerFailed, "Original Windows operation failed"};
// disconnect
inline constexpr DraxoError kExpectedStopArguments{draxo_code::kOperationOwnerRequired,
                                                   "Expected original stop arguments"};
inline constexpr DraxoError kStopCannotBorrow{draxo_code::kOperationUnknown,
                                              "Stop cannot borrow the current Windows owner"};
inline constexpr DraxoError kResourcesUnconfirmed{draxo_code::kOwnedCleanupUnconfirmed,
                                                  "Original Windows resources remain owned and unconfirmed"};
// renew
inline constexpr DraxoError kRenewRequiresId{draxo_code::kOperationOwnerRequired,
                                             "Renew requires the original physical operation_id"};
inline constexpr DraxoError kRenewCannotBorrow{draxo_code::kOperationUnknown,
                                               "Renew cannot borrow the current Windows owner"};
inline constexpr DraxoError kRenewAdmissionExpired{draxo_code::kOperationUnknown,
                                                   "Original Windows renew admission expired"};
inline constexpr DraxoError kRenewCancelled{draxo_code::kOperationUnknown,
                                            "Original Windows renew canceled before native dispatch"};
}  // namespace draxo_error

class DraxoReply {
 public:
  // `raw` is a copy of the call's result that `bridge` was made from; both share one answer.
  DraxoReply(BridgeResult bridge, toolkit::channels::MethodResult raw, BridgeLog& log)
      : _bridge(std::move(bridge)), _raw(std::move(raw)), _log(&log) {}

  bool success(const toolkit::channels::EncodableValue& value) const { return _bridge.success(value); }
  bool error(const DraxoFailure& failure) const;
  bool error(const DraxoError& error) const { return this->error(DraxoFailure(error)); }
  bool error(const ChannelError& error) const { return _bridge.error(error); }
  bool answered() const { return _bridge.answered(); }

 private:
  BridgeResult _bridge;
  toolkit::channels::MethodResult _raw;
  BridgeLog* _log;
};

}  // namespace korvel::runner
