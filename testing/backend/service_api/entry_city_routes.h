#pragma once

// EntryCityRoutes: the paired entry of the account's services, kept in the shared state
// (module "entry_cities").
//
//   GET  /services/{id}/entry-cities          {"paired": true, "entry_service_id",
//                                              "exit_service_id", "current_city",
//                                              "selected_mode", "cooldown_remaining_seconds",
//                                              "cities": [{"code", "available", "ready_count"}]}
//   POST /services/{id}/entry-city            {"city"}: a listed, available city or "auto"
//                                              becomes the selection and is kept; within the
//                                              cooldown 429 "entry_city_cooldown" with
//                                              "retry_after_seconds" and "Retry-After"; an
//                                              unknown or unavailable city 422 "city_unavailable"
//                                              (the city in use stays choosable)
//   GET  /services/{id}/entry-options         {"status": "success", "data": {"exit_service_id",
//                                              "enabled", "default_kind", "options",
//                                              "switch"?}}, or the data a test set;
//                                              422 "exit_not_eligible" (bare "code") for an
//                                              exit marked ineligible, or a test's refusal
//   POST /services/{id}/entry-switch/confirm  {"switch_id"}: {"status": "ok"} for the switch
//                                              offered, 409 {"code": "switch_not_found"} else
//   POST /v1/services/{id}/switch-queued-region  the queued service moves to its sibling
//                                              region ("region" and "provisioning" of the
//                                              service change; 202 {"status": "accepted"});
//                                              409 {"message"} for a service not queued
//
// Every route wants a bearer token (401 otherwise); an unknown service is 404.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class EntryCityRoutes final : public ServiceApiModule {
 public:
  static constexpr std::chrono::seconds kDefaultCooldown{300};

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The wait after a city change before the next one (0: none).
  void setCooldown(std::chrono::seconds cooldown);
  // Exits that may have no paired entry.
  void setIneligible(const std::string& serviceId);
  // The entry options a service's exit answers ("data": {"enabled", "default_kind",
  // "current_entry", "options": [{"kind", "available", "price", "order", "promo", "term",
  // "period", "regions"}]}); none: the standard answer again.
  void setEntryOptions(const std::string& serviceId, std::optional<json::Json> data);
  // The entry options of a service's exit are refused with this status and bare "code".
  void refuseEntryOptions(const std::string& serviceId, int status, const std::string& code);
  // How a service's pair is told; by default it is paired, its entry "entry-<id>" and its
  // exit the service itself.
  struct Pair {
    bool paired = true;
    std::string entryServiceId;
    std::string exitServiceId;
  };
  void setPair(const std::string& serviceId, Pair pair);
  // Whether a city may be chosen: "mow", "led" and "ovb" may at start, "kaz" never.
  void setCityAvailable(const std::string& code, bool available);
  // An entry switch offered to the exit, to be confirmed with this id (takes the lock).
  static void offerSwitch(ServiceApiState& state, const std::string& serviceId, long long switchId);

 private:
  json::Json cityList();
  Pair pairOf(const std::string& id);
  std::optional<BackendAnswer> entryCities(ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> changeCity(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> entryOptions(ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> confirmSwitch(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> switchRegion(ServiceApiState& state, const std::string& id);

  std::mutex _mutex;
  std::chrono::seconds _cooldown = kDefaultCooldown;
  std::set<std::string> _ineligible;
  std::map<std::string, json::Json> _entryOptions;
  std::map<std::string, std::pair<int, std::string>> _entryOptionsRefusals;
  std::map<std::string, Pair> _pairs;
  std::set<std::string> _unavailable{"kaz"};
};

}  // namespace korvel::testing::backend
