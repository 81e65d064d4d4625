#pragma once

// NopayBcLive: what flows B and C need of the live engine beyond flow A: the server pause
// with its heartbeats (flow B), the start whose route pick waits for the quiz (flow B), the
// flow B/C view with ladder, speed and check times, five custom site checks per trial, the
// second stage of flow C, and the countries for the quiz's chooser. One per live engine,
// made at the engine's first use of it (its maker is NopayBcLive::create, handed to the
// engine as Parts::bc.make) and disposed with it; an engine without a test drive has none,
// and every caller treats that as nothing to do.
//
//   if (auto bc = NopayBcLive::of(engine)) {
//     NopayStartResult r = co_await bc->startWithQuiz(session, attemptId, false);
//     co_await bc->pause(NopayPauseCause::checkout);  ...  co_await bc->resume();
//     bool running = co_await bc->resumeStage2();
//   }
//
// In flow C each trial's speed is measured once, 1 s after it first runs. On the app's event
// loop; the kit holds its engine weakly and every wait re-checks that both are still alive.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/checks/nopay_check_result.h"
#include "app/features/nopay/engine/engine/nopay_bc_kit.h"
#include "app/features/nopay/engine/engine/nopay_start_result.h"
#include "app/features/nopay/flow_b/pause/nopay_b_pauser.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_answers.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_measure.h"
#include "app/features/nopay/flow_b/quiz/nopay_quiz_started.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_country.h"
#include "app/features/nopay/flow_bc/live/nopay_quiz_session.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/enums/nopay_request_words.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/pick/picker/nopay_pick_input.h"
#include "app/features/nopay/state/clock/nopay_cancel.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayLiveEngine;

class NopayBcLive final : public NopayBcKit, public std::enable_shared_from_this<NopayBcLive> {
 public:
  static constexpr int kCustomChecks = 5;
  static constexpr std::int64_t kFirstStage2Seq = 200;
  static constexpr std::chrono::seconds kSpeedDelay{1};
  static constexpr std::chrono::seconds kSpeedTry{3};
  static constexpr std::chrono::seconds kStage2TunnelLimit{12};
  static constexpr std::chrono::seconds kStage2ChecksBudget{3};
  // The network kind told to the quiz: this platform reports none.
  static constexpr const char* kNetwork = "unknown";

  // Listens to the engine's controller; the engine keeps the kit and disposes it.
  static std::shared_ptr<NopayBcLive> create(const std::shared_ptr<NopayLiveEngine>& engine);
  // The engine's kit, made now if this is its first use; null for no engine, an engine
  // without a kit maker, and a disposed engine.
  static std::shared_ptr<NopayBcLive> of(const std::shared_ptr<NopayLiveEngine>& engine);
  explicit NopayBcLive(const std::shared_ptr<NopayLiveEngine>& engine);
  ~NopayBcLive() override;
  NopayBcLive(const NopayBcLive&) = delete;
  NopayBcLive& operator=(const NopayBcLive&) = delete;

  // The flow B/C view for the flow and the first stage's minutes (none: the start reply's,
  // else 5). The engine's home view carries it.
  NopayBcView view(NopayFlow flow, std::optional<std::int64_t> minutes);
  // The same, shared, for the engine's home view.
  std::shared_ptr<const NopayBcView> homeView(NopayFlow flow, std::optional<std::int64_t> minutes) override;

  // Flow B's start: the engine's start with the route pick waiting for the session's plan.
  // The session is marked started when a new start reply arrives and gets the pick's
  // measurement; it is ended when the start ends, also when it fails (the failure is passed
  // on after that).
  toolkit::async::Future<NopayStartResult> startWithQuiz(std::shared_ptr<NopayQuizSession> session,
                                                         std::string attemptId, bool otherVpnAccepted);

  // Opens a server pause while a flow B trial runs or is paused; does nothing otherwise.
  toolkit::async::Future<void> pause(NopayPauseCause cause);
  // Closes the pause, if one is open; never fails.
  toolkit::async::Future<void> resume();

  // Flow C's second stage: true when the trial runs afterwards. Callers while a run is in
  // flight share it. Every failure answers false with one "nopay_error" where "stage2".
  toolkit::async::Future<bool> resumeStage2() override;

  // Custom site checks left in the current trial, 0 to 5.
  int customChecksLeft() const;
  // One custom check of `address`: err "address" for an address the checks reject and err
  // "limit" once five were used in this trial, both without network traffic.
  toolkit::async::Future<NopayCheckResult> checkSite(std::string address);

  // The catalogue's countries for the quiz's chooser, names in `languageCode`; empty on any
  // failure.
  toolkit::async::Future<std::vector<NopayQuizCountry>> countries(std::string languageCode);

  // Unhooks from the controller and stops the heartbeats; no pause end is sent.
  void dispose() override;

  // The answers of the last flow B start's quiz (cleared when a new start begins).
  const std::optional<NopayQuizAnswers>& answers() const { return _answers; }
  std::optional<std::int64_t> speedMbps() const { return _speedMbps; }
  // The pauser, made at its first use.
  NopayBPauser& pauser();
  bool pauserMade() const { return _pauser != nullptr; }
  bool disposed() const { return _disposed; }

  // The quiz's records made from a start reply and from the pick's measurement.
  static NopayQuizStarted _started(const NopayStart& start, std::string network);
  static NopayQuizMeasure _measure(const NopayPickMeasurement& measurement, const NopayStart* start);

 private:
  using Self = std::shared_ptr<NopayBcLive>;

  void _onController();
  std::optional<NopayFlow> _flow() const;
  bool _pausable() const;
  std::optional<std::int64_t> _trialId() const;
  static toolkit::async::Task<NopayStartResult> startTask(Self self, std::shared_ptr<NopayQuizSession> session,
                                                          std::string attemptId, bool otherVpnAccepted);
  static toolkit::async::Task<void> pauseTask(Self self, NopayPauseCause cause);
  static toolkit::async::Task<bool> _resumeStage2(Self self);
  static toolkit::async::Task<bool> stage2ConnectTask(Self self);
  static toolkit::async::Task<void> speedTask(Self self, std::int64_t trialId);
  static toolkit::async::Task<std::vector<NopayQuizCountry>> countriesTask(Self self, std::string languageCode);
  void _recordError(std::string where, std::string code) const;

  std::weak_ptr<NopayLiveEngine> _engine;
  std::unique_ptr<NopayBPauser> _pauser;
  std::optional<NopayQuizAnswers> _answers;
  std::optional<std::int64_t> _speedTrial;
  std::optional<std::int64_t> _speedMbps;
  // The wait before the speed measurement of `_speedTrial`.
  std::shared_ptr<NopayCancel> _speedTimer;
  std::optional<std::int64_t> _customTrial;
  int _customUsed = 0;
  std::int64_t _stage2Seq = kFirstStage2Seq;
  std::optional<toolkit::async::Future<bool>> _stage2Run;
  // Counts second-stage runs, so that only the run in _stage2Run clears it.
  std::uint64_t _stage2Runs = 0;
  // A flow B start with its quiz runs (it holds the engine's plan hook).
  bool _quizStarting = false;
  toolkit::async::ChangeNotifier::ListenerId _controllerListener = 0;
  bool _disposed = false;
};

}  // namespace korvel::app
