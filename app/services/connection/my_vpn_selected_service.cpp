// Which of the account's services the home screen selects: resolveSelectedService.

#include <algorithm>
#include <string>

#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

bool given(const std::optional<std::string>& id) { return id && !id->empty(); }

// "is_ru_auto_pair_entry": the service is the automatic entry of an entry/exit pair (a
// JSON true only).
bool isAutoPairEntry(const ActiveService& service) {
  const json::Json& json = service.toJson();
  const auto it = json.find("is_ru_auto_pair_entry");
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

// "paired_exit_service_id" as the text of an integer (a text value is read as an integer);
// none when absent or no integer.
std::optional<std::string> pairedExitServiceId(const ActiveService& service) {
  const json::Json& json = service.toJson();
  const auto it = json.find("paired_exit_service_id");
  if (it == json.end()) return std::nullopt;
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
  if (it->is_string()) {
    if (const std::optional<std::int64_t> n = text::integerText(it->get_ref<const std::string&>())) return std::to_string(*n);
  }
  return std::nullopt;
}

bool isSharedOrGuest(const ActiveService& s) { return s.isShared() || s.isGuest(); }
// A service of the account's own that it pays for.
bool isOwnPaid(const ActiveService& s) { return !s.isFree() && !s.isShared() && !s.isGuest(); }

// The list's own object with the id (its fields are the freshest), or none.
ActiveServicePtr listed(const ActiveServiceList& services, const std::string& id) {
  for (const ActiveServicePtr& s : services) {
    if (s && s->id() == id) return s;
  }
  return nullptr;
}

template <class Keep>
ActiveServiceList filtered(const ActiveServiceList& services, Keep keep) {
  ActiveServiceList out;
  for (const ActiveServicePtr& s : services) {
    if (s && keep(*s)) out.push_back(s);
  }
  return out;
}

ActiveServicePtr firstThatCanConnect(const ActiveServiceList& services, VPNProtocolType protocol) {
  for (const ActiveServicePtr& s : services) {
    if (MyVPN::canConnect(*s, protocol)) return s;
  }
  return nullptr;
}

// The automatic pair entry through which an exit service is reached, unless the exit's own
// tunnel is the one up.
ActiveServicePtr routeEntryFor(const ActiveServicePtr& exit, const ActiveServiceList& services,
                               const std::optional<std::string>& activeServiceId) {
  if (activeServiceId && exit->id() == *activeServiceId) return nullptr;
  for (const ActiveServicePtr& s : services) {
    if (s && isAutoPairEntry(*s) && s->id() != exit->id() && pairedExitServiceId(*s) == exit->id()) return s;
  }
  return nullptr;
}

ActiveServicePtr withRouteEntry(const ActiveServicePtr& service, const ActiveServiceList& services,
                                const std::optional<std::string>& activeServiceId) {
  ActiveServicePtr entry = routeEntryFor(service, services, activeServiceId);
  return entry ? entry : service;
}

// Among the shared seats and guest services: the first that can connect with the kind, else
// the first with any configured protocol, else the first; none without such services.
ActiveServicePtr preferredSharedOrGuest(const ActiveServiceList& services, VPNProtocolType protocol) {
  const ActiveServiceList candidates = filtered(services, isSharedOrGuest);
  if (candidates.empty()) return nullptr;
  if (ActiveServicePtr s = firstThatCanConnect(candidates, protocol)) return s;
  for (const ActiveServicePtr& s : candidates) {
    if (VPNProtocolFactory::hasAnyConfiguredProtocol(*s)) return s;
  }
  return candidates.front();
}

}  // namespace

ActiveServicePtr MyVPN::resolveSelectedService(VPNProtocolType protocol, const ActiveServicePtr& current,
                                               const ActiveServiceList& allServices,
                                               const SelectedServiceOptions& options) {
  // Null entries are no services.
  const ActiveServiceList services = filtered(allServices, [](const ActiveService&) { return true; });
  if (services.empty()) return nullptr;

  if (!current && given(options.activeServiceId)) {
    if (ActiveServicePtr s = listed(services, *options.activeServiceId)) return s;
  }
  if (given(options.purchasedServiceId)) {
    if (ActiveServicePtr s = listed(services, *options.purchasedServiceId)) return s;
  }

  const ActiveServiceList paid = filtered(services, [](const ActiveService& s) { return !s.isFree(); });
  if (options.avoidFree) {
    if (current && !current->isFree()) {
      ActiveServicePtr s = listed(services, current->id());
      return s ? s : current;
    }
    if (paid.empty()) return nullptr;
    if (given(options.lastConnectedServiceId)) {
      if (ActiveServicePtr s = listed(paid, *options.lastConnectedServiceId)) return s;
    }
    if (ActiveServicePtr s = firstThatCanConnect(paid, protocol)) return s;
    return paid.front();
  }

  if (!current) {
    for (const ActiveServicePtr& s : services) {
      if (!s->isFree() && !s->isGuest() && s->splitTunneling()) return s;
    }
    if (!given(options.lastConnectedServiceId)) {
      const bool ownPaid = std::any_of(services.begin(), services.end(), [](const ActiveServicePtr& s) { return isOwnPaid(*s); });
      if (!ownPaid) {
        if (ActiveServicePtr s = preferredSharedOrGuest(services, protocol)) return s;
      }
      const ActiveServiceList& pool = paid.empty() ? services : paid;
      if (ActiveServicePtr s = firstThatCanConnect(pool, protocol)) return s;
      return pool.front();
    }
    if (ActiveServicePtr s = listed(services, *options.lastConnectedServiceId)) {
      return withRouteEntry(s, services, options.activeServiceId);
    }
    return preferredSharedOrGuest(services, protocol);
  }

  if (ActiveServicePtr s = listed(services, current->id())) return withRouteEntry(s, services, options.activeServiceId);
  ActiveServicePtr preferred = preferredSharedOrGuest(services, protocol);
  if (!preferred || current->splitTunneling()) return current;
  return preferred;
}

}  // namespace korvel::app
