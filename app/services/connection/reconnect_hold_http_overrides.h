#pragma once

// ReconnectHoldHttpOverrides: the process-wide HTTP overrides that take a request's proxy
// from the reconnect hold. Until the reconnect hold exists, installing only marks the
// overrides as installed; HTTP clients keep the proxy choice they had before.

#include "app/utils/install_once.h"

namespace korvel::app {

// Once per process; a second call finds them installed and does nothing.
class ReconnectHoldHttpOverrides : public InstallOnce<ReconnectHoldHttpOverrides> {};

}  // namespace korvel::app
