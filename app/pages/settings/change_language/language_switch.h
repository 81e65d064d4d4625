#pragma once

// The language switch of the language page: asks the localisation facility to switch to the
// pressed language (which loads its texts, rebuilds every screen and remembers the choice
// under "locale"), re-plans the local reminders so their texts follow, and, when the
// language changed, records "setting_changed" with setting "language" and the new code.
//
//   switchAppLanguage("ar", "en").ignore();
//
// Pressing the language in use changes nothing but still re-plans the reminders. A switch
// whose texts fail to load keeps the language in use and records nothing.

#include <string>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<> switchAppLanguage(std::string pressed, std::string inUse);

}  // namespace korvel::app
