// The trouble-shooter's record of connects that never came up, and its clock. The marks of an
// offline device and a freshly picked service are beside it (autofix_trigger_marks.cpp).

#include "app/features/autofix/autofix_trigger.h"
#include "lib/log/log.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

void AutofixTrigger::recordStuck(const std::string& protocol, const std::string& serviceId) {
  if (protocol.empty() || serviceId.empty()) return;
  log::debug("autofix", "stuck " + protocol + " service=" + serviceId);
  revision().raise();
}

time::WallTime AutofixTrigger::now() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->clock().wallNow();
  return time::SystemClock::instance().wallNow();
}

}  // namespace korvel::app
