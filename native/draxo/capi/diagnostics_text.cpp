#include "native/draxo/capi/diagnostics_text.h"

#include "native/draxo/journal/process_journal.h"
#include "native/draxo/notice/history/blocked_history.h"
#include "native/draxo/split/block/blocked_log.h"

namespace korvel::core::capi {

std::string diagnosticsText() { return journal::ProcessJournal().Text(); }
void clearDiagnostics() { journal::ProcessJournal().Clear(); }

// The live blocked history's events while a start holds one, else those of the dialers that
// have none.
std::string blockedEventsText() {
  if (auto live = notice::splitBlockedHistory().liveJSON()) return *live;
  return split::splitBlockedLog().json();
}

void clearBlockedEvents() {
  notice::splitBlockedHistory().clearLive();
  split::splitBlockedLog().clear();
}

}  // namespace korvel::core::capi
