#pragma once

// EntryOptions: what the backend offers as the paired entry of one exit service, read from
// the entry-options answer: the body's own "options", or its "data" object when the body
// has none. This holds the fields that the entry-options call and its readers need; the
// offered options and the current entry stay as the backend sent them.
//
//   std::optional<EntryOptions> options = EntryOptions::fromJson(body);
//   if (options && options->enabled) ...

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct EntryOptions {
  // 0 when the backend named none.
  std::int64_t exitServiceId = 0;
  // Only the literal true.
  bool enabled = false;
  // "personal" when absent.
  std::string defaultKind = "personal";
  // The offered options in the backend's order (a list; empty when absent).
  json::Json options = json::Json::array();
  // The entry the exit has now, and an entry switch under way (null when absent).
  json::Json currentEntry;
  json::Json entrySwitch;
  // 1 unless the backend's value is a whole number.
  std::int64_t orderContract = 1;

  // None when the body is not an object.
  static std::optional<EntryOptions> fromJson(const json::Json& body);
};

}  // namespace korvel::app
