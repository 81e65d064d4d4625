#include "app/models/autofix/autofix_probe.h"

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"

namespace korvel::app {

std::vector<AutofixProbe> AutofixProbe::listFrom(const json::Json* value, std::string_view nameKey) {
  std::vector<AutofixProbe> probes;
  for (const json::Json& object : AutofixJson::_maps(value)) {
    std::string name = AutofixJson::_str(json::presentMember(object, nameKey));
    if (name.empty()) continue;
    probes.push_back({.name = std::move(name), .ok = json::booleanMember(object, "ok").value_or(false)});
  }
  return probes;
}

}  // namespace korvel::app
