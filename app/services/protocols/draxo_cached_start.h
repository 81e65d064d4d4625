#pragma once

// DraxoCachedStart: a Draxo start from a warm profile, made as several native attempts within
// one time budget, since a warm profile may be started while the network is changing or not
// up yet. Between attempts the previous one is stopped and its stop confirmed, so two
// attempts never overlap in the runner; a stop that cannot be confirmed ends the start.
//
//   DraxoCachedStart start{.attempt = ..., .abort = ..., .fingerprint = ..., .isCurrent = ...};
//   DraxoCachedStartOutcome outcome = co_await DraxoCachedStart::run(std::move(start));
//   if (outcome.profileSuspect) ... fetch a fresh profile once ...
//
// classify sorts a failed start into network (may succeed on retry), profile (the profile
// itself was refused) and terminal (retrying cannot help). Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/call_results/connect_result.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct DraxoCachedStartBudget {
  time::Duration total = std::chrono::seconds(36);
  // A retry needs this much budget left; a wait for the network ends this much before the end.
  time::Duration retryReserve = std::chrono::seconds(5);
  int attemptLimit = 4;
  time::Duration networkPoll = std::chrono::milliseconds(500);
  int adapterBusyRetries = 2;
  time::Duration adapterBusyPause = std::chrono::milliseconds(2500);
};

enum class DraxoCachedFailure { network, profile, terminal };

struct DraxoCachedStartOutcome {
  std::optional<ConnectResult> result;  // none: the tunnel started
  bool profileSuspect = false;
  int startAttempts = 0;
  std::int64_t firstAttemptMs = 0;
  std::int64_t nativeMs = 0;
  int networkChanges = 0;
  std::optional<std::string> retryCause;
};

struct DraxoCachedStart {
  static constexpr const char* kCleanupFailed = "DRAXO_CLEANUP_FAILED: previous native attempt did not confirm shutdown";
  static constexpr const char* kSuperseded = "DRAXO start superseded by a newer attempt";

  // One native start: none when the tunnel started, else its result.
  std::function<toolkit::async::Future<std::optional<ConnectResult>>()> attempt;
  // Stops the latest attempt; fails when the stop could not be confirmed.
  std::function<toolkit::async::Future<void>()> abort;
  // The machine's network as a text: empty without a network, none when it cannot be read.
  std::function<toolkit::async::Future<std::optional<std::string>>()> fingerprint;
  std::function<bool()> isCurrent;
  // Null: the current executor's clock.
  const time::Clock* clock = nullptr;
  DraxoCachedStartBudget budget{};

  static toolkit::async::Task<DraxoCachedStartOutcome> run(DraxoCachedStart start);

  static DraxoCachedFailure classify(const ConnectResult& result, bool cut = false,
                                     std::optional<bool> linkUp = std::nullopt, bool networkChanged = false);
  // Whether the detail says the start ran out of time or was cancelled.
  static bool startInterrupted(std::string_view detail);
};

}  // namespace korvel::app
