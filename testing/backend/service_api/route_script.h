#pragma once

// RouteScript: what the tests script for a family of routes, per action: answers queued to
// come before the family's own (in the order queued) and the bodies the family received (in
// order). It has no lock of its own: the family keeps it under its mutex.
//
//   std::lock_guard lock(_mutex);
//   _script.record("cancel", body ? *body : json::Json());
//   if (std::optional<BackendAnswer> queued = _script.take("cancel")) return queued;
//
// idText: how the backend's records name their ids, an integer in decimal or a text as it is.

#include <deque>
#include <map>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/core/backend_answer.h"

namespace korvel::testing::backend {

class RouteScript {
 public:
  // The next request of the action is answered with this.
  void queue(const std::string& action, BackendAnswer answer);
  // The first answer queued for the action, taken off the queue; none when nothing is queued.
  std::optional<BackendAnswer> take(const std::string& action);
  // Keeps a body received for the action (null for a request without one).
  void record(const std::string& action, json::Json body);
  // The bodies received for the action, in order; an empty list when none came.
  json::Json bodies(const std::string& action) const;

 private:
  std::map<std::string, std::deque<BackendAnswer>> _queued;
  std::map<std::string, json::Json> _bodies;
};

// The text of an id value: an integer in decimal, a text as it is; empty for anything else.
std::string idText(const json::Json& value);
// The idText of an object's "id"; empty when it is not an object or has none.
std::string memberIdText(const json::Json& object);

}  // namespace korvel::testing::backend
