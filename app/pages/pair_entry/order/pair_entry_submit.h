#pragma once

// The choice page's pay button: the free entry is ordered on the spot (with the page's one
// operation id, so that a repeated press after a failure is the same order to the backend);
// a paid entry opens the subscription page for it. The page closes with true after a granted
// free entry (once the exit's options were read again) or when the subscription page closed
// with true. Answers that arrive after the page closed, the account changed or the opener
// stopped caring change nothing.
//
//   pairEntrySubmit(page.self());   // the pay button's action

#include <memory>

#include "app/pages/pair_entry/state/pair_entry_choice_state.h"

namespace korvel::app {

// Nothing while the chosen kind cannot be paid (unavailable, or a free order runs).
void pairEntrySubmit(std::shared_ptr<PairEntryChoiceState> page);

}  // namespace korvel::app
