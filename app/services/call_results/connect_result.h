#pragma once

// ConnectResult: the outcome of a tunnel start. The reason's member names are wire values
// (connection events carry them as "reason"); `detail` is a code, a message or both.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace korvel::app {

enum class ConnectResultReason { success, invalidConfig, platformRejected, timeout, superseded, unknown };

std::string_view connectResultReasonName(ConnectResultReason reason);
// "ConnectResultReason." followed by the member name.
std::string toString(ConnectResultReason reason);

struct ConnectResult {
  ConnectResultReason reason = ConnectResultReason::unknown;
  std::optional<std::string> detail;

  bool succeeded() const { return reason == ConnectResultReason::success; }
  friend bool operator==(const ConnectResult&, const ConnectResult&) = default;
};

// "ConnectResult(success)", "ConnectResult(timeout: no port candidate)".
std::string toString(const ConnectResult& result);
// The same text on a stream, so that test failures and logs show the result rather than its bytes.
inline std::ostream& operator<<(std::ostream& out, const ConnectResult& result) { return out << toString(result); }

}  // namespace korvel::app
