#include "app/services/quality/diagnostics/app_start_timing.h"

#include <regex>
#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/services/quality/diagnostics/quality_props.h"
#include "app/utils/navigation/tv_device.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/io/net/network_interfaces.h"
#include "platform/toolkit/io/os_version.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

// The recorder answers once the event is handed on; a recorder that hangs is not waited for.
constexpr time::Duration kRecordBound = std::chrono::seconds(5);

struct State {
  const time::Clock* clock = nullptr;
  async::Executor* executor = nullptr;
  // Set while the stopwatch runs.
  std::optional<time::MonoTime> startedAt;
  std::optional<std::int64_t> startupMs;
  std::optional<std::int64_t> firstFrameMs;
  std::optional<std::int64_t> homeReadyMs;
  std::optional<std::int64_t> apiWaitMs;
  int apiRetries = 0;
  bool sent = false;
  // The 60 s report timer and the executor it runs on.
  async::Executor* timerExecutor = nullptr;
  std::optional<async::Executor::TimerId> reportTimer;
  std::function<async::Future<bool>()> hasIpv6;
  std::function<std::string()> osVersionText;
};

State& state() {
  static State s;
  return s;
}

bool running() { return state().clock && state().startedAt; }

std::int64_t elapsedMs() {
  const State& s = state();
  return std::chrono::duration_cast<std::chrono::milliseconds>(s.clock->now() - *s.startedAt).count();
}

void cancelReportTimer() {
  State& s = state();
  if (s.reportTimer && s.timerExecutor) s.timerExecutor->cancel(*s.reportTimer);
  s.reportTimer.reset();
  s.timerExecutor = nullptr;
}

json::Json optionalMs(const std::optional<std::int64_t>& ms) { return ms ? json::Json(*ms) : json::Json(nullptr); }

async::Task<void> sendTask() {
  State& s = state();
  if (s.sent || !running()) co_return;
  s.sent = true;
  cancelReportTimer();

  bool ipv6 = false;
  try {
    async::Future<bool> test = async::timeout(s.hasIpv6 ? s.hasIpv6() : AppStartTiming::hasGlobalIpv6(),
                                              AppStartTiming::kIpv6TestBound);
    ipv6 = co_await test;
  } catch (...) {
    ipv6 = false;
  }

  try {
    const std::optional<std::string> os =
        AppStartTiming::osVersion(s.osVersionText ? s.osVersionText() : toolkit::io::operatingSystemVersionText());
    const json::Json props{{"cold", true},
                           {"startup_ms", optionalMs(s.startupMs)},
                           {"first_frame_ms", optionalMs(s.firstFrameMs)},
                           {"home_ready_ms", optionalMs(s.homeReadyMs)},
                           {"api_wait_ms", optionalMs(s.apiWaitMs)},
                           {"api_retries", s.apiRetries},
                           {"os_version", os ? json::Json(*os) : json::Json(nullptr)},
                           {"device_class", AppStartTiming::deviceClass()},
                           {"has_ipv6", ipv6},
                           {"cap_measure_requests", true}};
    if (!diagnosticsEnabled()) co_return;
    async::Future<void> recorded =
        async::timeout(TrialOfferAnalytics::recordAnywhere("app_start_timing", QualityProps::clean(props)), kRecordBound);
    co_await recorded;
  } catch (...) {
    // The start is reported at most once; a report that could not be handed on is gone.
  }
}

}  // namespace

void AppStartTiming::configure(const time::Clock* clock, async::Executor* executor) {
  cancelReportTimer();
  State& s = state();
  s.clock = clock;
  s.executor = executor;
  s.startedAt.reset();
  s.startupMs.reset();
  s.firstFrameMs.reset();
  s.homeReadyMs.reset();
  s.apiWaitMs.reset();
  s.apiRetries = 0;
  s.sent = false;
}

void AppStartTiming::begin() {
  State& s = state();
  if (s.clock && !s.startedAt && !s.sent) s.startedAt = s.clock->now();
}

void AppStartTiming::afterRunApp(const ScheduleAfterFrame& schedule) {
  State& s = state();
  if (!running()) return;
  if (!s.startupMs) s.startupMs = elapsedMs();
  if (schedule) {
    schedule([] {
      State& now = state();
      if (running() && !now.firstFrameMs) now.firstFrameMs = elapsedMs();
    });
  }
  if (!diagnosticsEnabled() || s.reportTimer || s.sent) return;
  async::Executor* executor = s.executor ? s.executor : async::Executor::current();
  if (!executor) return;
  const time::Duration left = kReportAfter - (s.clock->now() - *s.startedAt);
  s.timerExecutor = executor;
  s.reportTimer = executor->postAfter(left > time::Duration::zero() ? left : time::Duration::zero(), [] {
    state().reportTimer.reset();
    send().ignore();
  });
}

void AppStartTiming::markHomeReady() {
  State& s = state();
  if (!running() || s.homeReadyMs) return;
  s.homeReadyMs = elapsedMs();
  if (diagnosticsEnabled()) send().ignore();
}

void AppStartTiming::observeApi(bool ok) {
  State& s = state();
  if (!running() || s.apiWaitMs) return;
  if (ok) {
    s.apiWaitMs = elapsedMs();
  } else {
    ++s.apiRetries;
  }
}

async::Future<void> AppStartTiming::send() {
  try {
    return sendTask().future();
  } catch (...) {
    return async::makeReadyFuture();
  }
}

std::string AppStartTiming::deviceClass() { return TvDevice::isOn() ? "tv" : "desktop"; }

std::optional<std::string> AppStartTiming::osVersion(std::string_view versionText) {
  static const std::regex kVersionAndBuild(R"((\d{1,3}\.\d{1,3}) \(Build (\d{1,5}))");
  static const std::regex kVersion(R"(^\d{1,3}(\.\d{1,3}){0,3}$)");
  const std::string text(versionText);
  std::smatch match;
  if (!std::regex_search(text, match, kVersionAndBuild)) return std::nullopt;
  const std::string build = match[2].str();
  std::string version = build.size() > 3 ? match[1].str() : match[1].str() + "." + build;
  if (!std::regex_match(version, kVersion)) return std::nullopt;
  return version;
}

async::Future<bool> AppStartTiming::hasGlobalIpv6() {
  try {
    for (const toolkit::io::net::IpAddress& address : toolkit::io::net::listInterfaceAddresses()) {
      if (address.isV4()) continue;
      const std::uint8_t first = address.bytes()[0];
      if (first >= 0x20 && first <= 0x3F) return async::makeReadyFuture(true);
    }
  } catch (...) {
    // An interface list the system cannot give holds no global address we know of.
  }
  return async::makeReadyFuture(false);
}

void AppStartTiming::setHasIpv6(std::function<async::Future<bool>()> test) { state().hasIpv6 = std::move(test); }

void AppStartTiming::setOsVersionText(std::function<std::string()> source) {
  state().osVersionText = std::move(source);
}

std::optional<std::int64_t> AppStartTiming::startupMs() { return state().startupMs; }
std::optional<std::int64_t> AppStartTiming::firstFrameMs() { return state().firstFrameMs; }
std::optional<std::int64_t> AppStartTiming::homeReadyMs() { return state().homeReadyMs; }
std::optional<std::int64_t> AppStartTiming::apiWaitMs() { return state().apiWaitMs; }
int AppStartTiming::apiRetries() { return state().apiRetries; }
bool AppStartTiming::sent() { return state().sent; }

void AppStartTiming::resetForTest() {
  cancelReportTimer();
  state() = State{};
}

}  // namespace korvel::app
