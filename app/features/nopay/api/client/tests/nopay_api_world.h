#pragma once

// A test world for the test-drive API client on virtual time: a scripted transport (replies
// or transport failures per base, each after a delay), a scripted base race, the candidate
// bases, the trial credentials and the account token as plain members.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/api/transport/nopay_transport_exception.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app::testing {

using namespace std::chrono_literals;

// One scripted outcome of a send: a reply, or a transport failure of `kind`, after `after`.
struct SendStep {
  time::Duration after{};
  std::optional<NopayHttpResponse> reply;
  NopayTransportKind kind = NopayTransportKind::refused;
};

inline NopayHttpResponse httpReply(int status, std::string body, std::map<std::string, std::string> headers = {}) {
  NopayHttpResponse response;
  response.status = status;
  response.headers = std::move(headers);
  if (!body.empty()) {
    json::Json parsed = json::Json::parse(body, nullptr, /*allow_exceptions=*/false);
    response.data = parsed.is_discarded() ? json::Json(body) : parsed;
  }
  return response;
}

inline SendStep replyStep(int status, std::string body, time::Duration after = 0ms,
                          std::map<std::string, std::string> headers = {}) {
  return SendStep{after, httpReply(status, std::move(body), std::move(headers)), NopayTransportKind::other};
}

inline SendStep failStep(NopayTransportKind kind, time::Duration after = 0ms) { return SendStep{after, std::nullopt, kind}; }

// A success envelope around a data object.
inline std::string success(const std::string& data) { return R"({"status": "success", "data": )" + data + "}"; }

inline toolkit::async::Task<NopayHttpResponse> playStep(SendStep step) {
  co_await toolkit::async::delay(step.after);
  if (step.reply) co_return *step.reply;
  throw NopayTransportException(step.kind);
}

inline toolkit::async::Task<NopayRaceResult> ready(NopayRaceResult result) { co_return result; }

class NopayApiWorld : public ::testing::Test {
 protected:
  struct Sent {
    time::Duration at;
    NopayHttpRequest request;
  };

  NopayApiWorld() {
    wiring.send = [this](NopayHttpRequest request) -> toolkit::async::Future<NopayHttpResponse> {
      sent.push_back({clock.now().time_since_epoch(), request});
      std::deque<SendStep>& queue = steps[request.base];
      SendStep step = replyStep(200, fallbackReply);
      if (!queue.empty()) {
        step = queue.front();
        queue.pop_front();
      }
      return playStep(std::move(step));
    };
    wiring.race = [this](std::vector<NopayBase> bases) -> toolkit::async::Future<NopayRaceResult> {
      races.push_back(bases);
      if (!raceResults.empty()) {
        NopayRaceResult result = raceResults.front();
        raceResults.pop_front();
        return ready(result);
      }
      NopayRaceResult result;
      if (!bases.empty()) {
        result.base = bases.front();
        result.attempts.push_back({.via = bases.front().via, .ok = true});
      }
      return ready(result);
    };
    wiring.candidates = [this] { return candidates; };
    wiring.clock = nopayClock;
    wiring.credentials = [this] { return credentials; };
    wiring.accessToken = [this] { return token; };
    wiring.storeHeaders = [] {
      return toolkit::async::makeReadyFuture(std::map<std::string, std::string>{});
    };
    api = std::make_shared<NopayApi>(wiring, info);
  }

  // Runs the loop until the future is ready; virtual time moves only as timers need.
  template <class T>
  toolkit::async::Future<T> settle(toolkit::async::Future<T> f, time::Duration limit = 1h) {
    executor.advanceUntil([&] { return f.isReady(); }, limit);
    EXPECT_TRUE(f.isReady()) << "still pending after the limit";
    return f;
  }

  // The error a settled call failed with.
  template <class T>
  std::optional<NopayError> errorOf(toolkit::async::Future<T> f) {
    settle(f);
    try {
      f.value();
    } catch (const NopayError& e) {
      return e;
    } catch (...) {
      ADD_FAILURE() << "failed with another error";
    }
    return std::nullopt;
  }

  time::Duration now() const { return clock.now().time_since_epoch(); }
  // Times between the requests sent.
  std::vector<time::Duration> gaps() const {
    std::vector<time::Duration> out;
    for (std::size_t i = 1; i < sent.size(); ++i) out.push_back(sent[i].at - sent[i - 1].at);
    return out;
  }

  static constexpr const char* kPrimary = "https://api.test/api";
  static constexpr const char* kFallback = "https://fallback.test/api";
  static constexpr const char* kDoor = "https://door.test/__api/api";

  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  NopayApiWiring wiring;
  NopayClientInfo info = NopayClientInfo::make("3.4.0+512", "unknown", "de", "Windows 11 Pro 23H2");
  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<NopayClock> nopayClock = std::make_shared<NopayClock>(NopayClock::sourcesOf(clock));

  std::vector<NopayBase> candidates{{NopayVia::primary, kPrimary},
                                    {NopayVia::fallback, kFallback},
                                    {NopayVia::door, kDoor}};
  std::map<std::string, std::deque<SendStep>> steps;
  std::string fallbackReply = success(R"({"status": {"state": "active"}})");
  std::vector<Sent> sent;
  std::vector<std::vector<NopayBase>> races;
  std::deque<NopayRaceResult> raceResults;
  std::optional<NopayTrialCredentials> credentials = NopayTrialCredentials{.trialId = 7, .trialSecret = "s3cret"};
  std::optional<std::string> token;
  std::shared_ptr<NopayApi> api;
};

}  // namespace korvel::app::testing
