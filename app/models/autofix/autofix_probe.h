#pragma once

// AutofixProbe: one probe result inside a step of the backend's check (a city, a site or a
// protocol tried from the node), named by the step's own key.
//
//   std::vector<AutofixProbe> cities = AutofixProbe::listFrom(json::presentMember(step, "cities"), "city");
//   // [{"city":" Riga ","ok":true}, {"city":null}, 3] -> {name "Riga", ok true}

#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct AutofixProbe {
  std::string name;
  // Only a JSON true.
  bool ok = false;

  // The objects of the value (AutofixJson::_maps), each named by the trimmed text under
  // `nameKey`; objects without a name are skipped.
  static std::vector<AutofixProbe> listFrom(const json::Json* value, std::string_view nameKey);

  friend bool operator==(const AutofixProbe&, const AutofixProbe&) = default;
};

}  // namespace korvel::app
