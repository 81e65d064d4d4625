#pragma once

#include "native/draxo/journal/journal.h"

#include <cstddef>

namespace korvel::core::journal {

// The most entries the process's journal keeps.
inline constexpr std::size_t kProcessJournalLines = 400;

// The process's one diagnostics journal: 400 entries, stamped with the machine's wall clock
// in local time. Made on first use and never freed, so it lives from the loading of the
// core until the process ends. The engine records into it; the C interface's diagnostics
// calls read (Text) and empty (Clear) it.
Journal& ProcessJournal();

}  // namespace korvel::core::journal
