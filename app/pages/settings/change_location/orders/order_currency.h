#pragma once

// Currency of the order steps that take the page's action token "of the moment" rather than
// starting an action of their own (restoring a pending order, selecting a planned location,
// marking a location taken, opening the subscription page): the page is current and its
// action token is still the one they took, which may be none while the page has seen no
// action yet.

#include <memory>

#include "app/pages/settings/change_location/state/change_location_state.h"

namespace korvel::app {

inline bool sameAction(const ChangeLocationState& page, const PageToken& token) {
  return page.consumerCurrent() && page.actionToken == token;
}

// The same as a test for backend calls and the plan store; holds the page weakly.
inline CurrencyTest sameActionTest(ChangeLocationState& page, const PageToken& token) {
  std::weak_ptr<toolkit::ui::StateBase> weak = page.weak_from_this();
  return [weak, token] {
    std::shared_ptr<ChangeLocationState> live = ChangeLocationState::mountedPage(weak);
    return live != nullptr && sameAction(*live, token);
  };
}

}  // namespace korvel::app
