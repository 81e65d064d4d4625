/*
 * Turns a failed read or save of the ports into a title, a body and a busy flag. The error code
 * alone picks the title and the flag. For the body, protocolPortsErrorKey first narrows the code
 * to a text key with the help of the rejection; that key and the kinds the rejection names then
 * decide between a plain text, a text with names filled in and the failure's own message.
 */
#include "app/services/port_plans/texts/failure_texts.h"

#include <any>

namespace korvel::app {

std::optional<std::string> protocolPortsErrorKey(const std::optional<std::string>& code,
                                                 const ProtocolPortsRejection* rejection) {
  if (!code) return std::nullopt;
  if (*code == "port_conflict") {
    // Without a rejection the code still gets a key, the general one.
    return rejection != nullptr && rejection->fallback ? "ports_err_fallback" : "ports_err_conflict";
  }
  if (*code == "port_reserved") {
    return rejection != nullptr && rejection->service ? "ports_err_reserved_service" : "ports_err_reserved";
  }
  if (*code == "port_range") return "ports_err_range";
  if (*code == "port_fixed") return "ports_err_fixed";
  if (*code == "invalid_port_key") return "ports_err_invalid_key";
  if (*code == "operation_running") return "ports_err_operation_running";
  if (*code == "protocol_ports_unavailable") return "ports_unavailable";
  return std::nullopt;
}

std::string _serviceLabel(const std::optional<std::string>& serviceKey) {
  if (!serviceKey) return "";
  if (std::optional<ProtocolKind> kind = protocolKindFromKey(*serviceKey)) return std::string(displayName(*kind));
  return *serviceKey;
}

ProtocolPortsFailureText protocolPortsFailureText(const DataOrFailure<ProtocolPortsState>& failure,
                                                  const toolkit::l10n::Localizations& texts) {
  // The pointer form of any_cast gives null instead of throwing when the details are empty or of
  // another type, so each use below has to allow for null.
  const auto* rejection = std::any_cast<ProtocolPortsRejection>(&failure.details());
  const std::optional<std::string>& code = failure.code();
  ProtocolPortsFailureText shown;
  shown.busy = code == "operation_running" || code == "protocol_ports_unavailable";
  if (code == "operation_running") {
    shown.title = texts.tr("ports_err_busy_title");
  } else if (code == "protocol_ports_unavailable") {
    shown.title = texts.tr("ports_unavailable_title");
  } else {
    shown.title = texts.tr("ports_err_title");
  }

  const std::optional<std::string> key = protocolPortsErrorKey(code, rejection);
  const std::optional<ProtocolKind> kind = rejection != nullptr ? rejection->kind() : std::nullopt;
  const std::optional<ProtocolKind> otherKind = rejection != nullptr ? rejection->otherKind() : std::nullopt;
  // These texts are fetched without arguments, so they are shown even when no rejection came
  // along.
  if (key == "ports_err_invalid_key" || key == "ports_err_operation_running" || key == "ports_unavailable") {
    shown.body = texts.tr(*key);
  } else if (key && kind && (key != "ports_err_conflict" || otherKind)) {
    // kind holds a value only when rejection is non-null, which this branch relies on to read the
    // service. A "ports_err_conflict" whose other slot has no known kind does not get here and
    // shows the failure's message, so no sentence appears with a blank name.
    shown.body = texts.tr(*key, {{"name", std::string(displayName(*kind))},
                                 {"other", otherKind ? std::string(displayName(*otherKind)) : std::string()},
                                 {"service", _serviceLabel(rejection->service)}});
  } else {
    shown.body = failure.message().value_or(texts.tr("unexpected_error"));
  }
  return shown;
}

}  // namespace korvel::app
