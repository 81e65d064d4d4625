#pragma once

// The diagnostics journal and the blocked-site events as the interface reads them. The
// blocked-site events are those split tunnelling recorded: the live history of the running
// start while it holds one, else the log of the dialers that have none; clearing empties both.

#include <string>

namespace korvel::core::capi {

// The process's diagnostics journal, one entry per line.
std::string diagnosticsText();
void clearDiagnostics();

// The blocked-site events of split tunnelling as a JSON list, newest first.
std::string blockedEventsText();
void clearBlockedEvents();

}  // namespace korvel::core::capi
