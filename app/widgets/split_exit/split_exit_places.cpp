/*
 * Turns a service into the place name shown for it, trying the city list in the wanted language
 * first and the plain location second. The context overload only supplies the screen's language
 * and hands over to the other.
 */
#include "app/widgets/split_exit/split_exit_places.h"

#include <optional>
#include <vector>

#include "app/localization/catalog_names.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

std::string splitExitPlaceName(std::string_view language, const ActiveService* service) {
  if (service == nullptr) return "";
  // A device that reports an old language code ("iw", "in") still finds the city's name.
  const std::string current = toolkit::l10n::Locale(language).language();
  std::vector<LanguageName> cities;
  for (const LocalizedName& city : service->cityNames()) cities.emplace_back(city.lang, city.name);
  // An entry found with an empty name counts as not found, so the location is shown instead of a
  // blank.
  if (std::optional<std::string> name = localizedCatalogName(cities, current); name && !name->empty()) return *name;
  return service->location();
}

std::string splitExitPlaceName(toolkit::ui::BuildContext& context, const ActiveService* service) {
  return splitExitPlaceName(toolkit::ui::Localizations::of(context).languageCode(), service);
}

}  // namespace korvel::app
