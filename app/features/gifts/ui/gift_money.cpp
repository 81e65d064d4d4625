#include "app/features/gifts/ui/gift_money.h"

#include <cstdio>

#include "app/models/catalog_price.h"

namespace korvel::app {

std::string giftMoney(std::string_view currency, double amount) {
  // The catalogue's price form rounds to the cent before it drops whole decimals.
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.6f", amount);
  return formatCatalogPrice(digits) + " " + std::string(currency);
}

}  // namespace korvel::app
