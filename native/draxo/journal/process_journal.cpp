#include "native/draxo/journal/process_journal.h"

#include "lib/time/system_clock.h"

namespace korvel::core::journal {

Journal& ProcessJournal() {
  static Journal* const journal = new Journal(kProcessJournalLines, time::SystemClock::instance());
  return *journal;
}

}  // namespace korvel::core::journal
