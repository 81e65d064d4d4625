#pragma once

// ServiceApiState: the test account's world that the service API routes read and change,
// shared by every route module so that what one call changed is what the next call sees (a
// service moved, an IP changed, an invite revoked).
//
//   ServiceApiState::Lock lock(state);                 // every access holds the lock
//   json::Json* service = state.service(lock, "42");   // a service of the account, or null
//   (*service)["server_ip"] = "203.0.113.9";
//   json::Json& mine = state.module(lock, "change_ip"); // a module's own object, made empty
//
// The services start as the fixture "services_active.json"'s list ("data"). The routes
// modules keep their own records under module(); tests read and change both through
// BackendServer::serviceApi(). Thread-safe through the lock.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "testing/backend/core/story_dates.h"

namespace korvel::testing::backend {

class ServiceApiState {
 public:
  using Lock = std::unique_lock<std::mutex>;

  // `services` is the account's list of active services; `clock` the backend's (never null);
  // `story` dates the account's seeded records (by default from the clock's present day).
  ServiceApiState(json::Json services, const time::Clock& clock);
  ServiceApiState(json::Json services, const time::Clock& clock, StoryDates story);

  std::mutex& mutex() { return _mutex; }
  const time::Clock& clock() const { return _clock; }
  const StoryDates& story() const { return _story; }

  // The account's active services, in order.
  json::Json& services(const Lock& lock);
  // The service whose "id" (a number or a text) is `id`; null when the account has none.
  json::Json* service(const Lock& lock, std::string_view id);
  // A module's own record, an empty object until the module writes it. The reference stays
  // good while the state lives: making another module's record does not move this one.
  json::Json& module(const Lock& lock, const std::string& name);

  // A counter for the ids the backend hands out (invites, tickets, rules, services, accounts),
  // from 100000 up: above every id the fixtures name, so that nothing handed out is one of
  // theirs.
  long long nextId(const Lock& lock);

 private:
  std::mutex _mutex;
  const time::Clock& _clock;
  StoryDates _story;
  json::Json _services;
  // Node-based, so a record stays where it is when others are added.
  std::map<std::string, json::Json, std::less<>> _modules;
  long long _nextId = 100000;
};

// Locks the state for the scope: ServiceApiState::Lock lock(state.mutex()).
inline ServiceApiState::Lock lockState(ServiceApiState& state) { return ServiceApiState::Lock(state.mutex()); }

}  // namespace korvel::testing::backend
