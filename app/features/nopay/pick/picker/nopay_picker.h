#pragma once

// NopayPicker: chooses the route a test drive runs on and brings it up. It probes the start
// answer's candidates for an SSH banner, orders the reachable ones, and tries single routes
// and pair routes (an entry node with a ranked exit behind it) in an order set by the flow,
// the start answer and the user's plan; each try asks the API for a connect profile, starts
// the tunnel, runs the route checks through it and confirms the route. The first confirmed
// route wins. Everything runs under the start answer's total and per-phase budgets, on a
// budget clock that stops while the app is in the background, and a cancel from the picking
// screen ends the pick at once.
//
//   NopayPicker picker({.api = api, .checks = checks, .clock = clock, .log = feedLog,
//                       .probe = probe, .tunnel = starter});
//   NopayPickResult r = co_await picker.run(input);
//   picker.cancel();                       // from the screen; safe at any time
//
// One object for the life of the process; one run at a time. Runs on the app's event loop
// and takes no locks; interleaving is kept in order by the generation of probe answers and
// the cancel signal.

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/checks/nopay_check_run.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/requests/nopay_connect_request.h"
#include "app/features/nopay/native/nopay_tunnel_starter.h"
#include "app/features/nopay/pick/budgets/nopay_pick_budgets.h"
#include "app/features/nopay/pick/picker/nopay_pick_input.h"
#include "app/features/nopay/pick/picker/nopay_pick_result.h"
#include "app/features/nopay/pick/ports/nopay_pick_api.h"
#include "app/features/nopay/pick/ports/nopay_pick_checks.h"
#include "app/features/nopay/pick/ports/nopay_pick_probe.h"
#include "app/features/nopay/state/clock/nopay_clock.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/when.h"

namespace korvel::app {

namespace detail {

// Ends a pick from any depth with its failure; run() turns it into the result.
struct PickFatal : std::exception {
  explicit PickFatal(NopayPickFailure f) : failure(std::move(f)) {}
  const char* what() const noexcept override { return "pick ended"; }
  NopayPickFailure failure;
};

// How one try ended, for the phase that made it.
struct AttemptOutcome {
  bool won = false;
  std::optional<NopayConfirm> confirm;
  std::optional<NopayConnect> connect;
  std::optional<NopayCheckRun> checkRun;
  std::optional<std::int64_t> tunnelMs;
  // The tunnel is up but its checks did not pass; it is still running.
  bool checksFailed = false;
  // The backend refused the confirm because the lease lapsed; the tunnel is stopped.
  bool leaseLapsed = false;
  // The backend was busy: the same candidate may be tried again after this long.
  std::optional<time::Duration> retryAfter;
  std::vector<NopayCheckCategory> failedCategories;
};

// A connect asked under the pick's cancel: the reply, or how the try ended without one.
struct AskedConnect {
  std::optional<NopayConnect> connect;
  std::optional<AttemptOutcome> failed;
};

// A pair connect issued ahead of time, beside the single phase.
struct PreparedConnect {
  NopayConnect connect;
  time::WallTime at{};
  std::int64_t ms = 0;
  std::shared_ptr<const EntryCandidate> entry;
  bool used = false;
};

}  // namespace detail

class NopayPicker {
 public:
  using Log = std::function<void(const std::string& event, const json::Json& props)>;

  // The collaborators; each outlives the picker (all live for the process).
  struct Deps {
    NopayPickApi* api = nullptr;
    NopayPickChecks* checks = nullptr;
    const NopayClock* clock = nullptr;
    Log log;
    NopayPickProbe* probe = nullptr;
    NopayTunnelStarter* tunnel = nullptr;
  };

  static constexpr std::chrono::seconds kMinPhaseLeft{3};
  static constexpr std::chrono::seconds kFirstTryLimit{15};
  static constexpr int kFirstRunProbeTimeoutMs = 3000;
  static constexpr std::size_t kMaxReportedFailures = 8;

  explicit NopayPicker(Deps deps);
  NopayPicker(const NopayPicker&) = delete;
  NopayPicker& operator=(const NopayPicker&) = delete;

  toolkit::async::Task<NopayPickResult> run(NopayPickInput input);
  void cancel();

  // The app went to the background, or came back: background time is not counted.
  void pauseBudget();
  void resumeBudget();

 private:
  struct LastTry {
    std::string country;
    std::string label;
    NopayMode mode;
  };
  struct SingleFailure {
    std::string candidate;
    std::string err;
  };
  struct Measure;

