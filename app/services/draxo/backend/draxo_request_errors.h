#pragma once

// The failures of the Draxo enrollment requests that are not the HTTP client's own: an
// answer that is not the expected JSON, an unknown action, a superseded request and a
// token refresh that could not make the session usable again.
//
//   try { co_await DraxoRequestChannel::draxoRequest(...); }
//   catch (const DraxoFormatException& e) { e.message() == "DRAXO response"; e.source(); }

#include <optional>
#include <string>

#include "app/services/draxo/failure/draxo_failure_types.h"
#include "app/services/token_refresh/token_refresh.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

inline constexpr const char* kDraxoRequestSuperseded = "DRAXO request superseded";
inline constexpr const char* kDraxoRevisionChanged = "DRAXO original account revision changed";
inline constexpr const char* kDraxoResponseMessage = "DRAXO response";
inline constexpr const char* kDraxoActionMessage = "DRAXO action";

// An argument outside what the call takes.
class DraxoArgumentError : public toolkit::async::AppException {
 public:
  explicit DraxoArgumentError(std::string message) : AppException("ArgumentError", std::move(message)) {}
};

}  // namespace korvel::app
