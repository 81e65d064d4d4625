#pragma once

// Per-request "extra" values: marks that interceptors read and write on one request's
// options (a currency test, a flag, a stopwatch...). They live as long as the request's
// options, and a replay that reuses the options keeps them.
//
//   options->extra["retry_once"] = true;
//   extraFlag(options->extra, "retry_once")             // true only for a bool true
//   extraValue<std::function<bool()>>(options->extra, "guard")   // nullptr when absent or another type

#include <any>
#include <map>
#include <string>

namespace korvel::toolkit::http {

using Extras = std::map<std::string, std::any>;

template <class T>
const T* extraValue(const Extras& extra, const std::string& key) {
  auto it = extra.find(key);
  if (it == extra.end()) return nullptr;
  return std::any_cast<T>(&it->second);
}

inline bool extraFlag(const Extras& extra, const std::string& key) {
  const bool* value = extraValue<bool>(extra, key);
  return value != nullptr && *value;
}

}  // namespace korvel::toolkit::http
