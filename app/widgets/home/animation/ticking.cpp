#include "app/widgets/home/animation/ticking.h"

namespace korvel::app {

void Ticking::start(std::weak_ptr<toolkit::ui::StateBase> state, toolkit::async::Duration period) {
  stop();
  _timer = toolkit::async::Timer::periodic(period, [state = std::move(state)] {
    // A tick after the view went does nothing.
    if (auto alive = state.lock(); alive && alive->mounted()) alive->setState({});
  });
}

void Ticking::stop() {
  if (_timer) _timer->cancel();
  _timer.reset();
}

}  // namespace korvel::app
