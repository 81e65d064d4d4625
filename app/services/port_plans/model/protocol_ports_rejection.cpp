/*
 * Turns a failed reply into a typed refusal and reads protocol kinds back out of its slot keys.
 * The error code decides whether there is a rejection at all, and the details only fill it in.
 * Kinds are parsed on request, so the raw keys stay available even when they name no known kind.
 */
#include "app/services/port_plans/model/protocol_ports_rejection.h"

#include <string_view>
#include <utility>

#include "lib/json/members.h"

namespace korvel::app {

namespace {

std::optional<ProtocolKind> kindBeforeColon(const std::optional<std::string>& slotKey) {
  if (!slotKey) return std::nullopt;
  const std::string_view text = *slotKey;
  // Without a colon, find gives npos and substr keeps the whole text, so a bare kind key is read
  // too.
  return protocolKindFromKey(text.substr(0, text.find(':')));
}

}  // namespace

std::optional<ProtocolKind> ProtocolPortsRejection::kind() const { return kindBeforeColon(key); }

std::optional<ProtocolKind> ProtocolPortsRejection::otherKind() const { return kindBeforeColon(other); }

std::optional<ProtocolPortsRejection> ProtocolPortsRejection::fromBody(const json::Json& body, std::optional<int> status) {
  std::optional<std::string> code = json::textMember(body, "error_code");
  // The status only counts when the body has no code of its own.
  if (!code && status == 409) code = "operation_running";
  if (!code && status == 503) code = "protocol_ports_unavailable";
  if (!code) return std::nullopt;
  ProtocolPortsRejection rejection;
  rejection.errorCode = std::move(*code);
  if (const json::Json* details = json::objectMember(body, "details")) {
    rejection.key = json::textMember(*details, "key");
    rejection.other = json::textMember(*details, "other");
    rejection.service = json::textMember(*details, "service");
    rejection.fallback = json::booleanMember(*details, "fallback") == true;
  }
  return rejection;
}

}  // namespace korvel::app
