#include "app/features/free_tier/free_vpn_capabilities.h"

#include <cmath>
#include <limits>

namespace korvel::app {

namespace {

const json::Json* member(const json::Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// A whole number in int range; none otherwise.
std::optional<int> wholeNumber(const json::Json& object, const char* name) {
  const json::Json* v = member(object, name);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const double d = v->get<double>();
  if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return int(std::floor(d));
}

}  // namespace

FreeVpnLimits FreeVpnLimits::fromJson(const json::Json& value) {
  FreeVpnLimits limits;
  limits.maxClients = wholeNumber(value, "max_clients").value_or(0);
  if (const json::Json* rate = member(value, "rate_mbps"); rate != nullptr && rate->is_number()) {
    const double r = rate->get<double>();
    if (std::isfinite(r)) limits.rateMbps = r;
  }
  const int period = wholeNumber(value, "period_days").value_or(kDefaultPeriodDays);
  limits.periodDays = period < 1 ? kDefaultPeriodDays : period;
  limits.freeDaysLeft = wholeNumber(value, "free_days_left");
  if (const json::Json* paid = member(value, "free_unlocked_by_paid"); paid != nullptr && paid->is_boolean()) {
    limits.freeUnlockedByPaid = paid->get<bool>();
  }
  return limits;
}

FreeVpnCapabilities FreeVpnCapabilities::fromJson(const json::Json& value) {
  FreeVpnCapabilities caps;
  if (const json::Json* v = member(value, "available"); v != nullptr && v->is_boolean()) caps.available = v->get<bool>();
  if (const json::Json* v = member(value, "limits"); v != nullptr && v->is_object()) {
    caps.limits = FreeVpnLimits::fromJson(*v);
  }
  caps.hasDomesticProfile = member(value, "domestic_profile") != nullptr;
  if (const json::Json* v = member(value, "blocked_reason"); v != nullptr && v->is_string()) {
    caps.blockedReason = v->get<std::string>();
  }
  if (const json::Json* v = member(value, "blocked_message")) {
    if (v->is_string()) {
      caps.blockedMessages[""] = v->get<std::string>();
    } else if (v->is_object()) {
      for (auto it = v->begin(); it != v->end(); ++it) {
        if (it->is_string()) caps.blockedMessages[it.key()] = it->get<std::string>();
      }
    }
  }
  return caps;
}

}  // namespace korvel::app
