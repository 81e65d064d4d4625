#pragma once

// The ports on which a service's server protocols listen, as the port plan pages read and
// change them, and the backend's refusal of a change.
//
//   ProtocolPortsState state = ProtocolPortsState::fromJson(reply["data"]);
//   for (const ProtocolPortsEntry& entry : state.protocols) show(entry.kind, entry.fields);
//   std::optional<ProtocolPortsRejection> r = ProtocolPortsRejection::fromBody(body, 409);
//   if (r && r->key) highlightSlot(*r->key);   // "<kind>:<slot index>"

#include <optional>
#include <string>
#include <vector>

#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/json/json.h"

namespace korvel::app {

// The ports of one protocol: its kind when the "protocol" name is known, and the entry as
// the backend sent it (the pages read its slots).
struct ProtocolPortsEntry {
  std::optional<VPNProtocolType> kind;
  std::string protocol;
  json::Json fields;

  friend bool operator==(const ProtocolPortsEntry&, const ProtocolPortsEntry&) = default;
};

struct ProtocolPortsState {
  // In the order of the protocol kinds; entries of unknown kinds last, as they came.
  std::vector<ProtocolPortsEntry> protocols;
  bool draxoExtraSupported = false;
  // A change is being applied on the server.
  bool applying = false;
  // The ports in force are live; none when the server does not say.
  std::optional<bool> active;

  // From the "data" of a ports answer: the object elements of "protocols" (others are
  // skipped), and the flags, true only for a JSON true ("active": a truth value or none).
  static ProtocolPortsState fromJson(const json::Json& data);

  friend bool operator==(const ProtocolPortsState&, const ProtocolPortsState&) = default;
};

// Why the backend refused a ports change, with the slots, service and fallback it names.
struct ProtocolPortsRejection {
  std::string code;
  // "<kind>:<slot index>" of the slot in question and of the slot it collides with.
  std::optional<std::string> key;
  std::optional<std::string> other;
  std::optional<std::string> service;
  bool fallback = false;

  // The body's "error_code"; without one "operation_running" for 409 and
  // "protocol_ports_unavailable" for 503, and no rejection for any other status. Details
  // from the body's "details" object. A body that is not an object counts as empty.
  static std::optional<ProtocolPortsRejection> fromBody(const json::Json& body, std::optional<int> status);

  friend bool operator==(const ProtocolPortsRejection&, const ProtocolPortsRejection&) = default;
};

}  // namespace korvel::app
