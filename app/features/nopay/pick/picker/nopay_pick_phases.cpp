// The pick's phases: the single phase walks the single candidates (seeing late answers as
// they are appended), the pair phase walks (entry, exit) pairs and switches the exit of a
// route whose checks failed before it moves on. Both keep to their budgets: a later try only
// starts with 3 s or more left, the first try of a run always gets 15 s.

#include <algorithm>
#include <utility>

#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

std::string joinedFailures(const std::vector<NopayCheckCategory>& categories) {
  std::string out = "checks:";
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (i > 0) out += ",";
    out += nopayCheckEventKey(categories[i]);
  }
  return out;
}

std::string tryKey(const std::string& cid, std::int64_t rank) { return cid + "#" + std::to_string(rank); }

}  // namespace

Task<std::optional<detail::AttemptOutcome>> NopayPicker::_singlePhase(int minTries) {
  _progress(std::nullopt);
  const time::WallTime phaseStart = _now();
  const time::Duration excludedAtStart = _excludedNow();
  int tried = 0;
  const auto singleLeft = [&] {
    return std::min(_budgets->singleBudget() - (_now() - phaseStart) + (_excludedNow() - excludedAtStart),
                    _totalLeft());
  };
  const auto phaseBudget = [&]() -> time::Duration { return tried < minTries ? _totalLeft() : singleLeft(); };

  bool outOfTime = false;
  bool lastChecksFailed = false;
  for (std::size_t i = 0;; ++i) {
    _foldLate();
    if (i >= _singles.size() || outOfTime) break;
    const std::shared_ptr<const Candidate> candidate = _singles[i];
    const std::string& label = candidate->label;
    if (_deadLabels.count(label) != 0 || (!_finalSweep && _apiFailedLabels.count(label) != 0)) continue;

    bool firstPass = true;
    bool waited = false;
    bool leaseRetried = false;
    for (;;) {
      if (_cancelled) co_return std::nullopt;
      if (phaseBudget() < kMinPhaseLeft && !_attempts.empty()) {
        outOfTime = true;
        break;
      }
      ++_singlesTried;
      if (firstPass) {
        ++tried;
        firstPass = false;
      }
      time::Duration limit = phaseBudget();
      if (_attempts.empty()) limit = std::max<time::Duration>(limit, kFirstTryLimit);
      const std::size_t recordsBefore = _attempts.size();
      Task<detail::AttemptOutcome> attempt = _attemptSingle(candidate, limit);
      detail::AttemptOutcome out = co_await attempt;
      if (out.won) co_return out;

      std::string err = "other";
      if (out.checksFailed) {
        err = joinedFailures(out.failedCategories);
      } else if (_attempts.size() > recordsBefore && _attempts.back().err) {
        err = *_attempts.back().err;
      }
      _singleFailures.push_back({label, err});
      lastChecksFailed = out.checksFailed;
      if (out.checksFailed) {
        _deadLabels.insert(label);
        co_await _stopTunnel();
      }

      if (out.leaseLapsed && !leaseRetried) {
        leaseRetried = true;
        continue;
      }
      if (!out.retryAfter || waited) break;
      if (phaseBudget() - *out.retryAfter < kMinPhaseLeft) {
        outOfTime = true;
        break;
      }
      Future<void> pause = toolkit::async::delay(*out.retryAfter);
      co_await pause;
      waited = true;
    }
  }
  _singlesReason = outOfTime ? "singles_budget" : lastChecksFailed ? "singles_checks_failed" : "singles_connect_failed";
  co_return std::nullopt;
}

