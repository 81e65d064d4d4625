#include "app/models/catalog_price.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::string formatCatalogPrice(std::string_view price) {
  const std::optional<double> value = text::realNumber(text::trim(price));
  if (!value || !std::isfinite(*value)) return std::string(price);
  // Whole cents, halves away from zero (std::round), on a value nudged by the binary
  // representation's error so that 7.495 counts as the half it was written as.
  const double cents = std::round(*value * 100.0 + std::copysign(1e-7, *value));
  const double rounded = cents / 100.0;
  char buffer[64];
  if (std::fmod(cents, 100.0) == 0.0) {
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded);
  }
  std::string out = buffer;
  return out == "-0" ? "0" : out;
}

}  // namespace korvel::app
