/*
 * Builds the list of reminders to schedule from one description of the account. Seven builders
 * append candidates to a shared list without testing each reminder's time against the present;
 * buildReminderPlan then drops what is due too soon, moves the rest out of quiet hours, sorts by
 * time and cuts to the limit. The builders reach settings, translation and date arithmetic through
 * one Planner, which refers to the input and must not outlive it. Each builder numbers from its
 * own base, so ids do not collide across kinds.
 */
#include "app/services/notifications/reminders/reminder_plan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "app/services/notifications/reminders/plan_time.h"

namespace korvel::app {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using Args = toolkit::l10n::Args;
using Plan = std::vector<PlannedNotification>;

// A numbered step of a plan: its offset and the number its texts carry.
struct Step {
  time::Duration offset;
  int step;
};

// Picks the entry for the frequency.
template <class T>
const T& byFrequency(ReminderFrequency frequency, const T& rare, const T& normal, const T& frequent) {
  // Normal also serves as the fallback. The result refers to an argument, so callers that keep it
  // must pass objects that live long enough, here static lists.
  switch (frequency) {
    case ReminderFrequency::rare:
      return rare;
    case ReminderFrequency::frequent:
      return frequent;
    case ReminderFrequency::normal:
      break;
  }
  return normal;
}

class Planner {
 public:
  explicit Planner(const ReminderInput& input) : _in(input) {}

  std::string tr(std::string_view key, const Args& args = {}) const {
    return _in.translate ? _in.translate(key, args) : std::string(key);
  }
  bool allows(ReminderCategory category) const { return _in.settings.allows(category); }
  ReminderFrequency frequency() const { return _in.settings.frequency(); }
  const ReminderInput& in() const { return _in; }

  std::string date(const ReminderTime& t) const { return plan_time::dateText(plan_time::dateOf(t, _in.utcOffset)); }
  // hour:00 on the date of t moved by a whole number of days.
  time::WallTime atHourOf(const ReminderTime& t, int dayShift, int hour) const {
    // The instant is moved first and its date taken afterwards, with utcDate carried over so that
    // the moved instant is read in the same calendar. For a date of 5 March, a shift of -3 and
    // hour 10 give 2 March at 10:00 local time.
    const ReminderTime shifted{t.at + days(dayShift), t.utcDate};
    return plan_time::atHour(plan_time::dateOf(shifted, _in.utcOffset), hour, _in.utcOffset);
  }

  void add(Plan& plan, std::int64_t id, ReminderCategory category, time::WallTime at, std::string title,
           std::string body, std::string payload, std::string serverKey) const {
    plan.push_back({.id = id,
                    .category = category,
                    .at = at,
                    .title = std::move(title),
                    .body = std::move(body),
                    .payload = std::move(payload),
                    .serverKey = std::move(serverKey)});
  }

 private:
  const ReminderInput& _in;
};

std::string serviceLabel(std::string_view location, std::string_view id) {
  std::string label(location);
  label += " \u00B7 VPN #";
  label += id;
  return label;
}

std::string renewalPayload(std::string_view id) { return "service_renewal:" + std::string(id); }

// Forms a text key: notif_checkout_s, 2 and _title give notif_checkout_s2_title.
std::string numbered(std::string_view prefix, int step, std::string_view suffix) {
  return std::string(prefix) + std::to_string(step) + std::string(suffix);
}

// A backend notice takes over the nudges an hour, three hours and a day after the start.
bool serverSendsCheckoutStep(time::Duration offset) { return offset == hours(1) || offset == hours(3) || offset == days(1); }

// The offsets count from the start of the checkout. With the frequent list, a start at 10:00 on
// Monday gives 10:30 and 13:00 that day, then 10:00 on Tuesday and on Thursday, as ids 41100 to
// 41103.
void checkoutPlan(const Planner& p, Plan& plan) {
  const std::optional<PendingCheckout>& checkout = p.in().pendingCheckout;
  if (!checkout || !p.allows(ReminderCategory::checkout)) return;
  if (p.in().now - checkout->startedAt > days(7)) return;
  // The step number picks the text and is not the position: the one-day nudge is text 2 here and
  // in the normal list, but text 3 in the frequent one.
  static const std::vector<Step> rare{{days(1), 2}};
  static const std::vector<Step> normal{{hours(1), 1}, {days(1), 2}, {days(3), 4}};
  static const std::vector<Step> frequent{{minutes(30), 1}, {hours(3), 2}, {days(1), 3}, {days(3), 4}};
  const std::vector<Step>& steps = byFrequency(p.frequency(), rare, normal, frequent);
  const std::string price = checkout->price ? tidyPrice(*checkout->price) : std::string();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    std::string title;
    std::string body;
    // Only text 1 has a trial variant, so under the rare frequency, whose single step is text 2, a
    // trial checkout gets the ordinary text.
    if (s.step == 1 && checkout->trial) {
      title = p.tr("notif_checkout_trial_title");
      body = p.tr("notif_checkout_trial_body");
    } else {
      title = p.tr(numbered("notif_checkout_s", s.step, "_title"));
      body = price.empty() ? p.tr(numbered("notif_checkout_s", s.step, "_body"))
                           : p.tr(numbered("notif_checkout_s", s.step, "_body_price"), {{"price", price}});
    }
    // Steps at 30 minutes and three days get an empty key, which reminderServerOwns never matches,
    // so they stay local.
    p.add(plan, 41100 + static_cast<std::int64_t>(i), ReminderCategory::checkout, checkout->startedAt + s.offset,
          std::move(title), std::move(body), "catalog", serverSendsCheckoutStep(s.offset) ? "checkout_nudge" : "");
  }
}

