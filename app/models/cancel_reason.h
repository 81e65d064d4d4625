#pragma once

// Why a user cancels a recurring subscription, as the cancel-reason dialog asks it: the eight
// fixed reasons in display order, the keys of their rows and labels, the retention offer the
// dialog shows for a reason, and the choice it returns.
//
//   for (std::string_view reason : kCancelReasons) row(cancelReasonRowKey(reason), tr(cancelReasonLabelKey(reason)));
//   RetentionOffer offer = retentionOfferFor("not_working", noRecentFailures);   // offer.check: show the check
//   CancelReasonChoice choice = CancelReasonChoice::make("slow", "  too slow at night ");

#include <array>
#include <string>
#include <string_view>

namespace korvel::app {

inline constexpr std::array<std::string_view, 8> kCancelReasons{
    "too_expensive", "not_working", "slow", "no_location", "found_other", "not_needed", "testing", "other"};

bool isCancelReason(std::string_view reason);

// "cancel-reason-" + the reason: the row's key.
std::string cancelReasonRowKey(std::string_view reason);
// "recurring_cancel_reason_" + the reason: the row's label.
std::string cancelReasonLabelKey(std::string_view reason);

// The retention offer for a chosen reason: its text key, and whether it offers a connection
// check (only for "not_working" on a device without a recent connection failure). Help is
// always offered.
struct RetentionOffer {
  std::string textKey;
  bool check = false;
  friend bool operator==(const RetentionOffer&, const RetentionOffer&) = default;
};

RetentionOffer retentionOfferFor(std::string_view reason, bool noRecentFailures);

// The user's answer: the reason, the comment trimmed (possibly empty), and whether they asked
// for help or for a connection check instead of cancelling.
struct CancelReasonChoice {
  std::string reason;
  std::string comment;
  bool wantsHelp = false;
  bool wantsCheck = false;

  static CancelReasonChoice make(std::string reason, std::string_view comment, bool wantsHelp = false,
                                 bool wantsCheck = false);

  friend bool operator==(const CancelReasonChoice&, const CancelReasonChoice&) = default;
};

}  // namespace korvel::app
