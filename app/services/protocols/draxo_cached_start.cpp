#include "app/services/protocols/draxo_cached_start.h"

#include <array>
#include <exception>

#include "app/services/call_results/platform_permission_code.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

std::int64_t wholeMillis(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool holds(const std::function<bool()>& test) {
  if (!test) return true;
  try {
    return test();
  } catch (...) {
    return false;
  }
}

bool adapterBusy(std::string_view detail) {
  const std::string lower = text::asciiLower(detail);
  return startsWith(lower, "draxo: create wintun adapter:") && contains(lower, "device installation mutex");
}

// Thrown inside run when an abort failed: the start ends with the cleanup failure.
struct AbortFailed {};

Task<> abortQuietly(std::function<Future<void>()> abort) {
  bool failed = false;
  try {
    const Future<void> stopped = abort();
    co_await stopped;
  } catch (...) {
    failed = true;
  }
  if (failed) throw AbortFailed{};
}

// The fingerprint; a failed read is one that cannot be read.
Task<std::optional<std::string>> readFingerprint(std::function<Future<std::optional<std::string>>()> fingerprint) {
  std::optional<std::string> seen;
  try {
    const Future<std::optional<std::string>> fp = fingerprint();
    seen = co_await fp;
  } catch (...) {
    seen.reset();
  }
  co_return seen;
}

}  // namespace

bool DraxoCachedStart::startInterrupted(std::string_view detail) {
  return startsWith(detail, "DRAXO_START_TIMEOUT") || contains(detail, "the tunnel start exceeded its time limit") ||
         contains(detail, "the tunnel start was cancelled") ||
         contains(detail, "context deadline exceeded (carrier failure:") ||
         contains(detail, "start tunnel: context canceled");
}

DraxoCachedFailure DraxoCachedStart::classify(const ConnectResult& result, bool cut, std::optional<bool> linkUp,
                                              bool networkChanged) {
  if (result.reason == ConnectResultReason::success || result.reason == ConnectResultReason::superseded) {
    return DraxoCachedFailure::terminal;
  }
  const std::string detail = result.detail.value_or("");
  static constexpr std::array<std::string_view, 7> kTerminal = {
      "draxo: create wintun adapter:", "draxo: start wintun session:", PlatformPermissionCode::kSystemExtensionPrefix,
      PlatformPermissionCode::kVpnPermissionDenied, "VPN_CONFIG_SAVE_FAILED", "ROUTES_NOT_APPLIED",
      "DRAXO_CLEANUP_FAILED",
  };
  for (std::string_view prefix : kTerminal) {
    if (startsWith(detail, prefix)) return DraxoCachedFailure::terminal;
  }
  if (!cut && !networkChanged && linkUp != false && !startInterrupted(detail)) return DraxoCachedFailure::profile;
  return DraxoCachedFailure::network;
}

