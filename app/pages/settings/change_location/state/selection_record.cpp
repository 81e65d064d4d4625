/*
 * Describes the location now selected, with the kind of purchase the page was opened for, and
 * sends it as one analytics event. The values are read from the page's props and selection during
 * the call, so the selection must be in place first. A key whose country or city is missing stays
 * in the event with an empty JSON value.
 */
#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

json::Json ChangeLocationState::locationSelectedProperties() const {
  const ChangeLocationPageProps& args = props();
  const char* variant = "paid";
  // The first match wins: with both a service and a trial offer the variant is "change", and with
  // none of the four it stays "paid".
  if (args.service) {
    variant = "change";
  } else if (args.trialOffer) {
    variant = "trial";
  } else if (args.oneTimePurchase) {
    variant = "one_time";
  } else if (args.slotOnly) {
    variant = "slot";
  }
  json::Json properties = json::Json::object();
  properties["region"] = selectedCountry ? json::Json(text::asciiLower(selectedCountry->flag)) : json::Json();
  properties["group_id"] = selectedCountry ? json::Json(selectedCountry->id) : json::Json();
  properties["city_id"] = selectedCity ? json::Json(selectedCity->id) : json::Json();
  properties["recommended"] = selectedCountry ? json::Json(selectedCountry->recommended) : json::Json();
  properties["variant"] = variant;
  return properties;
}

void ChangeLocationState::recordLocationSelected() const {
  AppActionEvents::send("location_selected", locationSelectedProperties());
}

}  // namespace korvel::app
