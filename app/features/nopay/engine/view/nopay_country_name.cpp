#include "app/features/nopay/engine/view/nopay_country_name.h"

#include "app/localization/catalog_names.h"

namespace korvel::app {

std::string nopayCountryName(std::string_view code, std::string_view language) {
  if (code.empty()) return {};
  if (std::optional<std::string> name = countryNameForCode(code, language)) return *name;
  return std::string(code);
}

}  // namespace korvel::app
