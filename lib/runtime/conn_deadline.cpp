#include "lib/runtime/conn_deadline.h"

namespace korvel::runtime::detail {

void ConnDeadline::set(time::MonoTime at) {
  _at = at;
  disarm();
  if (_stopped || at == time::MonoTime{} || !_onExpire) return;
  _wake = _wakes->scheduleAt(at, _onExpire);
}

void ConnDeadline::stop() {
  _stopped = true;
  disarm();
}

void ConnDeadline::disarm() {
  if (_wake != 0) {
    _wakes->cancel(_wake);
    _wake = 0;
  }
}

}  // namespace korvel::runtime::detail
