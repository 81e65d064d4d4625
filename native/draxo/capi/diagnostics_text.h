#pragma once

// The diagnostics journal and the blocked-site events as the interface reads them. The
// blocked-site events come from split tunnelling, which keeps none yet: they read as the
// empty list, and clearing them does nothing.

#include <string>

namespace korvel::core::capi {

// The process's diagnostics journal, one entry per line.
std::string diagnosticsText();
void clearDiagnostics();

// Where the blocked-site history of split tunnelling plugs in: a JSON list.
std::string blockedEventsText();
void clearBlockedEvents();

}  // namespace korvel::core::capi
