/*
 * Checks the set-up and operation records of a service and the activity derived from them. Records
 * are read leniently from JSON against a fixed present moment, and must survive being written and
 * read again. VpnActivity::of then combines set-up, operation and the configured flag into one
 * activity with its elapsed time, estimate, lateness and remaining minutes. The last test decides
 * when two states of a service belong to the same episode.
 */
#include "app/models/service_operation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/vpn_activity.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using json::Json;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// The tests pass this instant wherever the code asks for the present, so ages and limits come out
// exact.
const time::MicroTime kNow = *time::parseIso8601("2026-05-01T12:00:00Z");

Json parse(const std::string& text) { return json::parse(text).value(); }
// For JSON objects only: other values read as no record, and the result is dereferenced here.
ServiceProvisioning provisioning(const std::string& text) { return *ServiceProvisioning::fromJson(parse(text), kNow); }

TEST(ServiceProvisioningJson, ReadsLeniently) {
  const ServiceProvisioning empty = provisioning("{}");
  // An empty object is still a record, with an estimate of 900 s, an overdue limit of 1800 s and
  // the reading time as its receive time.
  EXPECT_EQ(empty.eta(), seconds(900));
  EXPECT_EQ(empty.overdueAfter(), seconds(1800));
  EXPECT_EQ(empty.receivedAt(), kNow);
  EXPECT_EQ(empty.elapsedAt(kNow + std::chrono::hours(5)), std::nullopt) << "no start and no elapsed time";
  EXPECT_FALSE(empty.isOverdueAt(kNow + std::chrono::hours(5)));

  // Elapsed time may come as text or with a fraction, which is cut: 75.9 gives 75. Negative,
  // unreadable or out-of-range values count as not sent.
  EXPECT_EQ(provisioning(R"({"elapsed_seconds":"75"})").elapsed(), seconds(75));
  EXPECT_EQ(provisioning(R"({"elapsed_seconds":75.9})").elapsed(), seconds(75));
  EXPECT_EQ(provisioning(R"({"elapsed_seconds":-5})").elapsed(), std::nullopt);
  EXPECT_EQ(provisioning(R"({"elapsed_seconds":"soon"})").elapsed(), std::nullopt);
  EXPECT_EQ(provisioning(R"({"elapsed_seconds":1e300})").elapsed(), std::nullopt) << "past any instant's range";
  // A limit of 0 would make a set-up overdue from its start, so the default applies instead.
  EXPECT_EQ(provisioning(R"({"overdue_after_seconds":0})").overdueAfter(), seconds(1800));
  // A literal false in eta_known overrides eta_seconds, and the zero then stands for no estimate.
  // The text "false" is not that literal, so the next line keeps 600.
  EXPECT_EQ(provisioning(R"({"eta_known":false,"eta_seconds":600})").eta(), seconds(0));
  EXPECT_EQ(provisioning(R"({"eta_known":"false","eta_seconds":600})").eta(), seconds(600));
  EXPECT_EQ(provisioning(R"({"eta_seconds":"x"})").eta(), seconds(900));
  EXPECT_TRUE(provisioning(R"({"overdue":true})").overdue());
  EXPECT_FALSE(provisioning(R"({"overdue":"true"})").overdue());
  EXPECT_EQ(provisioning(R"({"sibling_region":"  "})").siblingRegion(), std::nullopt);
  // An unreadable receive time falls back to the instant passed to fromJson.
  EXPECT_EQ(provisioning(R"({"received_at":"yesterday"})").receivedAt(), kNow);
  // The offset is applied: 14:00 at +02:00 is the same instant as 12:00 UTC.
  EXPECT_EQ(provisioning(R"({"started_at":"2026-05-01T14:00:00+02:00"})").startedAt(),
            time::parseIso8601("2026-05-01T12:00:00Z"));
  EXPECT_FALSE(ServiceProvisioning::fromJson(parse("[]"), kNow));
  EXPECT_FALSE(ServiceProvisioning::fromJson(parse(R"("x")"), kNow));
}

