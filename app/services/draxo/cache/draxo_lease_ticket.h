#pragma once

// DraxoLeaseTicket: the lease ticket a signed profile envelope may carry beside its signed
// payload ("lease_ticket", with "lease_valid_until"). It is the backend's, not the core's:
// an envelope goes to the runner without it.
//
//   std::string forRunner = DraxoLeaseTicket::stripFrom(envelope);

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

class DraxoLeaseTicket {
 public:
  // The envelope's "lease_ticket" when the envelope is a JSON object and the ticket an
  // object or a non-empty text; none otherwise.
  static std::optional<json::Json> of(std::string_view envelope);
  // The envelope without "lease_ticket" and "lease_valid_until" (re-encoded) when it is a
  // JSON object holding either; otherwise the envelope unchanged.
  static std::string stripFrom(std::string_view envelope);
};

}  // namespace korvel::app