// Covers only the first service with a billing issue that is not a guest's; further ones get no
// reminder here.
void billingIssuePlan(const Planner& p, Plan& plan) {
  if (!p.allows(ReminderCategory::renewal)) return;
  const auto& services = p.in().services;
  const auto found =
      std::find_if(services.begin(), services.end(), [](const ReminderService& s) { return s.hasBillingIssue() && !s.isGuest; });
  if (found == services.end()) return;
  const time::WallTime base = found->billingIssueSince.value_or(p.in().now);
  static const std::vector<time::Duration> rare{hours(2)};
  static const std::vector<time::Duration> normal{hours(2), days(1), days(3)};
  static const std::vector<time::Duration> frequent{hours(1), days(1), days(2), days(3)};
  const std::vector<time::Duration>& offsets = byFrequency(p.frequency(), rare, normal, frequent);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // The key names the service, and reminderServerOwns accepts no category-wide notice for this
    // prefix; only a notice for this very service takes the reminder over.
    p.add(plan, 41500 + static_cast<std::int64_t>(i), ReminderCategory::renewal, base + offsets[i],
          p.tr("notif_billing_issue_title"), p.tr("notif_billing_issue_body", {{"location", found->location}}),
          "catalog", "billing_issue:" + found->id);
  }
}

// Handles the first three suspended services, ten ids apiece: the base is the fresh notice, base +
// 1 onwards the countdown and base + 8 the last day. The second service thus uses 41710, 41711 to
// 41713 at most, and 41718.
void suspendedPlan(const Planner& p, Plan& plan) {
  if (!p.allows(ReminderCategory::renewal)) return;
  static const std::vector<int> rare{1};
  static const std::vector<int> normal{3, 1};
  static const std::vector<int> frequent{5, 3, 1};
  const std::vector<int>& dayCounts = byFrequency(p.frequency(), rare, normal, frequent);
  const auto& suspended = p.in().suspended;
  for (std::size_t pos = 0; pos < suspended.size() && pos < 3; ++pos) {
    const SuspendedReminderService& s = suspended[pos];
    const std::int64_t base = 41700 + 10 * static_cast<std::int64_t>(pos);
    const std::string location = serviceLabel(s.name, s.id);
    const std::string payload = renewalPayload(s.id);
    if (s.fresh) {
      std::string body = s.price.empty()
                             ? p.tr("notif_suspended_body", {{"location", location}})
                             : p.tr("notif_suspended_body_price", {{"location", location}, {"price", tidyPrice(s.price)}});
      // Two minutes ahead clears the 60-second limit in buildReminderPlan; a notice timed at the
      // present moment would be dropped there.
      p.add(plan, base, ReminderCategory::renewal, p.in().now + std::chrono::seconds(120), p.tr("notif_suspended_title"),
            std::move(body), payload, "suspended_event");
    }
    if (!s.restoreUntil) continue;
    const std::string date = p.date(*s.restoreUntil);
    for (std::size_t i = 0; i < dayCounts.size(); ++i) {
      const int d = dayCounts[i];
      std::string title = d == 1 ? p.tr("notif_suspended_delete_title_tomorrow")
                                 : p.tr("notif_suspended_delete_title", {{"days", std::to_string(d)}});
      // Only the three-day warning carries a key, so under the rare frequency, which has just the
      // one-day warning, the whole countdown stays local.
      p.add(plan, base + static_cast<std::int64_t>(i) + 1, ReminderCategory::renewal, p.atHourOf(*s.restoreUntil, -d, 10),
            std::move(title), p.tr("notif_suspended_delete_body", {{"location", location}, {"date", date}}), payload,
            d == 3 ? "deletion:" + s.id : "");
    }
    p.add(plan, base + 8, ReminderCategory::renewal, p.atHourOf(*s.restoreUntil, 0, 10),
          p.tr("notif_suspended_delete_today_title"), p.tr("notif_suspended_delete_today_body", {{"location", location}}),
          payload, "");
  }
}

