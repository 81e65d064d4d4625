#pragma once

// freeCountryName: a country's name as the free page shows it: the name in the interface
// language of the routing preset "country:" + code when the presets hold one; else the
// translation of "free_country_" + code; else the app's own country names; else the code.
//
//   std::string shown = freeCountryName(texts, "DE", page.countryPresets);   // "Germany"

#include <string>
#include <vector>

#include "app/models/traffic_preset.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"

namespace korvel::app {

std::string freeCountryName(const toolkit::l10n::Localizations& texts, const std::string& code,
                            const std::vector<TrafficPreset>& presets = {});
std::string freeCountryName(toolkit::ui::BuildContext& context, const std::string& code,
                            const std::vector<TrafficPreset>& presets = {});

}  // namespace korvel::app
