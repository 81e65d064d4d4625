/*
 * Answers display questions about referral records straight from their stored text and flags,
 * without changing or caching anything. The two plan functions share one lookup by name, so the
 * availability and the reason they give come from the same option even when a name is repeated.
 */
#include "app/services/checkout/referral/referral_record_states.h"

#include "lib/text/utf8.h"

namespace korvel::app {

bool isOpen(const ReferralPayout& payout) { return payout.status == "requested"; }
bool isReversed(const ReferralReward& reward) { return reward.status == "reversed"; }
bool isPending(const ReferralReward& reward) { return reward.status == "pending"; }

// Counts and cuts by code points, not bytes, so a multi-byte character is not split.
std::optional<std::string> walletShort(const ReferralWeeklyPayout& weekly) {
  if (!weekly.walletAddress) return std::nullopt;
  const std::string& address = *weekly.walletAddress;
  const std::size_t count = text::codePointCount(address);
  if (count < 13) return address;
  const std::string_view head = text::firstCodePoints(address, 4);
  // The byte length of the first count - 4 characters is the offset where the last 4 begin. For 16
  // ASCII characters that prefix is 12 bytes. The early return leaves count at 13 or more, so the
  // subtraction cannot wrap.
  const std::string_view rest = std::string_view(address).substr(text::firstCodePoints(address, count - 4).size());
  return std::string(head) + "\u2026" + std::string(rest);
}

namespace {

// The result points into summary.invitePlans, so it must not outlive the summary. The match is
// exact, and fromJson stores plan names trimmed and in lower case, so callers pass them that way.
const ReferralInvitePlanOption* firstNamed(const ReferralSummary& summary, std::string_view plan) {
  for (const ReferralInvitePlanOption& option : summary.invitePlans) {
    if (option.plan == plan) return &option;
  }
  return nullptr;
}

}  // namespace

bool invitePlanAvailable(const ReferralSummary& summary, std::string_view plan) {
  if (const ReferralInvitePlanOption* option = firstNamed(summary, plan)) return option->available;
  return plan == "personal";
}

std::optional<std::string> invitePlanReason(const ReferralSummary& summary, std::string_view plan) {
  const ReferralInvitePlanOption* option = firstNamed(summary, plan);
  if (!option || option->available) return std::nullopt;
  return option->reason;
}

}  // namespace korvel::app
