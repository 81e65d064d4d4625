/*
 * Builds reminder plans from hand-made inputs and checks ids, times, texts, payloads and server
 * keys. Nothing here depends on the machine: the current time is part of the input, the zone is a
 * fixed +02:00 unless a test brings its own, and the translate function returns the key with its
 * arguments instead of a real text. A test starts from baseInput(), adds the facts one family
 * needs, and often limits the categories so that other families stay out of the result. The last
 * tests cover server ownership, tap actions, price texts and the debug text without building a
 * plan.
 */
#include "app/services/notifications/reminders/reminder_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// A zone two hours east of UTC, with no daylight-saving changes.
std::chrono::seconds plusTwo(time::WallTime) { return hours(2); }

// Meant for literals that parse, since both results are dereferenced unchecked. local() passes
// texts without a zone through here and counts on them being read as UTC: 12:00 becomes 12:00 UTC,
// and two hours less gives 10:00 UTC, which is noon in the test zone.
time::WallTime utc(std::string_view text) { return *time::toWallTime(*time::parseIso8601(text)); }
// A local reading in the +02:00 zone.
time::WallTime local(std::string_view text) { return utc(text) - hours(2); }
// The way back from local(): adds the two hours again, so expected times can be written as local
// readings. The result carries milliseconds, hence the ".000" in the expected texts.
std::string localText(time::WallTime t) { return time::formatIso8601Local(time::toMicroTime(t), hours(2)); }

// "key" or "key(name=value,...)": the key and its arguments, as the plan asked for them.
std::string keyText(std::string_view key, const toolkit::l10n::Args& args) {
  // Arguments follow the order of args.named(), not the order in which the plan passes them. The
  // expected texts rely on it being date, days, location, price.
  std::string out(key);
  if (args.named().empty()) return out;
  out += "(";
  bool first = true;
  for (const auto& [name, value] : args.named()) {
    if (!first) out += ",";
    first = false;
    out += name + "=" + value;
  }
  return out + ")";
}

// Quiet hours are off unless asked for, so the expected times are the plain offsets of each
// family.
NotificationSettings settingsWith(ReminderFrequency frequency, bool quiet = false) {
  return NotificationSettings().copyWith({.frequency = frequency, .quietHours = quiet});
}

// Noon local time on 1 March 2026, with no service, no registration time and no checkout. Each
// test adds only the facts it is about.
ReminderInput baseInput(ReminderFrequency frequency = ReminderFrequency::normal) {
  return ReminderInput{.now = local("2026-03-01T12:00:00"),
                       .settings = settingsWith(frequency),
                       .translate = keyText,
                       .utcOffset = plusTwo};
}

ReminderService service(std::string id, std::string location = "Amsterdam") {
  return ReminderService{.id = std::move(id), .location = std::move(location)};
}

// Keeps the order of the plan, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::int64_t> idsOf(const std::vector<PlannedNotification>& plan) {
  std::vector<std::int64_t> ids;
  for (const PlannedNotification& p : plan) ids.push_back(p.id);
  return ids;
}

