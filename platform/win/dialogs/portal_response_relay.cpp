/*
 * Passes each portal response on unchanged to the handler given at construction; an empty handler
 * ignores it.
 */
#include "platform/win/dialogs/portal_response_relay.h"

namespace korvel::platform::win {

PortalResponseRelay::PortalResponseRelay(Handler handler) : _handler(std::move(handler)) {}

void PortalResponseRelay::response(uint code, const QVariantMap& results) {
  if (_handler) _handler(code, results);
}

}  // namespace korvel::platform::win
