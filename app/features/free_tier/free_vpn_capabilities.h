#pragma once

// What the free tier offers the signed-in account, as far as the screens outside the free
// tier read it: whether it is ready (available, with limits and a domestic routing
// profile), why it is blocked, and its limits.
//
//   FreeVpnCapabilities caps = FreeVpnCapabilities::fromJson(reply);
//   if (!caps.ready() && caps.blockedReason == "free_period_expired") ...
//   if (caps.limits) show(caps.limits->rateMbps, caps.limits->maxClients);
//
// Reading is lenient: a member of the wrong type counts as absent.

#include <map>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct FreeVpnLimits {
  static constexpr int kDefaultPeriodDays = 30;

  // "max_clients"
  int maxClients = 0;
  // "rate_mbps"
  double rateMbps = 0;
  // "period_days"; 30 when absent or below 1.
  int periodDays = kDefaultPeriodDays;
  // "free_days_left"
  std::optional<int> freeDaysLeft;
  // "free_unlocked_by_paid": the free period was unlocked by a paid subscription.
  bool freeUnlockedByPaid = false;

  static FreeVpnLimits fromJson(const json::Json& value);
  bool operator==(const FreeVpnLimits&) const = default;
};

struct FreeVpnCapabilities {
  // "available"
  bool available = false;
  // "limits"
  std::optional<FreeVpnLimits> limits;
  // "domestic_profile": a domestic routing profile is offered (present and not null).
  bool hasDomesticProfile = false;
  // "blocked_reason", such as "free_period_expired".
  std::optional<std::string> blockedReason;
  // "blocked_message": the backend's own text for the blocked reason, by language code
  // (an object of texts), or one text for every language.
  std::map<std::string, std::string> blockedMessages;

  // Available, with limits and a domestic routing profile.
  bool ready() const { return available && limits.has_value() && hasDomesticProfile; }

  static FreeVpnCapabilities fromJson(const json::Json& value);
  bool operator==(const FreeVpnCapabilities&) const = default;
};

}  // namespace korvel::app
