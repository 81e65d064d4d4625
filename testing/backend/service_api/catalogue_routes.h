#pragma once

// CatalogueRoutes: the location catalogue and the moves of services between its locations,
// in the test backend's shared state.
//
//   GET  /packages/full-list                   the catalogue (packages_full_list.json at start);
//                                              answered with or without a token
//   GET  /services/{id}/available-locations    the catalogue's countries the service may move to
//   POST /services/{id}/change-location        {"group_id", "city_id"?, "ru_open_check", "accept_closed"?}:
//        moves the service to the country "group_id" (its city "city_id", else its first):
//        its location, flag, country and city names, group and city follow, and it gets a new
//        configuration version, so the next services and configuration answers show it there.
//        400 "group_id_required" without a group, 404 "location_not_found" for a group or city
//        the catalogue lacks, 409 "location_not_open_from_russia" with
//        "alternatives" for a group a test closed, unless "accept_closed" is true.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class CatalogueRoutes final : public ServiceApiModule {
 public:
  explicit CatalogueRoutes(const BackendSettings& settings);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls.
  void setCatalogue(json::Json countries);
  // Refuses moves to the group for users in Russia, offering `alternatives` (a list).
  void closeForRussia(const std::string& groupId, json::Json alternatives);
  // The bodies of the change-location requests received, in order.
  std::vector<json::Json> changeRequests() const;

  // Moves service `id` to the country `groupId` (its city `cityId`, else its first) as a
  // change of location does, for other families whose operations move a service (the
  // trouble-shooter's solutions); none when moved, else the refusal (404
  // "location_not_found", "service_not_found"). A country closed for Russia is no obstacle.
  std::optional<BackendAnswer> moveService(ServiceApiState& state, const std::string& id, const std::string& groupId,
                                           const std::string& cityId);

 private:
  BackendAnswer changeLocation(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  // moveService with the catalogue's lock held; `acceptClosed` false refuses a closed country.
  std::optional<BackendAnswer> moveLocked(ServiceApiState& state, const std::string& id, const std::string& groupId,
                                          const std::string& cityId, bool acceptClosed);

  mutable std::mutex _mutex;
  json::Json _catalogue;
  std::map<std::string, json::Json> _closed;
  std::vector<json::Json> _changes;
};

}  // namespace korvel::testing::backend
