#include "app/models/active_service.h"

namespace korvel::app {
namespace {

std::string textOr(const json::Json& object, const char* key, std::string fallback = {}) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::optional<json::Json> presentValue(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return *it;
}

}  // namespace

std::shared_ptr<const ActiveService> ActiveService::fromJson(const json::Json& value) {
  if (!value.is_object()) throw ActiveServiceFormatException("a service is not a JSON object");
  const auto id = value.find("id");
  if (id == value.end() || !id->is_string()) throw ActiveServiceFormatException("a service has no text id");

  std::shared_ptr<ActiveService> s(new ActiveService());
  s->_json = value;
  s->_id = id->get<std::string>();
  s->_locationLabel = textOr(value, "location");
  s->_ipv4 = textOr(value, "ipv4");
  s->_renewalDate = textOr(value, "renewal_date");
  s->_isFree = textOr(value, "tier") == "free" || textOr(value, "vpn_tier") == "free" || s->_id == "free:saved" ||
               s->_id.starts_with("free:");
  const auto version = value.find("configuration_version");
  if (version != value.end() && version->is_string()) s->_configurationVersion = version->get<std::string>();
  const auto summary = value.find("configuration_summary");
  s->_configurationSummary = summary != value.end() && summary->is_boolean() && summary->get<bool>();
  const auto protocols = value.find("protocols");
  if (protocols != value.end() && !protocols->is_null()) {
    if (!protocols->is_array()) throw ActiveServiceFormatException("a service's protocols are not a list");
    s->_protocols.assign(protocols->begin(), protocols->end());
  }
  s->_provisioning = presentValue(value, "provisioning");
  s->_operation = presentValue(value, "operation");
  return s;
}

}  // namespace korvel::app
