#pragma once

#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

// Where the preferences facility keeps its entries. Keys arrive with the facility's key
// prefix in front (Preferences::kKeyPrefix); values are JSON strings, truth values,
// integers, real numbers or arrays of strings, and carry their own kind.
class PreferencesStorage {
 public:
  virtual ~PreferencesStorage() = default;

  // A copy of the entries whose keys begin with the facility's key prefix, keys unchanged,
  // in stored order (a JSON object).
  virtual toolkit::async::Future<json::Json> getAll() = 0;
  // Stores the value; true when it was kept durably.
  virtual toolkit::async::Future<bool> setValue(std::string key, json::Json value) = 0;
  virtual toolkit::async::Future<bool> remove(std::string key) = 0;
  // Removes every entry whose key begins with the facility's key prefix.
  virtual toolkit::async::Future<bool> clear() = 0;
};

}  // namespace korvel::app
