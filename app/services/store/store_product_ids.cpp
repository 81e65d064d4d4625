#include "app/services/store/store_product_ids.h"

#include <regex>
#include <string>

namespace korvel::app {

bool isSharedStoreProductId(std::string_view productId) {
  static const auto* const sharedSku = new std::regex(
      R"(^app\.korvelvpn\.shared\.(purchase|sub|sub\.trial|p\.q([2-9]|1[0-9]|20)|sub\.q([2-9]|1[0-9]|20))\.(month|3months|6months|12months)$)");
  return std::regex_match(std::string(productId), *sharedSku);
}

}  // namespace korvel::app
