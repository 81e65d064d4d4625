// The readers of the server operations' answers: the backend's wait before a new attempt,
// the countdown text, the restart's outcome and its running state.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/server_ops/change_ip_cooldown.h"
#include "app/services/server_ops/restart_result.h"
#include "app/services/server_ops/server_operations.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {
namespace {

using json::Json;

Json parsed(const char* text) { return json::parse(text).value(); }

TEST(ChangeIpCooldown, PositiveSecondsReadsNumbersTextsAndListsLeniently) {
  struct Case {
    const char* value;  // JSON
    std::optional<std::int64_t> seconds;
  };
  const std::vector<Case> cases = {
      {R"("90")", 90},  {"90", 90},          {"90.7", 90},        {R"(["90"])", 90},    {R"(" 45 ")", 45},
      {R"("12.9")", 12}, {R"("0")", std::nullopt}, {"-5", std::nullopt}, {"0.5", std::nullopt},
      {R"("soon")", std::nullopt}, {R"("Wed, 21 Oct 2026 07:28:00 GMT")", std::nullopt}, {"true", std::nullopt},
      {"null", std::nullopt}, {"[]", std::nullopt}, {R"("")", std::nullopt}, {"1e400", std::nullopt},
      {R"({"s": 5})", std::nullopt},
  };
  for (const Case& c : cases) {
    json::Result<Json> value = json::parse(c.value);
    // Numbers past a double's range do not parse at all; they stand for no wait too.
    const Json v = value.ok() ? value.value() : Json();
    EXPECT_EQ(positiveSeconds(v), c.seconds) << c.value;
  }
}

TEST(ChangeIpCooldown, TheBodysWaitComesBeforeTheHeader) {
  struct Case {
    const char* body;
    std::optional<std::string> header;
    std::optional<std::int64_t> seconds;
  };
  const std::vector<Case> cases = {
      {R"({"retry_after_seconds": "120"})", "30", 120},
      {R"({"retry_after_seconds": 0})", "45", 45},
      {R"({})", "30", 30},
      {R"({})", "0", std::nullopt},
      {R"({})", std::nullopt, std::nullopt},
      {R"(["not", "a map"])", "15", 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseRetryAfterSeconds(parsed(c.body), c.header), c.seconds) << c.body << " " << c.header.value_or("-");
  }
}

TEST(ChangeIpCooldown, TheCountdownShowsHoursOnlyFromAnHourOn) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "00:00"},        {59, "00:59"},       {60, "01:00"},        {309, "05:09"},        {3599, "59:59"},
      {3600, "1:00:00"},   {43387, "12:03:07"}, {86399, "23:59:59"}, {-10, "00:00"},
      {360000, "100:00:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatChangeIpCountdown(seconds), text) << seconds;
}

TEST(RestartResult, TheStartAnswerGivesItsOutcome) {
  using O = RestartStartOutcome;
  struct Case {
    int status;
    const char* body;
    std::optional<std::string> retryAfter;
    RestartStartResult result;
  };
  const std::vector<Case> cases = {
      {200, R"({"status":"success"})", std::nullopt, RestartStartResult::of(O::accepted)},
      {200, R"({"status":"queued"})", std::nullopt, RestartStartResult::of(O::unavailable)},
      {202, R"({"status":"success"})", std::nullopt, RestartStartResult::of(O::unavailable)},
      {409, R"({"error_code":"vpn_restart_in_progress"})", std::nullopt, RestartStartResult::of(O::alreadyRunning)},
      {409, R"({"error_code":"vpn_operation_in_progress"})", std::nullopt, RestartStartResult::of(O::otherOperation)},
      {409, R"({"error_code":"vpn_not_ready"})", std::nullopt, RestartStartResult::of(O::notReady)},
      {409, R"({"error_code":"service_not_active"})", std::nullopt, RestartStartResult::of(O::notReady)},
      {409, R"({"error_code":"something_else"})", std::nullopt, RestartStartResult::of(O::unavailable)},
      {409, R"("not a map")", std::nullopt, RestartStartResult::of(O::unavailable)},
      {429, R"({"retry_after_seconds":90})", std::nullopt, {O::tooSoon, 90}},
      {429, R"({})", "30", {O::tooSoon, 30}},
      {429, R"({})", std::nullopt, {O::tooSoon, std::nullopt}},
      {500, R"({"error_code":"vpn_restart_failed"})", std::nullopt, RestartStartResult::of(O::restartFailed)},
      {503, R"({"message":"down"})", std::nullopt, RestartStartResult::of(O::unavailable)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseRestartStartResponse(c.status, parsed(c.body), c.retryAfter), c.result) << c.status << " " << c.body;
  }
}

