/*
 * Writes two of the context's three members as JSON; `complete` stays local and is not sent.
 */
#include "app/features/assistant/models/zel_checkout_context.h"

namespace korvel::app {

json::Json ZelCheckoutContext::requestFields() const {
  json::Json fields = json::Json::object();
  fields["install_channel"] = installChannel;
  fields["in_app_checkout"] = inAppCheckout;
  return fields;
}

}  // namespace korvel::app
