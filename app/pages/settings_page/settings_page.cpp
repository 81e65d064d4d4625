/*
 * Ties the battery saver entry to platform support for the Draxo protocol, asked afresh on each
 * call.
 */
#include "app/pages/settings_page/settings_page.h"

#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {

bool SettingsPage::batterySaverOffered() {
  return VPNProtocolFactory::isProtocolSupportedOnCurrentPlatform(VPNProtocolType::korvelDraxo);
}

}  // namespace korvel::app
