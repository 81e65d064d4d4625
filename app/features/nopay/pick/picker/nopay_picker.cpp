#include "app/features/nopay/pick/picker/nopay_picker.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

constexpr std::int64_t kNoProbeMs = std::int64_t{1} << 30;

}  // namespace

std::string_view wireName(NopayPickDecision decision) {
  switch (decision) {
    case NopayPickDecision::none: return "none";
    case NopayPickDecision::pair: return "pair";
    case NopayPickDecision::single: return "single";
  }
  return "none";
}

std::string_view wireName(NopayPickFailureKind kind) {
  switch (kind) {
    case NopayPickFailureKind::allFailed: return "allFailed";
    case NopayPickFailureKind::budget: return "budget";
    case NopayPickFailureKind::cancelled: return "cancelled";
    case NopayPickFailureKind::error: return "error";
    case NopayPickFailureKind::noCandidates: return "noCandidates";
    case NopayPickFailureKind::permissionDenied: return "permissionDenied";
    case NopayPickFailureKind::sysextApproval: return "sysextApproval";
    case NopayPickFailureKind::sysextLocation: return "sysextLocation";
  }
  return "allFailed";
}

std::string NopayPickFailure::toString() const {
  return "NopayPickFailure(" + std::string(wireName(kind)) + " " + (error ? error->toString() : std::string()) + ")";
}

NopayPicker::NopayPicker(Deps deps) : _deps(std::move(deps)) {}

void NopayPicker::cancel() {
  _cancelled = true;
  if (_cancelSignal) _cancelSignal->tryComplete();
}

void NopayPicker::pauseBudget() {
  if (!_pauseStartedAt) _pauseStartedAt = _now();
}

void NopayPicker::resumeBudget() {
  if (!_pauseStartedAt) return;
  _excluded += _now() - *_pauseStartedAt;
  _pauseStartedAt.reset();
}

time::Duration NopayPicker::_excludedNow() const {
  return _excluded + (_pauseStartedAt ? _now() - *_pauseStartedAt : time::Duration{0});
}

time::Duration NopayPicker::_used() const {
  const time::WallTime startedAt = _input ? _input->startedAt : _now();
  return (_now() - startedAt) - _excludedNow();
}

time::Duration NopayPicker::_totalLeft() const { return _budgets->budget() - _used(); }

void NopayPicker::_progress(std::optional<std::string> label) {
  if (_input && _input->onProgress) _input->onProgress(NopayPickProgress{std::move(label)});
}

void NopayPicker::_log(const std::string& event, json::Json props) const {
  if (_deps.log) _deps.log(event, props);
}

Task<void> NopayPicker::_stopTunnel() {
  Future<void> stopping = _deps.tunnel->stop();
  try {
    co_await stopping;
  } catch (...) {
    // The starter ignores its own failures; nothing here depends on the stop.
  }
}

void NopayPicker::_reset() {
  _cancelled = false;
  _cancelSignal.emplace(*toolkit::async::Executor::current());
  _finalSweep = false;
  _attemptNo = 0;
  _excluded = time::Duration{0};
  // A background period that began before this run counts from the run's start only.
  if (_pauseStartedAt) _pauseStartedAt = _now();
  _attempts.clear();
  _lastCheckRun.reset();
  _currentConnect.reset();
  _deadLabels.clear();
  _apiFailedLabels.clear();
  _fallbackPorts.clear();
  _singlesTried = 0;
  _singleFailures.clear();
  _singlesReason.clear();
  _pairReason.reset();
  _wantedCountry.reset();
  _lastTry.reset();
  _quiz.reset();
  _localDirect.reset();
  _lateResults.clear();
  _takingLate = false;
  _targets.clear();
  _results.clear();
  _singleByCid.clear();
  _entryByCid.clear();
  _singles.clear();
  _entries.clear();
  _reports.clear();
  _singlesOk = 0;
  _entriesOk = 0;
  _prepared = false;
  _preparedUsed = false;
  _planPairFirst = false;
}

Task<NopayPickResult> NopayPicker::run(NopayPickInput input) {
  _input = std::move(input);
  _budgets = _input->start.pick ? _input->start.pick : std::make_shared<const NopayPickBudgets>();
  _reset();
  Task<NopayPickResult> body = _runBody(*_input);
  std::optional<NopayPickResult> done;
  std::optional<NopayPickFailure> fatal;
  try {
    done = co_await body;
  } catch (const detail::PickFatal& f) {
    fatal = f.failure;
  }
  if (done) {
    // A cancel leaves no tunnel behind.
    if (done->failure && done->failure->kind == NopayPickFailureKind::cancelled) co_await _stopTunnel();
    co_return std::move(*done);
  }
  co_await _stopTunnel();
  co_return _finish(std::move(fatal), std::nullopt, NopayPickDecision::none);
}

