#pragma once

// ProtocolPortsRejection: the backend's refusal of a read or a save of the protocol ports:
// its error code, the refused slot and the slot it clashes with ("<kind key>:<slot index>"),
// the service that holds the port, and whether the clash is with a fallback port.
//
//   std::optional<ProtocolPortsRejection> r = ProtocolPortsRejection::fromBody(body, 422);
//   if (r && r->kind()) highlight(*r->kind());

#include <optional>
#include <string>

#include "app/services/port_plans/model/protocol_kind.h"
#include "lib/json/json.h"

namespace korvel::app {

struct ProtocolPortsRejection {
  std::string errorCode;
  std::optional<std::string> key;
  std::optional<std::string> other;
  std::optional<std::string> service;
  bool fallback = false;

  // The kind named before the first ":" of `key` (of `other`); none when the member is
  // absent or names no kind.
  std::optional<ProtocolKind> kind() const;
  std::optional<ProtocolKind> otherKind() const;

  // The body's "error_code"; without one, "operation_running" for HTTP 409,
  // "protocol_ports_unavailable" for 503 and no rejection for any other status (none: no
  // status). "key", "other" and "service" are the texts of the "details" object's members,
  // "fallback" true only for the value true; a body or details that are not objects count as
  // empty ones.
  static std::optional<ProtocolPortsRejection> fromBody(const json::Json& body, std::optional<int> status);

  friend bool operator==(const ProtocolPortsRejection&, const ProtocolPortsRejection&) = default;
};

}  // namespace korvel::app
