#pragma once

// Preferences: the app's key-value settings. Typed values (texts, truth values, integers,
// real numbers, lists of texts) under text keys, held in a map that is loaded once per
// process from the storage (the crash-safe file store once the app's entry installed it).
//
//   std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
//   std::optional<std::int64_t> n = prefs->getInt("location_rtt_v1");
//   co_await prefs->setString("vpn.desired.service_id", id);   // true: it reached the disk
//
// Reads answer from the map at once. A set or a removal changes the map first, then hands
// the change, under the prefixed key, to the storage; its future says whether the storage
// kept it (the value stays in the map either way). A value of another kind than the one
// asked for reads as absent. All of it runs on the app's event loop.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/preferences/preferences_storage.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class Preferences : public std::enable_shared_from_this<Preferences> {
 public:
  // Put in front of every key handed to the storage; entries without it are not ours.
  static constexpr std::string_view kKeyPrefix = "setting.";

  // The process's instance, loading the storage's entries on first use; every caller
  // during the load shares it, and a failed load is not remembered (the next call loads
  // again).
  static toolkit::async::Future<std::shared_ptr<Preferences>> getInstance();
  // Replaces the storage (null: an in-memory one) and forgets the instance, so the next
  // getInstance() loads from the new storage. The app's entry does it once, before any
  // preference is read; each test does it to build its own world.
  static void setStorage(std::shared_ptr<PreferencesStorage> storage);
  static std::shared_ptr<PreferencesStorage> storage();

  // Loads an instance over a storage of one's own.
  static toolkit::async::Future<std::shared_ptr<Preferences>> load(std::shared_ptr<PreferencesStorage> storage);

  std::optional<std::string> getString(std::string_view key) const;
  std::optional<bool> getBool(std::string_view key) const;
  std::optional<std::int64_t> getInt(std::string_view key) const;
  // Integers read as real numbers too.
  std::optional<double> getDouble(std::string_view key) const;
  // A list with any element that is not a text reads as absent.
  std::optional<std::vector<std::string>> getStringList(std::string_view key) const;
  // The value of any kind.
  std::optional<json::Json> get(std::string_view key) const;
  bool containsKey(std::string_view key) const;
  // Keys in stored order, without the prefix.
  std::vector<std::string> getKeys() const;

  toolkit::async::Future<bool> setString(std::string key, std::string value);
  toolkit::async::Future<bool> setBool(std::string key, bool value);
  toolkit::async::Future<bool> setInt(std::string key, std::int64_t value);
  // Throws std::invalid_argument for NaN and infinities, which no JSON file can hold.
  toolkit::async::Future<bool> setDouble(std::string key, double value);
  toolkit::async::Future<bool> setStringList(std::string key, std::vector<std::string> value);
  toolkit::async::Future<bool> remove(std::string key);
  // Removes every key of ours.
  toolkit::async::Future<bool> clear();
  // Reads the storage's entries again (the file store answers from its memory).
  toolkit::async::Future<void> reload();

  explicit Preferences(std::shared_ptr<PreferencesStorage> storage, json::Json values = json::Json::object());

 private:
  toolkit::async::Future<bool> put(std::string key, json::Json value);
  const json::Json* find(std::string_view key) const;
  static toolkit::async::Task<std::shared_ptr<Preferences>> loadTask(std::shared_ptr<PreferencesStorage> storage);
  static toolkit::async::Task<> reloadTask(std::shared_ptr<Preferences> self);

  std::shared_ptr<PreferencesStorage> _storage;
  json::Json _values;  // keys without the prefix
};

// The entries of `all` whose keys begin with the key prefix, keys unchanged.
json::Json withKeyPrefix(const json::Json& all);
// Removes those entries from `all`; answers whether any went.
bool removeKeyPrefixed(json::Json& all);

}  // namespace korvel::app
