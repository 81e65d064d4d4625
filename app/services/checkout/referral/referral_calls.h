#pragma once

// The calls of the account's referral programme below "/referral": the summary, the lists of
// payouts, rewards and invited people, the invite settings, and asking for and cancelling a
// payout. All but the summary are bearer share requests (MyAPI::_shareRequest: one token
// refresh and one repeat after a 401; a refusal's text is the call's own text for the status,
// else the body's "message", else the status's text).
//
//   DataOrFailure<ReferralSummary> summary = co_await getReferralSummary({.accountScope = scope});
//   DataOrFailure<ReferralPayout> payout = co_await requestReferralPayout("4111...", "card", 25.0);
//
// getReferralSummary: GET "/referral" as the account's request (the scope given, or one
// captured at the start; current while it and `isCurrent` are); superseded: the untranslated
// "account_superseded"; a status outside 2xx: the body's "message", else the status's text; a
// success: the summary of the unwrapped body, or the empty summary when it has no code.
// Lists: "items" of the unwrapped body, each read by its model, unreadable ones left out; no
// list: an empty one. requestReferralPayout: 409 is "referral_payout_no_balance"; an answer
// without a payout gives the empty payout. setReferralInvitePlan: 409 is
// "invite_tariff_unavailable_error", 400 "invite_tariff_error".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/referral/referral_entries.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct GetReferralSummaryArgs {
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

toolkit::async::Task<DataOrFailure<ReferralSummary>> getReferralSummary(GetReferralSummaryArgs args = {});
toolkit::async::Task<DataOrFailure<std::vector<ReferralPayout>>> getReferralPayouts();
// With "limit" 100 and "offset" 0.
toolkit::async::Task<DataOrFailure<std::vector<ReferralReward>>> getReferralRewards();
toolkit::async::Task<DataOrFailure<std::vector<ReferralPerson>>> getReferralPeople();
// DELETE "/referral/payouts/<id>"; the answer's body is not read.
toolkit::async::Task<DataOrFailure<>> cancelReferralPayout(std::int64_t payoutId);
// PUT "/referral/settings" {"invitee_promo"}.
toolkit::async::Task<DataOrFailure<ReferralSummary>> setReferralInviteePromo(bool on);
// PUT "/referral/settings" {"invite_plan"}.
toolkit::async::Task<DataOrFailure<ReferralSummary>> setReferralInvitePlan(std::string plan);
// POST "/referral/payouts" {"amount", "method", "destination"}.
toolkit::async::Task<DataOrFailure<ReferralPayout>> requestReferralPayout(std::string destination, std::string method,
                                                                          double amount);

// The payout answered when the backend's answer holds none: id 0, amount 0, no destination,
// status "requested", no note, requested when it was first needed (made once per run).
const ReferralPayout& _emptyPayout();

// The items of a list answer read by `read`: the unwrapped body's "items" when it is a list,
// the items `read` gives none for left out; empty otherwise.
template <class T>
std::vector<T> _referralList(const json::Json& body, const std::function<std::optional<T>(const json::Json&)>& read) {
  std::vector<T> items;
  if (!body.is_object()) return items;
  const auto list = body.find("items");
  if (list == body.end() || !list->is_array()) return items;
  for (const json::Json& item : *list) {
    if (std::optional<T> value = read(item)) items.push_back(std::move(*value));
  }
  return items;
}

}  // namespace korvel::app
