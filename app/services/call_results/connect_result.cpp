#include "app/services/call_results/connect_result.h"

namespace korvel::app {

std::string_view connectResultReasonName(ConnectResultReason reason) {
  switch (reason) {
    case ConnectResultReason::success: return "success";
    case ConnectResultReason::invalidConfig: return "invalidConfig";
    case ConnectResultReason::platformRejected: return "platformRejected";
    case ConnectResultReason::timeout: return "timeout";
    case ConnectResultReason::superseded: return "superseded";
    case ConnectResultReason::unknown: break;
  }
  return "unknown";
}

std::string toString(ConnectResultReason reason) {
  return "ConnectResultReason." + std::string(connectResultReasonName(reason));
}

std::string toString(const ConnectResult& result) {
  std::string text = "ConnectResult(" + std::string(connectResultReasonName(result.reason));
  if (result.detail) text += ": " + *result.detail;
  return text + ")";
}

}  // namespace korvel::app
