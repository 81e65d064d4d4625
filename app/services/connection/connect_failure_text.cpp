#include "app/services/connection/connect_failure_text.h"

#include <array>
#include <string_view>

#include "app/models/free_tier/free_vpn_error.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/draxo/failure/draxo_customer_message.h"

namespace korvel::app {

namespace {

constexpr std::string_view kFreeErrorPrefix = "free_error:";
// A free-tier reason with its own key of that name rather than "free_error_" and the reason.
constexpr std::string_view kOwnKeyFreeReason = "linux_daemon_not_running";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The runner's codes of a start it could not make at all in this build.
constexpr std::array<std::string_view, 3> kEngineMissing{"MISSING_BINARY", "ENGINE_UNAVAILABLE",
                                                         "UNSUPPORTED_PROTOCOL"};

// Whether the detail names the runner's code: at its start, or after the error type the
// engine drivers put in front ("ChannelError: MISSING_BINARY: ..."), followed by ":" or the end.
bool namesCode(std::string_view detail, std::string_view code) {
  for (std::size_t at = detail.find(code); at != std::string_view::npos; at = detail.find(code, at + 1)) {
    const std::size_t end = at + code.size();
    if ((at == 0 || detail[at - 1] == ' ') && (end == detail.size() || detail[end] == ':')) return true;
  }
  return false;
}

std::string freeErrorKey(std::string_view reason) {
  if (reason == kOwnKeyFreeReason) return std::string(reason);
  if (FreeVpnError::isListedReason(reason)) return "free_error_" + std::string(reason);
  return FreeVpnError::kUnavailableKey;
}

// How the runner's failures read when the protocol's own program did not bring its tunnel up.
constexpr std::string_view kProgramFailureMarkers[] = {" exited", "service was not created", "did not reach RUNNING",
                                                        "did not start", "did not appear"};

std::string byReason(ConnectResultReason reason) {
  switch (reason) {
    case ConnectResultReason::timeout:
      return "connection_timeout_please_try_again";
    case ConnectResultReason::invalidConfig:
      return MyVPN::kProtocolConfigurationUnavailableKey;
    case ConnectResultReason::platformRejected:
      return "draxo_start_declined";
    case ConnectResultReason::success:
    case ConnectResultReason::superseded:
    case ConnectResultReason::unknown:
      break;
  }
  return "connection_error_check_internet";
}

}  // namespace

std::string ConnectFailureText::keyFor(const ConnectResult& result, const ActiveService* service) {
  const std::string detail = result.detail.value_or("");
  const auto adapted = [service](const std::string& key) {
    return service ? DraxoCustomerMessage::forService(key, *service) : key;
  };
  if (detail.starts_with(kFreeErrorPrefix)) {
    return freeErrorKey(std::string_view(detail).substr(kFreeErrorPrefix.size()));
  }
  if (detail == MyVPN::kFreeNotRenewed) return FreeVpnError::kUnavailableKey;
  if (contains(detail, "ROUTES_NOT_APPLIED")) return "draxo_routes_not_applied";
  if (std::optional<std::string> key = DraxoCustomerMessage::keyFor(detail)) return adapted(*key);
  if (MyVPN::isPreviousStopPending(detail) || detail == MyVPN::kPreviousTunnelDidNotStop ||
      namesCode(detail, "OPERATION_BUSY")) {
    return "connect_previous_stop_unconfirmed";
  }
  if (contains(detail, "Another tunnel (")) return kOtherTunnelRunningKey;
  // The proxy engine refused the server's configuration as needing what its version lacks.
  if (namesCode(detail, "INVALID_CONFIG") && contains(detail, "not supported in this version")) {
    return kConfigurationNotSupportedKey;
  }
  // The runner names an engine this system does not have.
  if (namesCode(detail, "MISSING_BINARY") && contains(detail, "is not available on this system")) {
    return kNotOnThisSystemKey;
  }
  for (std::string_view code : kEngineMissing) {
    if (namesCode(detail, code)) return kEngineUnavailableKey;
  }
  // The runner started the protocol's own program and it ended, or its service or adapter never
  // came up (it is not installed on this device, or it refused the profile). Other failures of
  // that code (a server that never answered the negotiation) read as the connection's.
  if (namesCode(detail, "CONNECT_FAILED")) {
    for (std::string_view marker : kProgramFailureMarkers) {
      if (contains(detail, marker)) return kProgramFailedKey;
    }
  }
  if (detail == MyVPN::kConfigurationUnavailable || detail == MyVPN::kDownloadUnavailable) {
    return MyVPN::kProtocolConfigurationUnavailableKey;
  }
  return adapted(byReason(result.reason));
}

}  // namespace korvel::app
