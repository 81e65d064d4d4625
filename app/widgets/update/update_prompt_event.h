#pragma once

// The update prompt's user action events ("update_prompt_shown", "update_prompt_accepted",
// "update_prompt_dismissed"): the offer's version text and the name of its target, recorded
// also while nobody is signed in.
//
//   updatePromptEvent("update_prompt_accepted", *state.offer);

#include <string>

#include "app/services/update/update_state.h"

namespace korvel::app {

void updatePromptEvent(const std::string& name, const UpdateOffer& offer);

}  // namespace korvel::app
