// The trouble-shooter's shared models as the service JSON and the backend's replies carry
// them: the tolerant readers, the connection health with its last fix, and the kinds and
// states of a fix read from and written back to their wire texts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/models/autofix/autofix_json.h"
#include "app/models/autofix/autofix_kind.h"
#include "app/models/autofix/autofix_last_fix.h"
#include "app/models/autofix/connection_health.h"
#include "lib/time/iso8601.h"
#include "lib/time/local_time.h"

namespace korvel::app {
namespace {

json::Json js(const char* text) { return json::Json::parse(text); }

time::MicroTime utc(const char* text) { return *time::parseIso8601(text); }

TEST(AutofixModelsTest, TheTolerantReaders) {
  struct Case {
    const char* value;  // JSON text; "" for no value at all
    std::string str;
    std::optional<std::int64_t> integer;
  };
  const Case cases[] = {
      {"", "", std::nullopt},
      {"null", "", std::nullopt},
      {R"("  f-1 \n")", "f-1", std::nullopt},
      {"7", "7", 7},
      {"2.9", "2.9", 2},
      {"-2.9", "-2.9", -2},
      {R"(" 3 ")", "3", 3},
      {R"("2.9")", "2.9", std::nullopt},
      {"true", "true", std::nullopt},
      {"18446744073709551615", "18446744073709551615", std::nullopt},
      {"1e300", "1e+300", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const json::Json v = *c.value ? js(c.value) : json::Json();
    const json::Json* value = *c.value ? &v : nullptr;
    if (std::string(c.value) != "1e300") {
      EXPECT_EQ(AutofixJson::_str(value), c.str);
    }
    EXPECT_EQ(AutofixJson::_int(value), c.integer);
  }

  const json::Json zoned("2026-12-01T10:00:00+02:00");
  EXPECT_EQ(AutofixJson::_time(&zoned), utc("2026-12-01T08:00:00Z"));
  const json::Json local(" 2026-12-01T10:00:00 ");
  const time::MicroTime asUtc = utc("2026-12-01T10:00:00Z");
  const auto offset = std::chrono::duration_cast<std::chrono::minutes>(time::processUtcOffset(*time::toWallTime(asUtc)));
  EXPECT_EQ(AutofixJson::_time(&local), asUtc - offset) << "a text without a zone is local time";
  {
    // Three hours east of UTC, in the C library's own notation (no zone database needed).
    const char* before = std::getenv("TZ");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TZ", "KVT-3", 1);
    ::tzset();
    EXPECT_EQ(AutofixJson::_time(&local), utc("2026-12-01T07:00:00Z"));
    EXPECT_EQ(AutofixJson::_time(&zoned), utc("2026-12-01T08:00:00Z")) << "a zone of its own stands";
    if (saved) {
      ::setenv("TZ", saved->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  for (const json::Json& bad : {json::Json(""), json::Json("  "), json::Json("yesterday"), json::Json(nullptr)}) {
    EXPECT_EQ(AutofixJson::_time(&bad), std::nullopt) << bad.dump();
  }
  EXPECT_EQ(AutofixJson::_time(nullptr), std::nullopt);
}

TEST(AutofixModelsTest, TheConnectionHealthReadsLeniently) {
  struct Case {
    const char* name;
    const char* json;
    bool needsFix;
    ConnectionHealthReason reason;
    std::int64_t failures;
    std::optional<time::MicroTime> lastFailureAt;
    bool lastFix;
  };
  using R = ConnectionHealthReason;
  const Case cases[] = {
      {"empty", "{}", false, R::unknown, 0, std::nullopt, false},
      {"full", R"({"needs_fix":true,"reason":"tunnel_dead","failures":4,"last_failure_at":"2026-12-01T10:00:00Z",
                   "last_fix":{"fix_id":"f-1","status":"applied","kind":"change_ip"}})",
       true, R::tunnelDead, 4, utc("2026-12-01T10:00:00Z"), true},
      {"a text flag is false", R"({"needs_fix":"true","reason":" connect_failed "})", false, R::connectFailed, 0,
       std::nullopt, false},
      {"failures as text", R"({"needs_fix":1,"reason":"closed_from_ru","failures":"3"})", false, R::closedFromRu, 3,
       std::nullopt, false},
      {"failures as a fraction", R"({"reason":"draxo_refused","failures":2.9})", false, R::draxoRefused, 2,
       std::nullopt, false},
      {"unreadable values", R"({"reason":"Tunnel_Dead","failures":"many","last_failure_at":"","last_fix":{"fix_id":"  "}})",
       false, R::unknown, 0, std::nullopt, false},
      {"null values", R"({"needs_fix":null,"reason":null,"failures":null,"last_failure_at":null,"last_fix":null})",
       false, R::unknown, 0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ConnectionHealth> h = ConnectionHealth::fromJson(js(c.json));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->needsFix(), c.needsFix);
    EXPECT_EQ(h->reason(), c.reason);
    EXPECT_EQ(h->failures(), c.failures);
    EXPECT_EQ(h->lastFailureAt(), c.lastFailureAt);
    EXPECT_EQ(h->lastFix().has_value(), c.lastFix);
    EXPECT_EQ(ConnectionHealth::fromJson(h->toJson()), h) << "written back, it reads the same";
  }
  for (const char* notAnObject : {"[]", "null", R"("needs_fix")", "3"}) {
    EXPECT_EQ(ConnectionHealth::fromJson(js(notAnObject)), std::nullopt) << notAnObject;
  }
}

TEST(AutofixModelsTest, TheConnectionHealthWritesWhatIsKnown) {
  EXPECT_EQ(ConnectionHealth::fromJson(js(R"({"reason":"dns","extra":1})"))->toJson().dump(),
            R"({"needs_fix":false,"failures":0})");
  EXPECT_EQ(ConnectionHealth::fromJson(js(R"({"last_fix":{"fix_id":"f-2","at":"2026-12-01T10:00:00.250+01:00"},
                                              "last_failure_at":"2026-12-01T10:00:00.000001Z","failures":5,
                                              "reason":"connect_failed","needs_fix":true})"))
                ->toJson()
                .dump(),
            R"({"needs_fix":true,"reason":"connect_failed","failures":5,)"
            R"("last_failure_at":"2026-12-01T10:00:00.000001Z",)"
            R"("last_fix":{"fix_id":"f-2","status":"unknown","kind":"none","at":"2026-12-01T09:00:00.250Z"}})");
}

TEST(AutofixModelsTest, TheLastFixNeedsAnId) {
  EXPECT_EQ(AutofixLastFix::fromJson(js(R"({"fix_id":"   ","status":"applied"})")), std::nullopt);
  EXPECT_EQ(AutofixLastFix::fromJson(js(R"({"status":"applied"})")), std::nullopt);
  EXPECT_EQ(AutofixLastFix::fromJson(js(R"(["f-1"])")), std::nullopt);
  const std::optional<AutofixLastFix> fix =
      AutofixLastFix::fromJson(js(R"({"fix_id":42,"status":"no_solution","kind":"split_trial","at":"nope"})"));
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->fixId, "42");
  EXPECT_EQ(fix->status, AutofixStatus::noSolution);
  EXPECT_EQ(fix->kind, AutofixKind::splitTrial);
  EXPECT_EQ(fix->at, std::nullopt);
  EXPECT_EQ(fix->toJson().dump(), R"({"fix_id":"42","status":"no_solution","kind":"split_trial"})");
}

TEST(AutofixModelsTest, KindsAndStatesByTheirWireTexts) {
  struct KindCase {
    const char* wire;
    AutofixKind kind;
    const char* name;
  };
  const KindCase kinds[] = {
      {"protocol", AutofixKind::protocol, "protocol"},
      {"change_ip", AutofixKind::changeIp, "changeIp"},
      {"change_location", AutofixKind::changeLocation, "changeLocation"},
      {"redeploy", AutofixKind::redeploy, "redeploy"},
      {"split_existing", AutofixKind::splitExisting, "splitExisting"},
      {"split_buy", AutofixKind::splitBuy, "splitBuy"},
      {"split_trial", AutofixKind::splitTrial, "splitTrial"},
      {"device", AutofixKind::device, "device"},
      {"none", AutofixKind::none, "none"},
  };
  for (const KindCase& c : kinds) {
    const json::Json value(c.wire);
    EXPECT_EQ(AutofixKind::parse(&value), c.kind) << c.wire;
    EXPECT_EQ(AutofixKind(c.kind).wire(), c.wire);
    EXPECT_EQ(toString(c.kind), std::string("AutofixKind.") + c.name);
  }
  for (const char* other : {"Change_IP", "changeIp", "", "bogus"}) {
    EXPECT_EQ(AutofixKind::parse(std::string_view(other)), AutofixKind::none) << other;
  }
  const json::Json padded(" change_ip ");
  EXPECT_EQ(AutofixKind::parse(&padded), AutofixKind::changeIp) << "the text is trimmed first";

  struct StatusCase {
    const char* wire;
    AutofixStatus status;
    const char* code;
  };
  const StatusCase states[] = {
      {"running", AutofixStatus::running, "running"},     {"ready", AutofixStatus::ready, "ready"},
      {"applying", AutofixStatus::applying, "applying"},  {"applied", AutofixStatus::applied, "applied"},
      {"failed", AutofixStatus::failed, "failed"},        {"no_solution", AutofixStatus::noSolution, "no_solution"},
      {"NO_SOLUTION", AutofixStatus::unknown, "unknown"}, {"noSolution", AutofixStatus::unknown, "unknown"},
      {"done", AutofixStatus::unknown, "unknown"},
  };
  for (const StatusCase& c : states) {
    EXPECT_EQ(AutofixStatus::parse(std::string_view(c.wire)), c.status) << c.wire;
    EXPECT_EQ(AutofixStatus(c.status).code(), c.code) << c.wire;
  }
  EXPECT_EQ(toString(AutofixStatus(AutofixStatus::noSolution)), "AutofixStatus.noSolution");
  EXPECT_EQ(toString(ConnectionHealthReason::closedFromRu), "ConnectionHealthReason.closedFromRu");
}

}  // namespace
}  // namespace korvel::app
