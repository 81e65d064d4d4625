/*
 * Keeps two maps keyed by action, one of answers waiting and one of bodies received, and turns
 * JSON ids into text. An answer leaves its queue when taken, while recorded bodies stay and are
 * handed out as a copy.
 */
#include "testing/backend/service_api/route_script.h"

#include <utility>

namespace korvel::testing::backend {

void RouteScript::queue(const std::string& action, BackendAnswer answer) { _queued[action].push_back(std::move(answer)); }

std::optional<BackendAnswer> RouteScript::take(const std::string& action) {
  auto it = _queued.find(action);
  // A queue emptied by earlier takes keeps its map entry, so both cases mean nothing is queued.
  if (it == _queued.end() || it->second.empty()) return std::nullopt;
  BackendAnswer answer = std::move(it->second.front());
  it->second.pop_front();
  return answer;
}

void RouteScript::record(const std::string& action, json::Json body) {
  json::Json& received = _bodies[action];
  // A new entry starts as null, not as a list.
  if (!received.is_array()) received = json::Json::array();
  received.push_back(std::move(body));
}

json::Json RouteScript::bodies(const std::string& action) const {
  auto it = _bodies.find(action);
  return it == _bodies.end() ? json::Json::array() : it->second;
}

std::string idText(const json::Json& value) {
  // 42 and "42" both give "42"; 4.5, true and null give an empty text.
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_string()) return value.get<std::string>();
  return {};
}

std::string memberIdText(const json::Json& object) {
  if (!object.is_object()) return {};
  auto it = object.find("id");
  return it == object.end() ? std::string() : idText(*it);
}

}  // namespace korvel::testing::backend