TEST(ServiceProvisioningJson, ACachedRecordKeepsItsReceiveTimeAndGoesOnCounting) {
  const ServiceProvisioning first = provisioning(R"({"started_at":"2026-05-01T11:50:00Z","eta_seconds":600})");
  EXPECT_EQ(first.elapsedAt(kNow), minutes(10));
  // Read an hour later, the record still equals the first, because the receive time written by
  // toJson wins over the new reading time. Otherwise counting would restart from the moment the
  // cache is read.
  const ServiceProvisioning cached = *ServiceProvisioning::fromJson(first.toJson(), kNow + std::chrono::hours(1));
  EXPECT_EQ(cached, first);
  // Ten minutes had passed at the reply and five more since, which makes 15.
  EXPECT_EQ(cached.elapsedAt(kNow + minutes(5)), minutes(15));
}

TEST(ServiceProvisioningJson, ElapsedAndOverdue) {
  struct Case {
    const char* json;
    time::MicroTime at;
    std::optional<ActivityDuration> elapsed;
    bool overdue;
  };
  // A sent elapsed time is the base, and the time since the reply is added: 100 s read 50 s later
  // gives 150. It takes precedence over started_at, which would give two hours in the fourth case.
  // Without it the start is used, and a start still ahead counts as 0. The overdue limit is
  // inclusive, so 1800 s is overdue and 1799 s is not, while a sent overdue flag holds even
  // without any elapsed time.
  const Case cases[] = {
      {R"({"elapsed_seconds":100})", kNow, seconds(100), false},
      {R"({"elapsed_seconds":100})", kNow + seconds(50), seconds(150), false},
      {R"({"elapsed_seconds":100})", kNow - seconds(50), seconds(100), false},  // no time runs backwards
      {R"({"elapsed_seconds":100,"started_at":"2026-05-01T10:00:00Z"})", kNow, seconds(100), false},
      {R"({"started_at":"2026-05-01T12:10:00Z"})", kNow, seconds(0), false},     // a start after the reply
      {R"({"started_at":"2026-05-01T11:30:00Z"})", kNow, minutes(30), true},      // reaches 1800 s
      {R"({"started_at":"2026-05-01T11:30:01Z"})", kNow, seconds(1799), false},
      {R"({"elapsed_seconds":10,"overdue_after_seconds":20})", kNow + seconds(10), seconds(20), true},
      {R"({"overdue":true})", kNow, std::nullopt, true},
  };
  for (const Case& c : cases) {
    const ServiceProvisioning p = provisioning(c.json);
    EXPECT_EQ(p.elapsedAt(c.at), c.elapsed) << c.json;
    EXPECT_EQ(p.isOverdueAt(c.at), c.overdue) << c.json;
  }
}