Task<NopayPickResult> NopayPicker::_runBody(NopayPickInput input) {
  _progress(std::nullopt);
  const NopayStart& start = input.start;

  // 1. Targets: every single, then the entries when pairs are available.
  for (const auto& s : start.singles) {
    _targets.push_back(ProbeTarget{s->cid, "single", s->label, s->host, s->port, s->region});
    _singleByCid[s->cid] = s;
  }
  if (start.pairAvailable) {
    for (const auto& e : start.entries) {
      _targets.push_back(ProbeTarget{e->cid, "entry", e->label, e->host, e->port, e->region});
      _entryByCid[e->cid] = e;
    }
  }

  // 2. The first run of the process probes with a longer time-out: cold caches on the path.
  NopayProbeSpec spec = _budgets->probe;
  if (!_warmed && spec.timeout_ms < kFirstRunProbeTimeoutMs) spec = spec.copyWith(kFirstRunProbeTimeoutMs);
  _warmed = true;

  Task<std::vector<ProbeResult>> measuring = _measure(_targets, spec);
  const std::vector<ProbeResult> measured = co_await measuring;
  for (const ProbeTarget& target : _targets) {
    const auto it = _results.find(target.cid);
    if (it == _results.end()) continue;
    if (it->second.ok && it->second.port != 22) _fallbackPorts[target.cid] = it->second.port;
    _reportProbe(target, it->second);
  }

  // 3. The reachable candidates: singles by probe time, entries by the entry order.
  const auto reachable = [this](const std::string& cid) {
    const auto it = _results.find(cid);
    return it != _results.end() && it->second.ok;
  };
  const auto noBanner = [this](const std::string& cid) {
    const auto it = _results.find(cid);
    return it != _results.end() && it->second.errCode == "tcp_no_banner";
  };
  const auto byProbeTime = [this](std::vector<std::shared_ptr<const Candidate>>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [this](const auto& a, const auto& b) { return _probeMs(a->cid) < _probeMs(b->cid); });
  };
  for (const auto& s : start.singles) {
    if (reachable(s->cid)) _singles.push_back(s);
  }
  byProbeTime(_singles);
  if (start.pairAvailable) {
    for (const auto& e : start.entries) {
      if (reachable(e->cid)) _entries.push_back(e);
    }
    _sortEntries(_entries, _singles.empty());
  }

  // 4. Nothing answered a banner but some node took the connection: try those anyway.
  if (_singles.empty() && _entries.empty() &&
      std::any_of(measured.begin(), measured.end(), [](const ProbeResult& r) { return r.errCode == "tcp_no_banner"; })) {
    if (start.pairAvailable && !start.entries.empty()) {
      for (const auto& e : start.entries) {
        if (noBanner(e->cid)) _entries.push_back(e);
      }
      if (_entries.empty()) _entries = start.entries;
      _sortEntries(_entries, true);
    } else {
      for (const auto& s : start.singles) {
        if (noBanner(s->cid)) _singles.push_back(s);
      }
      byProbeTime(_singles);
    }
  }

  _singlesOk = static_cast<int>(_singles.size());
  _entriesOk = static_cast<int>(_entries.size());
  for (const ProbeResult& r : measured) {
    if (_reports.size() >= NopayConnectRequest::kMaxProbeReports) break;
    _reports.push_back(NopayProbeReport{r.cid, r.ok, r.ms, r.tries, r.errCode});
  }
  _takingLate = true;

  if (_cancelled) co_return _finish(NopayPickFailure{NopayPickFailureKind::cancelled, std::nullopt}, std::nullopt, NopayPickDecision::none);
  if (_singles.empty() && _entries.empty()) {
    co_return _finish(NopayPickFailure{NopayPickFailureKind::noCandidates, std::nullopt}, std::nullopt, NopayPickDecision::none);
  }

  // 5. The flow's plan: the wait for the user is not counted.
  std::optional<NopayPickPlan> plan;
  if (input.planner) {
    _foldLate();
    NopayPickMeasurement measurement{_singles, _entries, {}};
    for (const auto& [cid, r] : _results) measurement.msByCid[cid] = r.ms;
    const time::WallTime asked = _now();
    const time::Duration excludedBefore = _excludedNow();
    Future<std::optional<NopayPickPlan>> planning = input.planner(std::move(measurement));
    plan = co_await planning;
    // Background time during the wait is excluded already; it is not taken off twice.
    _excluded += (_now() - asked) - (_excludedNow() - excludedBefore);
    if (!plan || _cancelled) {
      co_return _finish(NopayPickFailure{NopayPickFailureKind::cancelled, std::nullopt}, std::nullopt, NopayPickDecision::none);
    }
    _foldLate();
    _quiz = plan->quiz;
    _localDirect = plan->localDirect;
    _singles = plan->order(_singles);
    if (plan->wantedCountry) {
      const std::string wanted = text::asciiUpper(text::trim(*plan->wantedCountry));
      if (!wanted.empty()) _wantedCountry = wanted;
    }
  }
  _planPairFirst = plan && plan->pairFirst;

  _foldLate();
  Task<NopayPickResult> phases = _phases();
  co_return co_await phases;
}