TEST(RestartResult, TheStatusIsReadOnlyFromASuccessEnvelope) {
  std::optional<RestartStatus> running =
      parseRestartStatusResponse(200, parsed(R"({"status":"success","data":{"state":"in_progress","elapsed_seconds":"12.8"}})"));
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->isInProgress());
  EXPECT_EQ(running->elapsedSeconds, 12);
  EXPECT_EQ(running->errorCode, std::nullopt);

  std::optional<RestartStatus> failed = parseRestartStatusResponse(
      200, parsed(R"({"status":"success","data":{"state":"failed","elapsed_seconds":true,"error_code":"vpn_restart_failed"}})"));
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->isInProgress());
  EXPECT_EQ(failed->elapsedSeconds, std::nullopt) << "a truth value is no number";
  EXPECT_EQ(failed->errorCode, "vpn_restart_failed");

  EXPECT_FALSE(parseRestartStatusResponse(200, parsed(R"({"status":"error","data":{"state":"in_progress"}})")));
  EXPECT_FALSE(parseRestartStatusResponse(200, parsed(R"({"status":"success","data":[1]})")));
  EXPECT_FALSE(parseRestartStatusResponse(201, parsed(R"({"status":"success","data":{}})")));
}

TEST(RestartResult, WholeNumbersOfAnyValue) {
  struct Case {
    const char* value;
    std::optional<std::int64_t> number;
  };
  const std::vector<Case> cases = {
      {"12.7", 12},   {"\"30\"", 30},   {"\" 30 \"", 30}, {"-0.5", -1},      {"true", std::nullopt},
      {"null", std::nullopt}, {"\"abc\"", std::nullopt}, {"\"\"", std::nullopt}, {"[1]", std::nullopt},
      {"1e300", std::nullopt}, {"9223372036854775807", 9223372036854775807}, {"18446744073709551615", std::nullopt},
      {"\"7.9\"", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(RestartStatus::_intOrNull(parsed(c.value)), c.number) << c.value;
  EXPECT_THROW(RestartStatus::_intOrNull(parsed(R"("Infinity")")), toolkit::async::StateError);
  EXPECT_THROW(RestartStatus::_intOrNull(parsed(R"(" NaN ")")), toolkit::async::StateError);
}

TEST(RestartResult, AStatusWhoseSecondsCannotBeReadIsNoStatusAndTheErrorCodeIsText) {
  EXPECT_FALSE(parseRestartStatusResponse(
      200, parsed(R"({"status":"success","data":{"state":"in_progress","elapsed_seconds":"Infinity"}})")));
  std::optional<RestartStatus> coded = parseRestartStatusResponse(
      200, parsed(R"({"status":"success","data":{"state":"failed","error_code":42,"elapsed_seconds":30}})"));
  ASSERT_TRUE(coded);
  EXPECT_EQ(coded->errorCode, "42");
  EXPECT_EQ(coded->elapsedSeconds, 30);
  std::optional<RestartStatus> bare = parseRestartStatusResponse(200, parsed(R"({"status":"success","data":{}})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->state, "");
  EXPECT_EQ(bare->errorCode, std::nullopt);
}

TEST(RestartResult, OnlyTheRestartCodeIsARunningRefusal) {
  EXPECT_TRUE(isRestartRunningRefusal(parsed(R"({"error_code":"vpn_restart_in_progress","message":"x"})")));
  EXPECT_FALSE(isRestartRunningRefusal(parsed(R"({"error_code":"vpn_operation_in_progress"})")));
  EXPECT_FALSE(isRestartRunningRefusal(parsed(R"({"code":"vpn_restart_in_progress"})")));
  EXPECT_FALSE(isRestartRunningRefusal(parsed(R"("vpn_restart_in_progress")")));
}

TEST(ReinstallRequest, TheBodyCarriesTheTrimmedId) {
  EXPECT_EQ(ReinstallServiceRequest{" 42 \t"}.toJson(), (Json{{"service_id", "42"}}));
  EXPECT_EQ(ReinstallServiceRequest{"   "}.toJson(), (Json{{"service_id", ""}}));
}

}  // namespace
}  // namespace korvel::app