// The pointer leads into the given plan and is valid only as long as that plan lives, so pass a
// named vector and not the direct result of buildReminderPlan(). Null means that no reminder has
// the id.
const PlannedNotification* withId(const std::vector<PlannedNotification>& plan, std::int64_t id) {
  for (const PlannedNotification& p : plan) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

// The nudges come 24 h after the start for rare; 1 h, 24 h and 3 days for normal; 30 min, 3 h, 24
// h and 3 days for frequent. The id counts positions within the chosen frequency while the text
// key names a step, so 41100 carries s2 for rare but s1 for normal. The server key is empty for
// the trial text and for the last step, which keeps those two on the device.
TEST(ReminderPlanTest, CheckoutNudgesFollowTheFrequency) {
  struct Case {
    ReminderFrequency frequency;
    bool trial;
    std::optional<std::string> price;
    // id, local time, title, body, server key
    std::vector<std::tuple<std::int64_t, std::string, std::string, std::string, std::string>> expected;
  };
  const Case cases[] = {
      {ReminderFrequency::rare, false, "5.99000 EUR",
       {{41100, "2026-03-02T12:00:00.000", "notif_checkout_s2_title", "notif_checkout_s2_body_price(price=5.99 EUR)",
         "checkout_nudge"}}},
      {ReminderFrequency::normal, false, std::nullopt,
       {{41100, "2026-03-01T13:00:00.000", "notif_checkout_s1_title", "notif_checkout_s1_body", "checkout_nudge"},
        {41101, "2026-03-02T12:00:00.000", "notif_checkout_s2_title", "notif_checkout_s2_body", "checkout_nudge"},
        {41102, "2026-03-04T12:00:00.000", "notif_checkout_s4_title", "notif_checkout_s4_body", ""}}},
      {ReminderFrequency::frequent, true, std::nullopt,
       {{41100, "2026-03-01T12:30:00.000", "notif_checkout_trial_title", "notif_checkout_trial_body", ""},
        {41101, "2026-03-01T15:00:00.000", "notif_checkout_s2_title", "notif_checkout_s2_body", "checkout_nudge"},
        {41102, "2026-03-02T12:00:00.000", "notif_checkout_s3_title", "notif_checkout_s3_body", "checkout_nudge"},
        {41103, "2026-03-04T12:00:00.000", "notif_checkout_s4_title", "notif_checkout_s4_body", ""}}},
      // An empty price counts as unknown.
      {ReminderFrequency::rare, false, "",
       {{41100, "2026-03-02T12:00:00.000", "notif_checkout_s2_title", "notif_checkout_s2_body", "checkout_nudge"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reminderFrequencyName(c.frequency)) + (c.trial ? " trial" : ""));
    ReminderInput input = baseInput(c.frequency);
    input.everHadService = true;  // no onboarding beside it
    // Starting the checkout at the current time makes each expected time an offset from 12:00 on 1
    // March.
    input.pendingCheckout = PendingCheckout{.startedAt = input.now, .price = c.price, .trial = c.trial};
    const std::vector<PlannedNotification> plan = buildReminderPlan(input);
    ASSERT_EQ(plan.size(), c.expected.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const auto& [id, at, title, body, key] = c.expected[i];
      EXPECT_EQ(plan[i].id, id);
      EXPECT_EQ(localText(plan[i].at), at);
      EXPECT_EQ(plan[i].title, title);
      EXPECT_EQ(plan[i].body, body);
      EXPECT_EQ(plan[i].serverKey, key);
      EXPECT_EQ(plan[i].payload, "catalog");
      EXPECT_EQ(plan[i].category, ReminderCategory::checkout);
    }
  }
}

TEST(ReminderPlanTest, ACheckoutIsRemindedForSevenDaysAfterItsStart) {
  ReminderInput input = baseInput(ReminderFrequency::normal);
  input.everHadService = true;
  // Exactly seven days ago: still planned, but every nudge lies in the past.
  input.pendingCheckout = PendingCheckout{.startedAt = input.now - days(7)};
  EXPECT_TRUE(buildReminderPlan(input).empty());
  // Six days ago: the three-day nudge is past, nothing left either; two days ago one remains.
  input.pendingCheckout = PendingCheckout{.startedAt = input.now - days(2)};
  // The start was 48 h ago, so the nudges at 1 h and 24 h are past and the one at 72 h is still a
  // day ahead. It keeps the id 41102: ids are given before past reminders are dropped, so a
  // reminder has the same id in each new plan.
  EXPECT_EQ(idsOf(buildReminderPlan(input)), std::vector<std::int64_t>{41102});
  // Onboarding stays away while a checkout is pending, even for an account that never had a
  // service.
  input.everHadService = false;
  EXPECT_EQ(idsOf(buildReminderPlan(input)), std::vector<std::int64_t>{41102});
}

TEST(ReminderPlanTest, TheLimitOneMinuteAheadKeepsAReminderExactlyAtIt) {
  ReminderInput input = baseInput(ReminderFrequency::frequent);
  input.everHadService = true;
  // The first nudge 30 minutes after the start.
  input.pendingCheckout = PendingCheckout{.startedAt = input.now + seconds(60) - minutes(30)};
  EXPECT_EQ(buildReminderPlan(input).front().id, 41100) << "exactly at now + 60 s";
  input.pendingCheckout->startedAt -= std::chrono::microseconds(1);
  EXPECT_EQ(buildReminderPlan(input).front().id, 41101) << "a microsecond earlier";
}

// The start hour belongs to the quiet time and the end hour does not. With 22 to 9 the window runs
// over midnight, so 23:40 moves to 09:00 of the next day but 02:00 to 09:00 of the same day. With
// 0 to 6 it lies within one day, and equal hours mean no quiet time at all.
TEST(ReminderPlanTest, QuietHoursMoveRemindersOutOfTheNight) {
  struct Case {
    const char* name;
    int start;
    int end;
    const char* at;
    const char* expected;
  };
  const Case cases[] = {
      {"before_midnight", 22, 9, "2026-03-05T23:40:00", "2026-03-06T09:00:00.000"},
      {"at_the_start", 22, 9, "2026-03-05T22:00:00", "2026-03-06T09:00:00.000"},
      {"after_midnight", 22, 9, "2026-03-06T02:00:00", "2026-03-06T09:00:00.000"},
      {"before_the_start", 22, 9, "2026-03-05T21:59:00", "2026-03-05T21:59:00.000"},
      {"at_the_end", 22, 9, "2026-03-06T09:00:00", "2026-03-06T09:00:00.000"},
      {"early_morning", 0, 6, "2026-03-06T05:59:00", "2026-03-06T06:00:00.000"},
      {"equal_start_and_end", 8, 8, "2026-03-06T03:00:00", "2026-03-06T03:00:00.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReminderInput input = baseInput(ReminderFrequency::rare);
    input.settings = settingsWith(ReminderFrequency::rare, /*quiet=*/true);
    // The settings keep their quiet hours' times; a stored record carries others.
    json::Json stored = input.settings.toJson();
    stored["quiet_start_hour"] = c.start;
    stored["quiet_end_hour"] = c.end;
    input.settings = NotificationSettings::fromJson(stored);
    input.everHadService = true;
    // The rare frequency has a single nudge 24 h after the start. Starting one day before the
    // wanted time therefore places that nudge exactly on it.
    input.pendingCheckout = PendingCheckout{.startedAt = local(c.at) - days(1)};
    input.now = input.pendingCheckout->startedAt;
    const std::vector<PlannedNotification> plan = buildReminderPlan(input);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(localText(plan[0].at), c.expected);
  }
}

TEST(ReminderPlanTest, QuietHoursMoveEveryNudgeOfALateCheckout) {
  // Started at 23:00: every nudge falls into the night and moves to the next morning.
  ReminderInput input = baseInput(ReminderFrequency::frequent);
  input.settings = settingsWith(ReminderFrequency::frequent, /*quiet=*/true);
  input.now = local("2026-03-01T23:00:00");
  input.everHadService = true;
  input.pendingCheckout = PendingCheckout{.startedAt = input.now};
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  // The nudges of 23:30 and 02:00 both end up at 09:00 on 2 March. They are neither merged nor
  // spread out, and the earlier step stays in front. The last one, due at 23:00 on 4 March, moves
  // to the morning of the 5th.
  ASSERT_EQ(plan.size(), 4u);
  EXPECT_EQ(localText(plan[0].at), "2026-03-02T09:00:00.000");  // 23:30
  EXPECT_EQ(localText(plan[1].at), "2026-03-02T09:00:00.000");  // 02:00
  EXPECT_EQ(localText(plan[2].at), "2026-03-03T09:00:00.000");  // 23:00 the next day
  EXPECT_EQ(localText(plan[3].at), "2026-03-05T09:00:00.000");
}

// Three variants are told apart. Auto-renewal gets one notice, and none at the rare frequency. A
// service without a subscription, or with the mode "manual", gets the renewal texts. One with
// another billing mode and auto-renewal off gets the texts for an ending subscription. The
// countdown uses 3 days for rare, 7, 3 and 1 for normal, and 30, 14, 7, 3 and 1 for frequent. Its
// ids count up from 41300, while 41307 and 41308 are fixed for the expiry day and the day after.
TEST(ReminderPlanTest, RenewalCountdownByVariantAndFrequency) {
  struct Case {
    const char* name;
    ReminderFrequency frequency;
    bool autoRenew;
    std::string billingMode;
    std::vector<std::int64_t> ids;
    std::vector<std::string> titles;
    std::string firstBody;
    std::string firstPayload;
  };
  const std::string where = "location=Amsterdam \u00B7 VPN #1234";
  const Case cases[] = {
      {"autorenew_rare", ReminderFrequency::rare, true, "", {}, {}, "", ""},
      {"autorenew", ReminderFrequency::normal, true, "stripe", {41300}, {"notif_autorenew_title"},
       "notif_autorenew_body(date=31.03.2026," + where + ")", "service_renewal:1234"},
      {"renewal_normal", ReminderFrequency::normal, false, "", {41300, 41301, 41302, 41307, 41308},
       {"notif_renewal_title(date=31.03.2026,days=7," + where + ")",
        "notif_renewal_title(date=31.03.2026,days=3," + where + ")",
        "notif_renewal_title_tomorrow(date=31.03.2026,days=1," + where + ")", "notif_expires_today_title",
        "notif_expired_title"},
       "notif_renewal_body(date=31.03.2026,days=7," + where + ")", "service_renewal:1234"},
      {"manual_rare", ReminderFrequency::rare, false, "manual", {41300, 41307, 41308},
       {"notif_renewal_title(date=31.03.2026,days=3," + where + ")", "notif_expires_today_title", "notif_expired_title"},
       "notif_renewal_body(date=31.03.2026,days=3," + where + ") notif_renewal_autorenew_hint",
       "service_renewal:1234:autorenew"},
      {"ending_frequent", ReminderFrequency::frequent, false, "stripe",
       {41300, 41301, 41302, 41303, 41304, 41307, 41308},
       {"notif_subend_title(date=31.03.2026,days=30," + where + ")",
        "notif_subend_title(date=31.03.2026,days=14," + where + ")",
        "notif_subend_title(date=31.03.2026,days=7," + where + ")",
        "notif_subend_title(date=31.03.2026,days=3," + where + ")",
        "notif_subend_title_tomorrow(date=31.03.2026,days=1," + where + ")", "notif_expires_today_title",
        "notif_expired_title"},
       "notif_subend_body(date=31.03.2026,days=30," + where + ")", "service_renewal:1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReminderInput input = baseInput(c.frequency);
    // The 30-day step before 31 March falls on 1 March at 10:00, which is already past at the noon
    // of baseInput(). The earlier date keeps it in the plan.
    input.now = local("2026-02-20T08:00:00");
    // Leaves only the renewal category, since a service in the list would also bring come-back
    // reminders.
    input.settings = settingsWith(c.frequency).copyWith({.categories = std::set{ReminderCategory::renewal}});
    ReminderService s = service("1234");
    // The time of day is 18:45 to show that only the date counts: the reminders below all come at
    // 10:00, also on the expiry day itself.
    s.paidUntil = ReminderTime{local("2026-03-31T18:45:00")};
    s.autoRenew = c.autoRenew;
    s.billingMode = c.billingMode;
    input.services = {s};
    const std::vector<PlannedNotification> plan = buildReminderPlan(input);
    EXPECT_EQ(idsOf(plan), c.ids);
    std::vector<std::string> titles;
    for (const PlannedNotification& p : plan) titles.push_back(p.title);
    EXPECT_EQ(titles, c.titles);
    if (plan.empty()) continue;
    EXPECT_EQ(plan[0].body, c.firstBody);
    EXPECT_EQ(plan[0].payload, c.firstPayload);
    for (const PlannedNotification& p : plan) {
      EXPECT_EQ(p.serverKey, "renewal_countdown");
      // The first 11 characters are the date and the "T", so this compares just the time of day.
      EXPECT_EQ(localText(p.at).substr(11), "10:00:00.000");
    }
    // An auto-renewing service has no expiry notices, so both lookups below would give null.
    if (c.autoRenew) continue;
    const PlannedNotification* today = withId(plan, 41307);
    const PlannedNotification* expired = withId(plan, 41308);
    EXPECT_EQ(localText(today->at), "2026-03-31T10:00:00.000");
    EXPECT_EQ(localText(expired->at), "2026-04-01T10:00:00.000");
    EXPECT_EQ(today->payload, "service_renewal:1234") << "no auto-renew hint on the expiry day";
    EXPECT_EQ(expired->payload, "service_renewal:1234");
    EXPECT_EQ(today->body, std::string(c.billingMode == "stripe" ? "notif_subend_today_body" : "notif_expires_today_body") +
                               "(" + where + ")");
  }
}

TEST(ReminderPlanTest, RenewalTakesTheThreeEarliestPaidServicesAndSkipsGuests) {
  ReminderInput input = baseInput(ReminderFrequency::rare);
  input.settings = settingsWith(ReminderFrequency::rare).copyWith({.categories = std::set{ReminderCategory::renewal}});
  input.now = local("2026-01-01T08:00:00");
  // The dates are out of order on purpose: the three services are chosen by date, not by their
  // place in the list. The guest added below has the earliest date of all and would take the first
  // place if it were counted.
  const char* dates[] = {"2026-05-01T00:00:00", "2026-02-01T00:00:00", "2026-04-01T00:00:00", "2026-03-01T00:00:00"};
  for (int i = 0; i < 4; ++i) {
    ReminderService s = service(std::to_string(i + 1));
    s.paidUntil = ReminderTime{local(dates[i])};
    input.services.push_back(s);
  }
  ReminderService guest = service("99");
  guest.paidUntil = ReminderTime{local("2026-01-15T00:00:00")};
  guest.isGuest = true;
  input.services.push_back(guest);
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  // Service 2 (February), 4 (March), 3 (April); service 1 (May) and the guest get nothing.
  EXPECT_EQ(withId(plan, 41300)->payload, "service_renewal:2");
  // Each chosen service has its own block of ten ids, handed out in order of date. The total of
  // nine is three services with three reminders each: three days before, on the day and the day
  // after.
  EXPECT_EQ(withId(plan, 41310)->payload, "service_renewal:4");
  EXPECT_EQ(withId(plan, 41320)->payload, "service_renewal:3");
  EXPECT_EQ(plan.size(), 9u);
}

TEST(ReminderPlanTest, TrialEndingForAtMostTwoServices) {
  ReminderInput input = baseInput(ReminderFrequency::normal);
  input.settings = settingsWith(ReminderFrequency::normal).copyWith({.categories = std::set{ReminderCategory::renewal}});
  for (const char* id : {"1", "2", "3"}) {
    ReminderService s = service(id);
    s.trialUntil = ReminderTime{local("2026-03-10T05:00:00")};
    input.services.push_back(s);
  }
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  // Each service has a block of ten ids with the 2-day reminder first and the 1-day one next. The
  // trials end together, so the plan is sorted by time and then keeps the order of the services.
  // The third service gets nothing.
  EXPECT_EQ(idsOf(plan), (std::vector<std::int64_t>{41600, 41610, 41601, 41611}));
  EXPECT_EQ(plan[0].title, "notif_trial_end_title(days=2)");
  EXPECT_EQ(plan[2].title, "notif_trial_end_title_tomorrow");
  EXPECT_EQ(plan[0].body, "notif_trial_end_body(date=10.03.2026)");
  // Two days before the 10th at 11:00 local time; the 05:00 at which the trial ends plays no part.
  EXPECT_EQ(localText(plan[0].at), "2026-03-08T11:00:00.000");
  EXPECT_EQ(plan[1].serverKey, "trial_ending:2");
  EXPECT_EQ(plan[0].payload, "catalog");
}

TEST(ReminderPlanTest, AUtcDateIsReadInUtc) {
  // 23:30 UTC on the 9th is the 10th on the device's clock; a text that named UTC keeps the 9th.
  ReminderInput input = baseInput(ReminderFrequency::rare);
  input.settings = settingsWith(ReminderFrequency::rare).copyWith({.categories = std::set{ReminderCategory::renewal}});
  ReminderService s = service("1");
  s.trialUntil = ReminderTime{utc("2026-03-09T23:30:00Z"), /*utcDate=*/true};
  input.services = {s};
  std::vector<PlannedNotification> plan = buildReminderPlan(input);
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].body, "notif_trial_end_body(date=09.03.2026)");
  // Only the date is taken from UTC. The hour is still 11:00 on the device's clock, one day before
  // the 9th.
  EXPECT_EQ(localText(plan[0].at), "2026-03-08T11:00:00.000");
  // The instant stays the same and only the flag changes. It is 01:30 on the 10th in the +02:00
  // zone, so the date in the text and the reminder both move one day later.
  input.services[0].trialUntil->utcDate = false;
  plan = buildReminderPlan(input);
  EXPECT_EQ(plan[0].body, "notif_trial_end_body(date=10.03.2026)");
  EXPECT_EQ(localText(plan[0].at), "2026-03-09T11:00:00.000");
}

// An offset is worked into the instant and then forgotten: 23:30 at -01:00 is 00:30 UTC on the
// next day, so that text carries 10 March although it spells the 9th. A blank is accepted in place
// of the "T". A text without a zone uses the offset function passed in, here +02:00.
TEST(ReminderPlanTest, TimesReadFromTextsKnowWhichDateTheyCarry) {
  struct Case {
    const char* text;
    std::optional<ReminderTime> expected;
  };
  const Case cases[] = {
      {"2026-03-09T23:30:00Z", ReminderTime{utc("2026-03-09T23:30:00Z"), true}},
      {"2026-03-09T23:30:00+05:00", ReminderTime{utc("2026-03-09T18:30:00Z"), true}},
      {"2026-03-09 23:30:00-01:00", ReminderTime{utc("2026-03-10T00:30:00Z"), true}},
      {"2026-03-09T23:30:00", ReminderTime{local("2026-03-09T23:30:00"), false}},
      {"2026-03-09", ReminderTime{local("2026-03-09T00:00:00"), false}},
      {"yesterday", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(reminderTimeFromText(c.text, plusTwo), c.expected) << c.text;
}

TEST(ReminderPlanTest, DayOffsetsAreWholeDaysAcrossADaylightSavingChange) {
  // A zone at +01:00 that moves to +02:00 on 29 March 2026 at 01:00 UTC.
  const time::WallTime change = utc("2026-03-29T01:00:00Z");
  ReminderInput input = baseInput(ReminderFrequency::rare);
  // The offset depends on the instant asked about. At the current time of 1 March it is +01:00,
  // and at each of the reminders it is +02:00. Using the offset of the current time for them would
  // give 09:00 UTC instead of 08:00.
  input.utcOffset = [change](time::WallTime at) -> std::chrono::seconds { return at < change ? hours(1) : hours(2); };
  input.settings = settingsWith(ReminderFrequency::rare).copyWith({.categories = std::set{ReminderCategory::renewal}});
  ReminderService s = service("1");
  s.paidUntil = ReminderTime{utc("2026-04-01T08:00:00Z")};  // 10:00 local on 1 April
  input.services = {s};
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].at, utc("2026-03-29T08:00:00Z")) << "10:00 at +02:00 on 29 March, three days before";
  EXPECT_EQ(plan[1].at, utc("2026-04-01T08:00:00Z"));
  EXPECT_EQ(plan[2].at, utc("2026-04-02T08:00:00Z"));
}

// Two facts work separately: fresh brings the notice, and restoreUntil brings the countdown to
// deletion. Each of the first three services has a block of ten ids with the notice at its start,
// so Rome, which is not fresh, leaves 41720 unused. Riga is fourth and gets nothing although it is
// fresh.
TEST(ReminderPlanTest, SuspendedServicesAnnounceAndCountDownToDeletion) {
  ReminderInput input = baseInput(ReminderFrequency::frequent);
  input.settings = settingsWith(ReminderFrequency::frequent).copyWith({.categories = std::set{ReminderCategory::renewal}});
  input.suspended = {
      {.id = "7", .name = "Paris", .restoreUntil = ReminderTime{local("2026-03-20T15:00:00")}, .price = "4.99000 EUR", .fresh = true},
      {.id = "8", .name = "Oslo", .fresh = true},
      {.id = "9", .name = "Rome", .restoreUntil = ReminderTime{local("2026-03-20T15:00:00")}},
      {.id = "10", .name = "Riga", .fresh = true},
  };
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  const std::string paris = "location=Paris \u00B7 VPN #7";
  const PlannedNotification* now = withId(plan, 41700);
  ASSERT_NE(now, nullptr);
  // The notice is placed two minutes ahead, beyond the limit of 60 s below which reminders are
  // dropped.
  EXPECT_EQ(now->at, input.now + seconds(120));
  EXPECT_EQ(now->body, "notif_suspended_body_price(" + paris + ",price=4.99 EUR)");
  EXPECT_EQ(now->serverKey, "suspended_event");
  EXPECT_EQ(now->payload, "service_renewal:7");
  EXPECT_EQ(withId(plan, 41701)->title, "notif_suspended_delete_title(days=5)");
  EXPECT_EQ(localText(withId(plan, 41701)->at), "2026-03-15T10:00:00.000");
  // The countdown carries a key with the service's id, unlike the notice, whose key is the same
  // for all services. One deletion can so be taken over by the backend without the others.
  EXPECT_EQ(withId(plan, 41702)->serverKey, "deletion:7");
  EXPECT_EQ(withId(plan, 41703)->title, "notif_suspended_delete_title_tomorrow");
  EXPECT_EQ(withId(plan, 41703)->body, "notif_suspended_delete_body(date=20.03.2026," + paris + ")");
  EXPECT_EQ(withId(plan, 41708)->title, "notif_suspended_delete_today_title");
  EXPECT_EQ(localText(withId(plan, 41708)->at), "2026-03-20T10:00:00.000");
  // Oslo: only its notice, without a price; Rome: no notice, only the countdown; Riga: nothing.
  EXPECT_EQ(withId(plan, 41710)->body, "notif_suspended_body(location=Oslo \u00B7 VPN #8)");
  EXPECT_EQ(withId(plan, 41711), nullptr);
  EXPECT_EQ(withId(plan, 41720), nullptr);
  EXPECT_NE(withId(plan, 41721), nullptr);
  // Paris has the notice and four countdown reminders, Oslo its notice alone, and Rome the four
  // countdown reminders.
  EXPECT_EQ(plan.size(), 5u + 1u + 4u);
}

// One service at most is reminded: the guest is passed over although it comes first, and Madrid
// gets nothing because Berlin stands before it.
TEST(ReminderPlanTest, BillingIssueRemindsTheFirstServiceWithOne) {
  ReminderInput input = baseInput(ReminderFrequency::normal);
  input.settings = settingsWith(ReminderFrequency::normal).copyWith({.categories = std::set{ReminderCategory::renewal}});
  ReminderService guest = service("1", "Tokyo");
  guest.billingIssue = "card_declined";
  guest.isGuest = true;
  ReminderService first = service("2", "Berlin");
  first.billingIssue = "card_declined";
  first.billingIssueSince = input.now - hours(1);
  ReminderService second = service("3", "Madrid");
  second.billingIssue = "card_declined";
  input.services = {guest, first, second};
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  EXPECT_EQ(idsOf(plan), (std::vector<std::int64_t>{41500, 41501, 41502}));
  // Times count from billingIssueSince, not from the current time. The issue began an hour ago, so
  // the first reminder, due two hours after that, is one hour ahead.
  EXPECT_EQ(plan[0].at, input.now + hours(1));
  EXPECT_EQ(plan[0].body, "notif_billing_issue_body(location=Berlin)");
  EXPECT_EQ(plan[0].serverKey, "billing_issue:2");
  EXPECT_EQ(plan[2].at, input.now - hours(1) + days(3));
}

TEST(ReminderPlanTest, OnboardingAndComeBackExcludeEachOther) {
  ReminderInput input = baseInput(ReminderFrequency::normal);
  input.registeredAt = input.now - hours(2);
  input.storeTrialAvailable = true;
  std::vector<PlannedNotification> plan = buildReminderPlan(input);
  EXPECT_EQ(idsOf(plan), (std::vector<std::int64_t>{41200, 41201, 41202, 41203}));
  EXPECT_EQ(plan[0].title, "notif_onboarding_trial_s1_title");
  // The fourth reminder of the normal frequency carries step s5, so positions and step numbers
  // differ here too.
  EXPECT_EQ(plan[3].body, "notif_onboarding_trial_s5_body");
  // Registration was two hours ago and the first step comes a day after it, which is 22 hours from
  // now.
  EXPECT_EQ(plan[0].at, input.now - hours(2) + days(1));
  EXPECT_EQ(plan[0].serverKey, "onboarding_trial");
  input.storeTrialAvailable = false;
  EXPECT_EQ(buildReminderPlan(input)[1].title, "notif_onboarding_plain_s2_title");

  input.everHadService = true;
  EXPECT_TRUE(buildReminderPlan(input).empty()) << "no service now, but one before: neither";

  input.services = {service("5")};
  // The late hour shows that come-back reminders count whole dates: seven days after 27 February
  // is 6 March, and the reminder comes at 12:00, not at 23:10.
  input.lastConnectedAt = ReminderTime{local("2026-02-27T23:10:00")};
  plan = buildReminderPlan(input);
  EXPECT_EQ(idsOf(plan), (std::vector<std::int64_t>{41400, 41401}));
  EXPECT_EQ(localText(plan[0].at), "2026-03-06T12:00:00.000");
  EXPECT_EQ(plan[1].title, "notif_reengage_s3_title");
  EXPECT_EQ(plan[0].payload, "home");
  // Without a server key no backend notice can take a come-back reminder over.
  EXPECT_EQ(plan[0].serverKey, "");
}

TEST(ReminderPlanTest, CategoriesAndTheMasterSwitchGateTheFamilies) {
  ReminderInput input = baseInput(ReminderFrequency::normal);
  ReminderService s = service("1");
  s.paidUntil = ReminderTime{input.now + days(20)};
  input.services = {s};
  input.pendingCheckout = PendingCheckout{.startedAt = input.now};
  input.suspended = {{.id = "2", .name = "Oslo", .fresh = true}};
  auto categoriesOf = [](const std::vector<PlannedNotification>& plan) {
    std::set<ReminderCategory> seen;
    for (const PlannedNotification& p : plan) seen.insert(p.category);
    return seen;
  };
  // Come-back reminders appear although no last connection is known; an active service is enough
  // for them. The pending checkout keeps onboarding out.
  EXPECT_EQ(categoriesOf(buildReminderPlan(input)),
            (std::set{ReminderCategory::checkout, ReminderCategory::renewal, ReminderCategory::reengagement}));
  input.settings = input.settings.copyWith({.categories = std::set{ReminderCategory::checkout}});
  EXPECT_EQ(categoriesOf(buildReminderPlan(input)), std::set{ReminderCategory::checkout});
  // The master switch wins: renewal is selected and the input has renewal facts, but the plan is
  // empty.
  input.settings = input.settings.copyWith({.enabled = false, .categories = std::set{ReminderCategory::renewal}});
  EXPECT_TRUE(buildReminderPlan(input).empty());
}

TEST(ReminderPlanTest, OnlyTheThirtyTwoEarliestRemain) {
  ReminderInput input = baseInput(ReminderFrequency::frequent);
  input.now = local("2026-01-01T08:00:00");
  for (int i = 0; i < 3; ++i) {
    ReminderService s = service(std::to_string(i + 1));
    // Sixty days and more leave room for the 30-day step, so each service contributes all seven of
    // its renewal reminders.
    s.paidUntil = ReminderTime{input.now + days(60 + i)};
    s.billingMode = "stripe";
    s.trialUntil = ReminderTime{input.now + days(10 + i)};
    // One service with an issue is enough, because the billing family follows a single service.
    s.billingIssue = i == 0 ? "card" : "";
    input.services.push_back(s);
  }
  input.suspended = {{.id = "7", .name = "Oslo", .restoreUntil = ReminderTime{input.now + days(40)}, .fresh = true}};
  input.pendingCheckout = PendingCheckout{.startedAt = input.now};
  input.settings = settingsWith(ReminderFrequency::frequent);
  // 4 checkout + 4 billing + 5 suspended + 6 trial + 21 renewal + 3 come-back = 43 candidates.
  const std::vector<PlannedNotification> plan = buildReminderPlan(input);
  ASSERT_EQ(plan.size(), kMaxPlannedReminders);
  // Equal times are allowed, since reminders of different services or families can fall on the
  // same instant.
  for (std::size_t i = 1; i < plan.size(); ++i) EXPECT_LE(plan[i - 1].at, plan[i].at);
  // The dropped ones are the latest: the expiry and expired notices of the last services.
  EXPECT_EQ(withId(plan, 41328), nullptr);
  EXPECT_NE(withId(plan, 41100), nullptr);
}

// The category name "renewal" takes over the countdown but not the trial reminder, which belongs
// to the same category and needs its own key with the service's id. The come-back reminder has an
// empty key and stays on the device even when the set holds both its category name and an empty
// text.
TEST(ReminderPlanTest, ServerOwnership) {
  const PlannedNotification countdown{.id = 41300, .category = ReminderCategory::renewal, .serverKey = "renewal_countdown"};
  const PlannedNotification trial{.id = 41600, .category = ReminderCategory::renewal, .serverKey = "trial_ending:5"};
  const PlannedNotification local{.id = 41400, .category = ReminderCategory::reengagement};
  using Owned = std::set<std::string, std::less<>>;
  EXPECT_TRUE(reminderServerOwns(countdown, Owned{"renewal"}));
  EXPECT_FALSE(reminderServerOwns(trial, Owned{"renewal"}));
  EXPECT_TRUE(reminderServerOwns(trial, Owned{"trial_ending:5"}));
  EXPECT_FALSE(reminderServerOwns(local, Owned{"reengagement", ""}));
  EXPECT_FALSE(reminderServerOwns(countdown, Owned{}));
  EXPECT_TRUE(reminderServerOwns(countdown, Owned{"renewal_countdown"}));
}

// A missing log entry decides before the payload is looked at, so even "catalog" does nothing
// then. "checkouts" shows that the prefix includes the colon: a longer word that merely starts
// with "checkout" is no checkout payload.
TEST(ReminderPlanTest, TapActions) {
  struct Case {
    bool logged;
    const char* payload;
    ReminderTapAction expected;
  };
  const Case cases[] = {
      {false, "catalog", ReminderTapAction::nothing},
      {true, "catalog", ReminderTapAction::showTextWithCheckout},
      {true, "checkout", ReminderTapAction::showTextWithCheckout},
      {true, "checkout:41100", ReminderTapAction::showTextWithCheckout},
      {true, "checkouts", ReminderTapAction::showText},
      {true, "home", ReminderTapAction::showText},
      {true, "service_renewal:5", ReminderTapAction::showText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    EXPECT_EQ(reminderTapAction(c.logged, c.payload), c.expected);
  }
}

// Three fraction digits are left as they are, so "1.999" stays while "2.00001" beside it becomes
// "2.00"; each number in a text is treated by itself. Text around the number, such as a currency
// sign or "/mo", is kept.
TEST(ReminderPlanTest, TidyPrice) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.34567 RUB", "12.35 RUB"}, {"1 234,5000", "1 234,50"}, {"9.99", "9.99"},
      {"0,12345", "0,12"},           {"590", "590"},             {"1.999 and 2.00001", "1.999 and 2.00"},
      {"", ""},                      {"$5.1234/mo", "$5.12/mo"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(tidyPrice(in), out) << in;
}

// The time is written in UTC with milliseconds whatever the device's zone. Of the texts only the
// title appears.
TEST(ReminderPlanTest, DebugText) {
  const PlannedNotification p{.id = 41100, .category = ReminderCategory::checkout, .at = utc("2026-03-05T10:00:00Z"), .title = "Hi"};
  EXPECT_EQ(p.toString(), "PlannedNotification(#41100 checkout 2026-03-05T10:00:00.000Z \"Hi\")");
}

}  // namespace
}  // namespace korvel::app
