#pragma once

// ReferralDeferredMatch: whether the backend matched this fresh install to an invitation
// opened before the app was installed, with what the invitation carries.
//
//   ReferralDeferredMatch match = ReferralDeferredMatch::fromJson(body);
//   if (match.status == ReferralDeferredStatus::matched) keepPending(match.code);

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

enum class ReferralDeferredStatus { matched, unmatched, unsupported };

struct ReferralDeferredMatch {
  ReferralDeferredStatus status = ReferralDeferredStatus::unmatched;
  std::string code;
  std::optional<std::string> promoCode;
  std::optional<std::int64_t> promoPercent;
  std::optional<std::string> invitePlan;
  std::optional<std::string> reason;

  // A matched match only when "matched" is exactly true and "code" (trimmed) is not empty,
  // with "promo" ({"code", "percent"} or the code alone; older replies: "promo_code" and
  // "promo_percent"; a percent outside 1 to 99 is none) and "plan" (else "invite_plan") as
  // an InvitePlan; otherwise unmatched with the body's "reason" (none when empty).
  static ReferralDeferredMatch fromJson(const json::Json& body);
  bool operator==(const ReferralDeferredMatch&) const = default;
};

}  // namespace korvel::app
