#pragma once

// NopayConfirmRequest: the body of POST /nopay/confirm, naming the connect reply it confirms
// and carrying the route checks' results as their JSON object.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct NopayConfirmRequest {
  // The request_id of the connect reply being confirmed.
  std::string requestId;
  std::optional<std::int64_t> tunnelMs;
  // The check results' object; anything but an object is written as {}.
  json::Json checks = json::Json::object();

  json::Json toJson() const;
};

// NopayExtendRequest: the body of POST /nopay/extend; the reason is always "keep".
struct NopayExtendRequest {
  std::string requestId;

  json::Json toJson() const;
};

}  // namespace korvel::app