Task<NopayPickResult> NopayPicker::_phases() {
  const NopayStart& start = _input->start;
  const bool hasEntries = !_entries.empty();
  const bool viaDoor = start.apiOnlyViaDoor();
  const bool pairFirst = hasEntries && (_input->flow == NopayFlow::c || viaDoor || _planPairFirst);
  if (hasEntries && !pairFirst) _singlesBeforePair();

  const bool singlesFirst = !_singles.empty() && !pairFirst;
  std::optional<Future<std::optional<std::shared_ptr<detail::PreparedConnect>>>> preparing;
  if (singlesFirst && start.prepare && hasEntries && (_singles.size() <= 1 || _input->network == "cellular")) {
    preparing = _prepare(_entries.front()).future();
    _prepared = true;
  }
  const auto cancelledResult = [this] {
    return _finish(NopayPickFailure{NopayPickFailureKind::cancelled, std::nullopt}, std::nullopt, NopayPickDecision::none);
  };

  if (singlesFirst) {
    Task<std::optional<detail::AttemptOutcome>> phase = _singlePhase(hasEntries ? 3 : 0);
    std::optional<detail::AttemptOutcome> won = co_await phase;
    if (won) {
      if (preparing) {
        // Only reported once it completes; the single route has won meanwhile.
        const Log log = _deps.log;
        preparing->onComplete([log](const Future<std::optional<std::shared_ptr<detail::PreparedConnect>>>& done) {
          if (done.hasError() || !done.value() || !log) return;
          log("nopay_pair_prepared", json::Json{{"ok", true}, {"ms", (*done.value())->ms}, {"used", false}});
        });
      }
      co_return _finish(std::nullopt, std::move(won), NopayPickDecision::single);
    }
    if (_cancelled) co_return cancelledResult();
  }

  if (hasEntries) {
    if (pairFirst) {
      _pairReason = viaDoor ? std::optional<std::string>("api_only_via_door") : std::nullopt;
    } else {
      _pairReason = !_singles.empty() ? _singlesReason : std::string("no_single_reachable");
    }
    if (_pairReason) {
      json::Json props{{"reason", *_pairReason}, {"singles_tried", _singlesTried}};
      if (!_singleFailures.empty()) {
        json::Json list = json::Json::array();
        for (std::size_t i = 0; i < _singleFailures.size() && i < kMaxReportedFailures; ++i) {
          list.push_back(json::Json{{"candidate", _singleFailures[i].candidate}, {"err", _singleFailures[i].err}});
        }
        props["singles"] = std::move(list);
      }
      _log("nopay_pair_fallback", std::move(props));
    }
    _progress(std::nullopt);
    _foldLate();
    std::shared_ptr<detail::PreparedConnect> prepared;
    if (preparing) {
      Task<std::optional<std::shared_ptr<detail::PreparedConnect>>> waiting = _unlessCancelled(*preparing);
      std::optional<std::shared_ptr<detail::PreparedConnect>> got = co_await waiting;
      if (got) prepared = *got;
    }
    Task<std::optional<detail::AttemptOutcome>> phase = _pairPhase(prepared, _singles.empty());
    std::optional<detail::AttemptOutcome> won = co_await phase;
    if (prepared) {
      _preparedUsed = prepared->used;
      _log("nopay_pair_prepared", json::Json{{"ok", true}, {"ms", prepared->ms}, {"used", prepared->used}});
    }
    if (won) co_return _finish(std::nullopt, std::move(won), NopayPickDecision::pair);
    if (_cancelled) co_return cancelledResult();
  }

  _foldLate();
  if (pairFirst && !_singles.empty()) {
    Task<std::optional<detail::AttemptOutcome>> phase = _singlePhase(0);
    std::optional<detail::AttemptOutcome> won = co_await phase;
    if (won) co_return _finish(std::nullopt, std::move(won), NopayPickDecision::single);
    if (_cancelled) co_return cancelledResult();
  }

  // The final sweep: once more over the singles with relaxed skips and timeouts.
  _foldLate();
  if (!_singles.empty() && _totalLeft() >= kMinPhaseLeft) {
    _finalSweep = true;
    Task<std::optional<detail::AttemptOutcome>> phase = _singlePhase(0);
    std::optional<detail::AttemptOutcome> won = co_await phase;
    if (won) co_return _finish(std::nullopt, std::move(won), NopayPickDecision::single);
    if (_cancelled) co_return cancelledResult();
  }

  const NopayPickFailureKind kind =
      _totalLeft() >= kMinPhaseLeft ? NopayPickFailureKind::allFailed : NopayPickFailureKind::budget;
  co_return _finish(NopayPickFailure{kind, std::nullopt}, std::nullopt, NopayPickDecision::none);
}

