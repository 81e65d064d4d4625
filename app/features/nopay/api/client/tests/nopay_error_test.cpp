#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/client/nopay_error.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

TEST(NopayErrorCodeTest, OnlyServerCodesAreReadByName) {
  const std::pair<std::optional<std::string_view>, NopayErrorCode> cases[] = {
      {"offer_stale", NopayErrorCode::offerStale},
      {"ip_limit", NopayErrorCode::ipLimit},
      {"candidate_unavailable", NopayErrorCode::candidateUnavailable},
      {"server_error", NopayErrorCode::serverError},
      {"network", NopayErrorCode::unknown},
      {"timeout", NopayErrorCode::unknown},
      {"door_pin_mismatch", NopayErrorCode::unknown},
      {"bad_response", NopayErrorCode::unknown},
      {"Busy", NopayErrorCode::unknown},
      {std::nullopt, NopayErrorCode::unknown},
  };
  for (const auto& [word, code] : cases) EXPECT_EQ(errorCodeFromWire(word), code) << word.value_or("none");
  EXPECT_EQ(actionOf(NopayErrorCode::hasService), NopayErrorAction::stopForExistingService);
  EXPECT_EQ(actionOf(NopayErrorCode::doorPinMismatch), NopayErrorAction::rejectDoor);
  EXPECT_EQ(actionOf(NopayErrorCode::timeout), NopayErrorAction::showOffline);
  EXPECT_EQ(toString(NopayErrorCode::leaseLapsed), "NopayErrorCode.leaseLapsed");
}

TEST(NopayErrorTest, RetryAfterAndSwitchTooSoon) {
  struct Case {
    NopayErrorCode code;
    std::optional<int> status;
    std::optional<std::int64_t> hint;
    std::optional<time::Duration> retryAfter;
    bool tooSoon;
  };
  const Case cases[] = {
      {NopayErrorCode::busy, 503, std::nullopt, 60s, true},
      {NopayErrorCode::busy, 503, 4, 4s, true},
      {NopayErrorCode::busy, 503, -1, 60s, true},
      {NopayErrorCode::rateLimited, 429, std::nullopt, std::nullopt, true},
      {NopayErrorCode::switchLimit, 429, std::nullopt, std::nullopt, false},
      {NopayErrorCode::wrongState, 429, std::nullopt, std::nullopt, true},
      {NopayErrorCode::unknown, 418, 10, 10s, true},
      {NopayErrorCode::unknown, 418, std::nullopt, std::nullopt, false},
      {NopayErrorCode::expired, 410, 10, 10s, false},
  };
  for (const Case& c : cases) {
    const NopayError error(c.code, {.httpStatus = c.status, .retryAfterSeconds = c.hint});
    SCOPED_TRACE(error.toString());
    EXPECT_EQ(error.retryAfter(), c.retryAfter);
    EXPECT_EQ(error.isSwitchTooSoon(), c.tooSoon);
  }
}

TEST(NopayErrorTest, FromResponseReadsTheBodyThenTheHeaderThenTheStatus) {
  const NopayError full = NopayError::fromResponse(
      json::Json::parse(R"({"error_code": "has_service", "account_hint": "a@b", "account_hint_kind": "email",
                           "message": "m", "data": {"detail": "d", "retry_after_seconds": 9.5}})"),
      {{"retry-after", "30"}}, 409);
  EXPECT_EQ(full.code(), NopayErrorCode::hasService);
  EXPECT_EQ(full.httpStatus(), 409);
  EXPECT_EQ(full.detail(), "d");
  EXPECT_EQ(full.message(), "m");
  EXPECT_EQ(full.account_hint(), "a@b");
  EXPECT_EQ(full.account_hint_kind(), "email");
  EXPECT_EQ(full.retryAfterSeconds(), 9);
  EXPECT_EQ(full.toString(), "NopayError(has_service 409 d)");

  const NopayError top = NopayError::fromResponse(
      json::Json::parse(R"({"detail": 5, "retry_after_seconds": "7", "data": {"detail": "inner"}})"),
      {{"retry-after", "12"}}, 429);
  EXPECT_EQ(top.code(), NopayErrorCode::rateLimited);
  EXPECT_EQ(top.detail(), "inner");
  EXPECT_EQ(top.retryAfterSeconds(), 12);

  const NopayError text = NopayError::fromResponse(json::Json("Bad Gateway"), {{"retry-after", "soon"}}, 502);
  EXPECT_EQ(text.code(), NopayErrorCode::serverError);
  EXPECT_FALSE(text.retryAfterSeconds());
  EXPECT_EQ(text.toString(), "NopayError(server_error 502)");
  EXPECT_EQ(NopayError(NopayErrorCode::timeout).toString(), "NopayError(timeout)");
}

TEST(NopayErrorTest, RateLimitBackoffDoublesUpToAMinute) {
  const std::tuple<int, std::optional<time::Duration>, time::Duration> cases[] = {
      {0, std::nullopt, 2s},  {1, std::nullopt, 4s}, {2, std::nullopt, 8s},  {3, std::nullopt, 16s},
      {4, std::nullopt, 32s}, {5, std::nullopt, 60s}, {9, std::nullopt, 60s}, {0, 5s, 5s},
      {2, 5s, 8s},            {0, 90s, 60s},          {-1, std::nullopt, 2s},
  };
  for (const auto& [attempt, hint, wait] : cases) EXPECT_EQ(NopayApi::rateLimitBackoff(attempt, hint), wait) << attempt;
}

TEST(NopayClientInfoTest, BuildIsTheNumberAfterThePlus) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"3.4.0+512", 512}, {"3.4.0", 0}, {"3.4.0+", 0}, {"3.4.0+12a", 0}, {"3.4.0+7+8", 0}, {"+9", 9}};
  for (const auto& [version, build] : cases) EXPECT_EQ(NopayClientInfo::parseBuild(version), build) << version;
  std::string os = "Windows";
  for (int i = 0; i < 30; ++i) os += "\xC3\xA9";
  const NopayClientInfo info = NopayClientInfo::make("1.0+3", "unknown", "", os);
  EXPECT_EQ(info.osVersion.size(), 31u);  // 7 + 12 two-byte characters: the 32nd byte would split one
  EXPECT_EQ(info.lang, "en");
}

}  // namespace
}  // namespace korvel::app
