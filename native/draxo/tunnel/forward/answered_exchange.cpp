#include "native/draxo/tunnel/forward/answered_exchange.h"

#include <utility>

namespace korvel::core::tunnel {

AnsweredExchange::AnsweredExchange(runtime::Runtime& rt, std::shared_ptr<runtime::Conn> app, time::Duration idle,
                                   time::Duration linger)
    : _rt(rt), _app(std::move(app)), _idle(idle), _linger(linger) {}

// The deadline is set under the lock by whichever direction saw the latest change, so a
// query read just as the last answer went back is never left with the short deadline.
void AnsweredExchange::armLocked() {
  if (_answered && _open == 0) {
    (void)_app->setReadDeadline(_lingerUntil);
  } else {
    (void)_app->setReadDeadline(_rt.now() + _idle);
  }
}

void AnsweredExchange::beforeQueryRead() {
  std::lock_guard lock(_mu);
  armLocked();
}

void AnsweredExchange::queried() {
  std::lock_guard lock(_mu);
  ++_open;
  armLocked();
}

void AnsweredExchange::answered() {
  std::lock_guard lock(_mu);
  if (_open > 0) --_open;
  _answered = true;
  _lingerUntil = _rt.now() + _linger;
  armLocked();
}

}  // namespace korvel::core::tunnel
