#include "app/services/quality/connection_check/tunnel_adapter_state.h"

namespace korvel::app {

namespace channels = toolkit::channels;

std::string_view toString(TunnelAdapterState state) {
  switch (state) {
    case TunnelAdapterState::noAddress:
      return "noAddress";
    case TunnelAdapterState::noDns:
      return "noDns";
    case TunnelAdapterState::ready:
      return "ready";
    case TunnelAdapterState::unknown:
      break;
  }
  return "unknown";
}

TunnelAdapterState tunnelAdapterStateFrom(const channels::EncodableValue& answer) {
  const auto* map = answer.getIf<channels::EncodableMap>();
  if (map == nullptr) return TunnelAdapterState::unknown;
  const channels::EncodableValue* known = map->find("known");
  if (known == nullptr || !known->is<bool>() || !known->get<bool>()) return TunnelAdapterState::unknown;
  const channels::EncodableValue* ipv4 = map->find("ipv4");
  const channels::EncodableValue* dns = map->find("dns");
  if (ipv4 == nullptr || dns == nullptr || !ipv4->is<bool>() || !dns->is<bool>()) return TunnelAdapterState::unknown;
  if (!ipv4->get<bool>()) return TunnelAdapterState::noAddress;
  return dns->get<bool>() ? TunnelAdapterState::ready : TunnelAdapterState::noDns;
}

}  // namespace korvel::app
