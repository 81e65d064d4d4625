#pragma once

// The failure types the Draxo failure classes tell apart beyond the toolkit's own
// (ChannelError, HttpException, TimeoutException, StateError):
//
//   throw DraxoFormatException("DRAXO response", offset, body);   // the answer was not the JSON expected
//   throw SessionRefreshFailed(RefreshOutcome::unreachable);     // the session could not be renewed
//
// Any AppException whose type name is "FormatException" counts as a format error; this one
// also carries the character offset and the source text it failed on.

#include <cstddef>
#include <optional>
#include <string>

#include "app/services/token_refresh/token_refresh.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class DraxoFormatException : public toolkit::async::AppException {
 public:
  explicit DraxoFormatException(std::string message, std::optional<std::size_t> offset = std::nullopt,
                                std::optional<std::string> source = std::nullopt)
      : AppException("FormatException", std::move(message)), _offset(offset), _source(std::move(source)) {}

  const std::optional<std::size_t>& offset() const { return _offset; }
  const std::optional<std::string>& source() const { return _source; }

 private:
  std::optional<std::size_t> _offset;
  std::optional<std::string> _source;
};

// The message the request channel fails with when the backend's answer is not the JSON it
// expects.
inline constexpr const char* kDraxoResponseFormat = "DRAXO response";

// "failed", "refreshed", "sessionEnded", "unreachable".
const char* refreshOutcomeName(RefreshOutcome outcome);

// A 401 whose token refresh did not make the session usable; the refresh's outcome says why.
class SessionRefreshFailed : public toolkit::async::AppException {
 public:
  explicit SessionRefreshFailed(RefreshOutcome outcome)
      : AppException("SessionRefreshFailed",
                     std::string("session refresh failed (") + refreshOutcomeName(outcome) + ")"),
        _outcome(outcome) {}
  RefreshOutcome outcome() const { return _outcome; }

 private:
  RefreshOutcome _outcome;
};

}  // namespace korvel::app
