/*
 * Fills placeholders in price texts and makes price lines comparable and hashable. Equality
 * ignores the order of arguments, and the hash is kept coarse enough to agree with it.
 */
#include "app/features/nopay/price/nopay_price_line.h"

#include <algorithm>

namespace korvel::app {

std::string format(std::string_view text, const NopayPriceArgs& args) {
  std::string out(text);
  for (const auto& [name, value] : args) {
    const std::string placeholder = "{" + name + "}";
    std::string replaced;
    std::size_t from = 0;
    for (std::size_t at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, from)) {
      replaced.append(out, from, at - from);
      replaced += value;
      // The search goes on behind the placeholder in the old text, so a value that contains its
      // own placeholder is not expanded again and the loop ends. A later argument does see values
      // put in by earlier ones.
      from = at + placeholder.size();
    }
    replaced.append(out, from, std::string::npos);
    out = std::move(replaced);
  }
  return out;
}

std::string NopayPriceLine::toString() const { return "NopayPriceLine(" + key + ": " + textRu() + ")"; }

bool operator==(const NopayPriceLine& a, const NopayPriceLine& b) {
  if (a.key != b.key || a.ru != b.ru || a.args.size() != b.args.size()) return false;
  return std::all_of(a.args.begin(), a.args.end(), [&](const auto& arg) {
    return std::any_of(b.args.begin(), b.args.end(),
                       [&](const auto& other) { return other.first == arg.first && other.second == arg.second; });
  });
}

}  // namespace korvel::app

std::size_t std::hash<korvel::app::NopayPriceLine>::operator()(const korvel::app::NopayPriceLine& line) const {
  std::size_t seed = std::hash<std::string>{}(line.key);
  seed ^= std::hash<std::string>{}(line.ru) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  // Only the count of arguments goes in: equal lines may list them in different orders and must
  // still hash alike.
  seed ^= std::hash<std::size_t>{}(line.args.size()) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}
