#pragma once

// Texts of the server operations with named arguments, in the page's language (the key
// itself once the page is gone).
//
//   std::string line = operationText(page, "change_ip_cooldown_countdown", {{"time", "01:30"}});

#include <string>

#include "platform/toolkit/l10n/message_args.h"

namespace korvel::app {

class ServerSettingsState;

std::string operationText(const ServerSettingsState& page, const std::string& key, const toolkit::l10n::Args& args);

// The display language counts as Russian: the locale's language code, with the deprecated
// codes replaced, is "ru".
bool displayLanguageIsRussian(const ServerSettingsState& page);

}  // namespace korvel::app