Task<std::optional<detail::AttemptOutcome>> NopayPicker::_pairPhase(std::shared_ptr<detail::PreparedConnect> prepared,
                                                                     bool onlyPairs) {
  const time::WallTime phaseStart = _now();
  const time::Duration excludedAtStart = _excludedNow();
  const auto pairLeft = [&]() -> time::Duration {
    if (onlyPairs) return _totalLeft();
    return std::min(_budgets->pairBudget() - (_now() - phaseStart) + (_excludedNow() - excludedAtStart), _totalLeft());
  };

  // The tries: with a wanted country, each entry's first exit there, then their further
  // exits there; otherwise (or when none is there) every entry's first choice.
  struct Try {
    std::shared_ptr<const EntryCandidate> entry;
    std::int64_t rank;
  };
  std::vector<Try> tries;
  const auto inWanted = [this](const ExitOption& x) { return text::asciiUpper(x.country) == *_wantedCountry; };
  if (_wantedCountry) {
    for (const auto& e : _entries) {
      const auto first = std::find_if(e->exits.begin(), e->exits.end(), inWanted);
      if (first != e->exits.end()) tries.push_back({e, first->rank});
    }
    for (const auto& e : _entries) {
      bool seenFirst = false;
      for (const ExitOption& x : e->exits) {
        if (!inWanted(x)) continue;
        if (seenFirst) tries.push_back({e, x.rank});
        seenFirst = true;
      }
    }
  }
  if (tries.empty()) {
    for (const auto& e : _entries) tries.push_back({e, 1});
  }

  std::set<std::string> triedKeys;
  std::optional<Try> previous;
  bool previousChecksFailed = false;
  for (const Try& t : tries) {
    if (_cancelled) throw _cancelledFatal();
    const std::string key = tryKey(t.entry->cid, t.rank);
    if (_deadLabels.count(t.entry->label) != 0 || triedKeys.count(key) != 0) continue;
    if (pairLeft() < kMinPhaseLeft && !_attempts.empty()) co_return std::nullopt;

    const ExitOption* exit = t.entry->exitByRank(t.rank);
    if (previous) {
      const std::string reason = previous->entry->cid == t.entry->cid ? "exit_down"
                                 : previousChecksFailed              ? "check_failed"
                                                                     : "entry_down";
      json::Json props{{"from", previous->entry->label}, {"to", t.entry->label}, {"reason", reason}, {"auto", true}};
      if (const ExitOption* before = previous->entry->exitByRank(previous->rank)) props["from_country"] = before->country;
      if (exit != nullptr) props["to_country"] = exit->country;
      if (_wantedCountry) props["wanted_country"] = *_wantedCountry;
      props["to_mode"] = "pair";
      _log("nopay_route_switched", std::move(props));
      _progress(t.entry->label);
    }
    previous = t;
    triedKeys.insert(key);

    bool waited = false;
    bool leaseRetried = false;
    detail::AttemptOutcome out;
    for (;;) {
      const bool handPrepared = !waited && !leaseRetried && prepared && !prepared->used &&
                                prepared->entry->cid == t.entry->cid && t.rank == 1;
      time::Duration limit = pairLeft();
      if (_attempts.empty()) limit = std::max<time::Duration>(limit, kFirstTryLimit);
      Task<detail::AttemptOutcome> attempt =
          _pairOnExit(t.entry, t.rank, limit, handPrepared ? prepared : std::shared_ptr<detail::PreparedConnect>());
      out = co_await attempt;
      if (out.won) co_return out;
      if (out.leaseLapsed && !leaseRetried && pairLeft() >= kMinPhaseLeft) {
        leaseRetried = true;
        continue;
      }
      if (!out.retryAfter || waited || pairLeft() - *out.retryAfter < kMinPhaseLeft) break;
      Future<void> pause = toolkit::async::delay(*out.retryAfter);
      co_await pause;
      waited = true;
    }
    previousChecksFailed = out.checksFailed;

    if (out.checksFailed) {
      // The tunnel is still up: another exit of the same entry first.
      std::optional<std::int64_t> next;
      if (_wantedCountry) {
        for (const ExitOption& x : t.entry->exits) {
          if (inWanted(x) && triedKeys.count(tryKey(t.entry->cid, x.rank)) == 0) {
            next = x.rank;
            break;
          }
        }
      } else if (t.rank == 1 && t.entry->exitByRank(2) != nullptr) {
        next = 2;
      }
      if (next && pairLeft() >= kMinPhaseLeft) {
        triedKeys.insert(tryKey(t.entry->cid, *next));
        Task<detail::AttemptOutcome> switching = _switchExit(t.entry, t.rank, *next, pairLeft());
        detail::AttemptOutcome switched = co_await switching;
        if (switched.won) co_return switched;
      }
      co_await _stopTunnel();
    }
  }
  co_return std::nullopt;
}

}  // namespace korvel::app
