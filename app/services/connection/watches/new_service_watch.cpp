#include "app/services/connection/watches/new_service_watch.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;

namespace {

constexpr const char* kTag = "HOME";

std::int64_t wallMillisNow() {
  const async::Executor* ex = async::Executor::current();
  return time::toUnixMillis(ex ? ex->clock().wallNow() : time::SystemClock::instance().wallNow());
}

std::string textOf(const json::Json& item) { return item.is_string() ? item.get<std::string>() : item.dump(); }

// The ids of a list; a missing member gives none, any other kind of value throws.
std::set<std::string> idsOf(const json::Json& object, const char* key) {
  std::set<std::string> ids;
  const auto it = object.find(key);
  if (it == object.end()) return ids;
  if (!it->is_array()) throw std::invalid_argument(std::string(key) + " is not a list");
  for (const json::Json& item : *it) ids.insert(textOf(item));
  return ids;
}

// The watch lives for the process, so its map outlives the load.
Task<> loadTask(std::map<std::string, NewServiceWatch::OwnerState>* owners) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(NewServiceWatch::kPreferenceKey);
    if (!text) co_return;
    const std::optional<json::Json> value = json::readBounded(*text, NewServiceWatch::kMaxStoredBytes);
    if (!value || !value->is_object()) co_return;
    for (const auto& [owner, entry] : value->items()) {
      if (!entry.is_object()) continue;
      if (owners->count(owner) > 0) continue;  // what this process saw already stays
      NewServiceWatch::OwnerState state = NewServiceWatch::OwnerState::fromJson(entry);
      owners->emplace(owner, std::move(state));
    }
  } catch (...) {
    // The owners read before the fault stay.
    log::debug(kTag, "new service watch: load ended: " + async::describe(std::current_exception()));
  }
}

Task<> saveTask(std::string text) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(NewServiceWatch::kPreferenceKey, std::move(text));
  } catch (...) {
    log::debug(kTag, "new service watch: not saved: " + async::describe(std::current_exception()));
  }
}

}  // namespace

json::Json NewServiceWatch::OwnerState::toJson() const {
  json::Json appearedJson = json::Json::object();
  for (const auto& [id, at] : appeared) appearedJson[id] = at;
  // std::set keeps both lists sorted.
  return json::Json{{"baseline", baseline},
                    {"known", std::vector<std::string>(known.begin(), known.end())},
                    {"appeared", std::move(appearedJson)},
                    {"offered", std::vector<std::string>(offered.begin(), offered.end())}};
}

NewServiceWatch::OwnerState NewServiceWatch::OwnerState::fromJson(const json::Json& value) {
  OwnerState state;
  const auto baseline = value.find("baseline");
  state.baseline = baseline != value.end() && baseline->is_boolean() && baseline->get<bool>();
  state.known = idsOf(value, "known");
  state.offered = idsOf(value, "offered");
  if (const auto appeared = value.find("appeared"); appeared != value.end() && appeared->is_object()) {
    for (const auto& [id, at] : appeared->items()) {
      if (at.is_number_integer()) state.appeared[id] = at.get<std::int64_t>();
    }
  }
  return state;
}

NewServiceWatch& NewServiceWatch::instance() {
  static auto* watch = new NewServiceWatch;  // lives for the process
  return *watch;
}

Future<void> NewServiceWatch::load() {
  if (_loaded) return async::makeReadyFuture();
  _loaded = true;
  return loadTask(&_owners).future();
}

void NewServiceWatch::observe(const std::string& owner, const std::vector<std::string>& serviceIds) {
  OwnerState& state = stateOf(owner);
  if (!state.baseline) {
    state.baseline = true;
    state.known.insert(serviceIds.begin(), serviceIds.end());
    save();
    return;
  }
  bool changed = false;
  const std::int64_t now = wallMillisNow();
  for (const std::string& id : serviceIds) {
    if (!state.known.insert(id).second) continue;
    state.appeared[id] = now;
    changed = true;
  }
  if (changed) save();
}

std::optional<std::string> NewServiceWatch::candidate(const std::string& owner,
                                                      const std::vector<std::string>& serviceIds) const {
  const auto it = _owners.find(owner);
  if (it == _owners.end()) return std::nullopt;
  const OwnerState& state = it->second;
  const std::int64_t now = wallMillisNow();
  for (const std::string& id : serviceIds) {
    const auto appeared = state.appeared.find(id);
    if (appeared == state.appeared.end() || state.offered.count(id) > 0) continue;
    if (now - appeared->second <= kOfferWindowMs) return id;
  }
  return std::nullopt;
}

void NewServiceWatch::markOffered(const std::string& owner, const std::string& serviceId) {
  if (stateOf(owner).offered.insert(serviceId).second) save();
}

void NewServiceWatch::customerChose(const std::string& owner) {
  OwnerState& state = stateOf(owner);
  for (const auto& [id, at] : state.appeared) state.offered.insert(id);
  save();
}

void NewServiceWatch::reset() {
  _owners.clear();
  _loaded = false;
}

NewServiceWatch::OwnerState& NewServiceWatch::stateOf(const std::string& owner) { return _owners[owner]; }

void NewServiceWatch::save() const {
  json::Json all = json::Json::object();
  for (const auto& [owner, state] : _owners) all[owner] = state.toJson();
  const json::Result<std::string> text = json::writeCompact(all, json::Utf8Policy::ReplaceInvalid);
  if (!text) return;
  saveTask(*text).future().ignore();
}

}  // namespace korvel::app
