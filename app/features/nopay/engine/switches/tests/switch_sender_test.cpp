#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/engine/switches/nopay_switch_sender.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

namespace async = toolkit::async;
using namespace std::chrono_literals;

// The API's answers, one per call: an error, or a switch result when none.
class SwitchSenderTest : public testing::AppLoopTest {
 protected:
  NopaySwitchSender sender() {
    return NopaySwitchSender({
        .send = [this](NopaySwitchRequest request, time::Duration limit) -> async::Future<NopaySwitchResult> {
          calls.emplace_back(request.requestId, limit);
          std::optional<NopayError> answer;
          if (!answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
          }
          if (answer) return async::makeFailedFuture<NopaySwitchResult>(std::make_exception_ptr(*answer));
          NopaySwitchResult result;
          result.to = "x-" + request.requestId;
          return async::makeReadyFuture(std::move(result));
        },
        .stopTunnel = [this]() -> async::Future<void> {
          ++stops;
          return async::makeFailedFuture<void>(std::make_exception_ptr(std::runtime_error("not running")));
        },
        .sink = [this](std::string name, json::Json props) { events.push_back(name + " " + props.dump()); },
        .onWait = [this](const NopaySwitchWait& wait, const std::string& place) { waits.push_back({wait, place}); },
    });
  }

  std::optional<std::string> failureOf(async::Future<NopaySwitchResult> f) {
    settle(f);
    try {
      f.value();
      return std::nullopt;
    } catch (const NopayError& e) {
      return std::string(wireName(e.code()));
    }
  }

  NopaySwitchRequest request() {
    NopaySwitchRequest r;
    r.requestId = "r1";
    return r;
  }

  std::vector<std::optional<NopayError>> answers;
  std::vector<std::pair<std::string, time::Duration>> calls;
  int stops = 0;
  std::vector<std::string> events;
  std::vector<std::pair<NopaySwitchWait, std::string>> waits;
};

TEST_F(SwitchSenderTest, TimeoutStopsTheTunnelAndRetriesOnceWithTheLongerLimit) {
  struct Case {
    const char* name;
    std::vector<std::optional<NopayError>> answers;
    std::optional<std::string> failure;
  };
  const std::vector<Case> cases = {
      {"retry answers", {NopayError(NopayErrorCode::timeout), std::nullopt}, std::nullopt},
      {"retry fails too", {NopayError(NopayErrorCode::network), NopayError(NopayErrorCode::timeout)}, "timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers = c.answers;
    calls.clear();
    events.clear();
    stops = 0;
    EXPECT_EQ(failureOf(sender().send(request(), "switch")), c.failure);
    ASSERT_EQ(calls.size(), 2u) << "one retry, never more";
    EXPECT_EQ(calls[0].second, 12s);
    EXPECT_EQ(calls[1].second, 20s);
    EXPECT_EQ(calls[1].first, "r1") << "the same request";
    EXPECT_EQ(stops, 1) << "a failing stop does not prevent the retry";
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(R"("error_detail":"retry_without_tunnel")"), std::string::npos) << events[0];
    EXPECT_NE(events[0].find(R"("where":"switch")"), std::string::npos) << events[0];
  }
}

TEST_F(SwitchSenderTest, RefusalsFailAtOnceAndTooSoonNotesTheWait) {
  struct Case {
    const char* name;
    NopayError error;
    bool wait;
  };
  const std::vector<Case> cases = {
      {"bare 429", NopayError(NopayErrorCode::unknown, {.httpStatus = 429}), true},
      {"busy", NopayError(NopayErrorCode::busy, {.retryAfterSeconds = 30}), true},
      {"switch limit", NopayError(NopayErrorCode::switchLimit, {.httpStatus = 409}), false},
      {"wrong state", NopayError(NopayErrorCode::wrongState), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers = {c.error};
    calls.clear();
    waits.clear();
    stops = 0;
    EXPECT_EQ(failureOf(sender().send(request(), "ipv6")), std::string(wireName(c.error.code())));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(stops, 0);
    ASSERT_EQ(waits.size(), c.wait ? 1u : 0u);
    if (c.wait) {
      EXPECT_EQ(waits[0].second, "ipv6");
    }
  }
}

}  // namespace
}  // namespace korvel::app
