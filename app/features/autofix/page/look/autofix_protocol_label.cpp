#include "app/features/autofix/page/look/autofix_protocol_label.h"

#include <optional>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

std::string autofixProtocolLabel(std::string_view backendName) {
  // The backend's own names for its protocols, matched as sent: "hysteria" is the first
  // generation the backend still reports by that name, while the catalogue's Hysteria kind
  // (and its other spellings) is the second.
  if (backendName == "korvel-draxo") return "DRAXO";
  if (backendName == "hysteria") return "Hysteria";
  if (backendName == "korvel") return "KorvelVPN";
  const std::optional<VPNProtocolType> type = VPNProtocolFactory::typeFromBackendName(backendName);
  if (!type) return std::string(backendName);
  return std::string(displayName(*type));
}

}  // namespace korvel::app
