// The trigger's marks of connects that went nowhere: stuck connects, an offline device and a
// freshly picked service.

#include "app/features/autofix/autofix_trigger.h"
#include "lib/log/log.h"

namespace korvel::app {

void AutofixTrigger::markOffline() { log::debug("autofix", "device offline"); }

void AutofixTrigger::markFresh(const std::string& serviceId) { log::debug("autofix", "fresh service=" + serviceId); }

}  // namespace korvel::app
