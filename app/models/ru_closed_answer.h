#pragma once

// RuClosedAnswer: the backend's refusal of a location that is closed for users in Russia,
// with the locations it offers instead, and the request flags that ask for that check.
//
//   body.update(RuClosedAnswer::requestFlags(acceptClosed));   // {"ru_open_check": true, ...}
//   if (auto closed = RuClosedAnswer::fromResponse(409, body)) offer(closed->alternatives);

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct RuClosedAlternative {
  std::string groupId;
  std::string packageId;
  std::optional<std::string> cityId;
  std::string flag;

  // "group_id", "package_id", "city_id" (none when empty), "flag": texts or numbers.
  static std::optional<RuClosedAlternative> fromJson(const json::Json& value);
  bool operator==(const RuClosedAlternative&) const = default;
};

struct RuClosedAnswer {
  static constexpr const char* kCode = "location_not_open_from_russia";

  std::vector<RuClosedAlternative> alternatives;

  // {"ru_open_check": true}, with "accept_closed": true when the closed location is accepted.
  static json::Json requestFlags(bool acceptClosed);
  // The answer when the status is 409 and the body's "error_code" is kCode; none otherwise.
  // Alternatives without a group id are left out.
  static std::optional<RuClosedAnswer> fromResponse(int status, const json::Json& body);
};

}  // namespace korvel::app
