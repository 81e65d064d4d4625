#pragma once

#include <optional>
#include <string>

#include "lib/runtime/error.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo2 {

// Codes of protocol 2 above the protocol-wide ones (0 to 63): the node knows no session of
// the hello's id, or the session exists but does not match the hello.
inline constexpr draxo::Code CodeSessionUnknown{64};
inline constexpr draxo::Code CodeSessionMismatch{65};

// A session-level refusal with its code, from the node's fSessionError or from the
// client's own check of the node's settings.
struct SessionError {
  draxo::Code Code;

  // "draxo2 session error 65": the code in decimal.
  std::string Error() const;
  // The refusal as an error value; sessionErrorOf() finds it again through any wrappers.
  runtime::Error err() const;
};

std::optional<SessionError> sessionErrorOf(const runtime::Error& err);

}  // namespace korvel::core::draxo2
