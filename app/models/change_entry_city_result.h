#pragma once

// ChangeEntryCityResult: what the backend answers to a change of a paired service's entry
// city, read from the "data" object of the answer (texts empty when absent).
//
//   ChangeEntryCityResult r = ChangeEntryCityResult::fromJson(data);
//   if (r.paired) showCity(r.currentCity);

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct ChangeEntryCityResult {
  // True unless "paired" is exactly false.
  bool paired = true;
  std::string entryServiceId;
  std::string exitServiceId;
  // Trimmed and lower-cased.
  std::string currentCity;
  // Trimmed and lower-cased; "auto" when empty.
  std::string selectedMode = "auto";

  // Any value; what is not an object reads as an empty one.
  static ChangeEntryCityResult fromJson(const json::Json& data);
  bool operator==(const ChangeEntryCityResult&) const = default;
};

}  // namespace korvel::app
