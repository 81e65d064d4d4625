/*
 * Sends one named prompt event whose JSON body is built from the offer's version and the name of
 * its target.
 */
#include "app/widgets/update/update_prompt_event.h"

#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app {

void updatePromptEvent(const std::string& name, const UpdateOffer& offer) {
  AppActionEvents::send(name, json::Json{{"version", offer.version}, {"target", std::string(updateOfferTargetName(offer.target))}},
                        true);
}

}  // namespace korvel::app