TEST(ServiceOperationJson, ReadsWritesAndNamesItsText) {
  struct Case {
    const char* json;
    std::optional<ServiceOperationKind> kind;  // none: no operation
    const char* key;
    const char* written;
  };
  // Kind and phase are trimmed, and the starting_services phase selects a more specific text for a
  // restart. A readable since is written in UTC with milliseconds, so 11:00 at +01:00 becomes
  // 10:00:00.000Z; an unreadable one is dropped. An unknown kind such as "resize" becomes other
  // and is written as "other", so the word sent is not kept. A blank or missing kind, or a root
  // that is not an object, gives no operation.
  const Case cases[] = {
      {R"({"kind":"restart"})", ServiceOperationKind::restart, "op_restart", R"({"kind":"restart"})"},
      {R"({"kind":" restart ","phase":" starting_services "})", ServiceOperationKind::restart, "op_restart_starting",
       R"({"kind":"restart","phase":"starting_services"})"},
      {R"({"kind":"redeploy","since":"2026-05-01T11:00:00+01:00"})", ServiceOperationKind::redeploy, "op_redeploy",
       R"({"kind":"redeploy","since":"2026-05-01T10:00:00.000Z"})"},
      {R"({"kind":"reinstall","since":"soon"})", ServiceOperationKind::reinstall, "op_reinstall", R"({"kind":"reinstall"})"},
      {R"({"kind":"change_location"})", ServiceOperationKind::changeLocation, "op_change_location", R"({"kind":"change_location"})"},
      {R"({"kind":"change_ip","phase":7})", ServiceOperationKind::changeIp, "op_change_ip", R"({"kind":"change_ip","phase":"7"})"},
      {R"({"kind":"resize"})", ServiceOperationKind::other, "op_other", R"({"kind":"other"})"},
      {R"({"kind":"   "})", std::nullopt, "", ""},
      {R"({"phase":"x"})", std::nullopt, "", ""},
      {R"([{"kind":"restart"}])", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<ServiceOperation> op = ServiceOperation::fromJson(parse(c.json));
    ASSERT_EQ(op.has_value(), c.kind.has_value()) << c.json;
    // Cases without an operation end here, before anything is dereferenced.
    if (!op) continue;
    EXPECT_EQ(op->kind(), *c.kind) << c.json;
    EXPECT_EQ(op->messageKey(), c.key) << c.json;
    EXPECT_EQ(op->toJson(), parse(c.written)) << c.json;
    // What was written must read back as an equal operation, also where reading had changed the
    // input.
    EXPECT_EQ(ServiceOperation::fromJson(op->toJson()), op) << c.json;
  }
}

// The members are pasted right after the id, so they must be empty or begin with a comma.
ActiveServicePtr service(const std::string& members) {
  return ActiveService::fromJson(parse(R"({"id":"s")" + members + "}"), kNow);
}

// Makes such a member text, comma included, for an operation begun the given time before kNow. A
// negative time puts the start in the future.
std::string operationSince(const char* kind, seconds ago) {
  return R"(,"operation":{"kind":")" + std::string(kind) + R"(","since":")" + time::formatIso8601(kNow - ago) + R"("})";
}

TEST(VpnActivityTest, TheActivityOfAService) {
  struct Case {
    const char* name;
    std::string members;
    bool configured;
    std::optional<ServiceOperationKind> kind;  // none: no activity
    bool provisioning;
    // Zero means that no estimate is known.
    ActivityDuration expected;
    std::optional<ActivityDuration> elapsed;
    // Late means that the estimate has been reached or the activity is overdue; overdue is the
    // later, stricter limit.
    bool overdue, late;
    // Whole minutes, rounded up: 20 s left of a restart still gives 1, and 299 s of a redeploy
    // gives 5. There is no value once the activity is late, or when the estimate or the elapsed
    // time is unknown.
    std::optional<minutes> remaining;
  };
  const ActivityDuration zero{};
  // While the service is not configured, a set-up record decides the activity and an operation
  // only lends its kind, as with the reinstall. Once configured, the set-up is ignored and the
  // operation alone counts. A restart is late at its estimate of 120 s and overdue at 360 s, with
  // 359 s just below. A reinstall has no estimate, so it becomes late only on turning overdue, at
  // 3600 s. A start in the future leaves the elapsed time unset.
  const Case cases[] = {
      {"nothing runs", "", false, std::nullopt, false, zero, std::nullopt, false, false, std::nullopt},
      {"set-up without estimate", R"(,"provisioning":{"eta_known":false,"elapsed_seconds":60})", false,
       ServiceOperationKind::other, true, zero, seconds(60), false, false, std::nullopt},
      {"set-up with estimate", R"(,"provisioning":{"eta_seconds":600,"elapsed_seconds":60})", false,
       ServiceOperationKind::other, true, seconds(600), seconds(60), false, false, minutes(9)},
      {"set-up of a reinstall", R"(,"provisioning":{"elapsed_seconds":900},"operation":{"kind":"reinstall"})", false,
       ServiceOperationKind::reinstall, true, seconds(900), seconds(900), false, true, std::nullopt},
      {"set-up past overdue", R"(,"provisioning":{"eta_known":false,"elapsed_seconds":1800})", false,
       ServiceOperationKind::other, true, zero, seconds(1800), true, true, std::nullopt},
      {"configured: a stale set-up shows nothing", R"(,"provisioning":{"elapsed_seconds":60})", true, std::nullopt,
       false, zero, std::nullopt, false, false, std::nullopt},
      {"configured with an operation", R"(,"provisioning":{})" + operationSince("change_ip", seconds(30)), true,
       ServiceOperationKind::changeIp, false, seconds(60), seconds(30), false, false, minutes(1)},
      {"restart 100 s ago", operationSince("restart", seconds(100)), true, ServiceOperationKind::restart, false,
       seconds(120), seconds(100), false, false, minutes(1)},
      {"restart 120 s ago", operationSince("restart", seconds(120)), true, ServiceOperationKind::restart, false,
       seconds(120), seconds(120), false, true, std::nullopt},
      {"restart 359 s ago", operationSince("restart", seconds(359)), true, ServiceOperationKind::restart, false,
       seconds(120), seconds(359), false, true, std::nullopt},
      {"restart 360 s ago", operationSince("restart", seconds(360)), true, ServiceOperationKind::restart, false,
       seconds(120), seconds(360), true, true, std::nullopt},
      {"redeploy just begun", operationSince("redeploy", seconds(1)), true, ServiceOperationKind::redeploy, false,
       seconds(300), seconds(1), false, false, minutes(5)},
      {"reinstall without since", R"(,"operation":{"kind":"reinstall"})", true, ServiceOperationKind::reinstall, false,
       zero, std::nullopt, false, false, std::nullopt},
      {"reinstall for an hour", operationSince("reinstall", seconds(3600)), true, ServiceOperationKind::reinstall,
       false, zero, seconds(3600), true, true, std::nullopt},
      {"reinstall for 59 min", operationSince("reinstall", seconds(3599)), true, ServiceOperationKind::reinstall,
       false, zero, seconds(3599), false, false, std::nullopt},
      {"an operation that starts later", operationSince("other", seconds(-30)), true, ServiceOperationKind::other,
       false, seconds(300), std::nullopt, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<VpnActivity> a = VpnActivity::of(*service(c.members), c.configured, kNow);
    // Stops the test on a mismatch, so the dereferences below have an activity and an expected
    // kind.
    ASSERT_EQ(a.has_value(), c.kind.has_value());
    if (!a) continue;
    EXPECT_EQ(a->kind, *c.kind);
    EXPECT_EQ(a->isProvisioning, c.provisioning);
    EXPECT_EQ(a->expected, c.expected);
    EXPECT_EQ(a->elapsed, c.elapsed);
    EXPECT_EQ(a->overdue, c.overdue);
    EXPECT_EQ(a->late(), c.late);
    EXPECT_EQ(a->remaining(), c.remaining);
  }
  // Half a second short of the estimate still leaves a minute.
  const ActiveServicePtr restart = service(
      R"(,"operation":{"kind":"restart","since":")" + time::formatIso8601(kNow - milliseconds(119500)) + R"("})");
  const std::optional<VpnActivity> almost = VpnActivity::of(*restart, true, kNow);
  ASSERT_TRUE(almost);
  EXPECT_FALSE(almost->late());
  EXPECT_EQ(almost->remaining(), minutes(1));
}

TEST(VpnActivityTest, EpisodesOfActivity) {
  const std::string since = operationSince("restart", seconds(10));
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool same;
  };
  // An episode is recognized by its kind and start, so a changed location or a new elapsed time
  // does not begin another. A set-up is compared by started_at in the same way. Appearing or
  // ending is a change of episode, while two idle states count as the same.
  const Case cases[] = {
      {"a refresh of one operation", since + R"(,"location":"x")", since, true},
      {"no activity on either", "", "", true},
      {"another start", since, operationSince("restart", seconds(20)), false},
      {"another kind", since, operationSince("redeploy", seconds(10)), false},
      {"an operation ended", since, "", false},
      {"a set-up appeared", "", R"(,"provisioning":{})", false},
      {"the same set-up", R"(,"provisioning":{"started_at":"2026-05-01T11:00:00Z"})",
       R"(,"provisioning":{"started_at":"2026-05-01T11:00:00Z","elapsed_seconds":5})", true},
      {"a new set-up", R"(,"provisioning":{"started_at":"2026-05-01T11:00:00Z"})",
       R"(,"provisioning":{"started_at":"2026-05-01T11:30:00Z"})", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameOperationEpisode(*service(c.a), *service(c.b)), c.same) << c.name;
  EXPECT_FALSE(sameOperationEpisode(*service(since), *ActiveService::fromJson(parse(R"({"id":"t"})") , kNow)));
}

}  // namespace
}  // namespace korvel::app
