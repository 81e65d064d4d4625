#include "app/models/autofix/autofix_place.h"

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

std::optional<AutofixPlace> AutofixPlace::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto text = [&value](const char* key) { return AutofixJson::_str(json::presentMember(value, key)); };
  AutofixPlace place{.region = text("region"), .city = text("city")};
  if (place.region.empty() && place.city.empty()) return std::nullopt;
  place.country = text::asciiUpper(text("country"));
  place.rttMs = AutofixJson::_int(json::presentMember(value, "rtt_ms"));
  place.serviceId = text("service_id");
  for (const json::Json& entry : AutofixJson::_maps(json::presentMember(value, "city_names"))) {
    AutofixCityName name{.language = AutofixJson::_str(json::presentMember(entry, "lang")),
                         .name = AutofixJson::_str(json::presentMember(entry, "name"))};
    if (!name.language.empty() && !name.name.empty()) place.cityNames.push_back(std::move(name));
  }
  return place;
}

}  // namespace korvel::app
