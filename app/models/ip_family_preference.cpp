#include "app/models/ip_family_preference.h"

namespace korvel::app {
namespace {

std::optional<bool> truthValue(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw IpFamilyFormatException(std::string("\"") + key + "\" is not a truth value");
  return it->get<bool>();
}

}  // namespace

IpFamilyPreference IpFamilyPreference::fromJson(const json::Json& object) {
  if (!object.is_object()) throw IpFamilyFormatException("the IP family preference is not a JSON object");
  IpFamilyPreference p;
  p.ipv4Enabled = truthValue(object, "ipv4_enabled").value_or(p.ipv4Enabled);
  p.ipv6Enabled = truthValue(object, "ipv6_enabled").value_or(p.ipv6Enabled);
  p.ipv6Available = truthValue(object, "ipv6_available").value_or(p.ipv6Available);
  p.ipv4DisableAvailable = truthValue(object, "ipv4_disable_available").value_or(p.ipv4DisableAvailable);
  p.ipv6Active = truthValue(object, "ipv6_active");
  p.ipFamilyApplying = truthValue(object, "ip_family_applying").value_or(p.ipFamilyApplying);
  return p;
}

json::Json IpFamilyPreference::toJson() const {
  json::Json out = json::Json::object();
  out["ipv4_enabled"] = ipv4Enabled;
  out["ipv6_enabled"] = ipv6Enabled;
  out["ipv6_available"] = ipv6Available;
  out["ipv4_disable_available"] = ipv4DisableAvailable;
  if (ipv6Active) out["ipv6_active"] = *ipv6Active;
  if (ipFamilyApplying) out["ip_family_applying"] = true;
  return out;
}

IpFamilyPreference IpFamilyPreference::copyWith(const Changes& changes) const {
  IpFamilyPreference copy = *this;
  if (changes.ipv4Enabled) copy.ipv4Enabled = *changes.ipv4Enabled;
  if (changes.ipv6Enabled) copy.ipv6Enabled = *changes.ipv6Enabled;
  return copy;
}

std::size_t IpFamilyPreference::hash() const {
  std::size_t seed = 0;
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  for (bool v : {ipv4Enabled, ipv6Enabled, ipv6Available, ipv4DisableAvailable}) mix(std::hash<bool>{}(v));
  // Unknown, false and true are three different values.
  mix(ipv6Active ? std::hash<bool>{}(*ipv6Active) + 1 : 0);
  mix(std::hash<bool>{}(ipFamilyApplying));
  return seed;
}

}  // namespace korvel::app
