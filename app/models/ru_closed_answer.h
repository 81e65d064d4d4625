#pragma once

// RuClosedAnswer: the backend's refusal of a location that is closed for users in Russia,
// with the locations it offers instead, and the request flags that ask for that check.
// RuClosedChoice: what the user chose on such an answer.
//
//   body.update(RuClosedAnswer::requestFlags(acceptClosed));   // {"ru_open_check": true, ...}
//   if (auto closed = RuClosedAnswer::fromResponse(409, body)) offer(closed->alternatives);

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct RuClosedAlternative {
  std::string groupId;
  std::string packageId;
  std::optional<std::string> cityId;
  // The country code, as the backend sends it.
  std::string flag;
  // The country's and the city's names as (language code, name) pairs.
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::pair<std::string, std::string>> cityNames;

  // Only an object whose "group_id" and "package_id" are both texts (the group not empty);
  // "city_id" when a non-empty text, "flag" when text, "names" / "city_names" the list items
  // that are objects with text "lang" and "name".
  static std::optional<RuClosedAlternative> tryParse(const json::Json& value);
  // What the dialog calls the alternative in a language: the country's catalogue name (its
  // flag in capitals when it has none), then " · " and the city's name when that is not
  // empty and differs from the country's.
  std::string label(std::string_view languageCode) const;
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

// What the user chose: an alternative location (acceptClosed false), or the closed location
// anyway (no alternative, acceptClosed true).
struct RuClosedChoice {
  std::optional<RuClosedAlternative> alternative;
  bool acceptClosed = false;
};

}  // namespace korvel::app
