#include "app/pages/settings/server_settings/operations/operation_texts.h"

#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

std::string operationText(const ServerSettingsState& page, const std::string& key, const toolkit::l10n::Args& args) {
  if (!page.mounted()) return key;
  return toolkit::ui::Localizations::of(page.context()).tr(key, args);
}

bool displayLanguageIsRussian(const ServerSettingsState& page) { return page.uiLanguage() == "ru"; }

}  // namespace korvel::app
