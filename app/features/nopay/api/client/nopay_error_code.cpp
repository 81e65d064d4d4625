#include "app/features/nopay/api/client/nopay_error_code.h"

#include <array>

namespace korvel::app {
namespace {

struct CodeRow {
  NopayErrorCode code;
  std::string_view wire;
  std::string_view name;
  NopayErrorAction action;
  bool clientSide;
};

using A = NopayErrorAction;
using C = NopayErrorCode;

constexpr std::array<CodeRow, 30> kCodes{{
    {C::offerStale, "offer_stale", "offerStale", A::refreshOfferAndRetry, false},
    {C::badRequest, "bad_request", "badRequest", A::showCannotConnect, false},
    {C::unauthorized, "unauthorized", "unauthorized", A::forgetTrial, false},
    {C::contractMismatch, "contract_mismatch", "contractMismatch", A::hideCard, false},
    {C::disabled, "disabled", "disabled", A::hideCard, false},
    {C::country, "country", "country", A::hideCard, false},
    {C::platform, "platform", "platform", A::hideCard, false},
    {C::minBuild, "min_build", "minBuild", A::hideCard, false},
    {C::used, "used", "used", A::showUsed, false},
    {C::busy, "busy", "busy", A::showBusy, false},
    {C::ipLimit, "ip_limit", "ipLimit", A::showIpLimit, false},
    {C::attemptsExhausted, "attempts_exhausted", "attemptsExhausted", A::showAttemptsExhausted, false},
    {C::hasService, "has_service", "hasService", A::stopForExistingService, false},
    {C::keyChanged, "key_changed", "keyChanged", A::showCannotConnect, false},
    {C::hosting, "hosting", "hosting", A::showHosting, false},
    {C::rateLimited, "rate_limited", "rateLimited", A::backoffRetry, false},
    {C::wrongState, "wrong_state", "wrongState", A::fetchStatus, false},
    {C::expired, "expired", "expired", A::fetchStatus, false},
    {C::leaseLapsed, "lease_lapsed", "leaseLapsed", A::reconnectInBudget, false},
    {C::candidateUnknown, "candidate_unknown", "candidateUnknown", A::showCannotConnect, false},
    {C::candidateUnavailable, "candidate_unavailable", "candidateUnavailable", A::nextCandidate, false},
    {C::budget, "budget", "budget", A::showPickFailed, false},
    {C::switchLimit, "switch_limit", "switchLimit", A::disableSwitch, false},
    {C::revoked, "revoked", "revoked", A::showEndRevoked, false},
    {C::serverError, "server_error", "serverError", A::retryOnceThenFail, false},
    {C::network, "network", "network", A::showOffline, true},
    {C::timeout, "timeout", "timeout", A::showOffline, true},
    {C::doorPinMismatch, "door_pin_mismatch", "doorPinMismatch", A::rejectDoor, true},
    {C::badResponse, "bad_response", "badResponse", A::showCannotConnect, true},
    {C::unknown, "unknown", "unknown", A::showCannotConnect, true},
}};

constexpr std::array<std::string_view, 20> kActionNames{
    "refreshOfferAndRetry", "showCannotConnect", "forgetTrial",       "hideCard",
    "showUsed",             "showBusy",          "showIpLimit",       "showAttemptsExhausted",
    "stopForExistingService", "showHosting",     "backoffRetry",      "fetchStatus",
    "reconnectInBudget",    "nextCandidate",     "showPickFailed",    "disableSwitch",
    "showEndRevoked",       "retryOnceThenFail", "showOffline",       "rejectDoor",
};

// Rows are looked up by the code's number.
constexpr bool rowsInCodeOrder() {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (static_cast<std::size_t>(kCodes[i].code) != i) return false;
  }
  return true;
}
static_assert(rowsInCodeOrder());

const CodeRow& rowOf(NopayErrorCode code) { return kCodes[static_cast<std::size_t>(code)]; }

}  // namespace

std::string_view wireName(NopayErrorCode code) { return rowOf(code).wire; }
std::string toString(NopayErrorCode code) { return "NopayErrorCode." + std::string(rowOf(code).name); }
std::string toString(NopayErrorAction action) {
  return "NopayErrorAction." + std::string(kActionNames[static_cast<std::size_t>(action)]);
}
bool isClientSide(NopayErrorCode code) { return rowOf(code).clientSide; }
NopayErrorAction actionOf(NopayErrorCode code) { return rowOf(code).action; }

NopayErrorCode errorCodeFromWire(std::optional<std::string_view> word) {
  if (!word) return NopayErrorCode::unknown;
  for (const CodeRow& row : kCodes) {
    if (!row.clientSide && row.wire == *word) return row.code;
  }
  return NopayErrorCode::unknown;
}

}  // namespace korvel::app