Task<DraxoCachedStartOutcome> DraxoCachedStart::run(DraxoCachedStart start) {
  toolkit::async::Executor& executor = toolkit::async::detail::requireCurrentExecutor("DraxoCachedStart::run");
  const time::Clock& clock = start.clock ? *start.clock : executor.clock();
  const DraxoCachedStartBudget budget = start.budget;
  const time::MonoTime began = clock.now();
  const auto left = [&] { return budget.total - (clock.now() - began); };
  const auto current = [&] { return holds(start.isCurrent); };

  DraxoCachedStartOutcome outcome;
  const auto finish = [&](std::optional<ConnectResult> result, bool suspect = false) {
    outcome.result = std::move(result);
    outcome.profileSuspect = suspect;
    return outcome;
  };
  const auto supersededResult = [] { return ConnectResult{ConnectResultReason::superseded, kSuperseded}; };

  int busyRetries = 0;
  try {
    std::optional<std::string> fp;
    {
      const Task<std::optional<std::string>> reading = readFingerprint(start.fingerprint);
      fp = co_await reading;
    }
    while (true) {
      const time::MonoTime attemptAt = clock.now();
      const Future<std::optional<ConnectResult>> attempted = start.attempt();
      const std::optional<ConnectResult> result = co_await attempted;
      outcome.nativeMs = wholeMillis(clock.now() - attemptAt);
      if (++outcome.startAttempts == 1) outcome.firstAttemptMs = outcome.nativeMs;
      if (!result) co_return finish(std::nullopt);

      const Task<std::optional<std::string>> readingNow = readFingerprint(start.fingerprint);
      const std::optional<std::string> fpNow = co_await readingNow;
      const bool changed = fp && fpNow && *fp != *fpNow;
      const std::optional<bool> linkUp = fpNow ? std::optional<bool>(!fpNow->empty()) : std::nullopt;
      if (changed) ++outcome.networkChanges;
      const DraxoCachedFailure kind = classify(*result, false, linkUp, changed);
      const std::string detail = result->detail.value_or("");

      if (kind == DraxoCachedFailure::profile) {
        {
          const Task<> stopping = abortQuietly(start.abort);
          co_await stopping;
        }
        co_return finish(result, true);
      }
      if (kind == DraxoCachedFailure::network) {
        if (!outcome.retryCause) {
          outcome.retryCause = changed               ? "network_change"
                               : linkUp == false     ? "offline"
                               : contains(detail, "the tunnel start was cancelled") ? "cancelled"
                                                                                    : "timeout";
        }
        if (!current()) co_return finish(supersededResult());
        if (outcome.startAttempts < budget.attemptLimit && left() >= budget.retryReserve) {
          {
            const Task<> stopping = abortQuietly(start.abort);
            co_await stopping;
          }
          {
            const Task<std::optional<std::string>> reading = readFingerprint(start.fingerprint);
            fp = co_await reading;
          }
          if (fp && fp->empty()) {
            // No network: wait for it, polling, until the reserve before the budget's end.
            const time::MonoTime deadline = clock.now() + (left() - budget.retryReserve);
            bool back = false;
            while (clock.now() < deadline) {
              if (!current()) break;
              const time::Duration pause = std::min<time::Duration>(budget.networkPoll, deadline - clock.now());
              const Future<void> paused = toolkit::async::delay(pause, executor);
              co_await paused;
              const Task<std::optional<std::string>> polling = readFingerprint(start.fingerprint);
              const std::optional<std::string> seen = co_await polling;
              if (!seen || !seen->empty()) {
                back = current();
                break;
              }
            }
            if (!back) co_return finish(result);
            {
              const Task<std::optional<std::string>> reading = readFingerprint(start.fingerprint);
              fp = co_await reading;
            }
            ++outcome.networkChanges;
          }
          if (!current()) co_return finish(supersededResult());
          continue;
        }
        const bool suspect = outcome.networkChanges == 0 && linkUp != false;
        if (suspect) {
          const Task<> stopping = abortQuietly(start.abort);
          co_await stopping;
        }
        co_return finish(result, suspect);
      }
      // Terminal: only a busy adapter is worth another try, after a pause.
      if (adapterBusy(detail) && busyRetries < budget.adapterBusyRetries &&
          left() >= budget.retryReserve + budget.adapterBusyPause && current()) {
        if (!outcome.retryCause) outcome.retryCause = "adapter_busy";
        {
          const Task<> stopping = abortQuietly(start.abort);
          co_await stopping;
        }
        const Future<void> paused = toolkit::async::delay(budget.adapterBusyPause, executor);
        co_await paused;
        if (!current()) co_return finish(supersededResult());
        {
          const Task<std::optional<std::string>> reading = readFingerprint(start.fingerprint);
          fp = co_await reading;
        }
        ++busyRetries;
        continue;
      }
      co_return finish(result);
    }
  } catch (const AbortFailed&) {
  }
  co_return finish(ConnectResult{ConnectResultReason::platformRejected, kCleanupFailed});
}

}  // namespace korvel::app