NopayPickResult NopayPicker::_finish(std::optional<NopayPickFailure> failure, std::optional<detail::AttemptOutcome> win,
                                     NopayPickDecision decision) {
  _foldLate();
  // Answers of this run are dropped from now on.
  ++_probeGeneration;
  _takingLate = false;
  _progress(std::nullopt);

  NopayPickResult result;
  result.decision = win ? decision : NopayPickDecision::none;
  if (win) {
    result.confirm = win->confirm;
    result.connect = win->connect;
    result.mode = decision == NopayPickDecision::pair ? NopayMode::pair : NopayMode::single;
    result.checkRun = win->checkRun;
    result.tunnelMs = win->tunnelMs;
  } else {
    result.failure = std::move(failure);
    result.checkRun = _lastCheckRun;
  }
  result.pairReason = _pairReason;
  result.prepared = _prepared;
  result.preparedUsed = _preparedUsed;
  result.singlesOk = _singlesOk;
  result.entriesOk = _entriesOk;
  result.elapsed = _used();
  result.attempts = _attempts;

  json::Json props{{"singles_ok", _singlesOk},
                   {"entries_ok", _entriesOk},
                   {"ms", _msOf(result.elapsed)},
                   {"decision", std::string(wireName(result.decision))}};
  if (_pairReason) props["pair_reason"] = *_pairReason;
  props["prepared"] = _prepared;
  _log("nopay_pick_finished", std::move(props));
  return result;
}

std::int64_t NopayPicker::_probeMs(const std::string& cid) const {
  const auto it = _results.find(cid);
  return it == _results.end() ? kNoProbeMs : it->second.ms;
}

void NopayPicker::_sortEntries(std::vector<std::shared_ptr<const EntryCandidate>>& entries, bool preferRu) const {
  std::stable_sort(entries.begin(), entries.end(), [this, preferRu](const auto& a, const auto& b) {
    if (preferRu) {
      const bool ruA = text::asciiUpper(a->country) == "RU";
      const bool ruB = text::asciiUpper(b->country) == "RU";
      if (ruA != ruB) return ruA;
    }
    return _probeMs(a->cid) < _probeMs(b->cid);
  });
}

void NopayPicker::_singlesBeforePair() {
  const std::shared_ptr<const EntryCandidate>& entry = _entries.front();
  const std::string entryCountry = text::asciiUpper(entry->country);
  const std::int64_t entryMs = _probeMs(entry->cid);
  struct Keyed {
    int group;
    std::int64_t ms;
    std::size_t position;
    std::shared_ptr<const Candidate> candidate;
  };
  std::vector<Keyed> keyed;
  for (std::size_t i = 0; i < _singles.size(); ++i) {
    const std::int64_t ms = _probeMs(_singles[i]->cid);
    const int group = text::asciiUpper(_singles[i]->country) == entryCountry ? 0 : ms <= entryMs ? 1 : 2;
    keyed.push_back({group, ms, i, _singles[i]});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.group, a.ms, a.position) < std::tie(b.group, b.ms, b.position);
  });
  _singles.clear();
  for (Keyed& k : keyed) _singles.push_back(std::move(k.candidate));
}

}  // namespace korvel::app
