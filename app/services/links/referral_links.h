#pragma once

// ReferralLinks: the referral code that ties a new user to the account that invited them.
// A code comes in a link that opens the app (an own web host's "/r/CODE" or "?ref_code=" /
// "?ref=", or "korvelvpn://r/CODE"), in a pasted text, or from the backend's deferred match
// on a fresh install started without any link. One code is kept pending in the preferences
// until somebody is signed in, then attached to the account once. The invite plan and the
// discount that ride on the same link are kept for the subscription page and the invite
// banner; a promo code on it becomes the pending order promo.
//
//   if (co_await ReferralLinks::instance().consider(linkText, "universal_link")) return;
//   co_await ReferralLinks::instance().attachIfPending();   // signed in now
//
// Preference errors never reach callers: readers answer none, false or "link". Runs on the
// app's event loop.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/checkout/referral/invite_plan.h"
#include "app/services/checkout/referral/referral_deferred_match.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

// What the subscription page and the invite banner offer for a pending invitation.
struct PendingInvite {
  std::string plan;
  std::optional<std::string> promoCode;
  // 1 to 99.
  std::optional<std::int64_t> percent;
  friend bool operator==(const PendingInvite&, const PendingInvite&) = default;
};

class ReferralLinks {
 public:
  static constexpr std::string_view kPendingCodeKey = "referral_pending_code";
  static constexpr std::string_view kPendingSourceKey = "referral_pending_source";
  static constexpr std::string_view kPendingPlanKey = "referral_pending_plan";
  static constexpr std::string_view kPendingPercentKey = "referral_pending_promo_percent";
  static constexpr std::string_view kBannerDismissedKey = "referral_invite_banner_dismissed";
  static constexpr std::string_view kAttachedOnceKey = "referral_attached_once";
  static constexpr std::string_view kInstallIdKey = "referral_install_id_v1";
  static constexpr std::string_view kDeferredCheckedKey = "referral_deferred_checked_v1";
  static constexpr std::string_view kDeferredAttemptsKey = "referral_deferred_attempts_v1";
  // Longer texts carry no code, whatever they hold.
  static constexpr std::size_t kMaxTextLength = 600;
  static constexpr int kMaxDeferredAttempts = 3;
  static constexpr std::chrono::seconds kLaunchLinkWait{10};

  static ReferralLinks& instance();

  // ---- text readers (no side effects) ----
  // The normalised code (upper case, no hyphens) the link or text carries, or none.
  static std::optional<std::string> codeFromText(const std::optional<std::string_view>& text);
  // The invite plan and the normalised promo code of a text that carries a code; else none.
  static std::optional<std::string> planFromText(const std::optional<std::string_view>& text);
  static std::optional<std::string> promoFromText(const std::optional<std::string_view>& text);
  // A query text ("a=1&b=2"): pairs split at the first "=", percent-decoded with "+" as a
  // space, empty keys skipped, the last of repeated keys winning.
  static std::map<std::string, std::string> _bareQuery(std::string_view text);
  // The normalised code when the text has the code's shape: 6 to 16 of A-Z without I, O and
  // S and the digits 2-4 and 6-9, after trimming, upper-casing and dropping "-".
  static std::optional<std::string> _valid(std::string_view text);
  // The percent of a promo code of capitals and one or two final digits (FRIEND25: 25),
  // when it lies in 1 to 99.
  static std::optional<std::int64_t> percentFromCode(std::string_view code);

  // ---- pending state ----
  // True when the text held a code, which is now pending (with its plan, and its promo as
  // the pending order promo). A later code replaces an earlier one.
  toolkit::async::Future<bool> consider(std::string text, std::string source);
  toolkit::async::Future<void> setPendingCode(std::string code, std::string source);
  // Stores the plan (none or an unknown plan removes it) and the percent (kept only with a
  // plan); a new plan shows the invite banner again. Bumps planRevision.
  toolkit::async::Future<void> setPendingPlan(std::optional<std::string> plan,
                                              std::optional<std::int64_t> promoPercent = std::nullopt);
  toolkit::async::Future<std::optional<std::string>> pendingCode();
  toolkit::async::Future<std::string> pendingSource();
  toolkit::async::Future<void> clearPendingCode();
  toolkit::async::Future<std::optional<std::string>> pendingPlan();
  toolkit::async::Future<void> clearPendingPlan();
  toolkit::async::Future<std::optional<PendingInvite>> pendingInvite();
  toolkit::async::Future<bool> inviteBannerDismissed();
  toolkit::async::Future<void> dismissInviteBanner();
  toolkit::async::Future<bool> attachedOnce();
  toolkit::async::Future<void> markAttached();
  // The account became signed out: the next account may attach a code again.
  toolkit::async::Future<void> reset();

  // True only when a pending code was attached to the signed-in account just now. Any
  // answer of the backend (a refusal too) settles the code; a failed call keeps it.
  toolkit::async::Future<bool> attachIfPending();

  // The start-up's deferred match, once per process after the launch link was handled.
  toolkit::async::Future<void> matchDeferredOnceAtStart(toolkit::async::Future<void> launchLinkHandled);
  // The deferred match: waits up to 10 s for the launch link, then asks the backend once per
  // fresh install (at most three attempts); the answer's status, or none when nothing was
  // asked or the request failed.
  toolkit::async::Future<std::optional<ReferralDeferredStatus>> _matchDeferred(
      toolkit::async::Future<void> launchLinkHandled);
  // Off only in tests that must not ask.
  bool deferredEnabled = true;

  // The install id; made (a version 4 UUID) and stored when missing and `create`.
  toolkit::async::Future<std::optional<std::string>> _installId(bool create);

  // Goes up by one for every change of the pending plan and every banner dismissal.
  toolkit::async::ValueNotifier<std::int64_t> planRevision{0};

  // The start-up entry (its step wants a future of nothing).
  static toolkit::async::Future<void> matchDeferredOnce(toolkit::async::Future<void> launchLinkHandled) {
    return instance().matchDeferredOnceAtStart(std::move(launchLinkHandled));
  }

 private:
  ReferralLinks() = default;
};

}  // namespace korvel::app
