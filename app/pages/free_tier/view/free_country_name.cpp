/*
 * Turns a country code into a display name by trying ever more general sources, and ends with the
 * code itself, so an unknown country still gets a label. The overload with a build context only
 * fetches the ambient texts and passes the rest on.
 */
#include "app/pages/free_tier/view/free_country_name.h"

#include <optional>

#include "app/localization/catalog_names.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

std::string freeCountryName(const toolkit::l10n::Localizations& texts, const std::string& code,
                            const std::vector<TrafficPreset>& presets) {
  const std::string presetId = "country:" + code;
  for (const TrafficPreset& preset : presets) {
    if (preset.id == presetId) return preset.localizedName(texts.languageCode());
  }
  const std::string key = "free_country_" + code;
  // A result equal to the key counts as no translation and moves on to the app's names.
  const std::string translated = texts.tr(key);
  if (translated != key) return translated;
  return countryNameForCode(code, texts.languageCode()).value_or(code);
}

std::string freeCountryName(toolkit::ui::BuildContext& context, const std::string& code,
                            const std::vector<TrafficPreset>& presets) {
  return freeCountryName(toolkit::ui::Localizations::of(context), code, presets);
}

}  // namespace korvel::app
