#pragma once

// The closed list of test-drive API failures and the client's reaction to each. A server
// names a code by its wire name; five codes are the client's own (a transport failure, a
// time-out, a door pin mismatch, an unreadable reply, an error the client could not place)
// and never read from a reply.
//
//   errorCodeFromWire("ip_limit") == NopayErrorCode::ipLimit
//   errorCodeFromWire("network") == NopayErrorCode::unknown        // client-side name
//   actionOf(NopayErrorCode::busy) == NopayErrorAction::showBusy

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class NopayErrorCode {
  offerStale,
  badRequest,
  unauthorized,
  contractMismatch,
  disabled,
  country,
  platform,
  minBuild,
  used,
  busy,
  ipLimit,
  attemptsExhausted,
  hasService,
  keyChanged,
  hosting,
  rateLimited,
  wrongState,
  expired,
  leaseLapsed,
  candidateUnknown,
  candidateUnavailable,
  budget,
  switchLimit,
  revoked,
  serverError,
  network,
  timeout,
  doorPinMismatch,
  badResponse,
  unknown,
};

enum class NopayErrorAction {
  refreshOfferAndRetry,
  showCannotConnect,
  forgetTrial,
  hideCard,
  showUsed,
  showBusy,
  showIpLimit,
  showAttemptsExhausted,
  stopForExistingService,
  showHosting,
  backoffRetry,
  fetchStatus,
  reconnectInBudget,
  nextCandidate,
  showPickFailed,
  disableSwitch,
  showEndRevoked,
  retryOnceThenFail,
  showOffline,
  rejectDoor,
};

std::string_view wireName(NopayErrorCode code);
// "NopayErrorCode.ipLimit".
std::string toString(NopayErrorCode code);
std::string toString(NopayErrorAction action);
// network, timeout, doorPinMismatch, badResponse, unknown.
bool isClientSide(NopayErrorCode code);
NopayErrorAction actionOf(NopayErrorCode code);
// The server-side code of that wire name; unknown for none, a client-side name or no code.
NopayErrorCode errorCodeFromWire(std::optional<std::string_view> word);

}  // namespace korvel::app
