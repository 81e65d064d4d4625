/*
 * Serves the location catalogue and moves a service to another place in it. The catalogue is read
 * from the fixtures at construction and can be replaced by a test; _mutex guards it together with
 * the closed locations and the recorded changes. The HTTP route and moveService() both end in
 * moveLocked(), which checks everything before it writes to the service. Where both locks are
 * needed, _mutex is taken before the state lock.
 */
#include "testing/backend/service_api/catalogue_routes.h"

#include <cctype>
#include <filesystem>
#include <utility>

#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

json::Json fixtureCatalogue(const BackendSettings& settings) {
  const std::filesystem::path path = std::filesystem::path(settings.fixturesDir) / "packages_full_list.json";
  // A missing file, or one without a "data" array, gives an empty catalogue; a move to any
  // location then gets 404.
  if (!std::filesystem::exists(path)) return json::Json::array();
  json::Json body = readJsonFile(path);
  if (body.is_object() && body.contains("data") && body["data"].is_array()) return body["data"];
  return json::Json::array();
}

// Lets ids be compared whether they are written as 12 or "12"; a missing member or another type
// gives an empty string.
std::string textOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

std::string englishName(const json::Json& names) {
  if (!names.is_array()) return {};
  for (const json::Json& n : names) {
    if (n.is_object() && textOf(n, "lang") == "en") return textOf(n, "name");
  }
  return {};
}

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be as plain char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

CatalogueRoutes::CatalogueRoutes(const BackendSettings& settings) : _catalogue(fixtureCatalogue(settings)) {}

void CatalogueRoutes::setCatalogue(json::Json countries) {
  std::lock_guard lock(_mutex);
  _catalogue = std::move(countries);
}

void CatalogueRoutes::closeForRussia(const std::string& groupId, json::Json alternatives) {
  std::lock_guard lock(_mutex);
  // Closing the same group again replaces its alternatives.
  _closed[groupId] = std::move(alternatives);
}

std::vector<json::Json> CatalogueRoutes::changeRequests() const {
  std::lock_guard lock(_mutex);
  return _changes;
}

// A known route with another method returns nothing here instead of a 405, and the full list is
// served without a bearer check.
std::optional<BackendAnswer> CatalogueRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/packages/full-list" && request.method == "GET") {
    std::lock_guard lock(_mutex);
    return success(_catalogue);
  }
  if (auto id = matchRoute("/services/{}/available-locations", request.route); id && request.method == "GET") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    {
      // The inner block releases the state lock before _mutex is taken. moveLocked() takes them
      // the other way round, so holding both here could deadlock.
      auto lock = lockState(state);
      if (state.service(lock, (*id)[0]) == nullptr) return serviceNotFound((*id)[0]);
    }
    std::lock_guard lock(_mutex);
    return success(_catalogue);
  }
  if (auto id = matchRoute("/services/{}/change-location", request.route); id && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return changeLocation(request, state, (*id)[0]);
  }
  return std::nullopt;
}

BackendAnswer CatalogueRoutes::changeLocation(const ReceivedRequest& request, ServiceApiState& state,
                                              const std::string& id) {
  std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "invalid_request", "A JSON object is required");
  std::lock_guard lock(_mutex);
  // Recorded before the checks below, so changeRequests() also shows the changes that were
  // refused.
  _changes.push_back(*body);
  const std::string groupId = textOf(*body, "group_id");
  if (groupId.empty()) return refusal(400, "group_id_required", "Choose a location");
  const bool acceptClosed = body->value("accept_closed", false) == true;
  if (auto refused = moveLocked(state, id, groupId, textOf(*body, "city_id"), acceptClosed)) return *refused;
  return success(json::Json{{"service_id", id}});
}

std::optional<BackendAnswer> CatalogueRoutes::moveService(ServiceApiState& state, const std::string& id,
                                                          const std::string& groupId, const std::string& cityId) {
  std::lock_guard lock(_mutex);
  // Passes true for acceptClosed, so a closed location does not stop a test's move; the move is
  // not added to the recorded changes either.
  return moveLocked(state, id, groupId, cityId, true);
}

// The caller must hold _mutex, because country and package point into _catalogue. No value means
// the service was moved; otherwise the result is the refusal and the service is unchanged.
std::optional<BackendAnswer> CatalogueRoutes::moveLocked(ServiceApiState& state, const std::string& id,
                                                         const std::string& groupId, const std::string& cityId,
                                                         bool acceptClosed) {
  const json::Json* country = nullptr;
  for (const json::Json& c : _catalogue) {
    if (c.is_object() && textOf(c, "id") == groupId) country = &c;
  }
  if (country == nullptr) return refusal(404, "location_not_found", "No such location");
  const json::Json* package = nullptr;
  // A named constant, not a temporary, so that the conditional in the loop yields a reference.
  // With a temporary the packages would be copied and the package pointer would dangle after the
  // loop.
  static const json::Json kNone = json::Json::array();
  auto packages = country->find("packages");
  for (const json::Json& p : packages != country->end() && packages->is_array() ? *packages : kNone) {
    if (!p.is_object()) continue;
    // With no city given the first package is taken; with one given, the last package with that
    // city_id.
    if (cityId.empty() ? package == nullptr : textOf(p, "city_id") == cityId) package = &p;
  }
  if (package == nullptr) return refusal(404, "location_not_found", "No such city");

  // Checked after the location is known to exist and before the service is looked up, so a closed
  // location gives 409 even for an unknown service.
  if (auto closed = _closed.find(groupId); closed != _closed.end() && !acceptClosed) {
    BackendAnswer refused =
        refusal(409, "location_not_open_from_russia", "This location is not open for users in Russia");
    refused.body["alternatives"] = closed->second;
    return refused;
  }

  auto stateLock = lockState(state);
  json::Json* service = state.service(stateLock, id);
  if (service == nullptr) return serviceNotFound(id);
  const json::Json cityNames = package->value("city_names", json::Json::array());
  std::string city = englishName(cityNames);
  // Packages without an English city name fall back to "names". With the city Berlin and the flag
  // "de" the location becomes "Berlin, DE". The version grows with each move: "v1" becomes
  // "v1-moved-7" if the next id is 7, so it differs from the one before.
  if (city.empty()) city = englishName(package->value("names", json::Json::array()));
  (*service)["location"] = city + ", " + upper(textOf(*country, "flag"));
  (*service)["flag"] = textOf(*country, "flag");
  // The names the client shows the service's place by follow the move.
  (*service)["country_names"] = country->value("names", json::Json::array());
  (*service)["city_names"] = cityNames.empty() ? package->value("names", json::Json::array()) : cityNames;
  (*service)["group_id"] = groupId;
  (*service)["city_id"] = textOf(*package, "city_id");
  (*service)["location_key"] = textOf(*package, "location");
  (*service)["configuration_version"] =
      textOf(*service, "configuration_version") + "-moved-" + std::to_string(state.nextId(stateLock));
  return std::nullopt;
}

}  // namespace korvel::testing::backend
