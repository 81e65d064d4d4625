#pragma once

// The account's reminder plan: which local reminders to schedule, computed from one snapshot
// of the account's facts. Pure: no input or output, no clock of its own; every text is made
// through the snapshot's translate function.
//
//   ReminderInput input{.now = now, .settings = settings, .translate = tr, .services = services};
//   std::vector<PlannedNotification> plan = buildReminderPlan(input);   // sorted, at most 32
//   std::erase_if(plan, [&](const auto& p) { return reminderServerOwns(p, owned); });
//
// Seven families, each with its own id range (41100.. checkout, 41200.. onboarding, 41300..
// renewal, 41400.. come-back, 41500.. billing issue, 41600.. trial ending, 41700.. suspended):
// every reminder before now + 60 s is dropped, quiet hours move the rest out of the night.
//
// The same place decides what a tap on a logged reminder does (reminderTapAction) and tidies
// price texts with long fractions (tidyPrice, shared with the checkout code).

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/notifications/reminders/planned_notification.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "lib/time/clock.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

enum class ReminderTapAction { showTextWithCheckout, showText, nothing };

// An instant the plan reads a calendar date from. Its date is the device's local date, or
// the UTC date when the instant came from a text that named UTC or an offset.
struct ReminderTime {
  time::WallTime at;
  bool utcDate = false;

  friend bool operator==(const ReminderTime&, const ReminderTime&) = default;
};

// An ISO 8601 text as the plan reads it: a text without a zone is local time and carries its
// local date; one that names UTC or an offset carries its UTC date. None when it does not read.
//   reminderTimeFromText("2026-03-05T10:00:00Z")   // utcDate
//   reminderTimeFromText("2026-03-05")             // midnight local, local date
std::optional<ReminderTime> reminderTimeFromText(std::string_view text,
                                                 const time::UtcOffsetAt& offset = time::processUtcOffset);

struct ReminderService {
  std::string id;
  // The location's display name.
  std::string location;
  std::optional<ReminderTime> paidUntil;
  bool autoRenew = false;
  // Empty, "manual" or a subscription's billing mode.
  std::string billingMode;
  std::string billingIssue;
  std::optional<time::WallTime> billingIssueSince;
  std::optional<ReminderTime> trialUntil;
  bool isGuest = false;

  bool hasBillingIssue() const { return !billingIssue.empty(); }
};

struct SuspendedReminderService {
  std::string id;
  std::string name;
  // After it the service is deleted.
  std::optional<ReminderTime> restoreUntil;
  // Amount and currency joined by a blank; may be empty.
  std::string price;
  // Not announced yet.
  bool fresh = false;
};

struct PendingCheckout {
  time::WallTime startedAt;
  // None for a trial checkout.
  std::optional<std::string> price;
  bool trial = false;

  friend bool operator==(const PendingCheckout&, const PendingCheckout&) = default;
};

// A translation key and its named arguments ("days", "date", "location", "price") to the
// text in the app's language.
using ReminderTranslate = std::function<std::string(std::string_view key, const toolkit::l10n::Args& args)>;

struct ReminderInput {
  time::WallTime now;
  NotificationSettings settings;
  ReminderTranslate translate;
  // When the account was created, or first seen without any service.
  std::optional<time::WallTime> registeredAt;
  // The account's active services, in the order of the services list.
  std::vector<ReminderService> services;
  bool everHadService = false;
  std::optional<PendingCheckout> pendingCheckout;
  bool storeTrialAvailable = false;
  // Only when the last connected service is one of the account's.
  std::optional<ReminderTime> lastConnectedAt;
  // In the order the backend lists them.
  std::vector<SuspendedReminderService> suspended;
  // The device's zone: its offset east of UTC at an instant.
  time::UtcOffsetAt utcOffset = time::processUtcOffset;
};

inline constexpr std::size_t kMaxPlannedReminders = 32;

// Sorted by time, at most kMaxPlannedReminders; empty while notifications are off.
std::vector<PlannedNotification> buildReminderPlan(const ReminderInput& input);

// Whether a backend notice takes the reminder over, given the server-owned keys and category
// names of the account. An empty server key is never owned; trial-ending, billing-issue and
// deletion reminders only by their own key.
bool reminderServerOwns(const PlannedNotification& reminder, const std::set<std::string, std::less<>>& owned);

// "catalog", "checkout" and "checkout:..." lead to a checkout.
bool reminderPayloadIsActionable(std::string_view payload);

// Nothing without a logged reminder; else its text, with the checkout action when the
// payload is actionable.
ReminderTapAction reminderTapAction(bool hasLoggedReminder, std::string_view payload);

// Every "<digits><. or ,><four or more digits>" rounded to two fraction digits, keeping its
// separator: "12.34567 RUB" -> "12.35 RUB", "1 234,5000" -> "1 234,50"; "9.99" stays.
std::string tidyPrice(std::string_view text);

}  // namespace korvel::app
