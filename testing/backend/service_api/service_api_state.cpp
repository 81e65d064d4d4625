/*
 * Keeps the account's services, the modules' records and the id counter behind one mutex. The
 * accessors don't inspect their lock argument; it obliges the caller to have one. What they return
 * points into the state itself, so it is to be used only while that lock is held.
 */
#include "testing/backend/service_api/service_api_state.h"

#include <utility>

namespace korvel::testing::backend {

ServiceApiState::ServiceApiState(json::Json services, const time::Clock& clock)
    : ServiceApiState(std::move(services), clock, StoryDates(StoryDates::dayOf(clock.wallNow()))) {}

// Anything but an array becomes an empty list, so the lookups can iterate without checking.
ServiceApiState::ServiceApiState(json::Json services, const time::Clock& clock, StoryDates story)
    : _clock(clock), _story(story), _services(services.is_array() ? std::move(services) : json::Json::array()) {}

json::Json& ServiceApiState::services(const Lock&) { return _services; }

json::Json* ServiceApiState::service(const Lock&, std::string_view id) {
  for (json::Json& entry : _services) {
    if (!entry.is_object()) continue;
    auto it = entry.find("id");
    if (it == entry.end()) continue;
    if (it->is_string() && it->get<std::string>() == id) return &entry;
    // A numeric id is compared by its decimal text: 42 matches "42" but not "042".
    if (it->is_number_integer() && std::to_string(it->get<long long>()) == id) return &entry;
  }
  return nullptr;
}

json::Json& ServiceApiState::module(const Lock&, const std::string& name) {
  json::Json& record = _modules[name];
  // A new map entry starts as null; this turns it into an object, and would also replace a record
  // that had been overwritten with another type.
  if (!record.is_object()) record = json::Json::object();
  return record;
}

long long ServiceApiState::nextId(const Lock&) { return _nextId++; }

}  // namespace korvel::testing::backend
