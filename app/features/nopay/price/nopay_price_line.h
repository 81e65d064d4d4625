#pragma once

// NopayPriceLine: one sentence of what keeping a tested route costs, as a translation key, the
// built-in Russian text the screens show when the key has no translation, and the values of
// its {name} placeholders.
//
//   NopayPriceLine line{"nopay.a1.price_per_month_one", "{price}/мес", {{"price", "4.99 USD"}}};
//   line.textRu() == "4.99 USD/мес"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::app {

// Placeholder names and values, in the order they are applied.
using NopayPriceArgs = std::vector<std::pair<std::string, std::string>>;

// Each argument in turn replaces every "{name}" of the text by its value.
std::string format(std::string_view text, const NopayPriceArgs& args);

struct NopayPriceLine {
  std::string key;
  std::string ru;
  NopayPriceArgs args;

  // The built-in text with the arguments put in.
  std::string textRu() const { return format(ru, args); }
  // "NopayPriceLine(" + key + ": " + textRu() + ")".
  std::string toString() const;

  // Key, built-in text and arguments equal (every name with an equal value, in any order).
  friend bool operator==(const NopayPriceLine& a, const NopayPriceLine& b);
};

}  // namespace korvel::app

// Combines key, built-in text and the number of arguments.
template <>
struct std::hash<korvel::app::NopayPriceLine> {
  std::size_t operator()(const korvel::app::NopayPriceLine& line) const;
};
