// The pick's measurement: all probes at once, finished early once enough candidates of each
// kind answered (or once the grace time is over and any did), with the slower answers
// joining the pick later as late answers.

#include <algorithm>
#include <memory>
#include <utility>

#include "app/features/nopay/pick/picker/nopay_picker.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;
using toolkit::async::Task;

struct NopayPicker::Measure {
  explicit Measure(Executor& executor) : done(executor) {}

  std::uint64_t generation = 0;
  std::map<std::string, ProbeResult> results;
  std::map<std::string, std::string> kindByCid;
  std::map<std::string, int> targetsOfKind;
  std::size_t targets = 0;
  int enough = 0;
  bool graceOver = false;
  Completer<void> done;

  bool completed() const { return done.isCompleted(); }

  // Every target answered; or the grace time is over and one is reachable; or, with an
  // enough count, every kind has all its answers or that many reachable ones.
  bool enoughNow() const {
    if (results.size() >= targets) return true;
    const bool anyReachable =
        std::any_of(results.begin(), results.end(), [](const auto& r) { return r.second.ok; });
    if (graceOver && anyReachable) return true;
    if (enough < 1) return false;
    for (const auto& [kind, count] : targetsOfKind) {
      int answered = 0;
      int reachable = 0;
      for (const auto& [cid, r] : results) {
        if (kindByCid.at(cid) != kind) continue;
        ++answered;
        if (r.ok) ++reachable;
      }
      if (answered < count && reachable < std::min(enough, count)) return false;
    }
    return true;
  }
  void completeIfEnough() {
    if (!completed() && enoughNow()) done.tryComplete();
  }
};

Task<std::vector<ProbeResult>> NopayPicker::_measure(std::vector<ProbeTarget> targets, NopayProbeSpec spec) {
  Executor& executor = *Executor::current();
  auto m = std::make_shared<Measure>(executor);
  m->generation = ++_probeGeneration;
  m->targets = targets.size();
  m->enough = spec.enough;
  for (const ProbeTarget& t : targets) {
    m->kindByCid[t.cid] = t.kind;
    ++m->targetsOfKind[t.kind];
  }
  if (targets.empty()) m->done.tryComplete();

  Executor::TimerId grace = 0;
  if (spec.grace_ms >= 1) {
    grace = executor.postAfter(spec.grace(), [m] {
      m->graceOver = true;
      m->completeIfEnough();
    });
  }

  // The picker lives for the process, so the callbacks may hold it.
  Future<std::vector<ProbeResult>> probing =
      _deps.probe->probeAll(targets, spec, [this, m](const ProbeResult& r) {
        if (m->generation != _probeGeneration) return;
        if (m->completed()) {
          _lateResults.push_back(r);
          return;
        }
        if (m->kindByCid.count(r.cid) == 0) return;
        m->results.emplace(r.cid, r);
        m->completeIfEnough();
      });
  probing.onComplete([m](const Future<std::vector<ProbeResult>>& all) {
    if (m->completed()) return;
    if (all.hasError()) {
      m->done.tryCompleteError(all.error());
      return;
    }
    for (const ProbeResult& r : all.value()) {
      if (m->kindByCid.count(r.cid) != 0) m->results.emplace(r.cid, r);
    }
    m->done.tryComplete();
  });

  Future<void> finished = m->done.future();
  co_await finished;
  if (grace != 0) executor.cancel(grace);
  for (const ProbeResult& r : _lateResults) {
    if (m->kindByCid.count(r.cid) != 0) m->results.emplace(r.cid, r);
  }
  _lateResults.clear();

  std::vector<ProbeResult> ordered;
  for (const ProbeTarget& t : targets) {
    const auto it = m->results.find(t.cid);
    if (it == m->results.end()) continue;
    ordered.push_back(it->second);
    _results[t.cid] = it->second;
  }
  co_return ordered;
}

void NopayPicker::_foldLate() {
  if (!_takingLate || _lateResults.empty()) return;
  std::vector<ProbeResult> late = std::move(_lateResults);
  _lateResults.clear();
  std::stable_sort(late.begin(), late.end(), [](const ProbeResult& a, const ProbeResult& b) { return a.ms < b.ms; });
  for (const ProbeResult& r : late) {
    const auto target = std::find_if(_targets.begin(), _targets.end(), [&r](const ProbeTarget& t) { return t.cid == r.cid; });
    if (target == _targets.end() || _results.count(r.cid) != 0) continue;
    _results[r.cid] = r;
    _reportProbe(*target, r);
    if (!r.ok) continue;
    if (r.port != 22) _fallbackPorts[r.cid] = r.port;
    if (target->kind == "single") {
      if (const auto it = _singleByCid.find(r.cid); it != _singleByCid.end()) {
        _singles.push_back(it->second);
        ++_singlesOk;
      }
    } else if (const auto it = _entryByCid.find(r.cid); it != _entryByCid.end()) {
      _entries.push_back(it->second);
      ++_entriesOk;
    }
  }
}

void NopayPicker::_reportProbe(const ProbeTarget& target, const ProbeResult& result) const {
  json::Json props{{"kind", target.kind}, {"candidate", target.label}, {"region", target.region},
                   {"ok", result.ok},     {"ms", result.ms},           {"tries", result.tries}};
  if (!result.ok && result.errCode) props["err_code"] = *result.errCode;
  _log("nopay_probe_result", std::move(props));
}

}  // namespace korvel::app
