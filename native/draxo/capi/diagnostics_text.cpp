#include "native/draxo/capi/diagnostics_text.h"

#include "native/draxo/journal/process_journal.h"

namespace korvel::core::capi {

std::string diagnosticsText() { return journal::ProcessJournal().Text(); }
void clearDiagnostics() { journal::ProcessJournal().Clear(); }

std::string blockedEventsText() { return "[]"; }
void clearBlockedEvents() {}

}  // namespace korvel::core::capi