void trialEndingPlan(const Planner& p, Plan& plan) {
  if (!p.allows(ReminderCategory::renewal)) return;
  static const std::vector<int> rare{1};
  static const std::vector<int> normal{2, 1};
  static const std::vector<int> frequent{3, 2, 1};
  const std::vector<int>& dayCounts = byFrequency(p.frequency(), rare, normal, frequent);
  std::int64_t k = 0;
  for (const ReminderService& s : p.in().services) {
    // Skipped services do not advance k, so they use up neither a place nor an id range; the first
    // two that qualify get 41600 and 41610.
    if (!s.trialUntil || s.isGuest) continue;
    if (k == 2) break;
    const std::int64_t base = 41600 + 10 * k++;
    const std::string date = p.date(*s.trialUntil);
    for (std::size_t i = 0; i < dayCounts.size(); ++i) {
      const int d = dayCounts[i];
      std::string title =
          d == 1 ? p.tr("notif_trial_end_title_tomorrow") : p.tr("notif_trial_end_title", {{"days", std::to_string(d)}});
      p.add(plan, base + static_cast<std::int64_t>(i), ReminderCategory::renewal, p.atHourOf(*s.trialUntil, -d, 11),
            std::move(title), p.tr("notif_trial_end_body", {{"date", date}}), "catalog", "trial_ending:" + s.id);
    }
  }
}

void onboardingPlan(const Planner& p, Plan& plan) {
  const ReminderInput& in = p.in();
  // A pending checkout rules onboarding out, and checkoutPlan needs one, so the two sets of
  // reminders never appear in the same plan.
  if (!p.allows(ReminderCategory::onboarding) || !in.services.empty() || in.everHadService || in.pendingCheckout) return;
  const time::WallTime base = in.registeredAt.value_or(in.now);
  const std::string variant = in.storeTrialAvailable ? "trial" : "plain";
  static const std::vector<Step> rare{{days(3), 1}, {days(14), 5}};
  static const std::vector<Step> normal{{days(1), 1}, {days(3), 2}, {days(7), 3}, {days(14), 5}};
  static const std::vector<Step> frequent{{hours(4), 1}, {days(1), 2}, {days(3), 3}, {days(7), 4}, {days(14), 5}};
  const std::vector<Step>& steps = byFrequency(p.frequency(), rare, normal, frequent);
  const std::string prefix = "notif_onboarding_" + variant + "_s";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    p.add(plan, 41200 + static_cast<std::int64_t>(i), ReminderCategory::onboarding, base + steps[i].offset,
          p.tr(numbered(prefix, steps[i].step, "_title")), p.tr(numbered(prefix, steps[i].step, "_body")), "catalog",
          "onboarding_trial");
  }
}

void renewalPlan(const Planner& p, Plan& plan) {
  if (!p.allows(ReminderCategory::renewal)) return;
  std::vector<const ReminderService*> paid;
  for (const ReminderService& s : p.in().services) {
    if (s.paidUntil && !s.isGuest) paid.push_back(&s);
  }
  // Soonest first, so the three places below go to the services that run out first. Position
  // decides the ids, so a service can change its id range when the dates change.
  std::stable_sort(paid.begin(), paid.end(),
                   [](const ReminderService* a, const ReminderService* b) { return a->paidUntil->at < b->paidUntil->at; });
  static const std::vector<int> endingRare{7, 1};
  static const std::vector<int> endingNormal{14, 7, 3, 1};
  static const std::vector<int> endingFrequent{30, 14, 7, 3, 1};
  static const std::vector<int> renewalRare{3};
  static const std::vector<int> renewalNormal{7, 3, 1};
  static const std::vector<int> renewalFrequent{14, 7, 3, 1};
  for (std::size_t pos = 0; pos < paid.size() && pos < 3; ++pos) {
    const ReminderService& s = *paid[pos];
    const std::int64_t base = 41300 + 10 * static_cast<std::int64_t>(pos);
    const std::string location = serviceLabel(s.location, s.id);
    const std::string date = p.date(*s.paidUntil);
    const std::string payload = renewalPayload(s.id);
    if (s.autoRenew) {
      // An automatic renewal gets one notice, three days ahead, and none under the rare frequency;
      // the service still takes one of the three places.
      if (p.frequency() == ReminderFrequency::rare) continue;
      p.add(plan, base, ReminderCategory::renewal, p.atHourOf(*s.paidUntil, -3, 10), p.tr("notif_autorenew_title"),
            p.tr("notif_autorenew_body", {{"date", date}, {"location", location}}), payload, "renewal_countdown");
      continue;
    }
    // Three cases: an empty mode gets the renewal texts, "manual" gets them with the auto-renewal
    // hint and payload, and a different mode gets the texts and day counts of an ending
    // subscription.
    const bool ending = !s.billingMode.empty() && s.billingMode != "manual";
    const bool manual = s.billingMode == "manual";
    const std::string prefix = ending ? "notif_subend" : "notif_renewal";
    const std::vector<int>& dayCounts = ending ? byFrequency(p.frequency(), endingRare, endingNormal, endingFrequent)
                                               : byFrequency(p.frequency(), renewalRare, renewalNormal, renewalFrequent);
    // The longest list has five entries and so ends at base + 4; a list of more than seven would
    // run into base + 7 and base + 8 below.
    for (std::size_t i = 0; i < dayCounts.size(); ++i) {
      const int d = dayCounts[i];
      const Args args{{"days", std::to_string(d)}, {"date", date}, {"location", location}};
      const std::string suffix = d == 1 ? "_tomorrow" : "";
      std::string body = p.tr(prefix + "_body" + suffix, args);
      if (manual) body += " " + p.tr("notif_renewal_autorenew_hint");
      // For a manual service paid until 20 March, the normal frequency gives 13, 17 and 19 March
      // at 10:00, followed by the 20th and the 21st from the two calls below.
      p.add(plan, base + static_cast<std::int64_t>(i), ReminderCategory::renewal, p.atHourOf(*s.paidUntil, -d, 10),
            p.tr(prefix + "_title" + suffix, args), std::move(body), manual ? payload + ":autorenew" : payload,
            "renewal_countdown");
    }
    p.add(plan, base + 7, ReminderCategory::renewal, p.atHourOf(*s.paidUntil, 0, 10), p.tr("notif_expires_today_title"),
          p.tr(ending ? "notif_subend_today_body" : "notif_expires_today_body", {{"location", location}}), payload,
          "renewal_countdown");
    p.add(plan, base + 8, ReminderCategory::renewal, p.atHourOf(*s.paidUntil, 1, 10), p.tr("notif_expired_title"),
          p.tr("notif_expired_body", {{"location", location}}), payload, "renewal_countdown");
  }
}

