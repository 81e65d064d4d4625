#include "app/utils/navigation/navigator_when_ready.h"

#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

using toolkit::ui::NavigatorState;

toolkit::async::Task<NavigatorState*> navigatorWhenReady(toolkit::ui::GlobalKeyRef key) {
  toolkit::async::Executor& executor = toolkit::async::detail::requireCurrentExecutor("navigatorWhenReady");
  const time::MonoTime deadline = executor.now() + kNavigatorWaitLimit;
  while (true) {
    if (key) {
      if (NavigatorState* state = key->currentState<NavigatorState>()) co_return state;
    }
    if (executor.now() >= deadline) co_return nullptr;
    co_await toolkit::async::delay(kNavigatorWaitStep, executor);
  }
}

}  // namespace korvel::app
