// The paired entry's current entry, switch, instants and notices, read leniently from what
// the backend sends.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/models/entry_utc.h"
#include "app/models/pair_entry_notice.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

json::Json parsed(const std::string& text) { return json::Json::parse(text); }

time::MicroTime utc(const char* text) { return *time::parseIso8601(text); }
time::WallTime wallUtc(const char* text) { return std::chrono::time_point_cast<time::Duration>(utc(text)); }

// A zone three hours east of UTC (no clock changes), so that local days differ from UTC days.
std::chrono::seconds threeEast(time::WallTime) { return 3h; }

TEST(PairEntryRecordsTest, EntryInstantsAreUtcUnlessTheyNameAZone) {
  struct Case {
    json::Json value;
    std::optional<const char*> instant;
  };
  const Case cases[] = {
      {"2025-03-01 10:00:00", "2025-03-01T10:00:00Z"},
      {" 2025-03-01T10:00:00 ", "2025-03-01T10:00:00Z"},
      {"2025-03-01T10:00:00+03:00", "2025-03-01T07:00:00Z"},
      {"2025-03-01T10:00:00-0130", "2025-03-01T11:30:00Z"},
      {"2025-03-01T10:00:00Z", "2025-03-01T10:00:00Z"},
      {"2025-03-01", std::nullopt},
      {"2025-03-01T10:00:00+03", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"tomorrow", std::nullopt},
      {nullptr, std::nullopt},
      {1740823200, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    const std::optional<time::MicroTime> read = parseEntryUtc(c.value);
    if (c.instant) {
      ASSERT_TRUE(read);
      EXPECT_EQ(*read, utc(*c.instant));
    } else {
      EXPECT_FALSE(read);
    }
  }
  EXPECT_FALSE(parseEntryUtc(nullptr)) << "an absent value";
}

TEST(PairEntryRecordsTest, TheCurrentEntryAndTheSwitchReadLeniently) {
  const std::optional<EntryOptions> options = EntryOptions::fromJson(parsed(R"({
      "exit_service_id":"42","order_contract":"2","enabled":true,"exit":{"tier":"personal"},
      "current_entry":{"kind":"free","state":"free_entry","paid_until":"2025-03-01 10:00:00","free_forever":"true",
                       "speed_limit_mbps":"5","trial":{"until":"2025-04-01T00:00:00Z","source":"promo"},
                       "hold_until":"2025-03-10T12:00:00+03:00","service_id":9,"auto_renew":true},
      "switch":{"switch_id":"7","state":" ready ","to_entry_service_id":"88","from_entry_service_id":77}})"));
  ASSERT_TRUE(options);
  EXPECT_EQ(options->exitServiceId, 42);
  EXPECT_EQ(options->orderContract, 2);
  ASSERT_TRUE(options->currentEntry);
  const CurrentEntry& entry = *options->currentEntry;
  EXPECT_EQ(entry.kind, EntryKind::free);
  EXPECT_EQ(entry.state, EntryState::freeEntry);
  EXPECT_EQ(entry.paidUntil, utc("2025-03-01T10:00:00Z"));
  EXPECT_FALSE(entry.freeForever) << "only the literal true";
  EXPECT_EQ(entry.speedLimitMbps, 5);
  ASSERT_TRUE(entry.trial);
  EXPECT_EQ(entry.trial->until, utc("2025-04-01T00:00:00Z"));
  EXPECT_EQ(entry.holdUntil, utc("2025-03-10T09:00:00Z"));
  EXPECT_EQ(options->entrySwitch, (EntrySwitch{.switchId = 7, .state = EntrySwitchState::ready, .toEntryServiceId = 88}));

  const std::optional<EntryOptions> loose = EntryOptions::fromJson(parsed(R"({
      "exit_service_id":"x","current_entry":{"trial":{"until":"soon"},"speed_limit_mbps":"fast"},
      "switch":{"state":"Ready","to_entry_service_id":"next"}})"));
  ASSERT_TRUE(loose);
  EXPECT_EQ(loose->exitServiceId, 0);
  EXPECT_EQ(loose->orderContract, 1);
  EXPECT_FALSE(loose->currentEntry->trial) << "a trial without a readable end is no trial";
  EXPECT_FALSE(loose->currentEntry->speedLimitMbps);
  EXPECT_EQ(loose->entrySwitch, (EntrySwitch{.switchId = 0, .state = EntrySwitchState::unknown}));
  EXPECT_FALSE(EntryOptions::fromJson(parsed(R"({"switch":[1]})"))->entrySwitch);
  EXPECT_EQ(wireName(EntrySwitchState::awaitingConfirm), "awaiting_confirm");
}

TEST(PairEntryRecordsTest, TrialDaysCountLocalCalendarDays) {
  // 23:30 local on 1 March (20:30 UTC).
  const time::WallTime now = wallUtc("2025-03-01T20:30:00Z");
  struct Case {
    const char* until;
    std::int64_t days;
  };
  const Case cases[] = {
      {"2025-03-01T21:10:00Z", 1},   // 00:10 local on 2 March
      {"2025-03-01T20:50:00Z", 0},   // 23:50 local, the same day
      {"2025-03-01T00:00:00Z", 0},   // 03:00 local that morning
      {"2025-02-28T20:00:00Z", -1},  // 23:00 local the day before
      {"2025-03-11T12:00:00Z", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.until);
    EXPECT_EQ((EntryTrial{.until = utc(c.until)}).daysLeft(now, threeEast), c.days);
  }
}

EntryOptions withCurrent(const std::string& current, bool enabled = true) {
  return *EntryOptions::fromJson(parsed(R"({"enabled":)" + std::string(enabled ? "true" : "false") +
                                        R"(,"current_entry":)" + current + "}"));
}

TEST(PairEntryRecordsTest, TheNoticeFollowsTheEntrysState) {
  const time::WallTime now = wallUtc("2025-03-01T09:00:00Z");  // 12:00 local
  struct Case {
    const char* name;
    EntryOptions options;
    std::optional<PairEntryNotice> notice;
  };
  const Case cases[] = {
      {"provisioning", withCurrent(R"({"state":"provisioning"})"), PairEntryNotice::provisioning},
      {"trial pending", withCurrent(R"({"state":"trial_pending"})"), PairEntryNotice::trialPending},
      {"awaiting payment without a trial", withCurrent(R"({"state":"awaiting_payment"})"), std::nullopt},
      {"awaiting payment, trial in ten days",
       withCurrent(R"({"state":"awaiting_payment","trial":{"until":"2025-03-11T09:00:00Z"}})"), PairEntryNotice::trial},
      {"trial without a record", withCurrent(R"({"state":"trial"})"), PairEntryNotice::trial},
      {"trial ending today", withCurrent(R"({"state":"trial","trial":{"until":"2025-03-01T20:00:00Z"}})"),
       PairEntryNotice::trialLastDay},
      {"trial ended", withCurrent(R"({"state":"trial","trial":{"until":"2025-02-20T20:00:00Z"}})"),
       PairEntryNotice::trialLastDay},
      {"trial ending tomorrow", withCurrent(R"({"state":"trial","trial":{"until":"2025-03-02T01:00:00Z"}})"),
       PairEntryNotice::trialRemind},
      {"trial ending in three days", withCurrent(R"({"state":"trial_active","trial":{"until":"2025-03-04T12:00:00Z"}})"),
       PairEntryNotice::trialRemind},
      {"trial ending in four days", withCurrent(R"({"state":"trial","trial":{"until":"2025-03-05T12:00:00Z"}})"),
       PairEntryNotice::trial},
      {"free switching", withCurrent(R"({"state":"free_switching"})"), PairEntryNotice::freeSwitching},
      {"grace", withCurrent(R"({"state":"grace"})"), PairEntryNotice::grace},
      {"free entry", withCurrent(R"({"state":"free_entry"})"), PairEntryNotice::freeEntry},
      {"direct fallback", withCurrent(R"({"state":"direct_fallback"})"), PairEntryNotice::directFallback},
      {"active free", withCurrent(R"({"state":"active","kind":"free"})"), PairEntryNotice::freeEntry},
      {"active free forever", withCurrent(R"({"state":"active","kind":"free","free_forever":true})"), std::nullopt},
      {"active personal", withCurrent(R"({"state":"active","kind":"personal"})"), std::nullopt},
      {"stopped", withCurrent(R"({"state":"stopped"})"), std::nullopt},
      {"preparing", withCurrent(R"({"state":"preparing"})"), std::nullopt},
      {"switched off", withCurrent(R"({"state":"grace"})", false), std::nullopt},
      {"no current entry", *EntryOptions::fromJson(parsed(R"({"enabled":true})")), std::nullopt},
      {"a switch being prepared wins, even switched off",
       *EntryOptions::fromJson(parsed(R"({"enabled":false,"switch":{"state":"preparing"}})")), PairEntryNotice::switching},
      {"a ready switch does not",
       *EntryOptions::fromJson(parsed(R"({"enabled":true,"switch":{"state":"ready"},"current_entry":{"state":"stopped"}})")),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pairEntryNoticeFor(c.options, now, threeEast), c.notice);
  }
  EXPECT_EQ(memberName(PairEntryNotice::trialLastDay), "trialLastDay");
  EXPECT_EQ(memberName(PairEntryNotice::directFallback), "directFallback");
}

}  // namespace
}  // namespace korvel::app
