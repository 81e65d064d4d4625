#pragma once

// InviteAfterPayment: right after a payment, offers the user to invite a friend. It decides
// whether the offer is due for the account and the paid tier, prepares it with the user's
// referral summary while the caller shows its own success screen, presents the invite sheet
// 450 ms later, records what the user did there, and remembers per account how often the
// offer was shown and ignored (InviteFrequency under "invite_after_payment.v1.<account>").
// Within one run an account sees the offer at most once per tier.
//
//   auto offer = InviteAfterPayment::instance().prepare(InviteTrigger::gateway, "shared");
//   ... the caller's success screen ...
//   InviteAfterPayment::instance().present(InviteAfterPayment::rootNavigatorOf(context), offer).ignore();
//   InviteAfterPayment::instance().afterPayment(InviteTrigger::gateway, rootNavigator).ignore();
//
// Nothing here fails toward the caller: every failure is a log line under "INVITE" and no
// sheet. Runs on the app's event loop; created on first use, never freed.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/features/referral_prompts/after_payment/invite_frequency.h"
#include "app/services/checkout/referral/invite_offer.h"
#include "app/services/checkout/referral/invite_trigger.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

class InviteAfterPayment {
 public:
  static constexpr std::chrono::milliseconds kPresentDelay{450};
  static constexpr std::chrono::seconds kAskBound{10};
  static constexpr const char* kLogTag = "INVITE";

  static InviteAfterPayment& instance();

  // The outermost navigator around `context` (none when there is none), where the offer shows.
  static std::weak_ptr<toolkit::ui::NavigatorState> rootNavigatorOf(const toolkit::ui::BuildContext& context);

  // "invite_after_payment.v1." followed by the account key.
  static std::string storageKey(const std::string& accountKey);

  // On in every run of the product.
  bool enabled = true;

  // Presents the offer prepared for the tier "personal" (renewals, the assistant's checkout).
  toolkit::async::Future<void> afterPayment(InviteTrigger trigger, std::weak_ptr<toolkit::ui::NavigatorState> navigator);
  // The offer when one is due for the signed-in account and the tier, else none: not in TV
  // mode, not signed out, not without a referral link or a reward rate, and only while the
  // account stays the one it was prepared for.
  toolkit::async::Future<std::optional<InviteOffer>> prepare(InviteTrigger trigger, std::string tier = "personal");
  // Waits for the offer, then shows it after the pause unless the navigator went or the run
  // already presented it. Callers do not wait for it.
  toolkit::async::Future<void> present(std::weak_ptr<toolkit::ui::NavigatorState> navigator,
                                       toolkit::async::Future<std::optional<InviteOffer>> offer);
  // The account's record when the offer is due now for the tier (and not presented in this
  // run), else none.
  toolkit::async::Future<std::optional<InviteFrequency>> dueState(std::string accountKey, std::string tier);

  // Forgets the run's presentations (a test starts a new run).
  void _forgetRun() { _presented.clear(); }

 private:
  InviteAfterPayment() = default;

  toolkit::async::Task<std::optional<InviteOffer>> _prepare(InviteTrigger trigger, std::string tier);
  toolkit::async::Task<std::optional<InviteFrequency>> _dueState(std::string accountKey, std::string tier);
  toolkit::async::Task<void> _present(std::weak_ptr<toolkit::ui::NavigatorState> navigator,
                                      toolkit::async::Future<std::optional<InviteOffer>> offer);
  // The user's summary within 10 s (a time-out fails); none when the call answered a failure.
  toolkit::async::Task<std::optional<ReferralSummary>> _askServer();
  // Reads the account's record, applies the change and writes it back.
  toolkit::async::Task<void> _update(std::string accountKey, std::function<InviteFrequency(InviteFrequency)> change);
  static void _openReferralPage(toolkit::ui::NavigatorState& navigator);

  // The run keys (InviteOffer::runKey) presented in this process.
  std::set<std::string> _presented;
};

}  // namespace korvel::app
