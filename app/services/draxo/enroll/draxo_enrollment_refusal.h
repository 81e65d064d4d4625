#pragma once

// How the enrollment reads its failures: the backend's refusals of a device (by status and
// message), the short reason written into logs and connect results, and the verdicts that
// decide whether a failed enrollment may fall back to an offline start.
//
//   if (draxoRefusalOf(error) == DraxoRefusal::deviceRevoked) rotate();
//   log::debug("DRAXO", "DRAXO pre-enroll deferred to the connect: " + draxoFailureReason(error));

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/draxo/failure/draxo_refusal.h"

namespace korvel::app {

// The refusals and their codes ("DRAXO_DEVICE_REVOKED", ...) are the Draxo client's one set
// (failure/draxo_refusal.h); the enrollment reads the first four of them.

// An HTTP failure with an answer whose body (a text body decoded first) is an object with a
// text "message": trimmed, with status 403 "Device key is revoked or unavailable" and
// "Device revoked" are deviceRevoked, "Device authorization expired" authorizationExpired;
// with 409 "DRAXO node is not ready" is nodeNotReady and "Service is not active"
// serviceInactive. None otherwise.
std::optional<DraxoRefusal> draxoRefusalOf(const std::exception_ptr& error);

// A short reason: "invalid response from the server", "server refused it (HTTP 403)",
// "no answer from the server (receive_timeout)", "session could not be renewed (...)",
// "timed out", "platform error CODE", else the error's type name.
std::string draxoFailureReason(const std::exception_ptr& error);

}  // namespace korvel::app
