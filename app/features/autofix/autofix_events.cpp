#include "app/features/autofix/autofix_events.h"

#include <set>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"

namespace korvel::app {
namespace {

// "<account revision>/<service id>" of every card reported in this process.
std::set<std::string>& cardReported() {
  static auto* keys = new std::set<std::string>;
  return *keys;
}

bool stillCurrent(const AutofixEvents::Scope& scope) {
  if (scope.accountRevision && *scope.accountRevision != MyAPI::accountRevision().value()) return false;
  if (scope.accountOwner && *scope.accountOwner != MyAPI::_accessTokenOwner(MyAPI::accessToken)) return false;
  return true;
}

}  // namespace

json::Json AutofixEvents::_properties(const json::Json& properties, const std::string& serviceId,
                                      const Scope& scope) {
  json::Json out = json::Json::object();
  out["service_id"] = serviceId;
  if (scope.fixId && !scope.fixId->empty()) out["fix_id"] = *scope.fixId;
  if (scope.kind && *scope.kind != AutofixKind::none) out["kind"] = std::string(scope.kind->wire());
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) out[key] = value;
  }
  return out;
}

void AutofixEvents::send(const std::string& name, const json::Json& properties, const std::string& serviceId,
                         const Scope& scope) {
  try {
    if (serviceId.empty() || !stillCurrent(scope)) return;
    TrialOfferAnalytics::recordEvent(name, _properties(properties, serviceId, scope)).ignore();
  } catch (...) {
    // An event that cannot be recorded changes nothing the trouble-shooter does.
  }
}

void AutofixEvents::cardShownOnce(const std::string& serviceId, bool fromServer) {
  if (serviceId.empty()) return;
  const std::string key = std::to_string(MyAPI::accountRevision().value()) + "/" + serviceId;
  if (!cardReported().insert(key).second) return;
  send("autofix_card_shown", {{"reason", fromServer ? "server" : "local"}}, serviceId);
}

void AutofixEvents::resetForTesting() { cardReported().clear(); }

}  // namespace korvel::app
