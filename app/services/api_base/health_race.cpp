#include "app/services/api_base/health_race.h"

#include <memory>

namespace korvel::app {
namespace {

using toolkit::async::Completer;
using toolkit::async::Executor;
using toolkit::async::Future;

bool healthyAnswer(const Future<bool>& probe) { return !probe.hasError() && probe.value(); }

class PriorityRace : public std::enable_shared_from_this<PriorityRace> {
 public:
  PriorityRace(Executor& executor, std::size_t count, std::function<bool(std::size_t)> eligible,
               time::Duration window)
      : _executor(executor), _answers(count), _eligible(std::move(eligible)), _window(window), _done(executor) {}

  Future<RaceWinner> start(const std::vector<Future<bool>>& probes) {
    for (std::size_t i = 0; i < probes.size(); ++i) {
      if (probes[i].isReady()) _answers[i] = healthyAnswer(probes[i]);
    }
    evaluate();
    for (std::size_t i = 0; i < probes.size(); ++i) {
      if (_answers[i] || _finished) continue;
      auto self = shared_from_this();
      probes[i].onComplete([self, i](const Future<bool>& probe) {
        self->_answers[i] = healthyAnswer(probe);
        self->evaluate();
      });
    }
    return _done.future();
  }

 private:
  void evaluate() {
    if (_finished) return;
    if (_windowOpen) {
      for (std::size_t i = 0; i < _answers.size(); ++i) {
        if (!_eligible(i)) continue;
        if (!_answers[i]) {
          startWindowTimer();
          return;
        }
        if (*_answers[i]) return finish(i);
      }
      return finish(std::nullopt);
    }
    bool waiting = false;
    for (std::size_t i = 0; i < _answers.size(); ++i) {
      if (!_eligible(i)) continue;
      if (_answers[i] && *_answers[i]) return finish(i);
      if (!_answers[i]) waiting = true;
    }
    if (!waiting) finish(std::nullopt);
  }

  void startWindowTimer() {
    if (_timer) return;
    auto self = shared_from_this();
    _timer = _executor.postAfter(_window, [self] {
      self->_timer.reset();
      self->_windowOpen = false;
      self->evaluate();
    });
  }

  void finish(RaceWinner winner) {
    _finished = true;
    if (_timer) _executor.cancel(*_timer);
    _timer.reset();
    _done.complete(winner);
  }

  Executor& _executor;
  std::vector<std::optional<bool>> _answers;
  std::function<bool(std::size_t)> _eligible;
  time::Duration _window;
  Completer<RaceWinner> _done;
  bool _windowOpen = true;
  bool _finished = false;
  std::optional<Executor::TimerId> _timer;
};

}  // namespace

Future<RaceWinner> firstAnsweredInPriority(Executor& executor, std::vector<Future<bool>> probes,
                                           std::function<bool(std::size_t)> eligible, time::Duration window) {
  if (probes.empty()) {
    Completer<RaceWinner> none(executor);
    none.complete(std::nullopt);
    return none.future();
  }
  auto race = std::make_shared<PriorityRace>(executor, probes.size(), std::move(eligible), window);
  return race->start(probes);
}

Future<RaceWinner> firstHealthyInArrival(Executor& executor, std::vector<Future<bool>> probes) {
  struct Arrival {
    explicit Arrival(Executor& e, std::size_t n) : done(e), pending(n) {}
    Completer<RaceWinner> done;
    std::size_t pending;
  };
  auto state = std::make_shared<Arrival>(executor, probes.size());
  if (probes.empty()) state->done.complete(std::nullopt);
  for (std::size_t i = 0; i < probes.size(); ++i) {
    probes[i].onComplete([state, i](const Future<bool>& probe) {
      --state->pending;
      if (state->done.isCompleted()) return;
      if (healthyAnswer(probe)) {
        state->done.complete(i);
      } else if (state->pending == 0) {
        state->done.complete(std::nullopt);
      }
    });
  }
  return state->done.future();
}

}  // namespace korvel::app
