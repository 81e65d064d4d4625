/*
 * Serves typed settings from a map in memory and passes changes on to a storage. A process-wide
 * registry holds the storage, the shared instance and the load in progress; getInstance answers
 * from the instance, else joins the load, else starts one. Keys carry the prefix only in the
 * storage: loadTask strips it, while put and remove add it again. The getters go through find, and
 * the setters through put.
 */
#include "app/services/preferences/preferences.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "app/services/preferences/memory_preferences_storage.h"

namespace korvel::app {

using json::Json;
using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// A key shorter than the prefix compares unequal rather than throwing, because substr stops at the
// key's end.
bool hasKeyPrefix(std::string_view key) { return key.substr(0, Preferences::kKeyPrefix.size()) == Preferences::kKeyPrefix; }

std::string prefixed(std::string_view key) { return std::string(Preferences::kKeyPrefix) + std::string(key); }

// The process-wide facility: its storage, its instance and the load in progress. A
// generation drops a load that finished after the storage was replaced.
struct Registry {
  // Set from the start, so getInstance works even when setStorage was never called.
  std::shared_ptr<PreferencesStorage> storage = std::make_shared<MemoryPreferencesStorage>();
  std::shared_ptr<Preferences> instance;
  Future<std::shared_ptr<Preferences>> loading;
  std::uint64_t generation = 0;
};

Registry& registry() {
  static Registry* r = new Registry();  // created on first use, never freed
  return *r;
}

}  // namespace

Json withKeyPrefix(const Json& all) {
  Json out = Json::object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (hasKeyPrefix(it.key())) out[it.key()] = it.value();
  }
  return out;
}

bool removeKeyPrefixed(Json& all) {
  // Keys are collected first because erasing inside the loop would invalidate its iterator.
  std::vector<std::string> ours;
  for (auto it = all.begin(); it != all.end(); ++it) {
    if (hasKeyPrefix(it.key())) ours.push_back(it.key());
  }
  for (const auto& key : ours) all.erase(key);
  return !ours.empty();
}

Preferences::Preferences(std::shared_ptr<PreferencesStorage> storage, Json values)
    : _storage(std::move(storage)), _values(std::move(values)) {}

void Preferences::setStorage(std::shared_ptr<PreferencesStorage> storage) {
  Registry& r = registry();
  r.storage = storage ? std::move(storage) : std::make_shared<MemoryPreferencesStorage>();
  r.instance.reset();
  r.loading = {};
  // A load still running keeps its old number, so its result is not installed as the instance over
  // the new storage.
  ++r.generation;
}

std::shared_ptr<PreferencesStorage> Preferences::storage() { return registry().storage; }

// The storage is taken by value so that the coroutine owns a reference across the await; a
// reference parameter could dangle by then.
Task<std::shared_ptr<Preferences>> Preferences::loadTask(std::shared_ptr<PreferencesStorage> storage) {
  const Json all = co_await storage->getAll();
  Json values = Json::object();
  for (auto it = all.begin(); it != all.end(); ++it) {
    // "setting.i" becomes "i"; entries without the prefix are left out.
    if (hasKeyPrefix(it.key())) values[it.key().substr(kKeyPrefix.size())] = it.value();
  }
  co_return std::make_shared<Preferences>(std::move(storage), std::move(values));
}

Future<std::shared_ptr<Preferences>> Preferences::load(std::shared_ptr<PreferencesStorage> storage) {
  return loadTask(std::move(storage));
}

Future<std::shared_ptr<Preferences>> Preferences::getInstance() {
  Registry& r = registry();
  if (r.instance) return toolkit::async::makeReadyFuture(r.instance);
  if (r.loading.valid()) return r.loading;
  Future<std::shared_ptr<Preferences>> work = loadTask(r.storage);
  const std::uint64_t generation = r.generation;
  Completer<std::shared_ptr<Preferences>> done;
  r.loading = done.future();
  // The registry is updated before done completes, so a caller resumed by done finds the instance
  // in place. After an error only loading is cleared, which lets the next call try again.
  work.onComplete([done, generation](const Future<std::shared_ptr<Preferences>>& finished) {
    Registry& reg = registry();
    if (reg.generation == generation) {
      reg.loading = {};
      if (!finished.hasError()) reg.instance = finished.value();
    }
    // Runs for an outdated load too, so callers already waiting get their result, an instance over
    // the storage they asked for, instead of waiting forever.
    done.tryCompleteFrom(finished);
  });
  return r.loading;
}

const Json* Preferences::find(std::string_view key) const {
  // The pointer leads into _values and may not outlive a change to the map, which is why the
  // getters hand out copies.
  auto it = _values.find(std::string(key));
  return it == _values.end() ? nullptr : &*it;
}

std::optional<std::string> Preferences::getString(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> Preferences::getBool(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::int64_t> Preferences::getInt(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr) return std::nullopt;
  // An unsigned number above INT64_MAX does not fit the result, so 9223372036854775808 reads as
  // absent instead of turning negative. A real number such as 2.5 is absent as well, not rounded.
  if (v->is_number_integer() && !(v->is_number_unsigned() && v->get<std::uint64_t>() > INT64_MAX)) {
    return v->get<std::int64_t>();
  }
  return std::nullopt;
}

std::optional<double> Preferences::getDouble(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<std::vector<std::string>> Preferences::getStringList(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const Json& element : *v) {
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

std::optional<Json> Preferences::get(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr) return std::nullopt;
  return *v;
}

bool Preferences::containsKey(std::string_view key) const { return find(key) != nullptr; }

std::vector<std::string> Preferences::getKeys() const {
  std::vector<std::string> keys;
  for (auto it = _values.begin(); it != _values.end(); ++it) keys.push_back(it.key());
  return keys;
}

Future<bool> Preferences::put(std::string key, Json value) {
  // The map takes a copy because the next line moves the value into the storage.
  _values[key] = value;
  return _storage->setValue(prefixed(key), std::move(value));
}

Future<bool> Preferences::setString(std::string key, std::string value) { return put(std::move(key), Json(std::move(value))); }
Future<bool> Preferences::setBool(std::string key, bool value) { return put(std::move(key), Json(value)); }
Future<bool> Preferences::setInt(std::string key, std::int64_t value) { return put(std::move(key), Json(value)); }

Future<bool> Preferences::setDouble(std::string key, double value) {
  // Thrown from the call itself, not through the future, and before the map or the storage is
  // touched.
  if (!std::isfinite(value)) throw std::invalid_argument("Preferences::setDouble: " + key + " is not a finite number");
  return put(std::move(key), Json(value));
}

Future<bool> Preferences::setStringList(std::string key, std::vector<std::string> value) {
  return put(std::move(key), Json(std::move(value)));
}

Future<bool> Preferences::remove(std::string key) {
  _values.erase(key);
  return _storage->remove(prefixed(key));
}

Future<bool> Preferences::clear() {
  _values = Json::object();
  return _storage->clear();
}

Task<> Preferences::reloadTask(std::shared_ptr<Preferences> self) {
  std::shared_ptr<Preferences> fresh = co_await loadTask(self->_storage);
  // Reached only after a successful load, so a failed reload leaves the present values as they
  // were.
  self->_values = std::move(fresh->_values);
}

// The task holds a shared pointer to the instance, which keeps it alive until the load ends. The
// instance must therefore be owned by a shared_ptr; otherwise shared_from_this throws.
Future<void> Preferences::reload() { return reloadTask(shared_from_this()); }

}  // namespace korvel::app
