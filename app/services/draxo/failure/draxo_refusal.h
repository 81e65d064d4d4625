#pragma once

// DraxoRefusal: the backend's coded refusals of a Draxo request. A failure text carries one
// when it begins with the refusal's code and ":" ("DRAXO_NODE_NOT_READY: DRAXO enrollment
// failed: ...").
//
//   if (std::optional<DraxoRefusal> r = refusalOf(error)) throw StateError(std::string(draxoRefusalCode(*r)) + ": " +
//   ...);

#include <exception>
#include <optional>
#include <span>
#include <string_view>

namespace korvel::app {

enum class DraxoRefusal {
  deviceRevoked,
  authorizationExpired,
  nodeNotReady,
  serviceInactive,
  nativeUnavailable,
  sessionUnreachable,
  sessionEnded,
};

// Every refusal, in the order texts are matched against them.
std::span<const DraxoRefusal> allDraxoRefusals();
// "DRAXO_DEVICE_REVOKED", ...
std::string_view draxoRefusalCode(DraxoRefusal refusal);
// The translation key of the customer's message ("draxo_access_revoked", ...).
std::string_view draxoRefusalMessageKey(DraxoRefusal refusal);

// A failed session refresh (unreachable, ended), or a backend answer 403 / 409 whose JSON
// "message" names a refusal; none for anything else.
std::optional<DraxoRefusal> refusalOf(const std::exception_ptr& error);
// The refusal whose code and ":" the text begins with.
std::optional<DraxoRefusal> refusalInText(std::string_view text);

}  // namespace korvel::app