void reengagementPlan(const Planner& p, Plan& plan) {
  const ReminderInput& in = p.in();
  if (!p.allows(ReminderCategory::reengagement) || in.services.empty()) return;
  const ReminderTime base =
      in.lastConnectedAt ? *in.lastConnectedAt : ReminderTime{in.registeredAt.value_or(in.now), false};
  static const std::vector<Step> rare{{days(21), 3}};
  static const std::vector<Step> normal{{days(7), 1}, {days(21), 3}};
  static const std::vector<Step> frequent{{days(3), 1}, {days(7), 2}, {days(21), 3}};
  const std::vector<Step>& steps = byFrequency(p.frequency(), rare, normal, frequent);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Only the date of the moved instant counts: a last connection at 23:30 on 1 March plus seven
    // days gives noon on 8 March, less than seven full days later.
    const ReminderTime moved{base.at + steps[i].offset, base.utcDate};
    p.add(plan, 41400 + static_cast<std::int64_t>(i), ReminderCategory::reengagement, p.atHourOf(moved, 0, 12),
          p.tr(numbered("notif_reengage_s", steps[i].step, "_title")),
          p.tr(numbered("notif_reengage_s", steps[i].step, "_body")), "home", "");
  }
}

}  // namespace

std::vector<PlannedNotification> buildReminderPlan(const ReminderInput& input) {
  if (!input.settings.enabled()) return {};
  const Planner planner(input);
  Plan all;
  // The order of these calls decides ties: the later sort is stable, so of two reminders at the
  // same time the one added first comes first at the cut.
  checkoutPlan(planner, all);
  billingIssuePlan(planner, all);
  suspendedPlan(planner, all);
  trialEndingPlan(planner, all);
  onboardingPlan(planner, all);
  renewalPlan(planner, all);
  reengagementPlan(planner, all);

  const time::WallTime limit = input.now + std::chrono::seconds(60);
  const NotificationSettings& settings = input.settings;
  Plan kept;
  for (PlannedNotification& item : all) {
    // Tested before the quiet-hours move, which could carry a reminder already past into the
    // future: with quiet hours from 22 to 8 and now at 07:30, one from 23:00 yesterday would land
    // on 08:00 today.
    if (item.at < limit) continue;
    if (settings.quietHours()) {
      item.at = plan_time::outsideQuietHours(item.at, settings.quietStartHour(), settings.quietEndHour(), input.utcOffset);
      if (item.at < limit) continue;
    }
    kept.push_back(std::move(item));
  }
  // Sorted after the move, because it changes times and can put several reminders on the same end
  // hour; the cut below then keeps the soonest.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const PlannedNotification& a, const PlannedNotification& b) { return a.at < b.at; });
  if (kept.size() > kMaxPlannedReminders) kept.resize(kMaxPlannedReminders);
  return kept;
}

}  // namespace korvel::app
