/*
 * Turns an action into the texts its card shows, reading optional details from the action's JSON
 * parameters and result. The title and description share one fallback through the protocol name,
 * and the other functions choose a translation key from the method, kind or status. Details that
 * are absent or of the wrong type lead to the more general text rather than an error.
 */
#include "app/features/assistant/cards/zel_card_labels.h"

#include "app/features/assistant/models/zel_parameters.h"
#include "app/services/protocols/vpn_protocol_type.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace l10n = toolkit::l10n;

namespace {

// Null means there is no such member; a member holding JSON null still gives a pointer, so callers
// check the type as well.
const json::Json* parameter(const json::Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// The server's text unless it is blank and a protocol names the action.
std::string protocolOr(const l10n::Localizations& texts, const ZelAction& action, const std::string& given,
                       const char* key) {
  // The server's words win, and the protocol is looked up only when they are blank. If no protocol
  // is known either, the blank text is returned as it came.
  if (!text::isBlank(given)) return given;
  std::optional<std::string> protocol = zelCardProtocolName(action);
  if (!protocol) return given;
  return texts.tr(key, {{"protocol", *protocol}});
}

}  // namespace

std::optional<std::string> zelCardProtocolName(const ZelAction& action) {
  if (action.kind != zel_kind::appSetProtocol) return std::nullopt;
  const json::Json* value = parameter(action.parameters, "protocol");
  if (value == nullptr) return std::nullopt;
  std::optional<VPNProtocolType> type = zelProtocolParameter(*value);
  if (!type) return std::nullopt;
  return std::string(displayName(*type));
}

std::string zelCardTitle(const l10n::Localizations& texts, const ZelAction& action) {
  return protocolOr(texts, action, action.title, "zel_set_protocol_title");
}

std::string zelCardDescription(const l10n::Localizations& texts, const ZelAction& action) {
  return protocolOr(texts, action, action.description, "zel_set_protocol_description");
}

std::string zelPayLabel(const l10n::Localizations& texts, const ZelAction& action) {
  const json::Json* value = parameter(action.parameters, "payment_method");
  std::optional<std::string> method = value == nullptr ? std::nullopt : zelPaymentMethod(*value);
  return texts.tr(method ? "zel_pay_with." + *method : std::string("zel_payment"));
}

std::string zelCardMainKey(const ZelAction& action) {
  // Confirmation outranks the kind: a connect action that needs it reads "zel_confirm", not
  // "zel_connect".
  if (action.requiresConfirmation) return "zel_confirm";
  if (action.kind == zel_kind::appVpnConnect) return "zel_connect";
  if (action.kind == zel_kind::appVpnDisconnect) return "zel_disconnect";
  if (action.kind == zel_kind::appSetProtocol) return "zel_set_protocol";
  return "zel_open";
}

std::string zelCardStatusText(const l10n::Localizations& texts, const ZelAction& action) {
  // The card asks for this text only once the action can no longer be pressed, so a leftover
  // "pending" gives "zel_status_expired".
  const std::string status = action.status == zel_status::pending ? std::string(zel_status::expired) : action.status;
  const std::string line = texts.tr("zel_status_" + status);
  if (action.status != zel_status::failed) return line;
  const json::Json* code = parameter(action.result, "error_code");
  const json::Json* message = parameter(action.result, "message");
  // The type is tested before get, which would fail on a value that is not text. Failures with
  // another code keep the general line and do not show their message.
  if (code == nullptr || !code->is_string() || code->get<std::string>() != "assistant_action_rejected") return line;
  if (message == nullptr || !message->is_string()) return line;
  const std::string reason = message->get<std::string>();
  // A view into reason, which must therefore outlive it. A message of blanks only adds nothing,
  // not even the colon.
  const std::string_view trimmed = text::trim(reason);
  if (trimmed.empty()) return line;
  return line + ": " + std::string(trimmed);
}

}  // namespace korvel::app
