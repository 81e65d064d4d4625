#pragma once

// sharedVpnFailure: the one table from the backend's shared-VPN refusal codes to their
// translated texts. The order calls, the payment of a pending order, the reopening of a
// recurring checkout and the slot order all show a shared refusal through it.
//
//   if (std::optional<SharedVpnFailure> shared = sharedVpnFailure(reply.data)) {
//     show(shared->message);   // e.g. "shared_error_capacity" translated
//   }
//
// The code is the body's "error_code" as text ("" for a body that is not an object or holds
// none); a code outside the table gives none.

#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct SharedVpnFailure {
  std::string code;
  // Translated.
  std::string message;

  friend bool operator==(const SharedVpnFailure&, const SharedVpnFailure&) = default;
};

// The text key of a shared-VPN refusal code; none for any other code.
std::optional<std::string> sharedVpnFailureKey(const std::string& code);

std::optional<SharedVpnFailure> sharedVpnFailure(const json::Json& body);

}  // namespace korvel::app