  // ---- time ----
  time::WallTime _now() const { return _deps.clock->now(); }
  std::chrono::microseconds _mono() const { return _deps.clock->monotonic(); }
  time::Duration _excludedNow() const;
  time::Duration _used() const;
  time::Duration _totalLeft() const;
  static std::int64_t _msOf(time::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

  // ---- run ----
  toolkit::async::Task<NopayPickResult> _runBody(NopayPickInput input);
  toolkit::async::Task<NopayPickResult> _phases();
  NopayPickResult _finish(std::optional<NopayPickFailure> failure, std::optional<detail::AttemptOutcome> win,
                          NopayPickDecision decision);
  void _reset();
  void _progress(std::optional<std::string> label);
  void _log(const std::string& event, json::Json props) const;
  detail::PickFatal _cancelledFatal() const { return detail::PickFatal({NopayPickFailureKind::cancelled, std::nullopt}); }
  toolkit::async::Task<void> _stopTunnel();

  // Races work against the cancel signal; a cancel fails the wait with the cancelled fatal.
  template <class T>
  toolkit::async::Task<T> _unlessCancelled(toolkit::async::Future<T> work);

  // ---- measurement and late answers ----
  toolkit::async::Task<std::vector<ProbeResult>> _measure(std::vector<ProbeTarget> targets, NopayProbeSpec spec);
  void _foldLate();
  void _reportProbe(const ProbeTarget& target, const ProbeResult& result) const;
  std::int64_t _probeMs(const std::string& cid) const;
  void _sortEntries(std::vector<std::shared_ptr<const EntryCandidate>>& entries, bool preferRu) const;
  void _singlesBeforePair();

  // ---- phases ----
  toolkit::async::Task<std::optional<detail::AttemptOutcome>> _singlePhase(int minTries);
  toolkit::async::Task<std::optional<detail::AttemptOutcome>> _pairPhase(std::shared_ptr<detail::PreparedConnect> prepared,
                                                                          bool onlyPairs);

  // ---- one try ----
  toolkit::async::Task<detail::AttemptOutcome> _attemptSingle(std::shared_ptr<const Candidate> candidate,
                                                              time::Duration limit);
  toolkit::async::Task<detail::AttemptOutcome> _pairOnExit(std::shared_ptr<const EntryCandidate> entry,
                                                           std::int64_t rank, time::Duration limit,
                                                           std::shared_ptr<detail::PreparedConnect> prepared);
  toolkit::async::Task<std::optional<std::shared_ptr<detail::PreparedConnect>>> _prepare(
      std::shared_ptr<const EntryCandidate> entry);
  NopayConnectRequest _connectRequest(NopayMode mode, std::int64_t n, std::string requestId,
                                      std::optional<std::string> cid, std::optional<std::string> entryCid,
                                      std::optional<std::int64_t> exitRank, bool prepare) const;
  std::optional<std::string> _draxoPortFor(const std::optional<std::string>& cid) const;
  void _beforeTry(const std::string& label, const std::string& country, NopayMode mode);
  detail::AttemptOutcome _connectFailed(NopayMode mode, const std::string& label, const NopayError& error,
                                        std::int64_t ms);
  toolkit::async::Task<detail::AskedConnect> _askConnect(NopayConnectRequest request, time::Duration timeout,
                                                         NopayMode mode, std::string label);
  toolkit::async::Task<detail::AttemptOutcome> _runTunnel(NopayConnect connect, std::string label,
                                                          time::Duration limit, NopayMode mode, bool afterSwitch,
                                                          std::optional<std::string> confirmId);
  toolkit::async::Task<detail::AttemptOutcome> _switchExit(std::shared_ptr<const EntryCandidate> entry,
                                                           std::int64_t currentRank, std::int64_t newRank,
                                                           time::Duration limit);
  time::Duration _singleConnectTimeout() const;
  time::Duration _pairConnectTimeout() const;

 public:
  // The stage an API error of a connect is reported under: "profile", "api" or "http".
  static std::string connectErrStage(const NopayError& error);

 private:
  Deps _deps;

  // Kept from run to run.
  bool _warmed = false;
  std::uint64_t _probeGeneration = 0;
  std::optional<time::WallTime> _pauseStartedAt;

  // Reset by every run.
  std::optional<NopayPickInput> _input;
  std::shared_ptr<const NopayPickBudgets> _budgets;
  bool _cancelled = false;
  std::optional<toolkit::async::Completer<void>> _cancelSignal;
  bool _finalSweep = false;
  std::int64_t _attemptNo = 0;
  time::Duration _excluded{0};
  std::vector<NopayAttemptRecord> _attempts;
  std::optional<NopayCheckRun> _lastCheckRun;
  std::optional<NopayConnect> _currentConnect;
  std::set<std::string> _deadLabels;
  std::set<std::string> _apiFailedLabels;
  std::map<std::string, int> _fallbackPorts;
  int _singlesTried = 0;
  std::vector<SingleFailure> _singleFailures;
  std::string _singlesReason;
  std::optional<std::string> _pairReason;
  std::optional<std::string> _wantedCountry;
  std::optional<LastTry> _lastTry;
  std::optional<json::Json> _quiz;
  std::optional<bool> _localDirect;
  std::vector<ProbeResult> _lateResults;
  bool _takingLate = false;

  std::vector<ProbeTarget> _targets;
  std::map<std::string, ProbeResult> _results;
  std::map<std::string, std::shared_ptr<const Candidate>> _singleByCid;
  std::map<std::string, std::shared_ptr<const EntryCandidate>> _entryByCid;
  std::vector<std::shared_ptr<const Candidate>> _singles;
  std::vector<std::shared_ptr<const EntryCandidate>> _entries;
  std::vector<NopayProbeReport> _reports;
  int _singlesOk = 0;
  int _entriesOk = 0;
  bool _prepared = false;
  bool _preparedUsed = false;
  bool _planPairFirst = false;
};

template <class T>
toolkit::async::Task<T> NopayPicker::_unlessCancelled(toolkit::async::Future<T> work) {
  if (_cancelled || !_cancelSignal) {
    work.ignore();
    throw _cancelledFatal();
  }
  toolkit::async::Future<void> cancelled = _cancelSignal->future();
  toolkit::async::Future<std::size_t> first = toolkit::async::whenAny(work, cancelled);
  const std::size_t which = co_await first;
  if (which == 1 || _cancelled) {
    work.ignore();
    throw _cancelledFatal();
  }
  co_return co_await work;
}

}  // namespace korvel::app
