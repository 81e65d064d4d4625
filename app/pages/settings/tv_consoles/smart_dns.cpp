#include "app/pages/settings/tv_consoles/smart_dns.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

std::string smartDnsBoundAddress(const json::Json& data) {
  if (const json::Json* ip = json::presentMember(data, "ip")) return json::valueText(*ip);
  if (const json::Json* bound = json::presentMember(data, "bound_ip")) return json::valueText(*bound);
  return "";
}

}  // namespace korvel::app
